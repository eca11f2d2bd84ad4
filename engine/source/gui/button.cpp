// Buttons: the click routine, drawing and the file record.
//
// Sections: life | click routine | drawing | file record

#include "gui/button.h"

#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/touch.h"
#include "core/file.h"
#include "core/uid.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

/******************************************************************************/
// Life

Button::~Button() { del(); }

Button& Button::create(const Str& t) {
  del();
  type = GO_BUTTON;
  skinKind = ButtonSkinKind::Button;
  _visible = true;
  _rect = Rect(0, -0.06f, 0.3f, 0);
  text = t;
  return *this;
}

Button& Button::operator=(const Button& src) {
  if (this == &src) return *this;
  if (!src.type) {
    del();
    return *this;
  }
  copyBase(src);
  type = GO_BUTTON;
  mode = src.mode, sound = src.sound, imageColor = src.imageColor;
  textAlign = src.textAlign, textScale = src.textScale, text = src.text;
  image = src.image, skin = src.skin;
  pushRequest = src.pushRequest, on = src.on, vertical = src.vertical, _kbFocus = src._kbFocus;
  pixelAlign = src.pixelAlign, immediate = src.immediate, skinKind = src.skinKind, lit = src.lit;
  funcUser = src.funcUser, _func = src._func;
  return *this;
}

