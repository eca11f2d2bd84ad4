#include "game/windows/menu_button.h"

#include "game/client/asset_ids.h"
#include "graphics/display.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui::parts {

menuButton::menuButton() { style.reset(false); }

// The font's reference goes with the button: the menus outlive their
// widgets (they are members of the windows' globals), and a reference held
// past the caches' end would count against a later font at its address.
menuButton& menuButton::del() {
  style.fontPtr.clear();
  style.font = nullptr;
  Button::del();
  return *this;
}

void menuButton::draw(const GuiParentContext& ctx) {
  if (!ctx.visible || !_visible) return;
  // Every draw through the cache: a fast look-up, and never a font the
  // cache let go of meanwhile.
  FindAsset(style.fontPtr, assetIds::menuButtonFont, "menu button");
  style.font = style.fontPtr();
  style.shadow = Shadow;
  Flt size = lit * LitGrowth + baseSize;
  style.size.set(size, size);
  style.color = on ? OnColor : OffColor;
  Display.clip(&ctx.clip);
  Vec2 c = _rect.center() + ctx.offset;
  style.drawText(c.x, c.y, text());
}

} // namespace gui::parts
