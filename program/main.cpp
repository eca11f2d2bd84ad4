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

// The names of the process's other threads, each after a space: the kernel
// lists a thread under /proc/self/task until it has ended. GLib's worker
// ("gmain") and its bus connection's ("gdbus"), which the keyring client's
// bus lookup starts, are left out: they wait idle to the process's end and
// never end before.
std::string OtherThreads() {
  std::string names, self = std::to_string(gettid());
  DIR* dir = opendir("/proc/self/task");
  if (!dir) return names;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.' || self == e->d_name) continue;
    FILE* f = std::fopen((std::string("/proc/self/task/") + e->d_name + "/comm").c_str(), "r");
    if (!f) continue;  // ended since the listing
    char name[32] = {};
    if (!std::fgets(name, sizeof name, f)) name[0] = 0;
    std::fclose(f);
    name[std::strcspn(name, "\n")] = 0;
    if (std::strcmp(name, "gmain") && std::strcmp(name, "gdbus")) (names += ' ') += name;
  }
  closedir(dir);
  return names;
}

} // namespace

int main(int argc, char** argv) {
  WireProgram();  // every seam the engine and the game fill, before the shell starts
  int code = ZR::AppMain(argc, argv);
  // The leak check after main stops every thread to read its memory, and a
  // thread still ending under it can bring it down: main returns alone. The
  // engine's threads were joined by now; the window system's end closes the
  // display's connection, and with it the threads the OpenGL driver keeps,
  // which end within a moment. One that does not is named.
  ZR::OsEnd();
  std::string left;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
       !(left = OtherThreads()).empty() && std::chrono::steady_clock::now() < end;)
    usleep(10000);
  if (!left.empty()) std::fprintf(stderr, "Threads still run at the end:%s\n", left.c_str());
  return code;
}
