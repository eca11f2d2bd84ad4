#pragma once
// The call stack of the calling thread as text, for fatal error messages.

#include "core/str.h"

namespace ZR {

// One function name per line, innermost first, without this function's own
// frame and without the thread start-up frames of the system and the
// runtime. Frames without a known name show their module and offset
// ("libfoo.so+0x1a2b"). False, with the text empty, when the walk failed.
Bool CallStackText(Str& text);

// The same into a fixed buffer (the fatal path's form): the length written,
// cut to fit text_elms - 1 characters and terminated; 0 when the walk failed.
Int CallStackText(Char* text, Int text_elms);

} // namespace ZR
