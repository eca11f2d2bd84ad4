// Scrolling regions: which bars the content brings, the content following
// its children, scrolled screen positions, corner panning, clipping read
// back as pixels, and fingers scrolling through the input's GUI hook.

#include <gtest/gtest.h>

#include <functional>

#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "gui/region.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

class RegionTest : public Harness {
 protected:
  Region region;
  Button a, b;

  void TearDown() override {
    region.del();
    a.del(), b.del();
    Harness::TearDown();
  }
  // A region 0.5 by 0.5 at the screen's origin, on the desktop.
  void place(const Rect& r = Rect(-0.25f, -0.25f, 0.25f, 0.25f)) {
    region.create();
    region.rect(r);
    GUI.desktop->add(region);
  }
  Button& child(Button& c, const Rect& r) {
    c.create(u"x");
    c.rect(r);
    region.add(c);
    return c;
  }
  const SlideBar& h() const { return region.slideBars[0]; }
  const SlideBar& v() const { return region.slideBars[1]; }
};

TEST_F(RegionTest, ContentBringsTheBarsItNeeds) {
  place();
  Flt s = region.slideBarSize;
  child(a, Rect(0, -0.8f, 0.4f, -0.7f));  // deeper than the region, narrower
  EXPECT_TRUE(v().visible());
  EXPECT_FALSE(h().visible());
  EXPECT_FALSE(region.corner.visible());
  EXPECT_FLOAT_EQ(region.clientRect.w(), 0.5f - s);
  EXPECT_FLOAT_EQ(region.clientRect.h(), 0.5f);
  EXPECT_FLOAT_EQ(v().totalLength, 0.8f);

  child(b, Rect(0, -0.1f, 0.9f, 0));  // wider: the horizontal bar joins
  EXPECT_TRUE(h().visible());
  EXPECT_TRUE(region.corner.visible());
  EXPECT_FLOAT_EQ(region.clientRect.h(), 0.5f - s);
}

// Only the horizontal bar is needed at first; the height it takes brings
// the vertical one.
TEST_F(RegionTest, HorizontalBarCanBringTheVertical) {
  place();
  child(a, Rect(0, -0.48f, 0.8f, -0.4f));
  EXPECT_TRUE(h().visible());
  EXPECT_TRUE(v().visible());
  EXPECT_FLOAT_EQ(region.clientRect.w(), 0.5f - region.slideBarSize);
}

TEST_F(RegionTest, ContentFollowsTheChildren) {
  place();
  child(a, Rect(0, -0.8f, 0.1f, -0.7f));
  child(b, Rect(0, -0.6f, 0.1f, -0.5f));
  struct Step {
    const char* what;
    std::function<void()> act;
    Flt depth;
  } steps[] = {
      {"the inner child moves", [&] { b.move(Vec2(0, 0.05f)); }, 0.8f},
      {"the outermost moves back", [&] { a.move(Vec2(0, 0.4f)); }, 0.55f},
      {"it goes out again", [&] { a.move(Vec2(0, -0.4f)); }, 0.8f},
      {"it hides", [&] { a.hide(); }, 0.55f},
      {"it shows", [&] { a.show(); }, 0.8f},
      {"it leaves the region", [&] { region.remove(a); }, 0.55f},
  };
  for (const Step& s : steps) {
    s.act();
    EXPECT_FLOAT_EQ(v().totalLength, s.depth) << s.what;
  }
  EXPECT_TRUE(v().visible());
  b.del();  // nothing deeper than the region is left
  EXPECT_FALSE(v().visible());
}

TEST_F(RegionTest, ScrolledOffsetsMoveScreenPositions) {
  place();
  child(a, Rect(0, -0.6f, 0.1f, -0.5f));
  child(b, Rect(0, -1.2f, 0.1f, -1.1f));
  Vec2 before = a.screenPos();
  region.slideBars[1].offset(0.3f);
  Vec2 after = a.screenPos();
  EXPECT_FLOAT_EQ(after.y - before.y, 0.3f);
  EXPECT_FLOAT_EQ(region.clientScreenRect().max.y - after.y, 0.5f - 0.3f);
}

// Dragging the corner pans both ways by twice the pointer's movement while
// the cursor is held in place.
TEST_F(RegionTest, CornerPansBothWaysWithTheCursorFrozen) {
  place(pxRect(28, 28, 228, 228));
  child(a, Rect(0, -2, 2, -1.9f));
  ASSERT_TRUE(region.corner.visible());
  region.slideBars[1].offset(0.6f);
  Rect c = region.corner._rect;  // a part: in the region's parent's coordinates, here the screen's
  Int x = Int((c.center().x + Display.w()) / (2 * Display.w()) * W), y = Int((Display.h() - c.center().y) / (2 * Display.h()) * H);
  move(x, y);
  frame();
  ASSERT_EQ(GUI.msover, &region.corner);
  button(true, x, y);
  frame();
  Flt h0 = h().offset(), v0 = v().offset();
  test::PushMotion(x, y, 12, -8);  // right and up, the cursor staying
  frame();
  EXPECT_TRUE(Mouse.freeze_requested || Mouse.frozen);
  EXPECT_GT(Mouse.delta.x, 0);
  EXPECT_GT(Mouse.delta.y, 0);
  EXPECT_NEAR(h().offset() - h0, 2 * Mouse.delta.x, 1e-5f);
  EXPECT_NEAR(v().offset() - v0, -2 * Mouse.delta.y, 1e-5f);  // up: back towards 0
  button(false, x, y);
  frame();
}

