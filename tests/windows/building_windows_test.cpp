// The building windows as the player meets them: the building tool opened
// by an item's selection, its "config" button opening the sound-ball window
// or the DSP object's effect window, the automation graph window under the
// sound-ball window. Items are made in the world's maps without templates
// (without a body each stands at the origin) and selected in their editor
// as the server's grant does; what goes to the server is recorded.
//
// The game's keys as far as these windows need them: the O key runs the
// test's opening step, Escape deselects the edited item, else closes the
// top window; the building tool reads its own keys each frame.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/net_senders.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_editors.h"
#include "game/items/item_messages.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/effect_windows.h"
#include "game/windows/hud.h"
#include "game/windows/notice.h"
#include "game/windows/sound_ball_window.h"
#include "game/windows/window_stack.h"
#include "game/windows/windows_wiring.h"
#include "game_harness.h"

namespace ZR {
namespace {

using namespace gui;

constexpr Byte KeyOpen = 'O';

// Each entry is one message's full bytes, in sending order. The tests that check traffic clear the
// list right before the step they measure, so whatever selecting an item sends is not counted.
std::vector<std::vector<Byte>> ToServer;  // whole messages
// Only a count: the sink drops the content. A message seen here does not appear in ToServer, so a
// check that nothing went out needs both.
Int ItemMessages = 0;                      // through the item transport

// The map key is built from game_id, so a repeated id in one map means the same key. Tests that
// need several items side by side must pass different ids.
template <typename T> T& Make(Game::ObjMapOf<T>& map, UInt game_id, Int kind) {
  T& item = *map.map.get(UID(0xB17D, game_id, 0, 0));
  item.netItem::id.gameID = game_id;
  item.kind = kind;
  return item;
}

class BuildingWindows : public GameTest::Harness {
 protected:
  void SetUp() override {
    Harness::SetUp();
    // An ASSERT in the base's SetUp returns from that function alone, so without this check the
    // windows would be created on a harness that failed to start.
    if (HasFatalFailure()) return;
    ToServer.clear();
    ItemMessages = 0;
    // The message is rewound before reading, so the copy starts at its first byte whatever
    // position the sender left. That is why DeleteGivesBackTheLock can read the kind of message at
    // index 1.
    netSendHook = [](File& m) {
      std::vector<Byte> b(size_t(m.size()));
      m.pos(0);
      m.get(b.data(), Int(b.size()));
      ToServer.push_back(b);
    };
    // Returning true tells the sender that the message went out.
    ItemMessageSink.send = [](File&, Bool) {
      ItemMessages++;
      return true;
    };
    wireItemEditors();
    WireBuildingWindows();
    notice.create();
    // The index is the effect type: an item whose effectType is 7 gets effectWindows[7] from the
    // config button.
    for (Int t = 0; t < 10; t++) effectWindows[t].create(t);
    soundBallWindow.create();
    buildToolWindow.create();
    frames();
  }

  // Items go first, while the windows and editor hooks still exist; then the windows, then the
  // hooks. The hook tables are globals, so they are set back to default values here to keep one
  // test's wiring out of the next.
  void release() override {
    clearItems();
    buildToolWindow.release();
    soundBallWindow.release();
    for (effectWindow& w : effectWindows) w.release();
    UnwireBuildingWindows();
    unwireItemEditors();
    GameWindows = GameWindowsHook();
    ItemEditors = ItemEditorHook();
    ItemMessageSink.send = nullptr;
    netSendHook = nullptr;
    hud.reset();
  }

  // One Escape does one thing: with an item selected it deselects and leaves the window stack
  // alone, and only without a selection does it close the top window. The opening step runs before
  // the tool reads its keys, so the tool already sees the new selection in that same frame.
  void afterGuiUpdate() override {
    if (Keyboard.pushed(KeyOpen) && open) open();
    GameCall(GameWindows.buildToolKeys);
    soundBallWindow.updateMarker();
    if (!Keyboard.pushed(KB_ESC)) return;
    if (editorSelection()) deselectEditors();
    else windowStack::closeTop();
  }

