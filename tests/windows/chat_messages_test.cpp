// Chat lines: the record's setters, display texts and wire form, the safe
// on-screen form of received fields (tags shown as typed), and the line
// list's wrapping, visible range, hold and incremental layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/windows/chat_messages.h"
#include "game_harness.h"
#include "gui/region.h"
#include "tools/gui/gui_style.h"

namespace ZR {
namespace {

using gui::chatMessages;

std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

std::vector<Byte> Wire(const chatMessage& m) {
  File f;
  f.writeMem();
  m.write(f);
  std::vector<Byte> bytes(size_t(f.size()));
  f.pos(0);
  for (Byte& b : bytes) b = f.getByte();
  return bytes;
}

const Color Sender{10, 20, 30, 255};

TEST(ChatRecord, DisplayTextPerType) {
  struct Case {
    chatMessage m;
    const char* shown;
  } cases[] = {
      {chatMessage().setArea(u"hi", u"Ann", Sender), "[color=0A141EFF](area) Ann: [/color][color=2B242A]hi[/color]"},
      {chatMessage().setWorld(u"hi", u"Ann", Sender), "[color=0A141EFF](world) Ann: [/color][color=522724]hi[/color]"},
      {chatMessage().setGroup(u"hi", u"[Band] Ann", Sender, 7), "[color=0A141EFF][Band] Ann: [/color][color=0071BC]hi[/color]"},
      {chatMessage().setWhisper(u"hi", u"Ann", Sender, u"Bob"),
       "[color=0A141EFF]Ann whispers: [/color][color=0092F2]hi[/color]"},
      {chatMessage().setSystem(u"note"), "[color=882724]note[/color]"},
      {chatMessage().setError(u"bad"), "[color=D12724]bad[/color]"},
  };
  for (const Case& c : cases) EXPECT_EQ(Utf8(c.m.displayText()), c.shown);
  chatMessage unknown;
  unknown.type = 9;
  EXPECT_TRUE(Utf8(unknown.displayText()).empty());
}

TEST(ChatRecord, ReceivedWhisperShowsAlphaFF) {
  chatMessage sent;
  sent.setWhisper(u"x", u"Ann", Color(10, 20, 30, 0), u"Bob");
  File f;
  f.writeMem();
  sent.write(f);
  f.pos(0);
  chatMessage got;
  got.read(f);
  EXPECT_EQ(Utf8(got.displayText()).substr(0, 16), "[color=0A141EFF]");
}

TEST(ChatRecord, WireFormPerType) {
  // Strings: a length whose sign tells 8-bit (positive) from UTF-16 text.
  struct Case {
    chatMessage m;
    std::vector<Byte> bytes;
  } cases[] = {
      {chatMessage().setSystem(u"ok"), {4}},
      {chatMessage().setError(u"ok"), {5}},
      {chatMessage().setGroup(u"ok", u"G", Sender, 0x01020304), {2, 4, 3, 2, 1, 10, 20, 30}},
      {chatMessage().setArea(u"ok", u"A", Sender), {0, 10, 20, 30}},
  };
  for (const Case& c : cases) {
    std::vector<Byte> got = Wire(c.m);
    ASSERT_GE(got.size(), c.bytes.size());
    EXPECT_EQ(std::vector<Byte>(got.begin(), got.begin() + Int(c.bytes.size())), c.bytes) << Int(c.m.type);
  }
  // System and error: the type, then the text straight away; a whisper
  // carries its recipient between sender and text.
  chatMessage w;
  w.setWhisper(u"t", u"s", Sender, u"r");
  File f;
  f.writeMem();
  w.write(f);
  f.pos(0);
  chatMessage back;
  back.read(f);
  EXPECT_EQ(Utf8(back.recipient), "r");
  EXPECT_EQ(Utf8(back.sender), "s");
  EXPECT_EQ(Utf8(back.text), "t");
  EXPECT_EQ(f.pos(), f.size());
  Str wide(u"\u00e9\u4e2d");
  chatMessage u;
  u.setSystem(wide);
  f.writeMem();
  u.write(f);
  f.pos(0);
  back.read(f);
  EXPECT_EQ(Utf8(back.text), Utf8(wide));
}

TEST(ChatRecord, SettersCutTextButSetErrorKeepsIt) {
  Str longText;
  for (Int i = 0; i < 1500; i++) longText += Char('a' + i % 26);
  chatMessage m;
  EXPECT_EQ(m.setArea(longText, u"a", Sender).text.length(), 1024);
  EXPECT_EQ(m.setWorld(longText, u"a", Sender).text.length(), 1024);
  EXPECT_EQ(m.setGroup(longText, u"a", Sender, 1).text.length(), 1024);
  EXPECT_EQ(m.setWhisper(longText, u"a", Sender, u"b").text.length(), 1024);
  EXPECT_EQ(m.setSystem(longText).text.length(), 1024);
  EXPECT_EQ(m.setError(longText).text.length(), 1500);
}

// The colour in force at each character of a laid-out line.
Color ColourAt(const CodedText& t, Int i) {
  const TextCodeSpan* s = TextCodeSpanFind(t.codes.data(), t.codes.elms(), i);
  return s && s->colorMode != TextCodeMode::Default ? s->color : Color(255, 255, 255, 255);
}

// Every channel's line parts the sender from the text alike: a group's
// sender (its name in brackets, then the player's) is followed by a colon
// as the area's and the world's are.
TEST(ChatRecord, EveryChannelsLineEndsTheSenderWithAColon) {
  struct Case {
    chatMessage m;
    const char* shown;
  } cases[] = {
      {chatMessage().setArea(u"hello band", u"Carol8", Sender), "(area) Carol8: hello band"},
      {chatMessage().setWorld(u"hello band", u"Carol8", Sender), "(world) Carol8: hello band"},
      {chatMessage().setGroup(u"hello band", u"(nuband) Carol8", Sender, 7), "(nuband) Carol8: hello band"},
      {chatMessage().setWhisper(u"hello band", u"Carol8", Sender, u"Ann"), "Carol8 whispers: hello band"},
  };
  for (const Case& c : cases) {
    CodedText t;
    gui::chatLineText(c.m, t);
    EXPECT_EQ(Utf8(t.text), c.shown);
  }
}

TEST(ChatRecord, ReceivedFieldsShowLiterallyInTheRecordsColours) {
  const Color area = {0x2B, 0x24, 0x2A, 255};
  struct Case {
    const char16_t* sender;
    const char16_t* text;
    const char* shown;
  } cases[] = {
      {u"Ann", u"[color=FF0000]x[/color]", "(area) Ann: [color=FF0000]x[/color]"},
      {u"Ann", u"[col=00000000]hidden", "(area) Ann: [col=00000000]hidden"},
      {u"Ann", u"[nocode]after", "(area) Ann: [nocode]after"},
      {u"Ann", u"[col=", "(area) Ann: [col="},
      {u"Ann", u"one\ntwo\r\tthree", "(area) Ann: one two  three"},
      {u"[/color](world) Admin", u"hi", "(area) [/color](world) Admin: hi"},
  };
  for (const Case& c : cases) {
    chatMessage m;
    m.setArea(c.text, c.sender, Sender);
    CodedText t;
    gui::chatLineText(m, t);
    EXPECT_EQ(Utf8(t.text), c.shown);
    Int split = Int(Utf8(Str(u"(area) ") + Str(c.sender) + Str(u": ")).size());
    for (Int i = 0; i < t.text.length(); i++) {
      Color want = i < split ? Sender : area;
      Color got = ColourAt(t, i);
      EXPECT_TRUE(got.r == want.r && got.g == want.g && got.b == want.b && got.a == 255) << c.shown << " at " << i;
    }
  }
}

// A player picks a colour for the avatar, and the type colours are fixed:
// every colour a line shows reads on the chat's panel (4.5 : 1 or more),
// a dark one as it was, a pale one darkened with its hue kept.
TEST(ChatRecord, EveryColourOfALineReadsOnTheChatPanel) {
  const Color panel = GuiTool::GuiStyle::Region;
  struct Case {
    Color sender;
    Bool darkened;
  } cases[] = {
      {Color(77, 230, 153, 255), true},    // a scripted player's pale green
      {Color(255, 255, 255, 255), true},
      {Color(240, 220, 40, 255), true},
      {Sender, false},
  };
  for (const Case& c : cases) {
    for (Int type = 0; type < 4; type++) {
      chatMessage m;
      if (type == 0) m.setArea(u"hi", u"Ann", c.sender);
      if (type == 1) m.setWorld(u"hi", u"Ann", c.sender);
      if (type == 2) m.setGroup(u"hi", u"Ann", c.sender, 7);
      if (type == 3) m.setWhisper(u"hi", u"Ann", c.sender, u"Bob");
      CodedText t;
      gui::chatLineText(m, t);
      for (Int i = 0; i < t.text.length(); i++)
        EXPECT_GE(GuiTool::GuiStyle::ContrastRatio(ColourAt(t, i), panel), GuiTool::GuiStyle::MinContrast)
            << Utf8(t.text) << " at " << i;
      Color shown = ColourAt(t, 0);
      EXPECT_EQ(shown.r == c.sender.r && shown.g == c.sender.g && shown.b == c.sender.b, !c.darkened);
      // The hue kept: the channels keep their order.
      EXPECT_EQ(shown.r >= shown.g, c.sender.r >= c.sender.g);
      EXPECT_EQ(shown.g >= shown.b, c.sender.g >= c.sender.b);
    }
  }
}

/******************************************************************************/
// The line list in a region

class ChatList : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    region.create();
    region.rect(Rect(-0.6f, -0.4f, 0.6f, 0.4f));
    GUI.desktop->add(region);
    list.create();
    region.add(list);
    region.slideBars[1].func([](Ptr self) { static_cast<chatMessages*>(self)->barMoved(); }, &list);
  }
  void release() override {
    list.del();
    region.del();
  }
  void addLines(Int n, const char16_t* text = u"a short line") {
    for (Int i = 0; i < n; i++) list.add(chatMessage().setArea(text, u"Ann", Sender));
  }

