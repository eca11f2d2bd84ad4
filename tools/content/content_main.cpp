// The command that writes the game's content (tools/content/content.h):
//
//   zr_content <folder>
//
// It writes "Bin/Engine.pak" and "Bin/Project.pak" under the folder, the
// same bytes on every run. Status 1 with a message when a file can not be
// made or written.

#include <cstdio>

#include "tools/content/content.h"

int main(int argc, char** argv) {
  using namespace ZR;
  if (argc != 2) {
    std::fprintf(stderr, "usage: zr_content <folder>\n");
    return 2;
  }
  Str8 error;
  if (!ContentTool::WriteContent(Str(Str8(argv[1])), error)) {
    std::fprintf(stderr, "zr_content: %s\n", error());
    return 1;
  }
  return 0;
}
