#include "game/windows/knob.h"

#include <cmath>

#include "app/mouse.h"
#include "game/client/asset_ids.h"
#include "game/windows/game_menu_seam.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui::parts {

knob::knob() { _showDots = true; }
knob::~knob() = default;

knob& knob::assign(const Slider& slider) {
  Slider::operator=(slider);
  return *this;
}

knob& knob::del() {
  face_.clear(), pointer_.clear(), dotLit_.clear(), dotUnlit_.clear();
  Slider::del();
  return *this;
}

knob& knob::showDots(Bool on) {
  _showDots = on;
  return *this;
}

void knob::grabTest(const GuiParentContext& ctx) {
  GuiObj* wheel = nullptr;
  test(ctx, Mouse.position, wheel);
  if (_disabled || !ctx.enabled || GUI.msover != this) return;
  // Only a press on the knob grabs it: a button held down since a press
  // elsewhere (another knob being turned, whose drag passes over this one)
  // leaves it alone, so one drag never turns two knobs.
  if (!Mouse.on(0)) grabbing = false;
  else if (!grabbing && Mouse.pushed(0)) {
    grabbing = true;
    lastMouseX = Mouse.position.x;
  }
}

void knob::update(const GuiParentContext& ctx) {
  if (gameMenuVisible() || !_visible || !ctx.visible) return;
  Flt v = value;
  grabTest(ctx);
  Flt x = Mouse.position.x;
  if (grabbing && x != lastMouseX) {
    Flt turned = Min(Max(v + (x - lastMouseX), 0.0f), 1.0f);
    lastMouseX = x;
    set(turned);
  }
  if (!Mouse.on(0)) grabbing = false;  // released anywhere, also away from the knob
}

void knob::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  FindAsset(face_, assetIds::knobBackground, "knob");
  FindAsset(pointer_, assetIds::knobPointer, "knob");
  FindAsset(dotLit_, assetIds::knobDotLit, "knob");
  FindAsset(dotUnlit_, assetIds::knobDotUnlit, "knob");
  Display.clip(&ctx.clip);
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  Vec2 c = r.center();
  Flt h = r.w() * 0.5f;
  // Where the vector (-radius, 0) turned by the angle of v points from c.
  auto at = [&](Flt radius, Flt v) {
    Flt a = Angle(v);
    return Vec2(c.x - radius * std::cos(a), c.y - radius * std::sin(a));
  };
  auto square = [&](const Vec2& centre) {
    Flt half = 0.15f * h;
    return Rect(centre.x - half, centre.y - half, centre.x + half, centre.y + half);
  };
  if (face_) face_->draw(r);
  if (pointer_) pointer_->draw(square(at(0.65f * h, value)));
  if (_showDots)
    for (Flt t = 0; t < 1.1f; t += 0.1f)
      if (const ImagePtr& dot = t <= value + 0.01f ? dotLit_ : dotUnlit_) dot->draw(square(at(0.95f * h, t)));
}

} // namespace gui::parts
