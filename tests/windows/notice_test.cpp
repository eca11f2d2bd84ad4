// The fading notice on the driven clock: its alpha through the fade in,
// the hold and the fade out, what it draws, and one notice at a time.

#include <gtest/gtest.h>

#include "game/windows/notice.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::notice;

class Notice : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    notice.create();
  }
  void afterGuiUpdate() override { notice.update(); }
  void drawUnderGui() override { notice.draw(); }

  // The brightest channel of the frame: the text's white at its alpha.
  Int brightest() {
    Int most = 0;
    for (const Color& c : pixels()) most = Max(most, Int(Max(c.r, Max(c.g, c.b))));
    return most;
  }
};

TEST_F(Notice, FadesInHoldsAndFadesOut) {
  notice.show(u"Entering the plaza");
  struct Step {
    Long after;  // ms since the last step
    Int alpha;
  } steps[] = {{500, 127}, {499, 254}, {501, 254}, {1500, 127}, {999, 0}};
  Long at = 0;
  for (const Step& s : steps) {
    at += s.after;
    frame(s.after);
    EXPECT_EQ(notice.style.color.a, s.alpha) << at << " ms";
    EXPECT_NEAR(brightest(), s.alpha, 3) << at << " ms";
    if (at == 999) shot("Notice");
  }
  EXPECT_TRUE(notice.showing);  // 3999 ms
  frame(2);
  EXPECT_FALSE(notice.showing);
  EXPECT_EQ(brightest(), 0);
}

TEST_F(Notice, OneAtATime) {
  notice.show(u"First");
  frame(3900);
  notice.show(u"Second");  // dropped: the first still shows
  EXPECT_EQ(std::string(Str8(notice.text)()), "First");
  frame(100);
  notice.show(u"Third");  // the update has seen 4.0 s, not more
  EXPECT_EQ(std::string(Str8(notice.text)()), "First");
  frame(1);
  notice.show(u"Fourth");
  EXPECT_EQ(std::string(Str8(notice.text)()), "Fourth");
  EXPECT_TRUE(notice.showing);
}

// An announcement (a new zone) gives way to the next notice, the answer to
// what the player did; nothing gives way to an announcement.
TEST_F(Notice, AnAnnouncementGivesWayToTheNextNotice) {
  struct Case {
    Bool firstAnnounced, secondAnnounced;
    CChar8* shown;
  } cases[] = {{true, false, "Second"}, {true, true, "First"}, {false, true, "First"}, {false, false, "First"}};
  for (const Case& c : cases) {
    notice = gui::noticeClass();
    notice.create();
    auto put = [](Bool announced, CChar* text) { announced ? notice.announce(text) : notice.show(text); };
    put(c.firstAnnounced, u"First");
    for (Long ms : {500, 499, 501}) frame(ms);  // faded in, held
    put(c.secondAnnounced, u"Second");
    EXPECT_EQ(std::string(Str8(notice.text)()), c.shown) << c.firstAnnounced << c.secondAnnounced;
    frame(500);
    EXPECT_EQ(notice.style.color.a, std::string(c.shown) == "Second" ? 127 : 254) << "a replaced one fades in anew";
  }
}

} // namespace
} // namespace ZR
