// The program: the engine's application shell running the game.

#include <dirent.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/application.h"
#include "game/windows/program_wiring.h"
#include "platform/os/os.h"

namespace {

// The threads of the process, the calling one included: the kernel lists
// each under /proc/self/task until it has ended (joined or detached).
int ProcessThreads() {
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return 0;
  int n = 0;
  while (dirent* e = readdir(dir))
    if (e->d_name[0] != '.') n++;
  closedir(dir);
  return n;
}

// The names of the other threads, each after a space.
std::string OtherThreads() {
  std::string names, self = std::to_string(gettid());
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' || self == e->d_name) continue;
    char name[32] = {};
    if (FILE* f = std::fopen((std::string("/proc/self/task/") + e->d_name + "/comm").c_str(), "r")) {
      if (!std::fgets(name, sizeof name, f)) name[0] = 0;
      std::fclose(f);
    }
    if (char* end = std::strchr(name, '\n')) *end = 0;
    (names += ' ') += name;
  }
  closedir(dir);
  return names;
}

// Waits up to ms for the calling thread to be the process's only one;
// whether it is.
bool AwaitAlone(int ms) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);;) {
    if (ProcessThreads() <= 1) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    usleep(10000);
  }
}

} // namespace

int main(int argc, char** argv) {
  WireProgram();  // every seam the engine and the game fill, before the shell starts
  int code = ZR::AppMain(argc, argv);
  // The leak check after main stops every thread to read its memory, and a
  // thread still ending under it can bring it down: main returns alone. The
  // engine's threads were joined by now; the window system's end closes the
  // display's connection, and with it the threads the OpenGL driver keeps;
  // what the libraries asked to end without a join goes within the wait.
  ZR::OsEnd();
  if (!AwaitAlone(30000)) std::fprintf(stderr, "Threads still run at the end:%s\n", OtherThreads().c_str());
  return code;
}
