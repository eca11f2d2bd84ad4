#pragma once
// The display on the headless device (llvmpipe) with the repository's
// "Main" (stubs for the names later stages bring), built into a temporary
// folder that is gone again once the file is loaded; at w x h pixels when
// given. Made once per process: later calls answer as the first did.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/application.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "tools/shader/shader_writer.h"

namespace ZR::Bench {

inline Bool DisplayWithMain(Int w = 0, Int h = 0) {
  static Bool ok = [w, h] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    AppCore.flags |= APPF_SOFTWARE_DEVICE;
    char dir[] = "/tmp/zr_bench_main_XXXXXX";
    char cwd[4096];
    if (!mkdtemp(dir) || !getcwd(cwd, sizeof(cwd))) return false;
    std::filesystem::create_directories(std::string(dir) + "/Shader/4");
    ShaderTool::Build b;
    Str8 error;
    Bool built = ShaderTool::ReadList(ZR_SHADER_SOURCES "/Main.list", b, error);
    ShaderTool::AddMainStubs(b);
    built = built && ShaderTool::Write(b, (Str8(dir) += "/Shader/4/Main")(), error);
    if (built && !chdir(dir)) {
      if (w > 0 && h > 0) Display.modeTry(w, h, 0);
      InstallShaderSteps(true);
      Display.del();
      Display.create();
      built = chdir(cwd) == 0;
    }
    std::filesystem::remove_all(dir);
    if (!built) std::fprintf(stderr, "%s\n", error());
    return built && Display.created() && MainShader.main;
  }();
  return ok;
}

} // namespace ZR::Bench
