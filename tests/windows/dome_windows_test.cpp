// The dome windows on the generated content: the manager's pages over the
// dome records (own and liked lists, paging, a refresh keeping the shown
// dome, the region of a zone byte the table lacks, the health bar), a
// removal confirmed after the records changed, "Go" emptying the items the
// safe way before the teleport, the site rules of a new dome, the name
// field's limits, and the info window's like.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/client/zone_manager.h"
#include "game/windows/dome_windows.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"
#include "game/windows/windows_wiring.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_seams.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::domeManager;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }
std::string Text8(const Text& t) { return Utf8(t.text); }

constexpr UInt Me = 41;
std::vector<std::vector<Byte>> Sent;
std::vector<std::string> Calls;  // clearItems and teleport, in order
Bool HasPlayer = true;
Vec PlayerAt{0, 0, 0};

domeRecord& AddRecord(UInt game_id, CChar* name, UInt owner, Bool liked = false) {
  domeRecord& r = domeRecords.New();
  r.id.gameID = game_id;
  r.name = name;
  r.creator = owner == Me ? u"Me" : u"Ada";
  r.ownerID = owner;
  r.own = owner == Me;
  r.liked = liked;
  r.position = Vec(Flt(game_id), 0, 0);
  return r;
}

class DomeWindows : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    reset();
    netSendHook = [](File& m) {
      std::vector<Byte> bytes(size_t(m.size()));
      for (Byte& b : bytes) b = m.getByte();
      Sent.push_back(bytes);
    };
    GameAvatars.localPlayer = [](Vec& pos) {
      pos = PlayerAt;
      return HasPlayer;
    };
    GameItems.clearItems = [] { Calls.push_back("clearItems"); };
    gui::WorldScreenHooks.teleport = [](const Vec& pos) { Calls.push_back("teleport " + std::to_string(Int(pos.x))); };
    netClient.character.playerID = Me;
    zoneManager.zones.clear();
    for (CChar* name : {u"Meadow", u"Lake", u"Forest"}) zoneManager.zones.New().name = name;
    gui::popups::okCancel.create();
    gui::popups::warning.create();
    domeManager.create();
    gui::domeInfoWindow.create();
    ASSERT_NE(domeManager.window, nullptr);
    ASSERT_NE(gui::createDomeWindow.window, nullptr);
    ASSERT_NE(gui::domeInfoWindow.window, nullptr);
  }
  void release() override {
    gui::domeInfoWindow.release();
    domeManager.release();
    reset();
  }
  static void reset() {
    domeRecords.clear();
    domeCreatePending = false;
    Sent.clear();
    Calls.clear();
    HasPlayer = true;
    PlayerAt = Vec(0, 0, 0);
    netSendHook = nullptr;
    GameAvatars = GameAvatarsHook();
    GameItems = GameItemsHook();
    gui::WorldScreenHooks = gui::worldScreenHooks();
    netClient.character.playerID = 0;
    zoneManager.zones.clear();
    zoneManager.current = 0;
    gui::worldMenu.mode = gui::worldMenuClass::Explore;
  }
  void settle() {
    move(W - 1, 0);
    settleFrames(30);
  }
  // The game id of the last dome message of that sub-id sent; -1: none.
  static Long LastSent(Byte sub) {
    for (auto it = Sent.rbegin(); it != Sent.rend(); ++it)
      if (it->size() >= 6 && (*it)[0] == msgDome && (*it)[1] == sub)
        return Long((*it)[2]) | Long((*it)[3]) << 8 | Long((*it)[4]) << 16 | Long((*it)[5]) << 24;
    return -1;
  }
};

