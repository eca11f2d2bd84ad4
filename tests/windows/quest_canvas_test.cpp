// The quest canvas driven by the SDL mouse: links drawn from an outlet to an
// inlet (the object's own included), a second link from an outlet replacing
// the first, fewer outlets dropping the links that used the ones that went,
// Ctrl-click removing a hovered link before the object under it, and an
// object's drag holding the pointer inside the canvas only while it lasts.

#include <gtest/gtest.h>

#include "app/mouse.h"
#include "game/windows/quest_canvas.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::quest::questButton;
using gui::quest::questEditRegion;
using gui::quest::questLink;

Int Changed = 0;

class QuestCanvas : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Changed = 0;
    canvas.create();
    canvas.removeSlideBars();
    canvas.rect(pxRect(40, 40, 470, 340));
    canvas.hook.changed = [] { Changed++; };
    GUI.desktop->add(canvas);
  }
  void release() override {
    Mouse.confine(nullptr);
    canvas.del();
  }

  // An object with its top-left corner at a screen position.
  questButton& place(Int type, Flt x, Flt y) {
    questButton& o = canvas.addObject(type);
    Rect c = canvas.screenRect();
    o.pos(Vec2(x - c.min.x, y - c.max.y));
    return o;
  }
  IntVec2 at(const Rect& r) const { return pixel(r.center()); }
  // Pressed on one place, moved to another over a few frames, let go there.
  void drag(IntVec2 from, IntVec2 to) {
    move(from.x, from.y);
    frame();
    button(true, from.x, from.y);
    frame();
    for (Int i = 1; i <= 3; i++) {
      move(from.x + (to.x - from.x) * i / 3, from.y + (to.y - from.y) * i / 3);
      frame();
    }
    button(false, to.x, to.y);
    frame();
  }
  void wire(questButton& from, Int outlet, questButton& to, Int inlet) {
    drag(at(from.connectorScreenRect(true, outlet)), at(to.connectorScreenRect(false, inlet)));
  }
  questLink& onlyLink() { return *static_cast<questLink*>(canvas.links.first()->data()); }

  questEditRegion canvas;
};

TEST_F(QuestCanvas, ALinkMayEndOnItsOwnObject) {
  questButton& q = place(questQuestion, 0.2f, 0.3f);
  wire(q, 1, q, 0);
  ASSERT_EQ(canvas.links.elms(), 1);
  EXPECT_EQ(onlyLink().from, &q);
  EXPECT_EQ(onlyLink().to, &q);
  EXPECT_EQ(onlyLink().outlet, 1);
  EXPECT_EQ(onlyLink().inlet, 0);
  EXPECT_EQ(Changed, 1);
  EXPECT_FALSE(q.dragging);  // a press on an outlet moves nothing
  EXPECT_EQ(q.connector(true, 1)->color, gui::quest::QuestLinkedColor);
}

TEST_F(QuestCanvas, ASecondLinkFromAnOutletReplacesTheFirst) {
  questButton& s = place(questStart, -0.6f, 0.5f);
  questButton& t = place(questTalk, -0.6f, 0.1f);
  questButton& e = place(questEnd, 0.2f, 0.1f);
  wire(s, 0, t, 0);
  wire(s, 0, e, 0);
  ASSERT_EQ(canvas.links.elms(), 1);
  EXPECT_EQ(onlyLink().to, &e);
  // Let go anywhere but an inlet: no link.
  drag(at(t.connectorScreenRect(true, 0)), pixel(Vec2(0.6f, -0.4f)));
  EXPECT_EQ(canvas.links.elms(), 1);
  EXPECT_EQ(canvas.wireSource, nullptr);
}