  void frames(Int n = 20) { settleFrames(n); }
  // The key is down for exactly one frame and up for the next, so a pushed() check fires once per
  // press; the settling frames then let windows finish opening or closing.
  void press(Byte k) {
    key(k, true), frame();
    key(k, false), frame();
    frames();
  }
  // The O key runs how.
  void pressOpen(std::function<void()> how) {
    // The step stays stored after the press and runs again on a later O, so what it captures by
    // reference must still be alive then.
    open = std::move(how);
    press(KeyOpen);
  }
  void clickAndSettle(const GuiObj& obj) {
    clickOn(obj);
    frames();
  }

  object::soundBall& ball(UInt id = 0x100) { return Make(soundBalls, id, netItem::SoundBall); }
  // effectType has to be set before the config button is clicked, because it decides which of the
  // ten windows opens.
  dspWorldObject& dsp(Int effect_type, UInt id = 0x200) {
    dspWorldObject& o = Make(dspWorldObjects, id, netItem::Dsp);
    o.effectType = effect_type;
    return o;
  }

  std::function<void()> open;
};

/******************************************************************************/
// Every window of the building tool as one table

TEST_F(BuildingWindows, EachWindowOpensShowsAndCloses) {
  object::soundBall& b = ball();
  // open starts from a screen with no building window and performs the whole chain of clicks;
  // close must lead back to that same screen, since the next case starts from it.
  struct Case {
    std::string name;
    std::function<void()> open;
    std::function<Bool()> shown;
    std::function<void()> close;
  };
  std::vector<Case> cases = {
      {"building tool", [&] { pressOpen([&] { soundBallEditor.select(&b); }); },
       [] { return buildToolWindow.isVisible(); }, [&] { press(KB_ESC); }},
      {"sound-ball window",
       [&] {
         pressOpen([&] { soundBallEditor.select(&b); });
         clickAndSettle(*buildToolWindow.configButton);
       },
       [] { return soundBallWindow.isVisible(); }, [&] { press(KB_ESC); }},
      {"automation graph",
       [&] {
         pressOpen([&] { soundBallEditor.select(&b); });
         clickAndSettle(*buildToolWindow.configButton);
         clickAndSettle(*soundBallWindow.pitchAuto);
       },
       [] { return soundBallWindow.graphWindow->visible(); }, [&] { press(KB_ESC); }},
  };
  // t is captured by value because the lambdas run in the later loop, when this counter no longer
  // exists.
  for (Int t = 0; t < 10; t++)
    cases.push_back({"effect window " + std::to_string(t),
                     [this, t] {
                       // Each type gets its own id, 0x200 to 0x209, so no case inherits settings
                       // from an earlier one.
                       dspWorldObject& o = dsp(t, 0x200 + t);
                       pressOpen([&o] { dspEditor.select(&o); });
                       clickAndSettle(*buildToolWindow.configButton);
                     },
                     [t] { return effectWindows[t].isVisible(); }, [this] { press(KB_ESC); }});

  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames();
    // Taken after the settling frames, as the picture that the end of the case must match pixel
    // for pixel.
    Memc<Color> without = pixels();
    c.open();
    EXPECT_TRUE(c.shown());
    EXPECT_GT(differing(without, pixels()), 1000);
    c.close();
    frames();
    // A single Escape has to take down everything: it deselects the item, and the tool and any
    // window opened from it must go along. For the automation graph that means three windows
    // closed by one key.
    EXPECT_FALSE(c.shown());
    EXPECT_FALSE(buildToolWindow.isVisible());
    EXPECT_FALSE(editorSelection());
    EXPECT_EQ(differing(without, pixels()), 0);
  }
}

/******************************************************************************/
// The effect windows

// Which field each knob of each effect type sets, as the player sees the
// windows: every list starts with the range and ends with the LFO rate.
TEST_F(BuildingWindows, EveryKnobOfEveryEffectTypeSetsItsField) {
  // The lists hold the slider names between the range and LFO knobs, in knob order. Type 8, for
  // example, has six delay knobs and a frequency knob, so with the two shared ones it has nine.
  const std::vector<std::u16string> one = {u"frequencyknob"};
  const std::vector<std::u16string> delay = {u"freq1knob", u"freq2knob", u"freq3knob",
                                             u"gain1knob", u"gain2knob", u"gain3knob"};
  std::vector<std::u16string> filtered_delay = delay;
  filtered_delay.push_back(u"frequencyknob");
  const std::vector<std::u16string> parameters[10] = {
      one, one, one, {u"frequencyknob", u"qknob"}, {u"frequencyknob", u"speedknob", u"depthknob"},
      {u"frequencyknob", u"lengthknob", u"pitchknob", u"gainknob"}, {u"frequencyknob", u"widthknob"},
      delay, filtered_delay, filtered_delay};
  for (Int t = 0; t < 10; t++) {
    SCOPED_TRACE(t);
    dspWorldObject& o = dsp(t, 0x300 + t);
    dspEditor.select(&o);
    effectWindow& w = effectWindows[t];
    w.open();
    std::vector<std::u16string> names = {u"rangeknob"};
    names.insert(names.end(), parameters[t].begin(), parameters[t].end());
    names.push_back(u"lfoknob");
    // Fatal on a mismatch, because the loop below uses the knob count to index names.
    ASSERT_EQ(w.knobCount, Int(names.size()));
    for (Int i = 0; i < w.knobCount; i++) {
      SCOPED_TRACE(i);
      // The slider from the layout only marks the place: the knob takes over its rectangle and the
      // slider is hidden.
      const Slider* slider = w.objs.find<Slider>(Str(names[size_t(i)].c_str()), GO_SLIDER);
      ASSERT_NE(slider, nullptr);
      EXPECT_TRUE(w.knobs[i]._rect.min == slider->_rect.min && w.knobs[i]._rect.max == slider->_rect.max)
          << "the knob takes the place of its slider";
      EXPECT_FALSE(slider->_visible);
      // Each knob gets a different value, so two swapped knobs show up. For type 3, with four
      // knobs, the values are 0.05, 0.10, 0.15 and 0.20: range becomes 0.15, parameters[0] 0.10,
      // parameters[1] 0.15 and frequency 0.20.
      Flt v = 0.05f * (i + 1);
      w.knobs[i].set(v);
      frame();  // the callbacks run after the GUI's update
    }
    EXPECT_FLOAT_EQ(o.range, 0.05f + 0.1f);
    // Knob p + 1 sets parameter p, and the parameters this type has no knob for must stay 0. With
    // nine knobs, types 8 and 9 use all seven.
    for (Int p = 0; p < 7; p++) EXPECT_FLOAT_EQ(o.parameters[p], p < w.knobCount - 2 ? 0.05f * (p + 2) : 0) << p;
    EXPECT_FLOAT_EQ(o.frequency, 0.05f * w.knobCount);
    EXPECT_TRUE(dspEditor.changed);
    dspEditor.deselect(true);
    frames(2);
  }
}

TEST_F(BuildingWindows, RangeKnobShowsTheRangeAboveItsLeast) {
  struct Case {
    Flt range, knob;
  } cases[] = {{0.1f, 0}, {0.6f, 0.5f}, {1.1f, 1}, {1.5f, 1}};
  dspWorldObject& o = dsp(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.range);
    o.range = c.range;
    dspEditor.select(&o);
    effectWindows[1].open();
    EXPECT_FLOAT_EQ(effectWindows[1].knobs[0].value, c.knob);
    dspEditor.deselect(true);
  }
  o.range = 0.6f;
  dspEditor.select(&o);
  effectWindows[1].open();
  effectWindows[1].knobs[0].set(1);
  frame();
  EXPECT_FLOAT_EQ(o.range, 1.1f);
  // This differs from the other knobs: turning only the range leaves changed unset.
  EXPECT_FALSE(dspEditor.changed) << "the range goes out on deselection";
}