TEST_F(DomeWindows, WithoutRecordsThePageIsEmpty) {
  domeManager.open();
  EXPECT_EQ(domeManager.list.elms(), 0);
  EXPECT_FALSE(domeManager.counterText->visible());
  EXPECT_EQ(Text8(*domeManager.likesMonthText), "0");
  EXPECT_EQ(Text8(*domeManager.likesTotalText), "0");
  EXPECT_EQ(domeManager.healthBar->value, 0);
  for (Button* b : {domeManager.goButton, domeManager.removeButton, domeManager.repairButton, domeManager.nextButton,
                    domeManager.previousButton})
    EXPECT_FALSE(b->visible());
  EXPECT_EQ(Text8(*domeManager.myDomesText), "Show my domes (0)");
}

TEST_F(DomeWindows, ThreeOwnDomesArePagedOneByOne) {
  AddRecord(1, u"One", Me);
  AddRecord(2, u"Two", Me);
  AddRecord(3, u"Three", Me);
  AddRecord(4, u"Liked", 7, true);
  domeRecords.New().id.gameID = 5;  // not received in full: never listed
  domeManager.open();
  struct Step {
    Int page;
    CChar8* counter;
    CChar8* name;
    Bool previous, next;
  };
  const Step steps[] = {{0, "1/3", "One", false, true}, {1, "2/3", "Two", true, true}, {2, "3/3", "Three", true, false}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.counter);
    EXPECT_EQ(domeManager.page, s.page);
    EXPECT_EQ(Text8(*domeManager.counterText), s.counter);
    EXPECT_EQ(Text8(*domeManager.nameText), s.name);
    EXPECT_EQ(domeManager.previousButton->visible(), s.previous);
    EXPECT_EQ(domeManager.nextButton->visible(), s.next);
    EXPECT_TRUE(domeManager.removeButton->visible());
    domeManager.onNext();
  }
  EXPECT_EQ(domeManager.page, 2) << "no page past the last";
  EXPECT_EQ(Text8(*domeManager.myDomesText), "Show my domes (3)");
  EXPECT_EQ(Text8(*domeManager.likedDomesText), "Show domes I like (1)");

  // Both lists: the liked dome joins, another player's, so no removal.
  domeManager.likedDomesCheck->set(true, true);
  domeManager.refresh();
  EXPECT_EQ(domeManager.list.elms(), 4);
  domeManager.showDome(domeRecords[3].id);
  EXPECT_EQ(Text8(*domeManager.nameText), "Liked");
  EXPECT_FALSE(domeManager.removeButton->visible());
  EXPECT_TRUE(domeManager.goButton->visible());
}

// The shown dome stays on screen when records arrive before it or another
// one goes (a removal moves the last record into the gap).
TEST_F(DomeWindows, ARefreshKeepsTheShownDome) {
  AddRecord(1, u"One", Me);
  AddRecord(2, u"Two", Me);
  AddRecord(3, u"Three", Me);
  domeManager.open();
  domeManager.onNext();
  domeManager.onNext();
  ASSERT_EQ(Text8(*domeManager.nameText), "Three");
  domeRecords.remove(0);  // "Three" moves to the front
  for (Int i = 0; i < 40; i++) AddRecord(100 + i, u"More", 7);  // the array grows and moves
  domeManager.refresh();
  EXPECT_EQ(Text8(*domeManager.nameText), "Three");
  EXPECT_EQ(Text8(*domeManager.counterText), "1/2");
  EXPECT_TRUE(domeManager.isShown(domeRecords[0]));
}

TEST_F(DomeWindows, RegionHealthAndLikesOfTheShownDome) {
  struct Case {
    Int zone;
    UShort health;
    CChar8* region;
    Flt bar;
  };
  const Case cases[] = {{1, 672, "Lake", 1}, {2, 336, "Forest", 0.5f}, {200, 0, "", 0}, {3, 100, "", 100.0f / 672}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zone);
    domeRecords.clear();
    domeRecord& r = AddRecord(9, u"Nine", Me);
    r.zone = Byte(c.zone);
    r.health = c.health;
    r.likesMonth = 3;
    r.likesTotal = 12;
    domeManager.refresh();
    EXPECT_EQ(Text8(*domeManager.regionText), c.region);
    EXPECT_FLOAT_EQ(domeManager.healthBar->value, c.bar);
    EXPECT_EQ(Text8(*domeManager.likesMonthText), "3");
    EXPECT_EQ(Text8(*domeManager.likesTotalText), "12");
    EXPECT_EQ(Text8(*domeManager.ownerText), "Me");
  }
}