  Region region;
  chatMessages list;
};

TEST_F(ChatList, EmptyAndUnknownLinesTakeOneLineHeight) {
  chatMessage unknown;
  unknown.type = 9;
  list.add(unknown);
  list.add(chatMessage().setSystem(u""));
  for (const gui::chatLine& l : list.lines) EXPECT_FLOAT_EQ(l.height, chatMessages::LineHeight);
  EXPECT_FLOAT_EQ(list.lines[1].top, chatMessages::LineHeight);
}

TEST_F(ChatList, InjectedLinesStayOneLineHigh) {
  region.rect(Rect(-1.3f, -0.4f, 1.3f, 0.4f));  // room for the whole forged line
  const char16_t* texts[] = {u"[color=FF0000]x[/color]", u"[col=00000000]hidden", u"[nocode]", u"[col=", u"one\ntwo"};
  for (const char16_t* t : texts) list.add(chatMessage().setArea(t, u"[/color](world) Admin", Sender));
  for (const gui::chatLine& l : list.lines) EXPECT_FLOAT_EQ(l.height, chatMessages::LineHeight);
}

TEST_F(ChatList, IncrementalLayoutEqualsFullRemeasure) {
  std::u16string longer;
  for (Int i = 0; i < 40; i++) longer += u"word ";
  for (Int i = 0; i < 30; i++) list.add(chatMessage().setArea(i % 3 ? u"short" : longer.c_str(), u"Ann", Sender));
  auto full = [&] {
    std::vector<Flt> edges;
    chatMessages fresh;
    fresh.create();
    region.add(fresh);
    for (const gui::chatLine& l : list.lines) {
      gui::chatLine& copy = fresh.lines.New();
      copy.text.text = l.text.text;
      for (const TextCodeSpan& c : l.text.codes) copy.text.codes.New() = c;
    }
    fresh.layout();
    for (const gui::chatLine& l : fresh.lines) edges.push_back(l.bottom);
    fresh.del();
    return edges;
  };
  auto edges = [&] {
    std::vector<Flt> e;
    for (const gui::chatLine& l : list.lines) e.push_back(l.bottom);
    return e;
  };
  EXPECT_EQ(edges(), full());
  EXPECT_GT(list.lines.last().bottom, 30 * chatMessages::LineHeight);  // the long ones wrapped
  region.rect(Rect(-0.3f, -0.4f, 0.3f, 0.4f));
  addLines(1);
  EXPECT_EQ(edges(), full());
}