TEST_F(QuestCanvas, FewerOutletsDropTheLinksOfTheOnesThatWent) {
  questButton& q = place(questQuestion, -0.6f, 0.5f);
  questButton& a = place(questEnd, -0.7f, 0.0f);
  questButton& b = place(questEnd, 0.3f, 0.0f);
  q.setOutlets(3);
  wire(q, 0, a, 0);
  wire(q, 2, b, 0);
  ASSERT_EQ(canvas.links.elms(), 2);
  q.setOutlets(2);
  ASSERT_EQ(canvas.links.elms(), 1);
  EXPECT_EQ(onlyLink().to, &a);
}

TEST_F(QuestCanvas, CtrlClickOnALinkOverAnObjectRemovesTheLinkOnly) {
  questButton& top = place(questTalk, -0.05f, 0.6f);
  questButton& bottom = place(questEnd, -0.05f, -0.3f);
  wire(top, 0, bottom, 0);
  ASSERT_EQ(canvas.links.elms(), 1);
  // An object under the middle of the line.
  questButton& middle = place(questRandom, -0.05f, 0.2f);
  Vec2 mid = (onlyLink().line.p[0] + onlyLink().line.p[1]) * 0.5f;
  ASSERT_TRUE(Inside(mid, middle.screenRect()));
  key(KB_LCTRL, true);
  IntVec2 p = pixel(mid);
  click(p.x, p.y);
  EXPECT_EQ(canvas.links.elms(), 0);
  EXPECT_EQ(canvas.objects.elms(), 3);
  EXPECT_EQ(Changed, 2);  // the link made, then removed
  // Again, with no link left: now the object goes.
  click(p.x, p.y);
  key(KB_LCTRL, false);
  frame();
  EXPECT_EQ(canvas.objects.elms(), 2);
}

TEST_F(QuestCanvas, ADragMovesTheObjectAndConfinesThePointerWhileItLasts) {
  questButton& o = place(questTalk, -0.3f, 0.3f);
  IntVec2 from = at(o.screenRect()), to = pixel(Vec2(0.4f, -0.2f));
  move(from.x, from.y);
  frame();
  button(true, from.x, from.y);
  frame();
  EXPECT_TRUE(o.dragging);
  move(to.x, to.y);
  frame();
  EXPECT_TRUE(Mouse.clip_rect_on);
  EXPECT_EQ(Mouse.clip_rect.min.x, canvas.screenRect().min.x);
  EXPECT_EQ(Mouse.clip_rect.max.y, canvas.screenRect().max.y);
  button(false, to.x, to.y);
  frame();
  EXPECT_FALSE(o.dragging);
  EXPECT_FALSE(Mouse.clip_rect_on);
  EXPECT_NEAR(o.screenRect().center().x, 0.4f, 0.02f);
  EXPECT_NEAR(o.screenRect().center().y, -0.2f, 0.02f);
  EXPECT_EQ(Changed, 0);  // moving changes nothing of the quest
}

TEST_F(QuestCanvas, TheCanvasWritesAndReadsTheQuestsObjectsAndLinks) {
  questButton& s = place(questStart, -0.6f, 0.5f);
  s.start.questGiver = 4;
  questButton& e = place(questEnd, 0.2f, 0.1f);
  wire(s, 0, e, 0);
  questData q;
  canvas.writeQuest(q);
  ASSERT_EQ(q.objects.elms(), 2);
  EXPECT_NEAR(q.objects[0].x, -0.6f - canvas.screenRect().min.x, 1e-5f);
  EXPECT_NEAR(q.objects[0].y, 0.5f - canvas.screenRect().max.y, 1e-5f);
  ASSERT_EQ(q.links.elms(), 1);
  canvas.readQuest(q);
  ASSERT_EQ(canvas.objects.elms(), 2);
  ASSERT_EQ(canvas.links.elms(), 1);
  EXPECT_EQ(canvas.object(0)->start.questGiver, 4);
  EXPECT_EQ(onlyLink().from, canvas.object(0));
  EXPECT_EQ(onlyLink().to, canvas.object(1));
}

} // namespace
} // namespace ZR