// The question names one dome; the answer removes that dome even when the
// page shows another one by then.
TEST_F(DomeWindows, ARemovalConfirmedAfterARefreshRemovesTheDomeAskedAbout) {
  AddRecord(1, u"One", Me);
  AddRecord(2, u"Two", Me);
  domeManager.open();
  domeManager.onNext();
  domeManager.onRemove();
  EXPECT_TRUE(gui::popups::okCancel.window->visible());
  domeRecords.remove(1);  // "Two" gone by the server's word, the page back on "One"
  domeManager.refresh();
  ASSERT_EQ(Text8(*domeManager.nameText), "One");
  domeRecords.New() = domeRecords[0];
  domeRecords.last().id.gameID = 2;  // and back (it is still the player's)
  domeManager.refresh();
  domeManager.confirmRemove();
  EXPECT_EQ(LastSent(domeSub::domeRemove), 2);
  Sent.clear();
  domeManager.confirmRemove();  // a second Ok asks nothing more
  EXPECT_EQ(LastSent(domeSub::domeRemove), -1);
}

// The manager closes as the player goes: he goes to see the dome.
TEST_F(DomeWindows, GoEmptiesTheItemsBeforeTheTeleportAndClosesTheManager) {
  AddRecord(30, u"Far", Me);
  domeManager.open();
  settle();
  ASSERT_TRUE(domeManager.isVisible());
  domeManager.onGo();
  EXPECT_EQ(Calls, (std::vector<std::string>{"clearItems", "teleport 30"}));
  settle();
  EXPECT_FALSE(domeManager.isVisible());
}

// The build menu's hint points to the manager: opening it ends the hint,
// which would run across its text. An answer to the player's step stays.
TEST_F(DomeWindows, OpeningTheManagerEndsTheBuildMenusHint) {
  struct Case {
    CChar8* what;
    void (*put)();
    void (*open)();
    Bool stays;
  } cases[] = {
      {"a hint, the manager's button", [] { gui::notice.hint(u"You may build here."); }, [] { domeManager.toggle(); }, false},
      {"a hint, a dome shown", [] { gui::notice.hint(u"You may build here."); }, [] { domeManager.open(); }, false},
      {"an answer", [] { gui::notice.show(u"This dome is not yours"); }, [] { domeManager.toggle(); }, true},
  };
  gui::notice.create();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.put();
    ASSERT_TRUE(gui::notice.showing);
    c.open();
    EXPECT_TRUE(domeManager.isVisible());
    EXPECT_EQ(gui::notice.showing, c.stays);
    domeManager.hideNow();
    gui::notice.showing = false;
    settle();
  }
}