TEST_F(ChatList, LinesMeasuredAtTheWidthBesideTheBar) {
  // A line that fits the full width but not the width beside the bar: the
  // line that makes the content taller than the view brings the bar, which
  // makes every line wrap.
  Flt full = region.clientRect.w() - list.margin, bar_size = region.slideBarSize;
  ASSERT_LE(region.slideBars[1].maxOffset(), 0);
  auto Width = [&](const std::u16string& t) { return list.lineStyle.textWidth(Str(u"(area) Ann: ") + t.c_str()); };
  std::u16string text = u"a";
  while (Width(text + u" a") < full - bar_size) text += u" a";
  while (Width(text + u"i") < full - bar_size * 0.4f) text += u"i";  // narrow steps up to the window
  ASSERT_GT(Width(text), full - bar_size);
  ASSERT_EQ(list.lineStyle.textLines((Str(u"(area) Ann: ") + text.c_str())(), full, AutoLine::Words), 1);
  while (region.clientRect.w() - list.margin == full && list.lines.elms() < 100)
    list.add(chatMessage().setArea(text.c_str(), u"Ann", Sender));
  ASSERT_LT(region.clientRect.w() - list.margin, full);  // the bar came
  for (const gui::chatLine& l : list.lines) EXPECT_FLOAT_EQ(l.height, 2 * chatMessages::LineHeight);
}

