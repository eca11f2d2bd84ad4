#pragma once
// Between the shared part of the harness and its two entry points.

#include "fuzz/fuzz.h"

namespace ZR::Fuzz {

void Prepare();  // the engine's fatal exit aborts from here on

// "--write-seeds <folder>" as the only arguments: writes every seed there as
// seed-<name> and returns the exit code; any other arguments give -1.
Int WriteSeedsRequested(int argc, char** argv);

} // namespace ZR::Fuzz
