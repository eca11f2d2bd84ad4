#pragma once
// ALSA's own messages. The library writes its errors to standard error by
// itself: on a machine without a sound card every start of SDL's ALSA
// driver prints sixteen lines of its configuration's failures to the
// player's terminal. With the library's error handler ours, they are held
// instead, and each burst goes to the log as one line (how many, and the
// first, which names the cause), once a run for each cause.
//
// Any thread may call these; the output's open, device questions and close
// do (sound_output_sdl.cpp), around SDL's audio calls.

#include "core/types.h"

namespace ZR {

void AlsaMessagesHeld();    // ours from now on (once is enough; again does nothing)
void AlsaMessagesToLog();   // the burst held since the last call: one line, unless that cause was logged
Int AlsaMessagesLogged();   // lines logged so far in the run (for tests)

} // namespace ZR
