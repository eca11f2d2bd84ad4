// The globals tests' own entry point: before GoogleTest starts (and before
// anything of this program runs), it records what the construction of every
// engine global left behind. Construction may create no thread, window,
// device, GL context or file; the record is checked by the tests.

#include <EGL/egl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "globals/globals_start.h"
#include "graphics/display.h"

namespace ZR {

StartRecord AtStart;

static Int ThreadCount() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
  return -1;
}

// The log file counts as written when it changed after this process began.
static Bool LogWrittenSinceStart() {
  struct stat log{}, self{};
  if (stat("log.txt", &log) != 0 || stat("/proc/self", &self) != 0) return false;
  return log.st_mtim.tv_sec > self.st_mtim.tv_sec ||
         (log.st_mtim.tv_sec == self.st_mtim.tv_sec && log.st_mtim.tv_nsec >= self.st_mtim.tv_nsec);
}

static void RecordStart() {
  AtStart.threads = ThreadCount();
  AtStart.sdl = SDL_WasInit(0);
  AtStart.display = Display.created();
  AtStart.gl_context = eglGetCurrentContext() != EGL_NO_CONTEXT;
  AtStart.log_written = LogWrittenSinceStart();
  AtStart.marks = GlobalMarks;
}

} // namespace ZR

int main(int argc, char** argv) {
  ZR::RecordStart();
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