// Clicks on the boxes, as the player makes them.
TEST_F(BuildingWindows, LfoBoxesActAsRadioButtonsOfTheShape) {
  dspWorldObject& o = dsp(6);
  dspEditor.select(&o);
  effectWindow& w = effectWindows[6];
  w.open();
  frames();
  // Box and shape numbers do not run in step: boxes 0 and 1 stand for shapes 2 and 1, and from box
  // 2 on the shape is the box plus one. Box 5 is clicked twice to show that a second click does
  // not switch it off.
  struct Case {
    Int box, shape;
  } cases[] = {{0, 2}, {1, 1}, {2, 3}, {5, 6}, {5, 6}, {3, 4}, {4, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.box);
    clickAndSettle(*w.lfo[c.box]);
    EXPECT_EQ(o.type, c.shape);
    for (Int i = 0; i < effectWindow::Boxes; i++) EXPECT_EQ(w.lfo[i]->on, i == c.box) << i;
  }
}

TEST_F(BuildingWindows, OpeningShowsTheShapeAndSendsAndMarksNothing) {
  // A box of -1 equals no index, so for shapes 0, 7 and -3 every box must be off. The other rows
  // are the click table read backwards, such as shape 6 lighting box 5.
  struct Case {
    Int type, box;
  } cases[] = {{0, -1}, {1, 1}, {2, 0}, {3, 2}, {6, 5}, {7, -1}, {-3, -1}};
  dspWorldObject& o = dsp(7);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    o.type = c.type;
    o.frequency = 0.25f, o.parameters[0] = 0.75f;
    dspEditor.select(&o);
    // Cleared after the selection, so that only what opening the window sends is counted.
    ToServer.clear();
    ItemMessages = 0;
    effectWindow& w = effectWindows[7];
    w.open();
    // Knob callbacks run after the GUI's update, so frames must pass before the checks; otherwise
    // a callback set off by filling in the knobs would go unnoticed.
    frames(3);
    for (Int i = 0; i < effectWindow::Boxes; i++) EXPECT_EQ(w.lfo[i]->on, i == c.box) << i;
    EXPECT_FLOAT_EQ(w.knobs[1].value, 0.75f);
    EXPECT_FLOAT_EQ(w.knobs[w.knobCount - 1].value, 0.25f);
    EXPECT_FALSE(dspEditor.changed);
    EXPECT_TRUE(ToServer.empty());
    EXPECT_EQ(ItemMessages, 0);
    dspEditor.deselect(true);
  }
}