// Children are clipped one pixel inside the client edge when the region's
// panel draws a one-pixel outline.
TEST_F(RegionTest, ChildrenClipInsideTheBorder) {
  background = Color(0, 0, 0, 255);
  place(pxRect(40, 40, 140, 140));
  ASSERT_TRUE(GUI.skin->region.normal->plainBorder());
  child(a, Rect(0.2f, -0.3f, 2.0f, -0.1f)).sound = false;  // far past the right edge
  region.removeSlideBars();
  frame();
  namespace C = GuiTool::GuiDataColor;
  Int y = Int((Display.h() - a.screenRect().center().y) / (2 * Display.h()) * H);
  Color inside = at(136, y), edge = at(139, y), outside = at(141, y);
  EXPECT_TRUE(Near(inside, ColorMul(C::ButtonNormal, GUI.skin->button.normalColor), 4));
  EXPECT_FALSE(Near(edge, inside, 10));
  EXPECT_TRUE(Near(outside, background, 2));
  save("RegionClip");
}

TEST_F(RegionTest, WithoutBarsNothingScrolls) {
  place();
  child(a, Rect(0, -3, 3, -2.9f));
  ASSERT_EQ(ScrollableRegion(&a), &region);
  region.removeSlideBars();
  EXPECT_EQ(region.clientRect.max.x, region._rect.max.x);
  EXPECT_EQ(region.clientRect.min.y, region._rect.min.y);
  EXPECT_EQ(ScrollableRegion(&a), nullptr);
  EXPECT_EQ(GuiHook.slideBar(&region, 1), nullptr);
  Vec2 at = a.screenPos();
  region.slideBars[1].offset(1);
  EXPECT_EQ(a.screenPos(), at);
}

// A finger on a child drags the region through the input's hook at once; a
// fling on release glides on.
TEST_F(RegionTest, FingersDragAndFling) {
  place(pxRect(28, 28, 228, 228));
  for (Int i = 0; i < 2; i++) {
    Button& c = child(i ? b : a, Rect(0, -0.3f - 2.0f * i, 1, -0.1f - 2.0f * i));
    c.sound = false;
  }
  ASSERT_TRUE(v().scrollable);
  test::PushFinger(SDL_FINGERDOWN, 3, 0.5f, 0.2f);
  frame();
  ASSERT_EQ(Touches.elms(), 1);
  EXPECT_EQ(Touches[0].gui_obj, &a);
  Flt y = 0.2f;
  for (Int i = 0; i < 4; i++) {
    y -= 0.03f;  // upwards: the content follows the finger, the offset grows
    test::PushFinger(SDL_FINGERMOTION, 3, 0.5f, y);
    frame();
  }
  EXPECT_TRUE(Touches[0].scrolled);
  Flt dragged = v().offset();
  EXPECT_NEAR(dragged, 0.12f * 2 * Display.h(), 0.03f);  // the finger's path, 0.12 of the screen's height
  test::PushFinger(SDL_FINGERUP, 3, 0.5f, y - 0.05f);
  frame();
  EXPECT_TRUE(v().gliding);
  EXPECT_GT(v().target, v().offset());
  for (Int i = 0; i < 10; i++) frame();
  EXPECT_GT(v().offset(), dragged + 0.05f);
  EXPECT_EQ(Touches.elms(), 0);
}

TEST_F(RegionTest, RecordsOfEveryVersion) {
  place();
  region.focusHighlight = false;
  region.slideBarSize = 0.07f;
  child(a, Rect(0, -2, 2, -1.9f));
  for (UInt version = 0; version <= 3; version++) {
    File f;
    f.writeMem();
    if (version == 3) {
      ASSERT_TRUE(region.save(f, Str()));
    } else {
      region.GuiObj::save(f, Str());
      f.putVarUInt(version);
      f.putByte(0), f.put(0.07f), f.put(region.clientRect);
      if (version == 2) f.putAsset(nullptr);
      region.corner.save(f, Str());
      for (const SlideBar& s : region.slideBars) s.save(f, Str());
      if (version == 1) f.putStr32(Str(u"old"));
      if (version == 0) f.put(Int(3)), f.put("old", 4);  // Int length, then the characters and a zero
    }
    Long size = f.size();
    f.pos(0);
    Region copy;
    ASSERT_TRUE(copy.load(f, Str())) << version;
    EXPECT_EQ(f.pos(), size) << version;
    EXPECT_EQ(copy.type, GO_REGION);
    EXPECT_FALSE(copy.focusHighlight);
    EXPECT_FLOAT_EQ(copy.slideBarSize, 0.07f);
    EXPECT_EQ(copy.clientRect.max.x, region.clientRect.max.x);
    EXPECT_EQ(copy.corner.skinKind, ButtonSkinKind::RegionCorner);
    EXPECT_EQ(copy.slideBars[1].parent, &copy);
    EXPECT_FLOAT_EQ(copy.slideBars[1].totalLength, 2);
    Memc<Byte> bytes;
    bytes.setNum(Int(size));
    f.pos(0);
    f.get(bytes.data(), bytes.elms());
    File cut(bytes.data(), bytes.elms() - 8);
    EXPECT_FALSE(copy.load(cut, Str())) << version;
    EXPECT_EQ(copy.type, GO_NONE);
  }
  // A copy takes the parts, not the children.
  Region copy;
  copy = region;
  EXPECT_EQ(copy.childNum(), 0);
  EXPECT_EQ(copy.slideBars[0].parent, &copy);
  EXPECT_FLOAT_EQ(copy.slideBars[1].totalLength, 2);
}

} // namespace
