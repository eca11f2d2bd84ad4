// The local world server's edit lock, as clients on loopback meet it: the
// first asker is granted an item's lock and the others hear it is locked; a
// second asker is refused; an edit, a move or a removal from a client that
// does not hold the lock closes that client's connection with the reason in
// the log, while the holder's go through, and so do its last changes after
// it let go; its leaving frees what it holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "tools/world_server/raw_client.h"
#include "tools/world_server/world_server_process.h"

namespace ZR {
namespace {

using ZR::Test::Bytes;
using ZR::Test::Cat;
using ZR::Test::RawClient;
using ZR::Test::U32;

Bytes NextItemMessage(RawClient& c) {
  for (Bytes m = c.next(); !m.empty(); m = c.next())
    if (m[0] == 18) return m;
  return {};
}
Bytes Id(UInt game_id) { return Cat(U32(game_id), Bytes{0, 0, 0, 0}); }
Bytes Lock(UInt game_id, Byte value) { return Cat(Cat(Bytes{18, 20}, Id(game_id)), Bytes{value}); }
Bytes LockState(UInt game_id, std::initializer_list<Byte> tail) { return Cat(Cat(Bytes{18, 20}, Id(game_id)), Bytes(tail)); }

constexpr UInt Ball = 0x1000, Block = 0x1001;
const Bytes Position = {0x90, 0x01, 0x80, 0xC8, 0x00, 0x80, 0x2C, 0x01, 0x80};

TEST(EditLockServer, OnlyTheHolderEditsMovesOrRemoves) {
  ZR::Test::WorldServerProcess server(
      ZR::Test::ServerOptions().openSignup().item("8,3,1,2,3,0.5,0.5").item("9,205,4,0.5,3,0,0,0,0"));
  auto holder = std::make_unique<RawClient>();  // session 1
  ASSERT_TRUE(holder->enter(server.port(), u"Holder"));
  holder->sendMessage(Lock(Ball, 0));
  holder->sendMessage(Lock(Block, 0));
  ASSERT_TRUE(server.waitLog("edit lock of item " + std::to_string(Block) + " granted")) << server.log();

  struct Case {
    const char* what;
    Bytes message;
    std::string reason;
  } cases[] = {
      {"an edit", Cat(Cat(Bytes{18, 14}, Id(Ball)), Bytes{10, 20}), "msgItem/14 without the edit lock of item 4096"},
      {"a move", Cat(Cat(Bytes{18, 13, 9}, Id(Block)), Cat(Position, {0, 64, 0})), "msgItem/13 without the edit lock of item 4097"},
      {"a removal", Cat(Bytes{18, 15}, Id(Ball)), "msgItem/15 without the edit lock of item 4096"},
  };
  Int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RawClient other;  // session 2, 3, 4
    std::u16string name = u"Other" + std::u16string(1, char16_t(u'A' + n));
    ASSERT_TRUE(other.enter(server.port(), name.c_str()));
    // A second asker is refused, and the item stays the holder's.
    other.sendMessage(Lock(Ball, 0));
    EXPECT_TRUE(server.waitLog("[" + std::to_string(n + 2) + "] edit lock of item 4096 refused: [1] holds it")) << server.log();
    n++;
    other.sendMessage(c.message);
    EXPECT_TRUE(server.waitLog("closed: " + c.reason)) << server.log();
  }

  // The holder's move and removal go through, and the others hear them.
  RawClient watcher;
  ASSERT_TRUE(watcher.enter(server.port(), u"Watcher"));
  Bytes move = Cat(Cat(Bytes{18, 13, 9}, Id(Block)), Cat(Position, {0, 64, 0}));
  holder->sendMessage(move);
  holder->sendMessage(Cat(Bytes{18, 15}, Id(Ball)));
  ASSERT_TRUE(server.waitLog("item 4096 removed")) << server.log();
  Bytes last;
  for (Bytes m = NextItemMessage(watcher); !m.empty(); m = NextItemMessage(watcher)) {
    last = m;
    if (m == Cat(Bytes{18, 15, 8}, Id(Ball))) break;
  }
  EXPECT_EQ(last, Cat(Bytes{18, 15, 8}, Id(Ball)));

  // Its last changes after it let go still count, until another takes the lock.
  holder->sendMessage(Lock(Block, 1));
  holder->sendMessage(move);
  for (Bytes m = NextItemMessage(watcher); !m.empty(); m = NextItemMessage(watcher)) {
    last = m;
    if (m == move) break;
  }
  EXPECT_EQ(last, move);
  EXPECT_EQ(server.log().find("[1] closed"), std::string::npos) << "the holder stays";

  // Leaving gives the locks back: the watcher hears the block is free.
  holder->sendMessage(Lock(Block, 0));
  for (Bytes m = NextItemMessage(watcher); !m.empty(); m = NextItemMessage(watcher)) {
    last = m;
    if (m[1] == 20) break;
  }
  ASSERT_EQ(last, LockState(Block, {9, 1, 0})) << "held again";
  holder.reset();
  for (Bytes m = NextItemMessage(watcher); !m.empty(); m = NextItemMessage(watcher)) {
    last = m;
    if (m[1] == 20) break;
  }
  EXPECT_EQ(last, LockState(Block, {9, 0}));
}

} // namespace
} // namespace ZR
