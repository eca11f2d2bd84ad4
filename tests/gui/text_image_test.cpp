// Labels and pictures: their file records in every version (spans, colour
// swaps, damaged spans), and what they draw with the default skin.

#include <gtest/gtest.h>

#include <string>

#include "core/file.h"
#include "core/text.h"
#include "gui/gui_image.h"
#include "gui/text.h"
#include "gui_harness.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

std::string U8(const Str& s) { return std::string(Str8(s)()); }

void PutBase(File& f) {
  f.putVarUInt(3);
  f.putByte(1), f.putByte(0);
  f.put(Rect(0, -1, 2, 0));
  f.putStr(Str());
}

// The old zero-terminated forms: Int32 length, the units and a terminator.
void PutZ16(File& f, CChar* s) {
  Int n = Length(s);
  f.put(n);
  f.put(s, (n + 1) * 2);
}
void PutZ8(File& f, CChar8* s) {
  Int n = Length(s);
  f.put(n);
  f.put(s, n + 1);
}

const TextCodeSpan RedSpan{TextCodeMode::Keep, TextCodeMode::Set, TextCodeMode::Set, 200, Color(255, 0, 0, 255), 2};

// A Text record of a version with "hello" and, where the version has
// spans, RedSpan; span_pos and span_count replace the span's position and
// the stored count.
File& TextRecord(File& f, UInt v, UInt span_pos = 2, UInt span_count = 1) {
  f.writeMem();
  PutBase(f);
  f.putVarUInt(v);
  TextCodeSpan span = RedSpan;
  span.pos = Int(span_pos);
  if (v == 5) {
    f.putByte(AutoLine::Chars), f.putStr(Str(u"hello")), f.putAsset(Str()), f.putAsset(Str());
    f.putVarUInt(span_count);
    f.put(span);
  } else if (v >= 2) {
    f.putByte(AutoLine::Chars);
    for (CChar* s : {u"hello", u"", u"discarded"}) f.putStr32(Str(s));
    if (v >= 3) {
      f.put(span_count);
      if (v == 4) f.put(span);
      else {
        Byte skip[3] = {9, 9, 9};
        f.putByte(Byte(span.shadowMode)), f.put(skip, 3), f.putByte(Byte(span.colorMode)), f.put(skip, 3);
        f.putByte(span.shadow), f.put(span.color), f.put(UInt(span.pos));
      }
    }
  } else if (v == 1) {
    for (CChar* s : {u"hello", u"", u"discarded"}) PutZ16(f, s);
  } else {
    for (CChar8* s : {"hello", "", "discarded"}) PutZ8(f, s);
  }
  f.pos(0);
  return f;
}

TEST(TextRecords, EveryVersionLoads) {
  for (UInt v = 0; v <= 5; v++) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    File f;
    Text t;
    ASSERT_TRUE(t.load(TextRecord(f, v), Str()));
    EXPECT_EQ(t.type, GO_TEXT);
    EXPECT_EQ(U8(t.text), "hello");
    EXPECT_EQ(t.autoLine, v >= 2 ? AutoLine::Chars : 0);
    ASSERT_EQ(t.spanCount(), v >= 3 ? 1 : 0);
    if (v >= 3) {
      const TextCodeSpan& s = t.spans[0];
      EXPECT_EQ(s.colorMode, TextCodeMode::Set);
      EXPECT_EQ(s.noCodeMode, v == 3 ? TextCodeMode::Default : TextCodeMode::Set);  // version 3 stores none
      EXPECT_EQ(s.shadow, 200);
      EXPECT_EQ(s.color.bits(), Color(255, 0, 0, 255).bits());
      EXPECT_EQ(s.pos, 2);
    }
    t.set(u"new");  // a new text drops the spans
    EXPECT_EQ(t.spanCount(), 0);
  }
}

// A span past the end of the text, or more spans than bytes left, fails
// the record and leaves the label empty; a span at the end is kept.
TEST(TextRecords, DamagedSpansFailTheLoad) {
  struct Case {
    UInt version, pos, count;
    Bool ok;
  } cases[] = {
      {5, 5, 1, true}, {5, 6, 1, false}, {5, 0x80000000u, 1, false}, {5, 2, 0x7fffffff, false},
      {4, 6, 1, false}, {4, 2, 0xffffffffu, false}, {3, 9, 1, false}, {3, 2, 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "version " << c.version << ", pos " << c.pos << ", count " << c.count);
    File f;
    Text t;
    EXPECT_EQ(t.load(TextRecord(f, c.version, c.pos, c.count), Str()), c.ok);
    if (!c.ok) {
      EXPECT_EQ(t.type, GO_NONE);
      EXPECT_EQ(t.spanCount(), 0);
      EXPECT_FALSE(t.text.is());
    }
  }
}