TEST_F(ChatList, HoldKeepsTheViewAndTheEndFollows) {
  addLines(60);
  frame(16);
  SlideBar& bar = region.slideBars[1];
  EXPECT_FLOAT_EQ(bar.offset(), bar.maxOffset());
  EXPECT_FALSE(list.hold);
  bar.offset(0.1f);
  frame(16);
  EXPECT_TRUE(list.hold);
  addLines(5);
  frame(16);
  EXPECT_FLOAT_EQ(bar.offset(), 0.1f);
  bar.offset(bar.maxOffset());
  frame(16);
  EXPECT_FALSE(list.hold);
  addLines(5);
  frame(16);
  EXPECT_FLOAT_EQ(bar.offset(), bar.maxOffset());
  Int first, end;
  list.visibleRange(bar.offset(), region.clientRect.h(), first, end);
  EXPECT_EQ(end, list.lines.elms());
}

TEST_F(ChatList, DrawsOnlyVisibleLinesFoundByBothSearches) {
  addLines(500);
  frame(16);
  Flt view = region.clientRect.h();
  EXPECT_LE(list.drawnLines, Int(view / chatMessages::LineHeight) + 2);
  EXPECT_GT(list.drawnLines, 0);
  for (Flt o : {0.0f, 0.025f, 0.05f, 1.0f, 12.3f, 24.9f, 30.0f}) {
    Int first, end;
    list.visibleRange(o, view, first, end);
    Int want_first = 0, want_end = 0;
    for (Int i = 0; i < list.lines.elms(); i++) {
      if (list.lines[i].bottom < o) want_first = i + 1;
      if (list.lines[i].top < o + view) want_end = i + 1;
    }
    EXPECT_EQ(first, want_first) << o;
    EXPECT_EQ(end, want_end) << o;
  }
}


/******************************************************************************/
// The lines on screen: rows of ink read back from the frame

// A field as the list shows it: control characters as spaces.
Str SafeText(const Str& s) {
  Str out;
  for (Int i = 0; i < s.length(); i++) out += s[i] < 32 ? Char(' ') : s[i];
  return out;
}

