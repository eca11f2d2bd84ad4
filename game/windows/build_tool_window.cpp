/*
 * Runs the small window for editing the selected item in the world: four tools, a snap switch, a
 * config switch and a delete button. `create` loads the window and binds its buttons, `open`
 * arranges them for the kind of item, and `close` puts the window away. The tool and the snap
 * state live here and are copied to `ItemEditors` after a button or key changes them. `update`
 * polls the keys while the window is open. Config and delete act on whatever item the editors
 * report as selected.
 */
#include "game/windows/build_tool_window.h"

#include "app/keyboard.h"
#include "core/global_order.h"
#include "game/client/net_records.h"
#include "game/client/net_senders.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_editors.h"
#include "game/items/item_messages.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/windows/building_assets.h"
#include "game/windows/effect_windows.h"
#include "game/windows/hud.h"
#include "game/windows/sound_ball_window.h"
#include "graphics/display.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui {

buildToolWindowClass buildToolWindow ZR_GLOBAL(BuildingWindows);
ZR_GLOBAL_MARK(BuildingWindows);

namespace {

// The item grab and a held block read the tool and snap through the items'
// hook: they follow every change here.
void Share() {
  ItemEditors.tool = buildToolWindow.tool;
  ItemEditors.snap = buildToolWindow.snap;
}

Button* Required(GuiObjs& objs, CChar* name) { return &objs.get<Button>(name, GO_BUTTON); }

} // namespace

void buildToolWindowClass::create() {
  // Nothing is bound unless the file loads, since the lines below use the window and its buttons
  // unchecked.
  if (!load(buildingAssets::buildToolWindow)) return;
  moveButton = Required(objs, u"move");
  verticalButton = Required(objs, u"vertical");
  rotateButton = Required(objs, u"rotate");
  rotateSideButton = Required(objs, u"rotateSide");
  snapButton = Required(objs, u"snap");
  configButton = Required(objs, u"config");
  deleteButton = Required(objs, u"delete");
  // The order sets the tool numbers: index i is tool i + 1, and 0 means no tool. The images, the
  // callbacks, the keys in `update` and the array in `refreshTools` all follow it.
  Button* tools[4] = {moveButton, verticalButton, rotateButton, rotateSideButton};
  // The tool's colour tints it.
  for (Int i = 0; i < 4; i++) FindAsset(tools[i]->image, buildingAssets::toolImages[i], "building tool");
  snapButton->mode = ButtonMode::Toggle;
  configButton->mode = ButtonMode::Toggle;
  moveButton->func([](Ptr) { buildToolWindow.setTool(1); });
  verticalButton->func([](Ptr) { buildToolWindow.setTool(2); });
  rotateButton->func([](Ptr) { buildToolWindow.setTool(3); });
  rotateSideButton->func([](Ptr) { buildToolWindow.setTool(4); });
  // The toggle has already changed when this runs, so `on` is the new state.
  snapButton->func([](Ptr) { buildToolWindow.setSnap(buildToolWindow.snapButton->on); });
  configButton->func([](Ptr) { buildToolWindow.onConfig(); });
  deleteButton->func([](Ptr) { buildToolWindow.onDelete(); });
  isOpen = false;
  snap = true;
  window->pos(Vec2(-Display.w(), window->_rect.max.y));
  window->hide();
  addToDesktop();
  tool = 0;
  refreshTools();
  snapButton->set(true, true);
  Share();
}

void buildToolWindowClass::release() {
  objs.del();
  // The window and the buttons belong to `objs`, so every pointer to them is cleared along with
  // it.
  window = nullptr;
  moveButton = verticalButton = rotateButton = rotateSideButton = nullptr;
  snapButton = configButton = deleteButton = nullptr;
  isOpen = false;
  snap = true;
  tool = 0;
}

