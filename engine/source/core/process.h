#pragma once
// Processes, the processor and libraries loaded by name.

#include <sys/types.h>

#include "core/types.h"

namespace ZR {

struct Str;
template <typename T> struct Memp;

/******************************************************************************/
// The processor, detected once at start-up (the global `CPU`).

enum : UInt {
  CPUF_MMX = 0x1,
  CPUF_3DNOW = 0x2,
  CPUF_SSE = 0x4,
  CPUF_SSE2 = 0x8,
  CPUF_SSE3 = 0x10,
  CPUF_SSE4_1 = 0x20,
  CPUF_SSE4_2 = 0x40,
  CPUF_AVX = 0x80,
  CPUF_AVX2 = 0x100,
};

class CPUClass {
 public:
  CPUClass() { create(); }
  void create();  // run once by the constructor; also sets the floating-point mode of the calling thread

  Int cores() const { return cores_; }  // logical processors this process may run on, at least 1
  UInt flags() const { return flags_; }
  CChar8* name() const { return name_; }  // brand text without leading spaces

 private:
  Int cores_ = 1;
  UInt flags_ = 0;
  Char8 name_[49] = {};
};
extern CPUClass CPU;

// Sets the calling thread's floating-point mode: denormal results flush to
// zero (MXCSR). Every engine thread calls it first. Double precision is what
// SSE arithmetic gives anyway; the x87 unit is left alone.
void SetFPUMode();

/******************************************************************************/
// Processes.

// Starts the program at path with the argument vector args (args[0] is the
// program's own name; null-terminated; null args passes just path). No shell
// is involved: arguments reach the program exactly as given. The search path
// is used only when path holds no '/'. Returns the process id, 0 on failure.
UInt ProcessStart(CChar8* path, CChar8* const* args = nullptr);

// Waits until the process ends (ms < 0: no limit). True when it ended, when
// the id is 0 or when no such process exists; false only on a time-out. A
// child of this process is reaped, and its exit code (or -1 when it did not
// exit normally) goes to exit_code when given.
Bool ProcessWait(UInt id, Int ms, Int* exit_code = nullptr);

// The ids of all running processes, in ascending order (the container is
// resized to hold them all); emptied on failure.
void ProcessesList(Memp<UInt> ids);
// The same into a plain array: fills up to max ids
// and returns how many exist (call again with more room when it exceeds max);
// 0 on failure.
Int ProcessesList(UInt* ids, Int max);

// Full path of the process's executable; empty when it cannot be read.
Str ProcessName(UInt id);
// The same as UTF-8 in path (size bytes with
// the terminator); false (and an empty text) when it cannot be read.
Bool ProcessName(UInt id, Char8* path, Int size);

// The process's main window, null when none. Set by the window layer, which
// is the one that knows the windows; until then no process has one.
extern Ptr (*ProcessWindowHook)(UInt id);
Ptr ProcessWindow(UInt id);

/******************************************************************************/
// A library loaded by name.

class DLL {
 public:
  DLL() = default;
  ~DLL() { del(); }
  DLL(const DLL&) = delete;
  DLL& operator=(const DLL&) = delete;

  Bool load(CChar8* name);  // del, then load by name (UTF-8); true on success
  Bool load(CChar* name);
  Bool load(const Str& name);
  Ptr getFunc(CChar8* name) const;  // the exported symbol's address; null when not loaded or absent
  void del();                        // releases the library and clears the handle
  // As del, then releases the library again while it is still loaded (it was
  // loaded several times), at most 16 more times.
  void unloadFully();
  Bool loaded() const { return handle_ != nullptr; }

 private:
  Ptr handle_ = nullptr;
};

} // namespace ZR
