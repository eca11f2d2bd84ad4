#pragma once
// A private Xvfb for a test that needs a real X server (full screen without
// a window manager, the mouse held as X11 holds it): the server names its
// own display (-displayfd), so parallel runs never collide, and it is ended
// by its process id when the test is done.

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

namespace ZR::Test {

struct PrivateX {
  pid_t pid = 0;
  std::string name;  // ":N", empty when the server did not start

  explicit PrivateX(const char* screen) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid = fork();
    if (pid == 0) {
      close(fds[0]);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1), dup2(null, 2);
      std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen, "-nolisten", "tcp", nullptr);
      _exit(127);
    }
    close(fds[1]);
    // The number and a line end, written once the server listens, maybe in
    // two writes: the pipe stays open to the end of the line, since a
    // server whose second write fails ends itself.
    std::string number;
    for (char c; read(fds[0], &c, 1) == 1 && c != '\n';) number += c;
    close(fds[0]);
    if (!number.empty()) name = ":" + number;
  }
  ~PrivateX() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  PrivateX(const PrivateX&) = delete;
  PrivateX& operator=(const PrivateX&) = delete;
};

// Runs one case of this test executable (a --gtest_filter) in a fresh
// process on a private X server with the given screen; the case finds the
// server's display name in the variable `marker` as well as in DISPLAY, and
// skips where it is not set. The child's exit status; -1 when the server did
// not start or the child did not exit by itself.
inline int RunCaseOnPrivateX(const char* screen, const char* marker, const char* filter) {
  PrivateX server(screen);
  if (server.name.empty()) return -1;
  pid_t child = fork();
  if (child == 0) {
    setenv(marker, server.name.c_str(), 1);
    setenv("DISPLAY", server.name.c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    unsetenv("GTEST_REPEAT");
    unsetenv("GTEST_SHUFFLE");
    std::string argument = std::string("--gtest_filter=") + filter;
    execl("/proc/self/exe", "private_x_case", argument.c_str(), "--gtest_brief=1", static_cast<char*>(nullptr));
    _exit(2);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

} // namespace ZR::Test
