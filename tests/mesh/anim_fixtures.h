#pragma once
// Shared by the skeleton, animation and pose tests: files served from memory
// through the pak-set seam, a frame clock driven by hand, and helpers that
// load our writers' bytes. Each helper restores what it changed.

#include <gtest/gtest.h>

#include <vector>

#include "core/file.h"
#include "core/time.h"
#include "core/uid.h"
#include "tools/anim/anim_writer.h"

namespace ZR::test {

inline Bool Load(Skeleton& s, const Memc<Byte>& bytes) {
  File f(bytes.data(), bytes.elms());
  return s.load(f);
}
inline Bool Load(Animation& a, const Memc<Byte>& bytes) {
  File f(bytes.data(), bytes.elms());
  return a.load(f);
}

inline Str IdName(const UID& id) {
  Char name[25];
  return EncodeFileName(id, name);
}

// Named files in memory, found by File::readTry as if they were in the pak
// set. Leaving empties the animation and skeleton caches it fed.
class MemoryFiles {
 public:
  MemoryFiles() : saved_(FileHook.pakRead) {
    Files().clear();
    FileHook.pakRead = Read;
  }
  ~MemoryFiles() {
    ShutAnimation();
    FileHook.pakRead = saved_;  // the pak set's own reader
    Files().clear();
  }
  MemoryFiles(const MemoryFiles&) = delete;
  MemoryFiles& operator=(const MemoryFiles&) = delete;

  void add(const Str& name, const Memc<Byte>& bytes) {
    Files().push_back(Entry{name, std::vector<Byte>(bytes.begin(), bytes.end())});
  }
  void add(const UID& id, const Memc<Byte>& bytes) { add(IdName(id), bytes); }

 private:
  decltype(FileHook.pakRead) saved_;
  struct Entry {
    Str name;
    std::vector<Byte> data;
  };
  static std::vector<Entry>& Files() {
    static std::vector<Entry> files;
    return files;
  }
  static Bool Read(File& f, CChar* name, Cipher*, Bool& processed) {
    for (const Entry& e : Files())
      if (!Compare(e.name(), name)) {
        processed = true;
        return f.readMem(e.data.data(), Int(e.data.size()));
      }
    return false;
  }
};

// Drives the global frame clock in steady frames of dt seconds; the clock's
// filter has settled when the constructor returns. The previous clock comes
// back on leaving.
class FrameClock {
 public:
  explicit FrameClock(Flt dt) : _saved(Time), _dt(dt) {
    Time = TimeClass();
    Now() = 1000000000;
    Time.clock(Clock);
    Time.create();
    for (Int i = 0; i < 12; i++) step();
  }
  ~FrameClock() { Time = _saved; }
  FrameClock(const FrameClock&) = delete;
  FrameClock& operator=(const FrameClock&) = delete;

  void step() {
    Now() += Long(Dbl(_dt) * 1e9 + 0.5);
    Time.update();
  }

 private:
  TimeClass _saved;
  Flt _dt;
  static Long& Now() {
    static Long now = 0;
    return now;
  }
  static Long Clock() { return Now(); }
};

inline void ExpectNear(const Vec& a, const Vec& b, Flt eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

inline void ExpectNear(const Matrix& a, const Matrix& b, Flt eps = 1e-5f) {
  ExpectNear(a.x, b.x, eps);
  ExpectNear(a.y, b.y, eps);
  ExpectNear(a.z, b.z, eps);
  ExpectNear(a.pos, b.pos, eps);
}

} // namespace ZR::test
