#pragma once
// The fatal-error path: every required operation that cannot go on ends here,
// from any thread. The text goes to the callback, the log, standard error and
// (once a window exists) a message box, then the process ends at once with
// code -1 (255 as seen by the parent), without running exit handlers.

#include "core/types.h"

namespace ZR {

struct Str;

// Application flags read by the fatal path.
enum : UInt {
  APPF_DEBUG_BREAK = 0x400000,      // a fatal exit first stops in an attached debugger
  APPF_STACK_IN_ERRORS = 0x800000,  // fatal messages get the call stack appended
};

// User-interface languages (primary language ids).
enum : Int {
  LANG_CHINESE = 4,
  LANG_ENGLISH = 9,
  LANG_POLISH = 21,
  LANG_PORTUGUESE = 22,
  LANG_RUSSIAN = 25,
};

// The process-wide settings that the fatal path and the allocator need before
// anything else exists. The application object owns them.
struct ApplicationCore {
  UInt flags = 0;
  Int language = LANG_ENGLISH;
  void (*exit)(CChar* text) = nullptr;  // called with the text of a fatal error, before it is shown
  // Live heap blocks not held in the threads' own counts (core/memory.cpp):
  // those of ended threads and of threads without a count of their own.
  // MemoryLiveCount is the whole count.
  Int live_allocations = 0;
};
extern constinit ApplicationCore AppCore;

// Seams filled by later layers. Each is set once at start-up; null = absent.
// The call stack starts as CallStackText.
struct FatalHooks {
  void (*log)(CChar* text) = nullptr;                     // write the text to the log and flush it
  // Modal error box of the window layer. It leaves full screen first; off
  // the main thread it only asks the loop to end instead of touching the display.
  void (*error_box)(CChar* text, CChar* caption) = nullptr;
  Int (*call_stack)(Char* text, Int text_elms) = nullptr;    // current call stack as text; its length, 0 on failure
};
extern constinit FatalHooks FatalHook;

// Caption of error messages in the language: Polish, Russian, Portuguese,
// Chinese, and English for any other.
CChar* ErrorCaption(Int language);

// text when the application language is `language`, else default_text.
CChar* LanguageText(CChar* default_text, Int language, CChar* text);
Str LanguageText(const Str& default_text, Int language, const Str& text);

// Shows an error: "caption: text" on standard error, then the error box when
// one exists. Nothing for a null or empty text.
void ShowError(CChar* text);

// The final step of a fatal error: exit callback, log, ShowError, debugger
// break (APPF_DEBUG_BREAK, only with a debugger attached), then the process
// ends. When several threads fail at once, the first one reports and the
// others wait for the end; a fatal error inside the callback or a hook ends
// the process at once.
[[noreturn]] void ExitNow(CChar* text);
// A fatal error: with APPF_STACK_IN_ERRORS the call stack is appended, then ExitNow.
[[noreturn]] void Exit(CChar* text);
[[noreturn]] void Exit(CChar8* text);
[[noreturn]] void Exit(const Str& text);

} // namespace ZR
