// Chat lines: the record's setters, display texts and wire form, the safe
// on-screen form of received fields (tags shown as typed), and the line
// list's wrapping, visible range, hold and incremental layout.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/windows/chat_messages.h"
#include "game_harness.h"
#include "gui/region.h"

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
      {chatMessage().setGroup(u"hi", u"[Band] Ann", Sender, 7), "[color=0A141EFF][Band] Ann [/color][color=0071BC]hi[/color]"},
      {chatMessage().setWhisper(u"hi", u"Ann", Sender, u"Bob"),
       "[color=0A141EFF]Ann wispers: [/color][color=0092F2]hi[/color]"},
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
  shot("ChatLines");
}

} // namespace
} // namespace ZR