TEST(ImageRecords, EveryVersionLoadsWithItsColourOrder) {
  const Color a(10, 20, 30, 40), b(50, 60, 70, 80), c(90, 100, 110, 120);
  auto swapped = [](Color x) { return Color(x.b, x.g, x.r, x.a); };
  for (UInt v = 0; v <= 5; v++) {
    SCOPED_TRACE(testing::Message() << "version " << v);
    File f;
    f.writeMem();
    PutBase(f);
    f.putVarUInt(v);
    if (v == 5) f.putByte(1), f.putByte(Byte(AlphaMode::Add)), f.put(a), f.put(b), f.put(c), f.putUID(UID());
    else if (v >= 1) {
      f.putByte(Byte(AlphaMode::Add));
      if (v == 4) f.putByte(1);
      f.put(a), f.put(b), f.put(c);
      if (v >= 2) f.putStr32(Str());
      else PutZ8(f, "");
    } else {
      f.putByte(Byte(AlphaMode::Add)), f.put(a), PutZ8(f, "");
    }
    f.pos(0);
    GuiImage g;
    ASSERT_TRUE(g.load(f, Str()));
    EXPECT_EQ(g.type, GO_IMAGE);
    EXPECT_EQ(g.alphaMode, Byte(AlphaMode::Add));
    EXPECT_EQ(g.fit, v >= 4);
    Bool swap = v <= 2;
    EXPECT_EQ(g.rectColor.bits(), (swap ? swapped(a) : a).bits());
    EXPECT_EQ(g.color.bits(), v == 0 ? Color(255, 255, 255, 255).bits() : (swap ? swapped(b) : b).bits());
    EXPECT_EQ(g.colorAdd.bits(), v == 0 ? Color(0, 0, 0, 0).bits() : (swap ? swapped(c) : c).bits());
  }
}

/******************************************************************************/
// Drawing with the default skin

class Draw : public Harness {
 protected:
  // The brightest pixel inside target pixels [x0, x1) x [y0, y1).
  Color brightest(Int x0, Int y0, Int x1, Int y1) const {
    Color best(0, 0, 0, 0);
    EXPECT_TRUE(target.lockRead());
    for (Int y = y0; y < y1; y++)
      for (Int x = x0; x < x1; x++) {
        Color c = target.color(x, y);
        if (c.r + c.g + c.b > best.r + best.g + best.b) best = c;
      }
    target.unlock();
    return best;
  }
};

// A label loaded with a red span draws red ink from the span on; after
// `set` the same label draws in the style's own colour. An empty label and
// one without any style draw nothing; one outside the clip still draws
// (the clip alone hides it).
TEST_F(Draw, LabelsDrawTheirSpansUntilSet) {
  File f;
  Text t;
  ASSERT_TRUE(t.load(TextRecord(f, 5, 0), Str()));
  t.rect(pxRect(16, 16, 240, 64));
  t.autoLine = 0;
  GUI.desktop->add(t);
  frame();
  Color ink = brightest(16, 16, 240, 64);
  EXPECT_GT(ink.r, 150);
  EXPECT_LT(ink.g, 60);
  save("LabelSpans");
  t.set(u"hello");
  frame();
  ink = brightest(16, 16, 240, 64);
  EXPECT_GT(ink.g, 150);  // the style's colour, no longer red only

  mark();
  t.set(Str());
  frame();
  EXPECT_EQ(draws(), 0u);
  t.set(u"far");
  t.move(Vec2(Display.w() * 4, 0));
  mark();
  frame();
  EXPECT_GT(draws(), 0u);
}

// A picture without an image draws its outline only while the outline's
// alpha is not 0; a new picture takes the default skin's border colour.
TEST_F(Draw, PictureOutlines) {
  GuiImage g;
  g.create();
  EXPECT_EQ(g.rectColor.bits(), GUI.skin->borderColor.bits());
  g.rect(pxRect(32, 32, 96, 96));
  g.rectColor = Color(255, 255, 0, 0);
  GUI.desktop->add(g);
  frame();
  EXPECT_TRUE(Near(at(32, 64), background));
  g.rectColor.a = 255;
  frame();
  EXPECT_TRUE(Near(at(32, 64), Color(255, 255, 0, 255), 8));
  EXPECT_TRUE(Near(at(64, 64), background));  // the inside stays
}

// A fitted picture keeps its image's aspect inside the rectangle, centred;
// a stretched one fills it.
TEST_F(Draw, FittedPicturesKeepTheirAspect) {
  File f;
  ASSERT_TRUE(f.writeTry(u"wide.gfx"));
  GuiTool::WriteImage(f, GuiTool::Picture(32, 8, Color(255, 0, 0, 255)));
  f.del();
  ImagePtr wide;
  wide.require(Str(u"wide.gfx"));
  GuiImage g;
  g.create(wide);
  g.rectColor.a = 0;
  g.rect(pxRect(64, 64, 128, 128));
  GUI.desktop->add(g);
  g.fit = true;
  frame();
  EXPECT_TRUE(Near(at(96, 96), Color(255, 0, 0, 255), 8));
  EXPECT_TRUE(Near(at(96, 86), background));  // above the 64 x 16 band
  EXPECT_TRUE(Near(at(66, 96), Color(255, 0, 0, 255), 8));
  g.fit = false;
  frame();
  EXPECT_TRUE(Near(at(96, 70), Color(255, 0, 0, 255), 8));
}

} // namespace
