// Text boxes: the placeholder box.

#include "gui/text_box.h"

#include "graphics/display.h"

namespace ZR {

TextBox::~TextBox() { del(); }

TextBox& TextBox::del() {
  skin.clear();
  GuiObj::del();
  return *this;
}

void TextBox::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  // Shifted by the parent's offset before the clip test: a left edge of 0.1 under an offset of 0.5
  // becomes 0.6.
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  if (!Overlaps(r, ctx.clip)) return;
  Display.clip(&ctx.clip);
  r.draw(Color(255, 255, 255, 255));
  // Drawn last, or the white fill would cover it.
  r.draw(Color(0, 0, 0, 255), false);
}

Bool TextBox::load(File& f, const Str& path) {
  del();
  if (GuiObj::load(f, path)) {
    type = GO_TEXTBOX;
    return true;
  }
  // Drops whatever the failed base load had already read.
  del();
  return false;
}

} // namespace ZR