TEST_F(BuildingWindows, WindowsOfOneLayoutKeepTheirOwnKnobs) {
  // Types 3 and 6 both have two knobs between range and LFO, and knob 2 is parameters[1] in each.
  // The first window must still show 0.2 after the second has opened with 0.9.
  dspWorldObject& band = dsp(3, 0x201);
  dspWorldObject& phaser = dsp(6, 0x202);
  band.parameters[1] = 0.2f;
  phaser.parameters[1] = 0.9f;
  dspEditor.select(&band);
  effectWindows[3].open();
  dspEditor.select(&phaser);
  effectWindows[6].open();
  EXPECT_FLOAT_EQ(effectWindows[3].knobs[2].value, 0.2f);
  EXPECT_FLOAT_EQ(effectWindows[6].knobs[2].value, 0.9f);
}

/******************************************************************************/
// The sound-ball window

class SoundBallWindow : public BuildingWindows {
 protected:
  void SetUp() override {
    BuildingWindows::SetUp();
    if (HasFatalFailure()) return;
    b = &ball();
    // Set before the window opens, and unequal, so that a curve's first point tells whether it
    // came from the pitch or the volume.
    b->pitch = 0.3f;
    b->volume = 0.8f;
    soundBallEditor.select(b);
    frames();
    clickAndSettle(*buildToolWindow.configButton);
  }
  // Points into the soundBalls map, so it is good only until release() clears the items.
  object::soundBall* b = nullptr;
};