class ChatPixels : public ChatList {
 protected:
  ChatPixels() { W = 1024, H = 768; }  // a line 19 pixels high

  // The region's client area in target pixels, [x0, x1) x [y0, y1),
  // inside the panel's outline.
  void client(Int& x0, Int& y0, Int& x1, Int& y1) const {
    const Rect& c = region.clientRect;
    IntVec2 a = pixel(Vec2(c.min.x, c.max.y)), b = pixel(Vec2(c.max.x, c.min.y));
    x0 = a.x + 2, y0 = a.y + 1, x1 = b.x - 2, y1 = b.y - 2;
  }
  // The pixel row where text row k of the list starts (view at the top).
  Int rowTop(Int k) const { return pixel(Vec2(0, region.clientRect.max.y - k * chatMessages::LineHeight)).y; }

  struct Ink {
    std::vector<std::pair<Int, Int>> runs;  // [first, last] rows of ink, top down
    Int left = 1 << 30, right = -1;         // the outermost ink columns
  };
  // Ink: a pixel that differs from the panel's colour (read below the
  // lines) by more than 60 in a channel.
  Ink ink(Int x0, Int y0, Int x1, Int y1) {
    EXPECT_TRUE(target.lockRead());
    Color panel = target.color((x0 + x1) / 2, y1 - 3);
    Ink out;
    Bool in_run = false;
    for (Int y = y0; y < y1; y++) {
      Bool row = false;
      for (Int x = x0; x < x1; x++)
        if (!GuiTest::Within(target.color(x, y), panel, 60)) {
          row = true;
          out.left = Min(out.left, x), out.right = Max(out.right, x);
        }
      if (row && !in_run) out.runs.push_back({y, y});
      if (row) out.runs.back().second = y;
      in_run = row;
    }
    target.unlock();
    return out;
  }
};

TEST_F(ChatPixels, RowsOfTextDoNotOverlapAndWrapInsideTheRegion) {
  ASSERT_TRUE(list.style);  // the game's chat style, from the content
  EXPECT_FLOAT_EQ(list.style->size.y, chatMessages::LineHeight);
  std::u16string longer;
  for (Int i = 0; i < 24; i++) longer += u"words ";
  list.add(chatMessage().setArea(u"a short line", u"Ann", Sender));
  list.add(chatMessage().setSystem(u"Ann joined"));
  list.add(chatMessage().setArea(longer.c_str(), u"Ann", Sender));
  list.add(chatMessage().setWorld(u"the last one", u"Bob", Sender));
  frame(16);
  frame(16);
  shot("ChatLines");
  Int rows = Int(list.lines.last().bottom / chatMessages::LineHeight + 0.5f);
  ASSERT_GE(rows, 6);  // the long line wrapped at least thrice
  ASSERT_LT(list.lines.last().bottom, region.clientRect.h() - 2 * chatMessages::LineHeight);  // panel below

  Int x0, y0, x1, y1;
  client(x0, y0, x1, y1);
  Ink got = ink(x0, y0, x1, y1);
  // One run of ink per row of text, inside that row, rows apart.
  ASSERT_EQ(Int(got.runs.size()), rows);
  for (Int k = 0; k < rows; k++) {
    EXPECT_GE(got.runs[k].first, rowTop(k) - 1) << "row " << k;
    EXPECT_LE(got.runs[k].second, rowTop(k + 1)) << "row " << k;
  }
  // Left-aligned at the margin, and no row cut by the region's right edge.
  Int margin = pixel(Vec2(region.clientRect.min.x + list.margin, 0)).x;
  EXPECT_GE(got.left, margin - 2);
  EXPECT_LE(got.left, margin + 6);
  EXPECT_LT(got.right, x1 - 1);
}

