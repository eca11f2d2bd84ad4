// The command that writes the default GUI data set (tools/gui/gui_data.h):
//
//   zr_guidata <folder>
//
// The build runs it into its own tree, beside the program; tests run it
// into a folder of their own. Status 1 with a message when a file can not
// be written.

#include <cstdio>

#include "tools/gui/gui_data.h"

int main(int argc, char** argv) {
  using namespace ZR;
  if (argc != 2) {
    std::fprintf(stderr, "usage: zr_guidata <folder>\n");
    return 2;
  }
  Str8 error;
  if (!GuiTool::WriteGuiData(Str(Str8(argv[1])), error)) {
    std::fprintf(stderr, "zr_guidata: %s\n", error());
    return 1;
  }
  return 0;
}