void buildToolWindowClass::open(Int kind) {
  if (!window) return;
  // Sound balls and DSP objects get no rotate tools, so the snap button moves up from -0.29 to
  // -0.16. A kind that matches neither branch keeps the last arrangement.
  if (kind == netItem::Dsp || kind == netItem::SoundBall) {
    rotateButton->hide();
    rotateSideButton->hide();
    configButton->show();
    snapButton->pos(Vec2(0.23f, -0.16f));
  } else if (kind == netItem::SoundBlock) {
    rotateButton->show();
    rotateSideButton->show();
    configButton->hide();
    snapButton->pos(Vec2(0.23f, -0.29f));
  }
  // Puts the window in the display's top right corner, its left edge one window width in from the
  // right.
  window->pos(Vec2(Display.w() - window->_rect.w(), Display.h()));
  show();
  isOpen = true;
  hud.showPart14(true);
  // `onConfig` hides this button while config is on, so each opening brings it back.
  deleteButton->show();
}

void buildToolWindowClass::close() {
  if (!window) return;
  hide();
  configButton->set(false, true);
  isOpen = false;
  hud.showPart14(false);
}

void buildToolWindowClass::update() {
  if (!isOpen) return;
  const Byte keys[4] = {'R', 'T', 'F', 'G'};
  Int pushed = 0;
  Bool released = false;
  for (Int i = 0; i < 4; i++) {
    // Of several keys pushed in one frame the first in the list wins: T with G gives tool 2.
    if (!pushed && Keyboard.pushed(keys[i])) pushed = i + 1;
    released |= Keyboard.released(keys[i]);
  }
  // A tool lasts while its key is held. A push outranks a release in the same frame, so going
  // straight from R to T gives tool 2 and not 0.
  if (pushed) tool = pushed;
  else if (released) tool = 0;
  // Holding left Ctrl suspends snapping. Letting go turns it on, even if the button had switched
  // it off before.
  if (Keyboard.pushed(KB_LCTRL)) {
    snap = false;
    if (snapButton) snapButton->set(false, true);
  } else if (Keyboard.released(KB_LCTRL)) {
    snap = true;
    if (snapButton) snapButton->set(true, true);
  }
  refreshTools();
  Share();
}

void buildToolWindowClass::refreshTools() {
  Button* buttons[4] = {moveButton, verticalButton, rotateButton, rotateSideButton};
  for (Int i = 0; i < 4; i++)
    if (buttons[i]) buttons[i]->imageColor = tool == i + 1 ? ToolColor : OtherColor;
}

void buildToolWindowClass::setTool(Int t) {
  tool = t;
  refreshTools();
  Share();
}

void buildToolWindowClass::setSnap(Bool on) {
  snap = on;
  Share();
}

void buildToolWindowClass::onConfig() {
  if (!configButton) return;
  dspWorldObject* dsp = dspEditor.selected();
  // The switch's new state picks the action: on opens the selected item's own window, off closes
  // it and brings the delete button back. A selected sound ball is served before a DSP object.
  if (configButton->on) {
    deleteButton->hide();
    if (soundBallEditor.selected()) {
      soundBallWindow.load();
      soundBallWindow.open();
    } else if (dsp) {
      // An effect type without a window gives null, and then nothing opens.
      if (effectWindow* w = effectWindowOf(dsp->effectType)) w->open();
    }
  } else {
    if (soundBallEditor.selected()) soundBallWindow.close();
    else if (dsp) {
      if (effectWindow* w = effectWindowOf(dsp->effectType)) w->hide();
    }
    deleteButton->show();
  }
}

// The item leaves the editor (its lock given back, the tool closed) before
// the server hears of the removal and the item goes.
void buildToolWindowClass::onDelete() {
  // The pointer is taken before `deselect`, because the editor's selection cannot be asked for
  // afterwards. The removal message reads the id from the item, so the item itself goes last. The
  // other two kinds follow the same order.
  if (object::soundBall* b = soundBallEditor.selected()) {
    soundBallEditor.deselect(true);
    sendItemRemove(b->netItem::id);
    removeSoundBall(b);
  } else if (object::soundBlock* k = soundBlockEditor.selected()) {
    soundBlockEditor.deselect(true);
    sendItemRemove(k->netItem::id);
    removeSoundBlock(k);
  } else if (dspWorldObject* d = dspEditor.selected()) {
    dspEditor.deselect(true);
    sendItemRemove(d->netItem::id);
    removeDspWorldObject(d);
  }
}

} // namespace gui