Button& Button::del() {
  text.del();
  image.clear();
  skin.clear();
  GuiObj::del();
  mode = ButtonMode::Default;
  sound = true;
  imageColor = Color(255, 255, 255, 255);
  textAlign = 0, textScale = 1;
  pushRequest = on = vertical = immediate = false;
  _kbFocus = pixelAlign = true;
  skinKind = ButtonSkinKind::Button;
  lit = 0;
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

Button& Button::func(void (*f)(Ptr user), Ptr user, Bool imm) {
  _func = f;
  funcUser = user;
  immediate = imm;
  return *this;
}

Button& Button::set(Bool o, Bool quiet) {
  if (mode == ButtonMode::Toggle && o != on) {
    on = o;
    if (!quiet) call();
  }
  return *this;
}

Button& Button::kbFocus(Bool o) {
  _kbFocus = o;
  if (!o) kbClear();
  return *this;
}

void Button::call() {
  if (sound && mode != ButtonMode::Continuous && skinKind == ButtonSkinKind::Button) GUI.playClickSound();
  if (!_func) return;
  if (immediate) _func(funcUser);
  else GUI.addFuncCall(_func, funcUser);
}

// A pressed button that becomes disabled lets go, unless it toggles.
Button& Button::enabled(Bool o) {
  if (!o && !_disabled && mode != ButtonMode::Toggle) on = false;
  GuiObj::enabled(o);
  return *this;
}

Button& Button::disabled(Bool o) { return enabled(!o); }

GuiSkin* Button::skinUsed() const { return skin ? skin() : GUI.skin(); }

const GuiSkin::Button& ButtonRecord(const GuiSkin& s, Byte kind, const GuiSkin::ButtonImage** image) {
  const GuiSkin::ButtonImage* with = nullptr;
  const GuiSkin::Button* plain = &s.button;
  switch (kind) {
    case ButtonSkinKind::ComboBox: with = &s.comboBox; break;
    case ButtonSkinKind::ListColumn: plain = &s.list.column; break;
    case ButtonSkinKind::RegionCorner: with = &s.region.corner; break;
    case ButtonSkinKind::SlideBarDecrease: with = &s.slideBar.decrease; break;
    case ButtonSkinKind::SlideBarCenter: with = &s.slideBar.center; break;
    case ButtonSkinKind::SlideBarIncrease: with = &s.slideBar.increase; break;
    case ButtonSkinKind::WindowBar1: with = &s.window.barButton1; break;
    case ButtonSkinKind::WindowBar2: with = &s.window.barButton2; break;
    case ButtonSkinKind::WindowClose: with = &s.window.close; break;
    default:
      if (kind >= ButtonSkinKind::Tab && kind < ButtonSkinKind::Tab + 10) plain = &s.tab.button[kind - ButtonSkinKind::Tab];
      break;
  }
  if (image) *image = with;
  return with ? *with : *plain;
}

TextStyle* Button::textStyle(Flt& size, Flt& inset, const Flt* height) const {
  GuiSkin* s = skinUsed();
  if (!s) return nullptr;
  // Every tab kind measures its caption with the middle tab's record.
  const GuiSkin::Button& r = skinKind == ButtonSkinKind::ComboBox     ? s->comboBox
                             : skinKind == ButtonSkinKind::ListColumn ? s->list.column
                             : (skinKind >= ButtonSkinKind::Tab && skinKind < ButtonSkinKind::Tab + 10) ? s->tab.button[1]
                                                                                                        : s->button;
  Flt h = height ? *height : _rect.h();
  size = r.textSize * textScale * h;
  inset = r.textPadding * h;
  return r.textStyle();
}

Flt Button::textWidth(const Flt* height) const {
  Flt size, inset;
  TextStyle* style = text.is() ? textStyle(size, inset, height) : nullptr;
  if (!style) return 0;
  TextStyleParams p = *style;
  p.size.set(size, size);
  return p.textWidth(text);
}

/******************************************************************************/
// Click routine. The pointer state of every input gathered into three bits
// and a hover flag; the modes read only those:
//
//   input      hover   held                        pressed        released
//   mouse      ms      button 0 down, and over it  button 0 went  button 0 went up
//                      unless the mode is not      down           over it
//                      Default
//   Enter      -       Continuous: Enter down;     Enter went down (held and
//                      Enter going down sets all   released too; eaten)
//   touch      pen     down, over it unless the    went down      went up over it
//              hovers  mode is not Default         (scrolling: with release)

namespace {
enum : Byte { HELD = 1, PRESSED = 2, RELEASED = 4 };
}

void Button::update(const GuiParentContext& ctx) {
  Bool requested = pushRequest;
  pushRequest = false;
  if (_disabled || !ctx.enabled) return;
  GUIClass& g = GUI;
  Byte s = 0;
  Bool hover = false, over_mode = mode != ButtonMode::Default;
  if (g.ms == this) {
    hover = true;
    Bool over = g.msover == this;
    if (Mouse.on(0) && (over_mode || over)) s |= HELD;
    if (Mouse.released(0) && over) s |= RELEASED;
    if (Mouse.pushed(0)) s |= PRESSED;
  }
  if (g.kb == this) {
    if (mode == ButtonMode::Continuous && Keyboard.on(KB_ENTER)) s |= HELD;
    if (Keyboard.pushed(KB_ENTER)) {
      Keyboard.eat(KB_ENTER);
      Keyboard.eat(KB_ENTER);
      s |= HELD | PRESSED | RELEASED;
    }
  }
  for (Int i = Touches.elms() - 1; i >= 0; i--) {
    const Touch& t = Touches[i];
    if (t.gui_obj != this) continue;
    if (t.pen && !t.on() && !t.released()) hover = true;
    Bool over = g.objAt(t.pos) == this;
    if (t.scrolled) {
      if (t.on() && (over_mode || over)) s |= HELD;
      if (t.released() && over) s |= PRESSED | RELEASED;
    } else {
      if (t.pushed()) s |= PRESSED;
      if (t.on() && (over_mode || over)) s |= HELD;
      if (t.released() && over) s |= RELEASED;
    }
  }
  Bool act = false;
  switch (mode) {
    case ButtonMode::Default:
      act = (s & RELEASED) || requested;
      on = s & HELD;
      break;
    case ButtonMode::Continuous:
      act = on = (s & (PRESSED | HELD)) || requested;
      break;
    case ButtonMode::Toggle:
      if ((s & PRESSED) || requested) {
        on = !on;
        act = true;
      }
      break;
    case ButtonMode::Immediate:
      on = (s & (PRESSED | HELD)) || requested;
      act = (s & PRESSED) || requested;
      break;
    default: break;  // inert
  }
  if (act) call();
  lit = hover ? 1 : Max(0.0f, lit - g.lightStep);
}

/******************************************************************************/
// Drawing

void Button::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  if (!s) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  const GuiSkin::ButtonImage* with;
  const GuiSkin::Button& rec = ButtonRecord(*s, skinKind, &with);
  Bool enabled = !_disabled && ctx.enabled;
  const PanelImagePtr& panel = enabled ? (on ? rec.pushed : rec.normal) : (on ? rec.pushedDisabled : rec.disabled);
  const Color& state = enabled ? (on ? rec.pushedColor : rec.normalColor) : (on ? rec.pushedDisabledColor : rec.disabledColor);
  Rect outer = r;
  if (panel) panel->outerRect(r, outer);
  if (!Overlaps(outer, ctx.clip)) return;
  Display.clip(&ctx.clip);
  if (pixelAlign) Display.screenAlignToPixel(r);
  Color add = ColorMulRGB(s->mouseHighlightColor, lit);

  Rect text_rect = r;
  Flt size = 0, inset = 0;
  TextStyle* style = text.is() ? textStyle(size, inset) : nullptr;
  if (style) text_rect.min.x += inset, text_rect.max.x -= inset;

  if (panel) {
    if (vertical) panel->drawVertical(state, add, r);
    else panel->draw(state, add, r);
  }
  if (image) {
    Color c = ColorMul(imageColor, state);
    if (!panel) image->draw(c, add, r);
    else if (!text.is()) image->drawFit(c, add, r);
    else {
      Flt w = text_rect.h() * image->w() / Max(image->h(), 1);
      image->draw(c, add, Rect(text_rect.min.x, text_rect.min.y, text_rect.min.x + w, text_rect.max.y));
    }
  }
  if (style) {
    TextStyleParams p = *style;
    p.size.set(size, size);
    p.align.x = textAlign;
    p.color = ColorMul(p.color, state);
    p.drawText(text_rect, text(), 0);
  }
  if (with && with->image) {
    const Image& img = *with->image;
    Color c = ColorMul(with->imageColor, state), none(0, 0, 0, 0);
    if (skinKind == ButtonSkinKind::ComboBox) {
      if (vertical) {
        Flt h = r.w() * img.w() / Max(img.h(), 1);
        img.drawVertical(c, none, Rect(r.min.x, r.max.y - h, r.max.x, r.max.y));
      } else {
        Flt w = r.h() * img.w() / Max(img.h(), 1);
        img.draw(c, none, Rect(r.max.x - w, r.min.y, r.max.x, r.max.y));
      }
    } else if (vertical) {
      img.drawFitVertical(c, none, r);
    } else {
      img.drawFit(c, none, r);
    }
  }
  if (GUI.kb == this && GUI.drawKeyboardHighlight) GUI.drawKeyboardHighlight(*this, r, s);
}

