#pragma once
// What the log says while a test looks: the log goes to a file of its own
// in the current folder for the capture's life, and what was said once
// before it is forgotten, so that a line said once is said again and can
// be counted.

#include <cstdio>
#include <string>

#include "core/log.h"
#include "core/str.h"
#include "core/text.h"

namespace ZR::Test {

class LogCapture {
 public:
  LogCapture() {
    Set(saved_, LogFileName);
    Set(LogFileName, u"captured_log.txt");
    std::remove("captured_log.txt");
    LogOnceForget();
  }
  ~LogCapture() {
    Set(LogFileName, saved_);
    std::remove("captured_log.txt");
  }
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  // The lines so far, narrowed (UTF-16 after its mark, line ends as '\n').
  std::string text() const {
    std::string out;
    if (FILE* f = std::fopen("captured_log.txt", "rb")) {
      std::fseek(f, 2, SEEK_SET);
      for (int lo, hi; (lo = std::fgetc(f)) != EOF && (hi = std::fgetc(f)) != EOF;)
        if (lo != '\r') out += char(hi ? '?' : lo);
      std::fclose(f);
    }
    return out;
  }
  int count(const std::string& what) const {
    const std::string all = text();
    int n = 0;
    for (size_t at = all.find(what); at != std::string::npos; at = all.find(what, at + 1)) n++;
    return n;
  }

 private:
  Char saved_[1024];
};

} // namespace ZR::Test
