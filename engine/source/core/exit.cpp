#include "core/exit.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

#include "core/call_stack.h"
#include "core/str.h"
#include "core/thread.h"

namespace ZR {

constinit ApplicationCore AppCore;
constinit FatalHooks FatalHook{
    .call_stack = static_cast<Int (*)(Char*, Int)>(CallStackText),
};

/******************************************************************************/
// Output that allocates nothing and takes no lock, so it works from any
// thread in any state (out of memory included).

static void WriteAll(int fd, const char* data, size_t size) {
  while (size) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;
    }
    data += n;
    size -= size_t(n);
  }
}

// Writes UTF-16 text as UTF-8; an unpaired surrogate becomes U+FFFD.
static void WriteUtf8(int fd, CChar* text) {
  char buf[512];
  size_t n = 0;
  for (Int units = 1; text && *text; text += units) {
    if (n + 4 > sizeof(buf)) { WriteAll(fd, buf, n); n = 0; }
    n += size_t(Utf8Char(text, buf + n, units));
  }
  WriteAll(fd, buf, n);
}

static Bool DebuggerAttached() {
  int fd = ::open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[4096];
  ssize_t n = ::read(fd, buf, sizeof(buf) - 1);
  ::close(fd);
  if (n <= 0) return false;
  buf[n] = 0;
  static const char key[] = "TracerPid:";
  for (ssize_t i = 0; i + ssize_t(sizeof(key)) - 1 < n; i++) {
    ssize_t k = 0;
    while (key[k] && buf[i + k] == key[k]) k++;
    if (key[k]) continue;
    const char* p = buf + i + k;
    while (*p == ' ' || *p == '\t') p++;
    return *p >= '1' && *p <= '9';
  }
  return false;
}

/******************************************************************************/

CChar* ErrorCaption(Int language) {
  switch (language) {
    case LANG_POLISH: return u"Błąd";
    case LANG_RUSSIAN: return u"Ошибка";
    case LANG_PORTUGUESE: return u"Erro";
    case LANG_CHINESE: return u"错误";
    default: return u"Error";
  }
}

CChar* LanguageText(CChar* default_text, Int language, CChar* text) {
  return (AppCore.language == language) ? text : default_text;
}

Str LanguageText(const Str& default_text, Int language, const Str& text) {
  return (AppCore.language == language) ? text : default_text;
}

void ShowError(CChar* text) {
  if (!text || !*text) return;
  CChar* caption = ErrorCaption(AppCore.language);
  WriteUtf8(2, caption);
  WriteAll(2, ": ", 2);
  WriteUtf8(2, text);
  WriteAll(2, "\n", 1);
  if (auto box = FatalHook.error_box) box(text, caption);
}

/******************************************************************************/

static std::atomic<UInt> FatalThread{0};  // the thread that reports the fatal error

// Claims the fatal path for the calling thread. Returns false when this
// thread is already on it (a fatal error inside the callback or a hook). A
// thread that comes second waits here for the first to end the process.
static Bool EnterFatal() {
  UInt self = GetThreadId(), expected = 0;
  if (FatalThread.compare_exchange_strong(expected, self)) return true;
  if (expected == self) return false;
  for (;;) ::pause();
}

[[noreturn]] static void EndProcess() { ::_exit(-1 & 0xFF); }

[[noreturn]] static void Report(CChar* text) {
  if (auto callback = AppCore.exit) callback(text);
  if (auto log = FatalHook.log) log(text);
  ShowError(text);
  if ((AppCore.flags & APPF_DEBUG_BREAK) && DebuggerAttached()) ::raise(SIGTRAP);
  EndProcess();
}

[[noreturn]] static void Nested(CChar* text) {
  WriteUtf8(2, text);
  WriteAll(2, "\n", 1);
  EndProcess();
}

void ExitNow(CChar* text) {
  if (!EnterFatal()) Nested(text);
  Report(text);
}

// The full message of Exit, built without allocating: the call stack may be
// long, and the failure may be the heap itself. Used by one thread only (the
// one that claimed the fatal path).
static Char Message[65536];
static Char StackText[32768];

static Int Append(Int at, CChar* text) {
  for (; text && *text && at < Elms(Message) - 1; ++text) Message[at++] = *text;
  Message[at] = 0;
  return at;
}

static Int AppendLineBreak(Int at) {
  return (at > 0 && Message[at - 1] != u'\n') ? Append(at, u"\n") : at;
}

[[noreturn]] static void ExitWithStack(Int length) {
  if ((AppCore.flags & APPF_STACK_IN_ERRORS) && FatalHook.call_stack) {
    Int stack = FatalHook.call_stack(StackText, Elms(StackText));
    if (stack > 0) {
      StackText[Min(stack, Elms(StackText) - 1)] = 0;
      length = AppendLineBreak(length);
      length = Append(length, u"Current Call Stack:");
      length = AppendLineBreak(length);
      Append(length, StackText);
    }
  }
  Report(Message);
}

void Exit(CChar* text) {
  if (!EnterFatal()) Nested(text);
  ExitWithStack(Append(0, text));
}

void Exit(CChar8* text) {
  if (!EnterFatal()) {
    if (text) WriteAll(2, text, __builtin_strlen(text));
    WriteAll(2, "\n", 1);
    EndProcess();
  }
  Int n = 0;
  // 8-bit text is in the engine's code page; before its tables exist, Latin-1.
  for (; text && *text && n < Elms(Message) - 1; ++text)
    Message[n++] = CharTablesBuilt ? Char8To16[Byte(*text)] : Char(Byte(*text));
  Message[n] = 0;
  ExitWithStack(n);
}

void Exit(const Str& text) { Exit(text()); }

} // namespace ZR
