#pragma once
// The avatar window as a test client meets it: logged in with no avatar
// yet, the place it holds there given up for a connection that waits, and
// the newcomer that took the place entering the world.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "raw_client.h"
#include "world_server_process.h"

namespace ZR::Test {

// Logged in with no avatar yet: its version, session and log-in answered,
// the statistics record read.
inline void IntoTheAvatarWindow(RawClient& c, Int port, const char16_t* name) {
  ASSERT_EQ(c.open(port).size(), 38u);
  ASSERT_TRUE(c.version());
  ASSERT_TRUE(c.session());
  ASSERT_EQ(c.login(name, u"pw"), (Bytes{3, 6}));
  ASSERT_FALSE(c.next().empty());
}

// Session `closed` was closed for the waiting session `taken` before that
// was taken, having held its place at least `held_ms` since its log-in,
// for the reason `why`.
inline void GaveItsPlaceBeforeTaken(const std::string& log, Int closed, Int taken, Int held_ms,
                                    const std::string& why) {
  const std::string line = "[" + std::to_string(closed) + "] closed: held a place in the avatar window ";
  size_t at = log.find(line);
  ASSERT_NE(at, std::string::npos) << log;
  EXPECT_LT(at, log.find("[" + std::to_string(taken) + "] connected")) << log;
  Int held = -1;
  char reason[128] = {};
  ASSERT_EQ(std::sscanf(log.c_str() + at + line.size(), "%d ms after its log-in %127[^\n]", &held, reason), 2) << log;
  EXPECT_GE(held, held_ms);
  EXPECT_EQ(std::string(reason), why);
}

// A connection taken at last goes the whole way: greeted, logged in, its
// avatar made, in the world.
inline void EntersTheWorld(RawClient& c, const WorldServerProcess& server, const char16_t* name) {
  EXPECT_EQ(c.greet().size(), 38u) << server.log();
  ASSERT_TRUE(c.version());
  ASSERT_TRUE(c.session());
  EXPECT_EQ(c.login(name, u"pw"), (Bytes{3, 6})) << server.log();
  c.next();  // the statistics record
  Bytes world = c.createCharacter(name);
  ASSERT_FALSE(world.empty()) << server.log();
  EXPECT_EQ(world[0], 6) << "in the world";
}

} // namespace ZR::Test
