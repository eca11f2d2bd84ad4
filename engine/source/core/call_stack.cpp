#include "core/call_stack.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
#include <cstring>

#include "core/text_number.h"

namespace ZR {

static constexpr Int MaxFrames = 1000;

// Frames that only start threads and the program: the system's and the
// runtime's, never the program's own.
static Bool StartUpFrame(CChar8* name) {
  static CChar8* const names[] = {
      "_start", "__libc_start_main", "__libc_start_call_main", "__libc_start_main_impl",
      "start_thread", "clone", "clone3", "__clone", "__clone3",
  };
  for (CChar8* n : names)
    if (!std::strcmp(name, n)) return true;
  return false;
}

// Appends one frame, or nothing for a start-up frame known by name; false for
// start-up frames and for the C library's frames without a name (its
// start-up frames are such), which are cut off when nothing follows them.
static Bool AppendFrame(Str& text, void* address) {
  // A return address points after its call; the call itself lies one byte
  // earlier, which matters when the call is a function's last instruction.
  void* call = static_cast<Byte*>(address) - 1;
  Dl_info info;
  if (!dladdr(call, &info)) info = Dl_info{};
  if (info.dli_sname) {
    if (StartUpFrame(info.dli_sname)) return false;
    text.line();
    int status = -1;
    char* demangled = abi::__cxa_demangle(info.dli_sname, nullptr, nullptr, &status);
    text += (status == 0 && demangled) ? demangled : info.dli_sname;
    std::free(demangled);
    return true;
  }
  text.line();
  if (info.dli_fname && info.dli_fname[0]) {
    CChar8* module = std::strrchr(info.dli_fname, '/');
    module = module ? module + 1 : info.dli_fname;
    text += module;
    text += "+0x";
    text += TextHex(UInt(static_cast<Byte*>(call) - static_cast<Byte*>(info.dli_fbase)));
    return std::strncmp(module, "libc.so", 7) != 0;
  }
  text += CPtr(call);
  return true;
}

// The walk's own frames are left out: this function, the public one that
// called it, and whatever the platform puts in front of them (an
// instrumented build adds its own). The public function's frame is the one
// this function returns into.
__attribute__((noinline)) static Bool Walk(Str& text) {
  text.clear();
  void* frames[MaxFrames];
  Int n = backtrace(frames, MaxFrames);
  if (n <= 0) return false;
  void* caller = __builtin_return_address(0);
  Int first = Min(2, n);
  for (Int i = 0; i < n && i < 8; i++)
    if (frames[i] == caller) { first = i + 1; break; }
  // The outermost unnamed frames of the C library start the program or the
  // thread: they are cut off again.
  Int keep = 0;
  for (Int i = first; i < n; i++)
    if (AppendFrame(text, frames[i])) keep = text.length();
  text.clip(keep);
  return true;
}

__attribute__((noinline)) Bool CallStackText(Str& text) {
  Bool ok = Walk(text);
  asm volatile("" ::: "memory");  // keeps this frame: no tail call into the walk
  return ok;
}

__attribute__((noinline)) Int CallStackText(Char* text, Int text_elms) {
  if (!text || text_elms <= 0) return 0;
  Str s;
  if (!Walk(s) || !s.is()) {
    text[0] = 0;
    return 0;
  }
  Int n = Min(s.length(), text_elms - 1);
  std::memcpy(text, s(), size_t(n) * sizeof(Char));
  text[n] = 0;
  return n;
}

} // namespace ZR