TEST_F(SoundBallWindow, PitchAutomationStartsAtThePitchAndGoesWhenLeftUnedited) {
  ASSERT_TRUE(soundBallWindow.isVisible());
  EXPECT_FALSE(soundBallWindow.pitchKnob._disabled);
  clickAndSettle(*soundBallWindow.pitchAuto);
  ASSERT_EQ(b->pitchCurve().points.elms(), 1);
  // The curve starts with one point at time 0 that holds the knob's value.
  EXPECT_EQ(b->pitchCurve().points[0], Vec2(0, 0.3f));
  EXPECT_TRUE(soundBallWindow.pitchKnob._disabled);
  EXPECT_TRUE(soundBallWindow.graphWindow->visible());

  // A second click closes the graph. The lone starting point is dropped and the curve is not
  // marked dirty, so opening and closing automation leaves the ball as it was.
  clickAndSettle(*soundBallWindow.pitchAuto);
  EXPECT_EQ(b->pitchCurve().points.elms(), 0);
  EXPECT_FALSE(soundBallWindow.pitchKnob._disabled) << "the knob works again";
  EXPECT_FALSE(b->pitchDirty);
  EXPECT_FALSE(soundBallWindow.graphWindow->visible());
}

TEST_F(SoundBallWindow, SwitchingToVolumeMarksAnEditedPitchCurve) {
  clickAndSettle(*soundBallWindow.pitchAuto);
  // A point added by a click in the graph's right half.
  Rect r = soundBallWindow.graph->screenRect();
  clickOn(*soundBallWindow.graph);
  frames();
  ASSERT_EQ(b->pitchCurve().points.elms(), 2) << r.center().x;
  // Adding a point does not mark the curve yet; the mark comes when the graph is left, here by
  // switching to volume.
  EXPECT_FALSE(b->pitchDirty);

  clickAndSettle(*soundBallWindow.volAuto);
  EXPECT_TRUE(b->pitchDirty);
  EXPECT_FALSE(b->volumeDirty);
  EXPECT_EQ(b->pitchCurve().points.elms(), 2) << "a curve of two points plays";
  ASSERT_EQ(b->volumeCurve().points.elms(), 1);
  EXPECT_EQ(b->volumeCurve().points[0], Vec2(0, 0.8f));
  EXPECT_TRUE(soundBallWindow.volumeGraphOpen);
  EXPECT_FALSE(soundBallWindow.pitchGraphOpen);

  // Unedited, a pitch curve of one point goes with the switch.
  clickAndSettle(*soundBallWindow.volAuto);
  // Puts the pitch curve back to its unused state by hand, so that the next two clicks start a
  // fresh one-point curve and then leave it.
  b->pitchCurve().points.clear();
  b->pitchDirty = false;
  clickAndSettle(*soundBallWindow.pitchAuto);
  clickAndSettle(*soundBallWindow.volAuto);
  EXPECT_EQ(b->pitchCurve().points.elms(), 0);
  EXPECT_FALSE(b->pitchDirty);
}

TEST_F(SoundBallWindow, RateKnobWithoutAGraphChangesNothing) {
  // set() alone is not enough: the knob's callback runs during the next frame. With neither graph
  // open there is no curve to change, so both bases keep 0.5.
  soundBallWindow.rateKnob.set(0.9f);
  frame();
  EXPECT_FLOAT_EQ(b->pitchCurve().base, 0.5f);
  EXPECT_FLOAT_EQ(b->volumeCurve().base, 0.5f);
  EXPECT_FALSE(soundBallWindow.rateChanged);
}

