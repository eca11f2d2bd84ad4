// ALSA's own messages kept off the terminal: the library's complaints about
// a device it can not open reach the log as one line, and the same cause
// again in the run logs nothing.

#include <gtest/gtest.h>

#include <alsa/asoundlib.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>

#include "core/log.h"
#include "platform/sound/sound_alsa.h"

namespace ZR {
namespace {

// What the process writes to standard error while f runs.
template <typename F> std::string StandardError(F&& f) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) return "(no pipe)";
  fflush(stderr);
  int saved = dup(2);
  dup2(pipe_fds[1], 2);
  f();
  fflush(stderr);
  dup2(saved, 2);
  close(saved);
  close(pipe_fds[1]);
  std::string out;
  char buffer[4096];
  for (ssize_t n; (n = read(pipe_fds[0], buffer, sizeof(buffer))) > 0;) out.append(buffer, size_t(n));
  close(pipe_fds[0]);
  return out;
}

TEST(AlsaMessages, ABurstIsOneLogLineOnceARun) {
  Char kept[1024];
  std::copy(LogFileName, LogFileName + 1024, kept);
  LogFileName[0] = 0;  // standard error alone: what the terminal would show
  AlsaMessagesHeld();
  Int before = AlsaMessagesLogged();
  // A device of its own each time the test runs in the process: a message
  // the run has logged already is not logged again.
  const std::string device = "zr_no_such_device_" + std::to_string(before);
  std::string said = StandardError([&] {
    for (Int attempt = 0; attempt < 3; attempt++) {
      snd_pcm_t* pcm = nullptr;
      EXPECT_LT(snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, 0), 0);
      AlsaMessagesToLog();
    }
  });
  std::copy(kept, kept + 1024, LogFileName);
  EXPECT_EQ(said, "Sound: ALSA reported 1 problem: Unknown PCM " + device + "\n");
  EXPECT_EQ(AlsaMessagesLogged(), before + 1);
}

} // namespace
} // namespace ZR