/******************************************************************************/
// File record (after the base record); version 6 is written. Colours are
// four bytes r, g, b, a. Every version sets skin kind 0.
//
//   6: Byte mode | Byte sound | Color imageColor | Flt textAlign | Flt textScale
//      | Byte on | Byte kbFocus | text (current form) | image, skin (compact UIDs)
//   5: Byte mode | Color imageColor | Flt textAlign | Flt textScale | Byte on
//      | Byte kbFocus | text (current form) | image, skin (asset references)
//   4: Byte mode | 1 skipped | Byte kbFocus | 1 skipped | Color imageColor
//      | Flt textAlign | Flt textScale | 4 skipped | Byte on | text and two
//      discarded strings (32-bit counted)
//   3: as 4 without textScale (1) | text and two discarded strings
//   2: as 3 with one discarded string
//   1: as 3 up to on, red and blue swapped | text and one discarded string
//      (old zero-terminated UTF-16)
//   0: 32 bytes of 8-bit text (up to its terminator or its end) | as 1 up to
//      on | one discarded string (old zero-terminated 8-bit)

Bool Button::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(6);
  f.putByte(mode);
  f.putByte(sound);
  f.put(imageColor);
  f.put(textAlign);
  f.put(textScale);
  f.putByte(on);
  f.putByte(_kbFocus);
  f.putStr(text);
  f.putUID(image ? Images.id(image()) : UID());
  f.putUID(skin ? GuiSkins.id(skin()) : UID());
  return f.ok();
}

Bool Button::load(File& f, const Str& path) {
  del();
  Str image_name, skin_name;
  Bool ok = GuiObj::load(f, path), by_id = false;
  UInt version = f.getVarUInt();
  if (ok && f.ok()) switch (version) {
      case 6: case 5: {
        f.getByte(mode);
        if (version == 6) sound = f.getByte() != 0;
        f.get(imageColor), f.get(textAlign), f.get(textScale);
        on = f.getByte() != 0;
        _kbFocus = f.getByte() != 0;
        f.getStr(text);
        if (version == 6) {
          UID id = f.getUID();
          if (id.valid()) image_name = id.asFileName();
          id = f.getUID();
          if (id.valid()) skin_name = id.asFileName();
          by_id = true;
        } else {
          f.getAsset(image_name);
          f.getAsset(skin_name);
        }
      } break;
      case 4: case 3: case 2: case 1: case 0: {
        Char8 text8[32] = {};
        if (version == 0) f.get(text8, sizeof(text8));
        Byte skip[4];
        f.getByte(mode);
        f.get(skip, 1);
        _kbFocus = f.getByte() != 0;
        f.get(skip, 1);
        f.get(imageColor), f.get(textAlign);
        if (version == 4) f.get(textScale);
        f.get(skip, 4);
        on = f.getByte() != 0;
        if (version <= 1) Swap(imageColor.r, imageColor.b);
        if (version >= 2) {
          f.getStr32(text);
          for (Int i = (version == 2) ? 1 : 2; i > 0; i--) f.getStr32();
        } else if (version == 1) {
          Str discard;
          f.getStrZ16(text).getStrZ16(discard);
        } else {
          Str8 t, discard;
          for (Int i = 0; i < 32 && text8[i]; i++) t += text8[i];
          text = t;
          f.getStrZ8(discard);
        }
      } break;
      default: ok = false;
    }
  if (ok && f.ok()) {
    image.require(image_name, by_id ? nullptr : path());
    skin.require(skin_name, by_id ? nullptr : path());
    type = GO_BUTTON;
    skinKind = ButtonSkinKind::Button;
    return true;
  }
  del();
  return false;
}

} // namespace ZR