TEST_F(SoundBallWindow, RouteClicksAddAndRemoveUpToTenPositions) {
  soundRoute& route = b->route;
  ASSERT_EQ(route.path.points.elms(), 1) << "an empty route starts at the ball";
  EXPECT_EQ(route.path.points[0].pos, b->pos());
  // Nine clicks at x = 5 to 45 join the starting point to make ten. They lie 5 apart, well beyond
  // the 1.0 within which a click removes a point instead of adding one.
  for (Int i = 1; i < 10; i++) soundBallWindow.routeClick(Vec(5.0f * i, 0, 0));
  ASSERT_EQ(route.path.points.elms(), 10);
  b->routePointsDirty = false;

  // The rows build on each other, so their order matters. The click at (15.6, 0, 0.5) is about
  // 0.78 from (15, 0, 0) and removes it, leaving nine, and only then does the click refused in the
  // first row succeed.
  struct Case {
    Vec at;
    Int points;
    Bool dirty, refused;
  } cases[] = {
      {Vec(60, 0, 0), 10, false, true},     // an eleventh
      {Vec(15.6f, 0, 0.5f), 9, true, false}, // within 1.0 of (15, 0, 0), even at ten
      {Vec(60, 0, 0), 10, true, false},     // room again
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.points);
    // A new notice for each row, so that showing can only come from this row's click.
    notice = noticeClass();
    notice.create();
    b->routePointsDirty = false;
    soundBallWindow.routeClick(c.at);
    EXPECT_EQ(route.path.points.elms(), c.points);
    EXPECT_EQ(b->routePointsDirty, c.dirty);
    EXPECT_EQ(notice.showing, c.refused);
    if (c.refused) {
      EXPECT_EQ(std::string(Str8(notice.text)()), "There is a maximum of 10 route positions!");
    }
  }
  // The count is back at ten by now, so this checks that the removed point was the one near the
  // click.
  for (const Waypoint::Point& p : route.path.points) EXPECT_NE(p.pos, Vec(15, 0, 0));
}

