#include "platform/sound/sound_alsa.h"

#include <alsa/asoundlib.h>

#include <cstdarg>
#include <cstdio>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/thread.h"

namespace ZR {

namespace {

// What ALSA said since the last look, and the causes already logged.
struct Held {
  Mutex lock;
  std::string first;
  Int count = 0;
  std::vector<std::string> logged;
};
Held& S() {
  static Held* held = new Held;  // ALSA may call in from SDL's threads until the process ends
  return *held;
}

// The library's handler form: a printf format and its arguments, and the
// error number it adds after them.
void Hold(const char*, int, const char*, int err, const char* fmt, ...) {
  char text[512];
  va_list args;
  va_start(args, fmt);
  std::vsnprintf(text, sizeof(text), fmt, args);
  va_end(args);
  std::string message(text);
  if (err) message += std::string(": ") + snd_strerror(err);
  Held& s = S();
  MutexLocker locker(s.lock);
  if (!s.count++) s.first = message;
}

} // namespace

void AlsaMessagesHeld() {
  static const Bool set = [] {
    snd_lib_error_set_handler(Hold);
    return true;
  }();
  (void)set;
}

void AlsaMessagesToLog() {
  Held& s = S();
  std::string first;
  Int count = 0;
  {
    MutexLocker locker(s.lock);
    if (!s.count) return;
    first.swap(s.first);
    count = s.count;
    s.count = 0;
    for (const std::string& l : s.logged)
      if (l == first) return;
    s.logged.push_back(first);
  }
  LogLine(Str(u"Sound: ALSA reported ") + count + (count == 1 ? u" problem: " : u" problems, the first: ") +
          Str(Str8(first.c_str())));
}

Int AlsaMessagesLogged() {
  Held& s = S();
  MutexLocker locker(s.lock);
  return Int(s.logged.size());
}

} // namespace ZR
