// A program that starts and ends through the application object with the
// leak report on, so that a test can watch what the report says once the
// process's own exit processing has run. It skips its start (no window).
//   (no argument)  nothing of its own is left behind
//   leak           one block stays allocated to the very end
//   static         one block is held by a static object, which frees it when
//                  the exit processing destroys it
//   quiet          as no argument, without the leak report

#include <cstring>

#include "app/application.h"
#include "core/memory.h"

namespace {

struct Holder {
  void* block = nullptr;
  ~Holder() { ZR::Free(block); }
};
Holder Held;

ZR::UInt Flags = ZR::APPF_SKIP_START | ZR::APPF_LEAK_REPORT;

} // namespace

int main(int argc, char** argv) {
  const char* what = argc > 1 ? argv[1] : "";
  if (!std::strcmp(what, "leak")) ZR::Alloc(16);
  if (!std::strcmp(what, "static")) Held.block = ZR::Alloc(16);
  if (!std::strcmp(what, "quiet")) Flags = ZR::APPF_SKIP_START;
  ZR::GameHook.InitPre = [] { ZR::Application.flags = Flags; };
  return ZR::AppMain(argc, argv);
}
