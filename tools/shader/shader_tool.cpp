// The shader tool's command. Run by the build; a compiler or linker message
// ends it with status 1. It says how long it took, so that the build shows
// what the shaders cost.
//
//   zr_shader <list file> <output file>
//       one "SHDR" file from a list file of techniques and the GLSL sources
//       beside it
//   zr_shader --passes <source folder> <output folder>
//       the pass files of mesh parts ("Simple" .. "Blend Light"), every
//       technique the selection can name, from the folder's mesh sources

#include <chrono>
#include <cstdio>
#include <cstring>

#include "platform/gpu/gpu.h"
#include "tools/shader/shader_writer.h"

int main(int argc, char** argv) {
  using namespace ZR;
  Bool passes = argc == 4 && !std::strcmp(argv[1], "--passes");
  if (argc != 3 && !passes) {
    std::fprintf(stderr, "usage: zr_shader <list file> <output file>\n"
                         "       zr_shader --passes <source folder> <output folder>\n");
    return 2;
  }
  auto start = std::chrono::steady_clock::now();
  Str8 error;
  Bool ok;
  if (passes) {
    Str8 folder(argv[2]);
    folder += "/";
    ShaderTool::Build builds[12];
    ShaderTool::PassBuilds(folder(), builds);
    Str8 paths[12];
    CChar8* names[12];
    for (Int i = 0; i < 12; i++) {
      (((paths[i] = argv[3]) += "/") += builds[i].name);
      names[i] = paths[i]();
    }
    ok = ShaderTool::Write(builds, names, 12, error);
  } else {
    ShaderTool::Build build;
    CChar8* out = argv[2];
    for (CChar8* p = argv[2]; *p; p++)
      if (*p == '/' || *p == '\\') out = p + 1;
    build.name = out;
    ok = ShaderTool::ReadList(argv[1], build, error) && ShaderTool::Write(build, argv[2], error);
  }
  if (!ok) std::fprintf(stderr, "%s\n", error());
  Gpu::del();
  if (ok)
    std::printf("zr_shader: %s written in %.2f s\n", passes ? "12 pass files" : argv[2],
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  return ok ? 0 : 1;
}