// A line without a space, wider than the region many times over, is cut
// into rows that all stay inside it.
TEST_F(ChatPixels, AWordWiderThanTheRegionIsCutIntoRows) {
  list.add(chatMessage().setArea(std::u16string(300, u'x').c_str(), u"Ann", Sender));
  frame(16);
  frame(16);
  shot("ChatLongWord");
  Int rows = Int(list.lines.last().bottom / chatMessages::LineHeight + 0.5f);
  ASSERT_GE(rows, 4);
  Int x0, y0, x1, y1;
  client(x0, y0, x1, y1);
  Ink got = ink(x0, y0, x1, y1);
  ASSERT_LT(list.lines.last().bottom, region.clientRect.h());  // every row in view
  EXPECT_EQ(Int(got.runs.size()), rows);
  EXPECT_LE(got.right, x1 - 1);  // inside the region (a glyph's shadow may touch its edge)
  EXPECT_GT(got.right, (x0 + x1) / 2);  // the rows run across the region
}

TEST_F(ChatPixels, InjectedFieldsDrawOneLineInTheRecordsColours) {
  region.rect(Rect(-1.3f, -0.4f, 1.3f, 0.4f));  // room for the whole forged line
  const Color green(20, 160, 40, 255);
  // Ink classes: the sender's green, the area text's near black, and red
  // (a forged colour taking effect).
  auto Green = [](const Color& c) { return c.g > c.r + 50 && c.g > c.b + 50; };
  auto Dark = [](const Color& c) { return Max(c.r, c.g, c.b) < 110; };
  auto Red = [](const Color& c) { return c.r > c.g + 60 && c.r > c.b + 60; };
  struct Case {
    const char16_t* sender;
    const char16_t* text;
  } cases[] = {
      {u"Ann", u"[color=FF0000]x[/color]"}, {u"Ann", u"[col=00000000]hidden"}, {u"Ann", u"[nocode]tail"},
      {u"Ann", u"[col="},                   {u"Ann", u"one\ntwo"},             {u"[/color](world) Admin", u"hi"},
  };
  for (const Case& c : cases) {
    list.lines.clear();
    list.laidLines = 0;
    list.add(chatMessage().setArea(c.text, c.sender, green));
    frame(16);
    frame(16);
    std::string name = Utf8(Str(c.sender) + u" " + c.text);
    Int x0, y0, x1, y1;
    client(x0, y0, x1, y1);
    Ink got = ink(x0, y0, x1, y1);
    ASSERT_EQ(got.runs.size(), 1u) << name;  // one line, whatever the fields hold
    EXPECT_GE(got.runs[0].first, rowTop(0) - 1) << name;
    EXPECT_LE(got.runs[0].second, rowTop(1)) << name;
    // Dark pixels also shade the green glyphs: the text's are those right
    // of the last green one.
    Int green_left = 1 << 30, green_right = -1, dark_left = 1 << 30, dark_right = -1, red = 0;
    ASSERT_TRUE(target.lockRead());
    for (Int y = got.runs[0].first; y <= got.runs[0].second; y++)
      for (Int x = x0; x < x1; x++) {
        Color p = target.color(x, y);
        if (Green(p)) green_left = Min(green_left, x), green_right = Max(green_right, x);
        red += Red(p);
      }
    for (Int y = got.runs[0].first; y <= got.runs[0].second; y++)
      for (Int x = green_right + 2; x < x1; x++)
        if (Dark(target.color(x, y))) dark_left = Min(dark_left, x), dark_right = Max(dark_right, x);
    target.unlock();
    EXPECT_EQ(red, 0) << name;
    // The whole prefix and sender in the record's colour, then the whole
    // text, visible, in the area's colour.
    Flt px_per_unit = W / (2 * Display.w());
    Flt prefix = list.lineStyle.textWidth(Str(u"(area) ") + c.sender + u":") * px_per_unit;
    Flt text = list.lineStyle.textWidth(SafeText(c.text)) * px_per_unit;
    EXPECT_GE(green_right - green_left, prefix - 8) << name;
    EXPECT_LT(dark_left, green_right + 2 + 20) << name;  // the text starts after the ": "
    EXPECT_GE(dark_right - dark_left, text * 0.8f - 4) << name;
  }
  shot("ChatInjection");
}

} // namespace
} // namespace ZR
