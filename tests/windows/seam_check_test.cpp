// No seam of the program is left empty: with the client joined by the
// program's own start-up wiring, the world and the windows up as after
// entering, every hook of every record of the engine and the game
// (program_world.h) is filled, but for the ones listed below, each with
// why nothing fills it in the program.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include "game/client/surroundings.h"
#include "program_world.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

// A hook the program leaves empty on purpose.
struct LeftEmpty {
  const char* record;
  size_t offset;
  const char* why;
};
#define ZR_EMPTY(record, T, member, why) LeftEmpty{record, offsetof(T, member), why}

const LeftEmpty Unfilled[] = {
    // Doubles' doors: null is the real path.
    ZR_EMPTY("netSendHook", GameTest::Word, word, "a test's recorder of sent messages; null: the game's link"),
    ZR_EMPTY("ItemMessageSink", ItemMessageSinkHook, send, "a test's sink of item messages; null: the link and the peers"),
    ZR_EMPTY("TattooHooks", gui::tattooHooks, send, "a test's sink of the appearance message; null: the game's link"),
    ZR_EMPTY("WorldScreenHooks", gui::worldScreenHooks, teleport, "a test's teleport; null: the background loader streams the world"),
    ZR_EMPTY("netClient.hooks", netClientHooks, log, "a test's log of the link's lines; null: the engine's log"),
    // What the program has no use for.
    ZR_EMPTY("StateHook", StateHooks, drawDrag, "the GUI has no drag and drop of its own; the build menu draws its drag"),
    ZR_EMPTY("AppHook", ApplicationHooks, initSRGB, "the engine's sRGB conversions need no tables built at start"),
    ZR_EMPTY("GuiHook", GuiHooks, regionView, "no region keeps its view outside itself: touch scrolling finds none"),
    ZR_EMPTY("CursorImageHook", CursorImageHooks, reference, "the game's cursor images stay in the image cache for the run"),
    // Filled where the shell runs the application's init, which the test
    // does not: the sound device's questions about the window's focus.
    ZR_EMPTY("SoundDevice.active", GameTest::Word, word, "filled by the engine's sound start (InitSound) in the shell's init"),
    ZR_EMPTY("SoundDevice.globalFocus", GameTest::Word, word, "filled by the engine's sound start (InitSound) in the shell's init"),
};
#undef ZR_EMPTY

// Every record as the static start-up of the program left it, before any
// test's fixture put its own doubles in or emptied a record: the hooks the
// libraries fill as they are loaded.
std::vector<std::vector<unsigned char>> AtStart;
class SeamsAtStart : public testing::Environment {
 public:
  void SetUp() override {
    for (const GameTest::SeamRecord& r : GameTest::SeamTable()) {
      const unsigned char* b = static_cast<const unsigned char*>(r.at);
      AtStart.emplace_back(b, b + r.size);
    }
  }
};
testing::Environment* const AtStartEnvironment = testing::AddGlobalTestEnvironment(new SeamsAtStart);

Bool FilledAtStart(size_t record, size_t offset) {
  if (record >= AtStart.size()) return false;
  void* word;
  std::memcpy(&word, AtStart[record].data() + offset, sizeof(word));
  return word != nullptr;
}

class SeamCheck : public GameTest::ProgramWorld {};

TEST_F(SeamCheck, EveryHookOfTheProgramIsFilledButThoseLeftEmptyOnPurpose) {
  EXPECT_EQ(Int(seams_.size()), GameTest::SeamTableSize) << "a hook record joins the table and its count";
  enter(ServerOptions().accounts("account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  for (Int i = 0; i < 10; i++) step();
  // What the harness changed of the program's start-up: it keeps the
  // ambient sounds off and logs the link's lines for the test.
  joinSurroundings();
  netClient.hooks.log = nullptr;

  std::set<std::pair<std::string, size_t>> listed;
  for (const LeftEmpty& e : Unfilled) EXPECT_TRUE(listed.emplace(e.record, e.offset).second) << "listed twice";
  std::ostringstream empty, filled;
  for (size_t i = 0; i < seams_.size(); i++) {
    const GameTest::SeamRecord& r = seams_[i];
    for (size_t offset : r.seamWords()) {
      Bool expected_empty = listed.erase({r.name, offset}) > 0;
      Bool filled_now = r.filled(offset) || FilledAtStart(i, offset);
      if (!filled_now && !expected_empty) empty << " " << r.name << "+" << offset;
      if (filled_now && expected_empty) filled << " " << r.name << "+" << offset;
    }
  }
  EXPECT_EQ(empty.str(), "") << "hooks the program leaves empty (record + byte offset)";
  EXPECT_EQ(filled.str(), "") << "listed as empty, but the program fills them";
  for (const auto& [record, offset] : listed) ADD_FAILURE() << record << "+" << offset << " names no hook of the table";
}

} // namespace
} // namespace ZR
