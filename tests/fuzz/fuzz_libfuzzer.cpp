// Entry of the libFuzzer build: libFuzzer owns main and calls this first.
#include <cstdlib>

#include "fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  ZR::Fuzz::Prepare();
  ZR::Int code = ZR::Fuzz::WriteSeedsRequested(*argc, *argv);
  if (code >= 0) std::exit(code);
  return 0;
}