TEST_F(DomeWindows, ANewDomeSiteIsCheckedZoneFirstThenDomesThenTeleporters) {
  const Vec dome(100, 0, 0), teleporter(200, 0, 0);
  struct Case {
    Int zone;
    Vec player;
    gui::DomeRefusal expected;
  };
  const Case cases[] = {
      {3, Vec(100, 0, 0), gui::DomeBadZone},        // the zone before any distance
      {1, Vec(500, 0, 0), gui::DomeBadZone},
      {4, Vec(500, 0, 0), gui::DomeBadZone},
      {6, Vec(500, 0, 0), gui::DomeBadZone},
      {2, Vec(125.9f, 0, 0), gui::DomeTooClose},    // 25.9 from the dome
      {2, Vec(126, 0, 0), gui::DomeAllowed},        // 26
      {2, Vec(183.1f, 0, 0), gui::DomeNearTeleporter},
      {2, Vec(183, 0, 0), gui::DomeAllowed},        // 17 from the device
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.zone << " at " << c.player.x);
    EXPECT_EQ(gui::CheckDomeSite(c.zone, c.player, &dome, 1, &teleporter, 1), c.expected);
  }

  // In the window: the refusal is a warning, and the manager stays.
  zoneManager.current = 3;
  domeManager.open();
  domeManager.onCreate();
  EXPECT_EQ(Text8(*gui::popups::warning.message),
            "You cannot create a dome in this zone. Domes stand in any zone but Lake, 17 units or more from a "
            "zone's teleportation device and 26 from another dome.");
  EXPECT_EQ(Text8(*gui::popups::warning.header), "Incompatible zone");
  EXPECT_FALSE(gui::createDomeWindow.isVisible());
  zoneManager.current = 2;
  zoneManager.zones[2].position = Vec(1000, 0, 1000);  // its teleportation device
  PlayerAt = Vec(1010, 0, 1000);
  domeManager.onCreate();
  EXPECT_EQ(Text8(*gui::popups::warning.message),
            "You are too close to a teleportation device: it stands 10 units away, and a dome stands 17 units or "
            "more from one.");
  EXPECT_FALSE(gui::createDomeWindow.isVisible());
  PlayerAt = Vec(5, 0, 5);  // zones without a device (at the origin) stop nothing
  domeManager.onCreate();
  EXPECT_TRUE(gui::createDomeWindow.isVisible());
  EXPECT_FALSE(domeManager.isVisible());
}

// Where a dome may stand, from the zones loaded: the refused ones by name,
// then the three nearest that take a dome by their devices (a zone
// without a device, or without a name, is not named).
TEST_F(DomeWindows, TheRuleNamesTheZonesThatTakeADomeNearestFirst) {
  struct Zone {
    CChar* name;
    Vec device;
  } zones[] = {{u"Open Water", Vec(0, 0, 0)}, {u"The Plaza", Vec(1, 0, 0)}, {u"Birch Walk", Vec(10, 0, 0)},
               {u"Reed Bank", Vec(2, 0, 0)},  {u"Stone Steps", Vec(3, 0, 0)}, {u"Bell Field", Vec(5, 0, 0)},
               {u"Echo Hollow", Vec(4, 0, 0)}, {u"Fern Dell", Vec(50, 0, 0)}, {u"Sand Spit", Vec(30, 0, 0)},
               {u"Mist Fen", Vec(0, 0, 0)},   {u"", Vec(1, 0, 1)}};
  zoneManager.zones.clear();
  for (const Zone& z : zones) {
    zoneInfo& info = zoneManager.zones.New();
    info.name = z.name;
    info.position = z.device;
  }
  EXPECT_EQ(Utf8(gui::DomeSiteRule(Vec(0, 0, 0))),
            "Domes stand in any zone but The Plaza, Reed Bank, Stone Steps and Echo Hollow (the nearest: Bell Field, "
            "Birch Walk, Sand Spit), 17 units or more from a zone's teleportation device and 26 from another dome.");
  Str message, header;
  gui::DomeRefusalText(gui::DomeTooClose, Vec(0, 0, 0), 25.9f, message, header);
  EXPECT_EQ(Utf8(header + u": " + message),
            "Too close: You are too close to an existing dome: it stands 25 units away, and domes stand 26 units or "
            "more apart.");
}

TEST_F(DomeWindows, TheNameTakesFiveToSixteenCharacters) {
  gui::createDomeWindow.open();
  struct Case {
    CChar* name;
    Bool button;
  };
  const Case cases[] = {{u"Abcd", false}, {u"Abcde", true}, {u"Abcdefghijklmnop", true}, {u"Abcdefghijklmnopq", false}};
  // The rule under the field, before anything is typed.
  EXPECT_EQ(Text8(gui::createDomeWindow.rule), "A name of 5 to 16 characters (0 typed).");
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    gui::createDomeWindow.input->set(c.name);
    frame();
    EXPECT_EQ(gui::createDomeWindow.button->visible(), c.button);
    Int n = Int(Utf8(c.name).size());
    EXPECT_EQ(Text8(gui::createDomeWindow.rule),
              c.button ? std::string("A name of 5 to 16 characters: Enter creates the dome.")
                       : "A name of 5 to 16 characters (" + std::to_string(n) + " typed).");
  }
  // Enter on a sound name: the creation goes out once, the manager opens.
  PlayerAt = Vec(8, 2, 4);
  gui::createDomeWindow.input->set(u"Harbour");
  frame();
  gui::createDomeWindow.submit();
  frame();
  frame();
  EXPECT_EQ(Sent.size(), 1u);
  EXPECT_TRUE(domeCreatePending);
  EXPECT_TRUE(domeManager.isVisible());
  gui::createDomeWindow.onCreate();  // pending: nothing more is sent
  EXPECT_EQ(Sent.size(), 1u);
}

