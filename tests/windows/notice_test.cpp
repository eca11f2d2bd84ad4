// The fading notice on the driven clock: its alpha through the fade in,
// the hold and the fade out, what it draws, and one notice at a time.

#include <gtest/gtest.h>

#include "game/windows/notice.h"
#include "game_harness.h"
#include "tools/gui/gui_style.h"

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

// Over a bright sky the white notice stands on a dark backing that fades
// with it: the text's ink against the backing beside it keeps at least
// 4.5:1, the least contrast of the windows' text.
TEST_F(Notice, ReadableOverABrightSky) {
  background = Color(215, 235, 255, 255);  // a clear sky at noon
  notice.show(u"You may build here, outside other players' domes.");
  frame(500);
  frame(499);
  ASSERT_EQ(notice.style.color.a, 254);  // fully in
  Flt widest = 0;
  ASSERT_EQ(notice.style.textLines(notice.text(), Display.w() * 1.8f, AutoLine::WordsSplit, &widest), 1);
  IntVec2 side = pixel(Vec2(-widest * 0.5f - notice.BackingMargin * 0.5f, notice.Position.y));
  IntVec2 left = pixel(Vec2(-widest * 0.5f, notice.Position.y)), right = pixel(Vec2(widest * 0.5f, notice.Position.y));
  Memc<Color> shown = pixels();
  Color back = shown[side.y * W + side.x], ink = back;
  for (Int x = left.x; x < right.x; x++)
    for (Int y = left.y - 6; y <= left.y + 6; y++)
      if (Color c = shown[y * W + x]; c.r + c.g + c.b > ink.r + ink.g + ink.b) ink = c;
  EXPECT_GE(GuiTool::GuiStyle::ContrastRatio(ink, back), GuiTool::GuiStyle::MinContrast)
      << "ink " << Int(ink.r) << " on " << Int(back.r) << "," << Int(back.g) << "," << Int(back.b);
  EXPECT_LT(GuiTool::GuiStyle::ContrastRatio(ink, background), 1.3f) << "unreadable on the sky alone";
  shot("NoticeOverTheSky");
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
// what the player did, or the next zone's announcement.
// Three kinds: an answer (shown), an announcement and a hint. An answer, a
// hint and a newer announcement replace an announcement; an answer
// replaces a hint; nothing replaces an answer, and an announcement
// replaces only an announcement.
TEST_F(Notice, AnAnnouncementOrAHintGivesWayToTheNextNotice) {
  enum Kind { Answer, Announcement, Hint };
  struct Case {
    Kind first, second;
    CChar8* shown;
  } cases[] = {{Announcement, Answer, "Second"}, {Announcement, Announcement, "Second"}, {Answer, Announcement, "First"},
               {Answer, Answer, "First"},        {Announcement, Hint, "Second"},        {Hint, Answer, "Second"},
               {Hint, Announcement, "First"},     {Answer, Hint, "First"},               {Hint, Hint, "Second"}};
  for (const Case& c : cases) {
    notice = gui::noticeClass();
    notice.create();
    auto put = [](Kind kind, CChar* text) {
      if (kind == Answer) notice.show(text);
      else if (kind == Announcement) notice.announce(text);
      else notice.hint(text);
    };
    put(c.first, u"First");
    for (Long ms : {500, 499, 501}) frame(ms);  // faded in, held
    put(c.second, u"Second");
    EXPECT_EQ(std::string(Str8(notice.text)()), c.shown) << c.first << c.second;
    frame(500);
    EXPECT_EQ(notice.style.color.a, std::string(c.shown) == "Second" ? 127 : 254) << "a replaced one fades in anew";
  }
}

} // namespace
} // namespace ZR
