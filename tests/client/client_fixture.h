#pragma once
// What the client's tests share: a temporary folder that goes away with the
// test, with the log sent into it, and the log's text read back.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "core/text.h"
#include "core/log.h"
#include "core/str.h"

namespace ZR {

struct TempFolder {
  std::string dir;
  Char saved_log[1024];

  TempFolder() {
    char tmpl[] = "/tmp/zr_client_XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
    Set(saved_log, LogFileName);
    Set(LogFileName, (dir + "/log.txt").c_str());
  }
  ~TempFolder() {
    Set(LogFileName, saved_log);
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  Str path(const char* name) const { return Str((dir + "/" + name).c_str()); }
  std::string pathText(const char* name) const { return dir + "/" + name; }

  // The file's bytes; the log (UTF-16) read as ASCII by dropping the zeros.
  std::string read(const char* name, bool drop_zeros = false) const {
    std::string bytes;
    if (FILE* f = std::fopen(pathText(name).c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;)
        if (c || !drop_zeros) bytes += char(c);
      std::fclose(f);
    }
    return bytes;
  }
  std::string log() const { return read("log.txt", true); }
  void write(const char* name, const std::string& bytes) const {
    if (FILE* f = std::fopen(pathText(name).c_str(), "wb")) {
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
    }
  }
};

// The working folder moved into dir while the object lives: what the
// program writes by relative names ("Screenshots\\...") lands there, never
// beside the build's own folders (the disk matches "Screenshots" to
// "screenshots" without case).
struct InFolder {
  std::filesystem::path saved = std::filesystem::current_path();
  explicit InFolder(const std::string& dir) { std::filesystem::current_path(dir); }
  ~InFolder() { std::filesystem::current_path(saved); }
};

} // namespace ZR