TEST_F(DomeWindows, TheInfoWindowTellsOwnLikedOrOffersTheLike) {
  gui::domeInfoWindow.near = true;
  AddRecord(1, u"Mine", Me);
  AddRecord(2, u"Theirs", 7, true);
  AddRecord(3, u"Open", 7);
  struct Case {
    UInt dome;
    CChar8* you;
    Bool youShown, likeEnabled;
  };
  const Case cases[] = {{1, "you own this dome!", true, false}, {2, "you like this dome!", true, false}, {3, "", false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dome);
    gui::domeInfoWindow.youLikeText->set(u"");
    gui::domeInfoWindow.show(domeRecords[c.dome - 1].id);
    EXPECT_EQ(Text8(*gui::domeInfoWindow.ownerText), c.dome == 1 ? "Made by: Me" : "Made by: Ada");
    EXPECT_EQ(gui::domeInfoWindow.youLikeText->visible(), c.youShown);
    if (c.youShown) {
      EXPECT_EQ(Text8(*gui::domeInfoWindow.youLikeText), c.you);
    }
    EXPECT_EQ(!gui::domeInfoWindow.likeButton->_disabled, c.likeEnabled);
  }
  EXPECT_EQ(Text8(*gui::domeInfoWindow.totalLikesText), "0 likes total");
  gui::domeInfoWindow.shown = 3;
  gui::domeInfoWindow.onLike();
  EXPECT_TRUE(domeRecords[2].liked);
  EXPECT_EQ(LastSent(domeSub::domeLike), 3);
  EXPECT_TRUE(gui::domeInfoWindow.likeButton->_disabled);
}

TEST_F(DomeWindows, TheUnusedCountShowsOrHidesCreation) {
  WireBuildWindows();
  for (Int n : {0, 1, 12}) {
    SCOPED_TRACE(n);
    GameWindows.domeManagerUnused(Str("You have ") + n + " unused domes");
    EXPECT_EQ(Text8(*domeManager.unusedText), "You have " + std::to_string(n) + " unused domes");
    EXPECT_EQ(domeManager.createButton->visible(), n >= 1);
  }
  UnwireBuildWindows();
  GameWindows = GameWindowsHook();
}

// Opened by a click, seen in the frame, closed by its button.
TEST_F(DomeWindows, TheManagerOpensShowsAndClosesByClicks) {
  AddRecord(1, u"Harbour", Me).health = 500;
  AddRecord(2, u"Orchard", Me);
  domeManager.setUnusedCount(2);
  Button opener;
  opener.create(u"Domes").rect(Rect(-0.3f, -0.7f, 0.3f, -0.55f));
  opener.func([](Ptr) { domeManager.toggle(); });
  GUI.desktop->add(opener);
  settle();
  Memc<Color> without = pixels();
  clickOn(opener);
  settle();
  EXPECT_TRUE(domeManager.isVisible());
  EXPECT_GT(differing(without, pixels()), 1000);
  EXPECT_EQ(Text8(*domeManager.counterText), "1/2");
  shot("DomeManager");
  clickOn(*domeManager.closeButton);
  settle();
  EXPECT_FALSE(domeManager.isVisible());
  GUI.desktop->remove(opener);
}

} // namespace
} // namespace ZR