TEST_F(SoundBallWindow, ModeBoxesActAsRadioButtons) {
  // The mode numbers are forward 0, loop 1 and follow 2. Follow is clicked twice because a second
  // click must leave it on.
  struct Case {
    CheckBox* box;
    Int mode;
  } cases[] = {{soundBallWindow.modeLoop, 1}, {soundBallWindow.modeFollow, 2}, {soundBallWindow.modeFollow, 2},
               {soundBallWindow.modeForward, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    clickAndSettle(*c.box);
    EXPECT_EQ(b->routeMode(), c.mode);
    EXPECT_TRUE(c.box->on);
    for (CheckBox* other : {soundBallWindow.modeForward, soundBallWindow.modeFollow, soundBallWindow.modeLoop})
      if (other != c.box) {
        EXPECT_FALSE(other->on);
      }
  }
}

TEST_F(SoundBallWindow, RouteButtonTogglesTheRouteWhichOpeningHides) {
  EXPECT_FALSE(b->route.visible);
  clickAndSettle(*soundBallWindow.setPath);
  EXPECT_TRUE(b->route.visible);
  clickAndSettle(*soundBallWindow.setPath);
  EXPECT_FALSE(b->route.visible);
}

TEST_F(SoundBallWindow, Screenshot) {
  clickAndSettle(*soundBallWindow.pitchAuto);
  b->pitchCurve().points.New() = Vec2(0.5f, 0.9f);
  // The point was written straight into the curve, past the graph's own click handling, so the
  // graph has to be rebuilt to draw it.
  soundBallWindow.graph->rebuild();
  move(0, H - 1);  // no tooltip over the window
  frames();
  shot("SoundBallWindow");
}

/******************************************************************************/
// The building tool

TEST_F(BuildingWindows, ToolKeysHoldTheirToolWhileHeld) {
  object::soundBall& b = ball();
  soundBallEditor.select(&b);
  frames();
  struct Case {
    Byte key;
    Int tool;
  } cases[] = {{'R', 1}, {'T', 2}, {'F', 3}, {'G', 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    key(c.key, true), frame();
    EXPECT_EQ(buildToolWindow.tool, c.tool);
    // The tool is kept in two places, the window and the editor hooks, and both must change within
    // the same frame as the key.
    EXPECT_EQ(ItemEditors.tool, c.tool) << "what the item grab reads";
    key(c.key, false), frame();
    EXPECT_EQ(buildToolWindow.tool, 0);
    EXPECT_EQ(ItemEditors.tool, 0);
  }
  // A tool chosen by its button lasts until a tool key is released.
  clickAndSettle(*buildToolWindow.verticalButton);
  EXPECT_EQ(ItemEditors.tool, 2);
  EXPECT_EQ(buildToolWindow.verticalButton->imageColor, buildToolWindowClass::ToolColor);
  EXPECT_EQ(buildToolWindow.moveButton->imageColor, buildToolWindowClass::OtherColor);
  // Pressing R takes over from the button's tool, and releasing it falls back to tool 0 rather
  // than to the vertical tool chosen before.
  press('R');
  EXPECT_EQ(ItemEditors.tool, 0);
}

TEST_F(BuildingWindows, LeftControlTurnsSnapOffWhileHeld) {
  object::soundBall& b = ball();
  soundBallEditor.select(&b);
  frames();
  EXPECT_TRUE(ItemEditors.snap);
  // Snap is switched off by its button first; had it been on, the release of Ctrl could not be
  // told apart from restoring the earlier state.
  clickAndSettle(*buildToolWindow.snapButton);
  EXPECT_FALSE(buildToolWindow.snap);
  EXPECT_FALSE(ItemEditors.snap);
  key(KB_LCTRL, true), frame();
  EXPECT_FALSE(ItemEditors.snap);
  EXPECT_FALSE(buildToolWindow.snapButton->on);
  key(KB_LCTRL, false), frame();
  EXPECT_TRUE(buildToolWindow.snap) << "on after the release, whatever it was before";
  EXPECT_TRUE(ItemEditors.snap);
  EXPECT_TRUE(buildToolWindow.snapButton->on);
}

TEST_F(BuildingWindows, ConfigOnADelayOpensItsWindowInPlaceOfDelete) {
  dspWorldObject& o = dsp(7);
  dspEditor.select(&o);
  frames();
  EXPECT_TRUE(buildToolWindow.deleteButton->_visible);
  EXPECT_FALSE(buildToolWindow.rotateButton->_visible);
  clickAndSettle(*buildToolWindow.configButton);
  EXPECT_TRUE(effectWindows[7].isVisible());
  EXPECT_FALSE(buildToolWindow.deleteButton->_visible);
  for (Int t = 0; t < 10; t++)
    if (t != 7) {
      EXPECT_FALSE(effectWindows[t].isVisible()) << t;
    }
  move(0, H - 1);
  frames();
  shot("EffectWindow");
  // The config button is a toggle: a second click closes the effect window and brings the delete
  // button back.
  clickAndSettle(*buildToolWindow.configButton);
  EXPECT_FALSE(effectWindows[7].isVisible());
  EXPECT_TRUE(buildToolWindow.deleteButton->_visible);
}

TEST_F(BuildingWindows, ABlockRotatesAndHasNoSettings) {
  object::soundBlock& k = Make(soundBlocks, 0x400, netItem::SoundBlock);
  soundBlockEditor.select(&k);
  frames();
  EXPECT_TRUE(buildToolWindow.rotateButton->_visible);
  EXPECT_TRUE(buildToolWindow.rotateSideButton->_visible);
  EXPECT_FALSE(buildToolWindow.configButton->_visible);
}

TEST_F(BuildingWindows, DeleteGivesBackTheLockRemovesAndCloses) {
  object::soundBall& b = ball(0x77);
  soundBallEditor.select(&b);
  frames();
  ToServer.clear();
  clickAndSettle(*buildToolWindow.deleteButton);
  EXPECT_EQ(soundBalls.elms(), 0);
  EXPECT_FALSE(buildToolWindow.isVisible());
  // The editor's last word on the ball (its pitch and volume) may go
  // before; the lock is given back before the removal, which comes last.
  std::vector<Byte> subs;
  for (const std::vector<Byte>& m : ToServer) subs.push_back(m[1]);
  // Fatal, because the index size() - 2 below is unsigned and would wrap round to a huge number
  // with fewer than two messages.
  ASSERT_GE(ToServer.size(), 2u);
  EXPECT_EQ(subs.back(), itemSub::itemRemove);
  const std::vector<Byte>& release = ToServer[ToServer.size() - 2];
  EXPECT_EQ(release[1], itemSub::itemLock);
  EXPECT_EQ(release.back(), 1) << "the lock released";
  // The removal must go out once, even though deleting also deselects the ball and closes the
  // tool.
  EXPECT_EQ(std::count(subs.begin(), subs.end(), itemSub::itemRemove), 1);
}

} // namespace
} // namespace ZR
