// The text box's look, the viewport's draw (the view and camera restored,
// nothing called outside the clip) and the records of viewports and custom
// widgets.

#include <gtest/gtest.h>

#include "core/file.h"
#include "graphics/display_viewport.h"
#include "gui/gui_custom.h"
#include "gui/text_box.h"
#include "gui/viewport.h"
#include "renderer/camera.h"
#include "gui_harness.h"

using namespace ZR;
using namespace ZR::GuiTest;

namespace {

class Boxes : public Harness {};

Int Draws = 0;

// Changes everything a draw callback could: the view and the camera.
void Meddle(Viewport&) {
  Draws++;
  Display.viewRect(Rect(-0.1f, -0.1f, 0.1f, 0.1f), 1, 2, Vec2(0.5f, 0.5f), FovMode::X);
  Camera c;
  c.setFromAt(Vec(5, 5, 5), Vec(0, 0, 0));
  c.set();
}

// White inside, a black outline, whatever the skin.
TEST_F(Boxes, TextBoxIsWhiteWithABlackOutline) {
  TextBox b;
  b.type = GO_TEXTBOX, b._visible = true;
  b.rect(pxRect(64, 64, 128, 96));
  GUI.desktop->add(b);
  frame();
  EXPECT_EQ(at(96, 80), Color(255, 255, 255, 255));
  EXPECT_EQ(at(64, 80), Color(0, 0, 0, 255));
  EXPECT_EQ(at(96, 64), Color(0, 0, 0, 255));
}

// The view and the active camera are as before the draw, whatever the
// callback did; outside the clip the callback is not called but the
// outline still goes (clipped away).
TEST_F(Boxes, ViewportRestoresTheViewAndCamera) {
  Viewport v;
  v.type = GO_VIEWPORT, v._visible = true;
  v.rect(pxRect(32, 32, 160, 128));
  v.drawFunc = Meddle;
  v.fov = 1, v.from = 0.1f, v.range = 50;
  v.color = Color(255, 0, 0, 255);
  GUI.desktop->add(v);
  Draws = 0;
  Rect view = Display.viewRect();
  Flt fov = Display.viewFov(), range = Display.viewMain.range;
  Vec camera = ActiveCamera.matrix.pos;
  frame();
  EXPECT_EQ(Draws, 1);
  EXPECT_EQ(Display.viewRect().min, view.min);
  EXPECT_EQ(Display.viewRect().max, view.max);
  EXPECT_FLOAT_EQ(Display.viewFov(), fov);
  EXPECT_FLOAT_EQ(Display.viewMain.range, range);
  EXPECT_EQ(ActiveCamera.matrix.pos, camera);
  EXPECT_EQ(at(32, 80), Color(255, 0, 0, 255));  // the outline

  v.move(Vec2(10, 0));  // off the screen
  frame();
  EXPECT_EQ(Draws, 1);
}

// A viewport's record keeps its colour (version 0 with red and blue
// swapped) and takes the main view's settings; a custom widget's its
// focus flag.
TEST(BoxRecords, ViewportAndCustomLoad) {
  Viewport v;
  v.type = GO_VIEWPORT, v._visible = true, v.color = Color(1, 2, 3, 4);
  File f;
  f.writeMem();
  v.save(f, Str());
  f.pos(0);
  Viewport n;
  ASSERT_TRUE(n.load(f, Str()));
  EXPECT_EQ(n.color, Color(1, 2, 3, 4));
  EXPECT_EQ(n.fovMode, Display.viewMain.fovMode);
  EXPECT_FLOAT_EQ(n.range, Display.viewMain.range);

  File old;
  old.writeMem();
  v.GuiObj::save(old, Str());
  old.putVarUInt(0);
  old.put(Color(1, 2, 3, 4));
  old.pos(0);
  ASSERT_TRUE(n.load(old, Str()));
  EXPECT_EQ(n.color, Color(3, 2, 1, 4));

  GuiCustom c;
  c.create().kbFocus = true;
  File cf;
  cf.writeMem();
  c.save(cf, Str());
  cf.pos(0);
  GuiCustom m;
  ASSERT_TRUE(m.load(cf, Str()));
  EXPECT_TRUE(m.kbFocus);
  EXPECT_EQ(m.type, GO_CUSTOM);
  EXPECT_TRUE(m.focusable());
}

} // namespace
