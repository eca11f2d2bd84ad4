#pragma once
// The fatal-error path: every required operation that cannot go on ends here.

#include "core/types.h"

namespace ZR {

[[noreturn]] void ExitNow(CChar* text);  // final step: callback, report, end the process
[[noreturn]] void Exit(CChar* text);
[[noreturn]] void Exit(CChar8* text);

} // namespace ZR
