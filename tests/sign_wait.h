#pragma once
// How long a test waits for a sign of the program (a message, a log line, a
// state) before it gives up. A passing test goes on at the sign, so only a
// failing one waits this long; a wait meant to show that nothing comes
// passes its own short time instead. The limit is for busy machines: at
// load 37 a test executable took 19.5 s for 1.7 s of CPU, so a few seconds
// of the program's own work (a world server started under the sanitizers,
// a log-in, a reply) can take a minute of the clock at worst.

namespace ZR::Test {

constexpr int SignWaitMs = 30000;

} // namespace ZR::Test
