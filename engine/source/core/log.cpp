#include "core/log.h"
#include "core/global_order.h"

#include <unistd.h>

#include <chrono>
#include <set>
#include <string>
#include <thread>

#include "core/date_time.h"
#include "core/fs.h"
#include "core/text_file.h"
#include "core/text_number.h"
#include "core/thread.h"
#include "core/time.h"

namespace ZR {

Bool LogInit = false, LogThreadID = false, LogDate = false, LogTime = false, LogCurTime = false,
     LogConsole = false;
Char LogFileName[1024] = u"log.txt";

// One line at a time: a line reaches every output whole, and the first line
// of a new file gets its one byte-order mark before any other thread appends.
static Mutex LogLock ZR_GLOBAL(LogLock);
// The texts LogOnce told, apart from LogLock, which the line's write takes.
static Mutex OnceLock ZR_GLOBAL(LogLock);
static std::set<std::u16string> OnceTold ZR_GLOBAL(LogLock);
ZR_GLOBAL_MARK(LogLock);
static constexpr size_t OnceMax = 4096;

static void TwoDigits(Str& s, Int value) {
  if (value < 10) s += Char('0');
  s += value;
}

static Str Prefixed(const Str& text) {
  Str line;
  if (LogThreadID) {
    // The program's main thread is the process's first thread.
    UInt id = GetThreadId();
    line += (id == UInt(::getpid())) ? u"ThreadID: Main      (0x" : u"ThreadID: Secondary (0x";
    TextBuffer temp;
    line += TextHex(id, temp, 8);
    line += u"), ";
  }
  if (LogDate || LogTime) {
    DateTime dt;
    dt.getLocal();
    if (LogDate && LogTime) {
      line += u"DateTime (";
      line += dt.asText(true);
    } else if (LogDate) {
      line += u"Date (";
      line += dt.year;
      line += Char('-');
      TwoDigits(line, dt.month);
      line += Char('-');
      TwoDigits(line, dt.day);
    } else {
      line += u"Time (";
      TwoDigits(line, dt.hour);
      line += Char(':');
      TwoDigits(line, dt.minute);
      line += Char(':');
      TwoDigits(line, dt.second);
    }
    line += u"), ";
  }
  if (LogCurTime) {
    line += u"CurTime (";
    line += Time.curTime();
    line += u"), ";
  }
  line += text;
  return line;
}

// Writes all of data to a descriptor (one write in the usual case).
static void WriteAll(int fd, CChar8* data, Int size) {
  while (size > 0) {
    ssize_t n = ::write(fd, data, size_t(size));
    if (n <= 0) return;
    data += n;
    size -= Int(n);
  }
}

static void ToFile(const Str& line) {
  if (!LogFileName[0]) return;
  TextFile f;
  if (f.append(LogFileName, TextEncoding::Utf16)) f.putText(line);
}  // closed, and so flushed, at once

void LogWrite(const Str& text) {
  if (!text.is()) return;
  Str line = Prefixed(text);
  MutexLocker locker(LogLock);
  {
    // Standard error takes UTF-8.
    Str8 utf8 = ToUtf8(line);
    WriteAll(2, utf8(), utf8.length());
  }
  if (LogConsole) {
    Str8 narrow = line;
    WriteAll(1, narrow(), narrow.length());
  }
  ToFile(line);
}

void LogLine(const Str& text) {
  Str line(text);
  line += Char('\n');
  LogWrite(line);
}

Bool LogOnce(const Str& text) {
  {
    MutexLocker locker(OnceLock);
    if (OnceTold.size() > OnceMax) return false;
    if (!OnceTold.emplace(text(), size_t(text.length())).second) return false;
    if (OnceTold.size() > OnceMax) {
      LogLine(u"Further lines said once are not written.");
      return false;
    }
  }
  LogLine(text);
  return true;
}

void LogOnceForget() {
  MutexLocker locker(OnceLock);
  OnceTold.clear();
}

void LogDelete() {
  MutexLocker locker(LogLock);
  if (LogFileName[0]) DelFile(Str(LogFileName));
}

void LogFatal(CChar* text) {
  if (!text || !text[0]) return;
  Str line = Prefixed(Str(text));
  line += Char('\n');
  // The lock may be held by a thread that has itself stopped on the fatal
  // path: wait a while, then write regardless.
  Bool locked = false;
  for (Int i = 0; i < 500 && !(locked = LogLock.tryLock()); i++)
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  ToFile(line);
  if (locked) LogLock.unlock();
}

} // namespace ZR
