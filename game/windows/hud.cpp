/*
 * Animates and draws the framing images, and switches the windows around them between ways of
 * playing. init() lays everything out and enters explore mode; from then on setMode() gives the
 * images new targets, pulses, sways and drifts, and update() works them frame by frame into the
 * alpha and rectangle that draw() uses. layout() runs again when the screen changes size. reset()
 * clears created, so the next world entry starts over from init().
 */
#include "game/windows/hud.h"

#include <cmath>

#include "core/global_order.h"
#include "core/time.h"
#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/windows/chat_window.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/hud_assets.h"
#include "game/windows/minimap.h"
#include "game/windows/notice.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "image/image.h"
#include "math/random.h"

using namespace ZR;

namespace gui {

HudHooks HudSeam;
hudClass hud ZR_GLOBAL(HudWindows);
ZR_GLOBAL_MARK(HudWindows);

/******************************************************************************/
// One image

void hudElement::setup(const UID& id, const Rect& r) {
  // Opacity, target, pulse and drift are left alone here, so a new layout does not restart a
  // running fade.
  image = id;
  base = rect = r;
  color = Color(255, 255, 255, 0);
  for (Flt& s : sway) s = 0;
  phase = Random.flt(10);
}

void hudElement::setTarget(Flt t) { target = Min(Max(t, 0.0f), 1.0f); }

void hudElement::setSway(Flt top, Flt bottom, Flt left, Flt right) {
  sway[0] = top, sway[1] = bottom, sway[2] = left, sway[3] = right;
}

void hudElement::update() {
  Flt dt = Time.frameTime(), gt = Time.d(), t = Time.appTime();
  // At 5 per second a full fade takes 0.2 s; a 0.02 s frame moves the opacity by 0.1, and Min or
  // Max stops it exactly on the target.
  Flt step = hudClass::FadeSpeed * gt;
  if (opacity < target) opacity = Min(opacity + step, target);
  else if (opacity > target) opacity = Max(opacity - step, target);

  // The pulse swings round the opacity: 0.3 with amplitude 0.3 runs from 0 to about 153. The sum
  // can leave 0..255, so it is clamped as an Int first; a Byte would wrap.
  Flt alpha = (std::sin(pulseFrequency * t) * pulseAmplitude + opacity) * 255;
  color.a = Byte(Min(Max(Int(alpha), 0), 255));

  if (drift.x || drift.y) {
    base.min += drift * dt;
    base.max += drift * dt;
    Flt w = Display.w(), h = Display.h();
    // Both edges jump together, so the size holds: with w = 1.6, a left edge passing 1.6 lands
    // near -1.92.
    if (drift.x > 0 && base.min.x > w) base.min.x -= hudClass::DriftWrap * w, base.max.x -= hudClass::DriftWrap * w;
    if (drift.x < 0 && base.max.x < -w) base.min.x += hudClass::DriftWrap * w, base.max.x += hudClass::DriftWrap * w;
    if (drift.y > 0 && base.min.y > h) base.min.y -= hudClass::DriftWrap * h, base.max.y -= hudClass::DriftWrap * h;
    if (drift.y < 0 && base.max.y < -h) base.min.y += hudClass::DriftWrap * h, base.max.y += hudClass::DriftWrap * h;
  }

  // One swing lasts about 31 s (2 pi / 0.2). The offset is added to base afresh each frame, so it
  // does not build up.
  Flt s = std::sin((phase + t) * 0.2f);
  rect.max.y = base.max.y + s * sway[0];
  rect.min.y = base.min.y + s * sway[1];
  rect.min.x = base.min.x + s * sway[2];
  rect.max.x = base.max.x + s * sway[3];
}

void hudElement::draw() const {
  if (!color.a) return;
  if (Image* img = Images.get(image, nullptr, false)) img->draw(color, Color(0, 0, 0, 0), rect);
}

/******************************************************************************/
// Layout

void hudClass::layout() {
  // Corners below are left, bottom, right, top, and w and h are half sizes: at w = 1.6 element 0
  // spans x from -0.108 to 1.6.
  Flt w = Display.w(), h = Display.h();
  // Element 10's top edge is 0.43 - h, where its four floating siblings end.
  const Rect bases[Elements] = {
      {w - 1.708f, h - 0.808f, w, h},           {-w, h - 0.846f, 1.752f - w, h},
      {-w, h - 0.828f, 0.688f - w, h},          {-w, h - 0.712f, 1.564f - w, h},
      {-w, -h, 1.794f - w, 1.038f - h},         {-w, -h, 1.57f - w, 1.192f - h},
      {-w, -h, 0.7f - w, 1 - h},                {-w, -h, 0.7f - w, 1 - h},
      {-w, -h, w, 0.5f - h},                    {-w, 0.297f - h, 0.411f - w, 0.43f - h},
      {-0.9f, 0.302f - h, -0.645f, 0.43f - h},  {-0.3f, 0.35f - h, 0.031f, 0.43f - h},
      {0.4f, 0.374f - h, 0.619f, 0.43f - h},    {0.9f, 0.355f - h, 1.124f, 0.43f - h},
      {w - 0.6f, h - 0.4f, w, h},               {w - 1.6f, h - 0.5f, w - 0.35f, h},
      {w - 1.37f, h - 1, w, h - 0.35f}};
  for (Int i = 0; i < Elements; i++) elements[i].setup(hudAssets::hudImages[i], bases[i]);
  minimap.setupFrames();
  GameCall(HudSeam.buildMenuLayout);
  GameCall(HudSeam.questEditorPlace);
}

void hudClass::init() {
  // Layout goes first because setup() zeroes the sway that explore mode then sets.
  layout();
  setExploreMode();
  created = true;
}

void hudClass::reset() {
  for (hudElement& e : elements) e = hudElement();
  created = false;
  createMode = 0;
  mode = Explore;
}

/******************************************************************************/
// Modes

void hudClass::setExploreMode() { setMode(Explore); }
void hudClass::setCreateMode() { setMode(Create); }
void hudClass::setStoryMode() { setMode(Story); }
void hudClass::setDialogueMode() { setMode(Dialogue); }
void hudClass::setHiddenMode() { setMode(Hidden); }

void hudClass::setMode(Mode m) {
  // There is no early return for an unchanged mode: a later world entry sets explore again to
  // bring back the windows that leaving hid.
  mode = m;
  // Elements 0..5: the explore look, which every other mode dims.
  struct Look {
    Flt target, amplitude, frequency, sway[4];
  };
  // Sway is non-zero only on the edges facing the screen's middle, so the edges on the border stay
  // put and open no gap.
  static constexpr Look explore[6] = {{0.3f, 0.3f, 0.4f, {0, 0.2f, 0.1f, 0}},   {0.5f, 0.4f, 0.5f, {0, 0.3f, 0, 0.1f}},
                                      {0.4f, 0.2f, 0.1f, {0, 0.4f, 0, 0.2f}},   {0.2f, 0.35f, 0.6f, {0, 0.2f, 0, 0.3f}},
                                      {0.5f, 0.4f, 0.6f, {0.2f, 0, 0, 0.2f}},   {0.3f, 0.1f, 0.7f, {0.24f, 0, 0, 0.16f}}};
  if (m == Explore) {
    for (Int i = 0; i < 6; i++) {
      hudElement& e = elements[i];
      const Look& l = explore[i];
      e.setTarget(l.target);
      e.setPulse(l.amplitude, l.frequency);
      e.setSway(l.sway[0], l.sway[1], l.sway[2], l.sway[3]);
    }
  } else {
    // The pulse must go too: alpha adds it to the opacity, so element 0 at target 0 would still
    // swell up to 76.
    for (Int i : {0, 4, 5}) elements[i].setTarget(0), elements[i].setPulse(0, 0);
    elements[1].setTarget(0.2f), elements[1].setPulse(0, 0);  // 2 and 3 keep the explore look
  }
  for (Int i : {6, 7}) elements[i].setTarget(m == Explore ? 1.0f : 0.0f);
  elements[8].setTarget(m == Create ? 1.0f : 0.0f);
  Bool floating = m == Create || m == Dialogue;
  for (Int i = FirstFloating; i < FirstFloating + Floating; i++) {
    hudElement& e = elements[i];
    if (floating) {
      Flt v = Random.flt(0.005f, 0.02f);
      Flt f = Random.flt(0.2f, 0.4f);
      e.setTarget(0.5f);
      e.setPulse(0.5f, f);
      e.drift = Vec2(v, 0);
    } else {
      // The drift is kept, so the image glides on while it fades out.
      e.setTarget(0);
      e.setPulse(0, 0);
    }
  }
  // Entering create mode lights none of these; the showPart functions do that, and any other mode
  // puts them out.
  if (m != Create)
    for (Int i = FirstTool; i < Elements; i++) elements[i].setTarget(0);

  // The windows of each mode.
  switch (m) {
    case Explore:
      // Story, dialogue and hidden leave createMode as it is: a dialogue opened while building
      // still counts as build mode.
      createMode = 0;
      GameCall(HudSeam.buildMenuHide);
      if (playerStatistics.hasLevel(5)) minimap.show();
      if (playerStatistics.hasLevel(2)) chatWindow.show();
      GameCall(HudSeam.questEditorHide);
      break;
    case Create:
      createMode = 1;
      GameCall(HudSeam.buildMenuOpen);
      minimap.hide();
      chatWindow.hide();
      GameCall(HudSeam.questEditorHide);
      break;
    case Story:
      minimap.hide();
      GameCall(HudSeam.buildMenuHide);
      chatWindow.hide();
      GameCall(HudSeam.questEditorShow);
      break;
    case Dialogue:
      minimap.hide();
      GameCall(HudSeam.buildMenuHide);
      chatWindow.hide();
      GameCall(HudSeam.questEditorHide);
      break;
    case Hidden:
      GameCall(HudSeam.buildMenuHide);
      minimap.hide();
      chatWindow.hide();
      break;
  }
}

/******************************************************************************/
// Frame

void hudClass::update() {
  for (Int i = 0; i <= 5; i++) elements[i].update();
  minimap.updateFrames();
  for (Int i = 6; i < Elements; i++) elements[i].update();
}

void hudClass::draw() {
  if (!created) return;
  if (gameMenuVisible()) {
    GUI.draw();
    return;
  }
  for (Int i : {1, 2, 3, 0, 4, 5}) elements[i].draw();
  Vec player;
  if (GameAvatars.localPlayer && GameAvatars.localPlayer(player)) minimap.draw(Vec2(player.x, player.z));
  Bool level2 = playerStatistics.hasLevel(2);
  if (level2) elements[6].draw();
  for (Int i : {8, 9, 10, 11, 12, 13, 15, 14, 16}) elements[i].draw();
  GUI.draw();
  // Elements 6 and 7 share one rectangle; 6 lies under the windows and 7 over them.
  if (level2) elements[7].draw();
  if (notice.showing) notice.draw();
  GameCall(HudSeam.buildMenuDrawDrag);
}

} // namespace gui
