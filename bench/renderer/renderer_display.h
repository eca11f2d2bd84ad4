#pragma once
// The display of the renderer's benchmarks: on the headless device, with the
// renderer, the tests' shader folder ("Main" and the build's pass files) and
// the main targets bound; made once per process and resized on demand.

#include <unistd.h>

#include <cstdlib>

#include "app/application.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "tests/renderer/shader_folder.h"

namespace ZR::RendererBench {

// The display at a size, with the renderer and the tests' "Main".
inline Bool Ready(Int w, Int h) {
  static IntVec2 size(0, 0);
  if (!size.x) {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    AppCore.flags |= APPF_SOFTWARE_DEVICE;
    static RendererTest::ShaderFolderFiles folder;  // removed at exit
    char cwd[4096];
    if (!getcwd(cwd, sizeof(cwd)) || chdir(folder.root.c_str())) return false;
    MainShader.path = u"Shader/4/";
    InstallShaderSteps(true);
    Display.modeTry(w, h, 0);
    Display.create();
    size.set(w, h);
    // The display's start sets the folder relative to the working one; the
    // pass files load on first use, after the benchmark has gone back to
    // the folder it was started in.
    MainShader.path = FromUtf8((folder.shaders + "/").c_str());
    if (chdir(cwd)) return false;
  } else if (size.x != w || size.y != h) {
    MutexLocker lock(DisplayLock);
    if (Display.modeTry(w, h, 0) != RESET_OK) return false;
    size.set(w, h);
  }
  MutexLocker lock(DisplayLock);
  Renderer.setMainTargets();
  Display.viewReset();
  Display.viewUpdate();
  Camera cam;
  cam.setPosDir(Vec(0, 0, 0), Vec(0, 0, 1)).set();
  return Display.created() && MainShader.main;
}

} // namespace ZR::RendererBench
