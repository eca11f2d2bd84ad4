// The editors' part of a left push on the world, on real physics: in build
// mode the item under the ray is asked for (its edit lock requested), unless
// it stands in someone else's dome, which shows the notice; the selected
// item under the ray is picked up instead of asked for; a push on nothing,
// or outside build mode, clears the selection.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/items/item_editors.h"
#include "game/items/items_wiring.h"
#include "game/items/sound_block.h"
#include "world/game/game_fixture.h"

namespace ZR {
namespace {

std::vector<std::vector<Byte>> Sent;
std::vector<std::string> Notices;

class EditClick : public WorldTest::GameObjects {
 protected:
  ObjectPtr templ;
  object::soundBlock* block = nullptr;

  void SetUp() override {
    GameObjects::SetUp();
    Sent.clear();
    Notices.clear();
    netSendHook = [](File& m) {
      std::vector<Byte> b(size_t(m.size()));
      m.pos(0);
      m.get(b.data(), Int(b.size()));
      Sent.push_back(b);
    };
    GameWindows.notice = [](const Str& text) { Notices.push_back(std::string(Str8(text)())); };
    WireGameItems();
    // A block with a body at (4, 1, 2), in the scene.
    templ = BoxTemplate(UID(0xC11C, 1, 0, 0), Vec(0.5f), Matrix(MatrixIdentity.orn(), Vec(4, 1, 2)));
    block = soundBlocks.map.get(UID(0xC11C, 9, 0, 0));
    block->create(*templ);
    block->memoryAddressChanged();
    block->netItem::id.gameID = 0x1001;
    Run(1.0f / 60);
  }
  void TearDown() override {
    clearItems();
    UnwireGameItems();
    GameWindows = GameWindowsHook();
    netSendHook = nullptr;
    domeRecords.clear();
    templ.clear();
    GameObjects::TearDown();
  }
  // A push along a ray from 10 units in front of the block, at the block or past it.
  void push(Bool at_block, Bool build_mode) {
    Vec from(4, 1, -8);
    GameItems.buildClick(from, Vec(at_block ? 0 : 5, 0, 20), build_mode);
  }
  static std::vector<Byte> Lock(UInt game_id, Byte value) {
    return {msgItem, itemSub::itemLock, Byte(game_id), Byte(game_id >> 8), Byte(game_id >> 16), Byte(game_id >> 24), 0, 0, 0, 0, value};
  }
};

TEST_F(EditClick, ThePushAsksForTheLockOfTheItemHitUnlessADomeOfAnotherHoldsIt) {
  struct Case {
    const char* what;
    Int dome;  // 0 none, 1 the player's own within 13, 2 another's within 13, 3 another's at 13
    Bool asked;
  } cases[] = {{"no dome", 0, true}, {"own dome", 1, true}, {"another's dome", 2, false}, {"another's dome at 13", 3, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Sent.clear();
    Notices.clear();
    domeRecords.clear();
    if (c.dome) {
      domeRecord& d = domeRecords.New();
      d.own = c.dome == 1;
      d.position = Vec(4, 1, 2) + Vec(c.dome == 3 ? 13 : 12.9f, 0, 0);
    }
    push(true, true);
    EXPECT_EQ(Sent, c.asked ? std::vector<std::vector<Byte>>{Lock(0x1001, 0)} : std::vector<std::vector<Byte>>{});
    EXPECT_EQ(Notices, c.asked ? std::vector<std::string>{} : std::vector<std::string>{"This dome is not yours"});
    EXPECT_FALSE(editorSelection()) << "nothing selected before the grant";
  }
}

TEST_F(EditClick, APushOnNothingOrOutsideBuildModeClearsTheSelection) {
  for (Bool build_mode : {true, false}) {
    SCOPED_TRACE(build_mode ? "on nothing" : "outside build mode");
    soundBlockEditor.select(block);
    Sent.clear();
    push(!build_mode, build_mode);
    EXPECT_FALSE(editorSelection());
    EXPECT_EQ(Sent, std::vector<std::vector<Byte>>{Lock(0x1001, 1)}) << "the lock given back, nothing asked";
  }
}

} // namespace
} // namespace ZR
