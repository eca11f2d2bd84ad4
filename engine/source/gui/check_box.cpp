// Check boxes: toggling, drawing and the file record.

#include "gui/check_box.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

// Holds a check box's state and the ways it changes: the program through `set`, input through
// `update` and `toggle`, a file through `load`. The first two end in `notify`, while loading
// replaces the state without a click or a call. Drawing only reads `on`, `mixed` and the highlight
// that `update` leaves in `lit`.
CheckBox::~CheckBox() { del(); }

CheckBox& CheckBox::del() {
  skin.clear();
  GuiObj::del();
  on = mixed = immediate = kbFocus = false;
  lit = 0;
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

CheckBox& CheckBox::func(void (*f)(Ptr user), Ptr user, Bool imm) {
  _func = f;
  funcUser = user;
  immediate = imm;
  return *this;
}

void CheckBox::notify() {
  if (!_func) return;
  if (immediate) _func(funcUser);
  else GUI.addFuncCall(_func, funcUser);
}

CheckBox& CheckBox::set(Bool o, Bool quiet) {
  if (on == o && !mixed) return *this;
  on = o;
  mixed = false;
  if (!quiet) {
    GUI.playClickSound();
    notify();
  }
  return *this;
}

// A check box has no sound flag: every toggle clicks.
void CheckBox::toggle() {
  // Flips the value kept under the mixed look: a mixed box with `on` true becomes plain off, not
  // on.
  on = !on;
  mixed = false;
  GUI.playClickSound();
  notify();
}

GuiSkin* CheckBox::skinUsed() const { return skin ? skin() : GUI.skin(); }

void CheckBox::update(const GuiParentContext& ctx) {
  GUIClass& g = GUI;
  Bool live = !_disabled && ctx.enabled;
  if (live) {
    // Space by its key: no text is typed while a check box has the focus.
    Bool space = Keyboard.pushed(KB_SPACE) || Keyboard.character == u' ';
    // Key and mouse share one test, so both in the same frame toggle once; touches are looked at
    // only when neither acted.
    if ((g.kb == this && space) || (g.ms == this && Mouse.pushed(0))) {
      toggle();
    } else {
      for (Int i = Touches.elms() - 1; i >= 0; i--) {
        const Touch& t = Touches[i];
        if (t.gui_obj == this && (t.pushed() || (t.scrolled && t.released()))) toggle();
      }
    }
  }
  // Outside the live test, so a box disabled while lit still fades: with a `lightStep` of 0.25 it
  // goes 1, 0.75, 0.5, 0.25, 0, one step per update.
  lit = live && g.ms == this ? 1 : Max(0.0f, lit - g.lightStep);
}

void CheckBox::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  if (!s) return;
  // Mixed wins over `on`, whichever value lies beneath.
  const PanelImage* image = mixed ? s->checkBox.multi() : on ? s->checkBox.on() : s->checkBox.off();
  if (!image) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset), outer;
  // The clip test takes the image's outer rectangle, since the image may reach beyond the box
  // itself.
  image->outerRect(r, outer);
  if (!Overlaps(outer, ctx.clip)) return;
  Display.clip(&ctx.clip);
  Display.screenAlignToPixel(r);
  Bool enabled = !_disabled && ctx.enabled;
  image->draw(enabled ? s->checkBox.normalColor : s->checkBox.disabledColor, ColorMulRGB(s->mouseHighlightColor, lit), r);
  if (GUI.kb == this && GUI.drawKeyboardHighlight) GUI.drawKeyboardHighlight(*this, r, s);
}

/******************************************************************************/
// File record (after the base record); version 1 is written; every version
// sets type 2.
//
//   1: Byte kbFocus | Byte on | Byte mixed | skin (asset reference)
//   0: Byte kbFocus | Byte on

Bool CheckBox::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(1);
  f.putByte(kbFocus);
  f.putByte(on);
  f.putByte(mixed);
  f.putAsset(skin ? GuiSkins.name(skin(), path()) : nullptr);
  return f.ok();
}

Bool CheckBox::load(File& f, const Str& path) {
  // Resetting first gives version 0, which stores neither, an unmixed look and no skin name.
  del();
  Str skin_name;
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok() && version <= 1) {
    kbFocus = f.getByte() != 0;
    on = f.getByte() != 0;
    if (version == 1) {
      mixed = f.getByte() != 0;
      f.getAsset(skin_name);
    }
    // Tested again after the fields, so a record that ends early leaves an empty box, not a
    // half-filled one.
    if (f.ok()) {
      skin.require(skin_name, path());
      type = GO_CHECKBOX;
      return true;
    }
  }
  del();
  return false;
}

} // namespace ZR
