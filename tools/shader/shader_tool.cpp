// The shader tool's command: one "SHDR" file from a list file of
// techniques and the GLSL sources beside it. Run by the build; a compiler
// or linker message ends it with status 1.
//
//   zr_shader <list file> <output file>

#include <cstdio>

#include "platform/gpu/gpu.h"
#include "tools/shader/shader_writer.h"

int main(int argc, char** argv) {
  using namespace ZR;
  if (argc != 3) {
    std::fprintf(stderr, "usage: zr_shader <list file> <output file>\n");
    return 2;
  }
  ShaderTool::Build build;
  Str8 error;
  CChar8* out = argv[2];
  for (CChar8* p = argv[2]; *p; p++)
    if (*p == '/' || *p == '\\') out = p + 1;
  build.name = out;
  Bool ok = ShaderTool::ReadList(argv[1], build, error) && ShaderTool::Write(build, argv[2], error);
  if (!ok) std::fprintf(stderr, "%s\n", error());
  Gpu::del();
  return ok ? 0 : 1;
}
