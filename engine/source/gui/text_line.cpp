// Text lines: the text and cursor, the scroll rule, keys and pointer,
// drawing and the file record.
//
// Sections: life | text and cursor | input | drawing | file record

#include "gui/text_line.h"

#include "app/mouse.h"
#include "app/touch.h"
#include "core/char.h"
#include "core/file.h"
#include "core/time.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

/******************************************************************************/
// Life

TextLine::TextLine() { resetButton.parent = this; }

TextLine::~TextLine() { del(); }

static void ClearLine(Ptr line) { static_cast<TextLine*>(line)->clear(false); }

// The reset button draws only its image (the empty skin has no panels), and
// its clear runs queued on the GUI, never inside the tree's update.
void TextLine::setUpResetButton() {
  Button& b = resetButton;
  b.create();
  b.func(ClearLine, this, false);
  b.kbFocus(false);
  b.hide();
  b.parent = this;
  b.image.require(Str(u"Gui/close.gfx"));
  b.skin = &GuiSkinEmpty;
}

TextLine& TextLine::create(const Str& t) {
  del();
  setUpResetButton();
  type = GO_TEXTLINE;
  _visible = true;
  rect(Rect(0, -0.05f, 0.4f, 0));
  set(t, true);
  return *this;
}

TextLine& TextLine::del() {
  resetButton.del();
  resetButton.parent = this;
  text.del();
  hint.del();
  skin.clear();
  GuiObj::del();
  _kbFocus = kbHighlight = true;
  showEmptyImage = dragSelect = immediate = false;
  maxLength = -1;
  offset = 0;
  edit = TextEditState();
  funcUser = nullptr;
  _func = nullptr;
  return *this;
}

TextLine& TextLine::func(void (*f)(Ptr user), Ptr user, Bool imm) {
  _func = f;
  funcUser = user;
  immediate = imm;
  return *this;
}

void TextLine::call() {
  if (immediate) {
    if (_func) _func(funcUser);
  } else {
    GUI.addFuncCall(_func, funcUser);
  }
}

GuiSkin* TextLine::skinUsed() const { return skin ? skin() : GUI.skin(); }

// One mask shared by every password line, made as long as the text on each
// request.
const Str& TextLine::shown() const {
  if (!edit.password) return text;
  Str& mask = GUI.passwordText;
  if (mask.is() && mask[0] != GUI.passwordChar) mask.clear();  // the application changed the character
  if (mask.length() > text.length()) mask.clip(text.length());
  while (mask.length() < text.length()) mask += GUI.passwordChar;
  return mask;
}

Flt TextLine::clientWidth() const {
  Flt w = _rect.w();
  if (text.is() && resetButton._visible) w -= resetButton._rect.w();
  return w;
}

Bool TextLine::focused() const { return GUI.kb == this || GUI.kb == &resetButton; }

TextLine& TextLine::rect(const Rect& r) {
  GuiObj::rect(r);
  resetButton._rect = Rect(r.max.x - r.h(), r.min.y, r.max.x, r.max.y);
  return *this;
}

TextLine& TextLine::move(const Vec2& d) {
  GuiObj::move(d);
  resetButton.move(d);
  return *this;
}

/******************************************************************************/
// Text and cursor

Bool TextLine::setText(const Str& t, Bool quiet) {
  Str cut = t;
  if (maxLength >= 0 && cut.length() > maxLength) cut.clip(maxLength);
  if (!Compare(cut, text, true)) return false;
  text = cut;
  edit.sel = -1;
  if (text.length() < edit.cursor) setCursor(text.length());
  TextStyleParams st;
  if (style(st)) offset = Mid(offset, lowestOffset(st), 0.0f);  // a shorter text does not stay scrolled away
  if (!quiet) call();
  return true;
}

TextLine& TextLine::selectAll() {
  if (text.is() && (edit.sel != 0 || edit.cursor != text.length())) {
    edit.sel = 0;
    edit.cursor = text.length();
  }
  return *this;
}

Bool TextLine::style(TextStyleParams& out) const {
  GuiSkin* s = skinUsed();
  const TextStyle* st = s ? s->textLine.textStyle() : nullptr;
  if (!st) return false;
  out = *st;
  Flt h = _rect.h() - 2 * 0.005f;
  out.size.set(h, h);
  return true;
}

Flt TextLine::cursorX(const TextStyleParams& style) const {
  return style.textWidth(shown(), edit.cursor) + offset + 0.0025f;
}

// The scroll that brings the text's end, and the cursor after it, to the
// right edge of the room the text is drawn in (the client width less the
// insets on both sides); 0 for a text that fits, which shows from its start.
Flt TextLine::lowestOffset(const TextStyleParams& style) const {
  return Min(0.0f, clientWidth() - 0.01f - 2 * 0.0025f - style.textWidth(shown()));
}

// The view jumps to put the cursor in the middle when it comes within one
// line height of either edge, but never so far that room is left empty
// after the text's end: a text that fits the line stays whole in sight.
Bool TextLine::setCursor(Int pos) {
  pos = Mid(pos, 0, text.length());
  if (pos == edit.cursor) return false;
  edit.cursor = pos;
  TextStyleParams st;
  if (style(st)) {
    Flt x = cursorX(st), w = clientWidth(), h = _rect.h();
    if (x < h) offset = Min(offset - x + w / 2, 0.0f);
    else if (x >= w - h) offset -= x - w / 2;
    offset = Mid(offset, lowestOffset(st), 0.0f);
  }
  return true;
}

/******************************************************************************/
// Input

GuiObj* TextLine::test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) {
  GuiObj* hit = GuiObj::test(ctx, pos, mouse_wheel);
  if (hit && text.is())
    if (GuiObj* button = resetButton.test(ctx, pos, mouse_wheel)) return button;
  return hit;
}

void TextLine::update(const GuiParentContext& ctx) {
  GuiParentContext bc;
  bc.set(ctx, _visible && text.is(), !_disabled);
  if (!bc.enabled) return;  // a disabled line takes nothing
  resetButton.update(bc);

  // Keys: the shared editing routine, then the length cut and the scroll.
  if (focused()) {
    Int was = edit.cursor;
    Bool changed = TextEditKeys(text, edit);
    if (changed) {
      if (maxLength >= 0 && text.length() > maxLength) {
        text.clip(maxLength);
        edit.cursor = Min(edit.cursor, maxLength);
        edit.sel = Min(edit.sel, maxLength);
        if (edit.sel == edit.cursor) edit.sel = -1;
      }
      call();
    }
    if (changed || edit.cursor != was) {
      Int to = edit.cursor;
      edit.cursor = -1;  // so that the scroll rule always runs
      setCursor(to);
    }
  }

  // The pointer: the mouse over the line with its button down or pressed,
  // else the first touch over it.
  Byte state = 0;
  Vec2 pos;
  if (GUI.msover == this && (Mouse.on(0) || Mouse.pushed(0))) {
    state = Mouse.buttons[0];
    pos = Mouse.position;
  } else {
    for (const Touch& t : Touches)
      if ((t.on() || t.pushed()) && GUI.objAt(t.pos) == this) {
        state = t.state;
        pos = t.pos;
        break;
      }
  }
  if (!state || !text.is()) {
    dragSelect = true;
    return;
  }
  TextStyleParams st;
  if (!style(st)) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  r.extend(-0.005f);
  Bool double_click = state & 0x08;
  const Str& s = shown();
  Int p = st.textFit(s(), pos.x - (r.min.x + offset + 0.0025f), !double_click);

  if (double_click) {
    // The run of characters of the class of the one under the pointer.
    edit.sel = edit.cursor = p;
    enum CharType kind = CharType(s[Min(p, s.length() - 1)]);
    while (edit.sel > 0 && CharType(s[edit.sel - 1]) == kind) edit.sel--;
    while (edit.cursor < s.length() && CharType(s[edit.cursor]) == kind) edit.cursor++;
    if (edit.sel == edit.cursor) edit.sel = -1;
    dragSelect = false;
    return;
  }
  if (!dragSelect) return;
  if ((state & 0x02) && (p != edit.cursor || edit.sel >= 0)) {
    edit.sel = -1;
    edit.cursor = p;
  }
  if ((state & 0x01) && p != edit.cursor) {
    if (edit.sel < 0) edit.sel = edit.cursor;
    edit.cursor = p;
  }
  // The view slides towards the pointer, at most 2 units a second.
  Flt x = cursorX(st), w = clientWidth(), h = _rect.h(), d = Time.d();
  if (x < h) offset = Min(offset + 2 * d, 0.0f);
  else if (x >= w - h) offset = Max(offset - Min(x - w / 2, 2 * d), Min(offset, lowestOffset(st)));
}

/******************************************************************************/
// Drawing

void TextLine::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  GuiSkin* s = skinUsed();
  if (!s) return;
  const GuiSkin::TextLine& look = s->textLine;
  Bool enabled = !_disabled && ctx.enabled;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset), outer = r;
  const PanelImage* panel = enabled ? look.normal() : look.disabled();
  const Color& panel_color = enabled ? look.panelColor : look.disabledPanelColor;
  const Color& text_color = enabled ? look.textColor : look.disabledTextColor;
  if (panel) panel->outerRect(r, outer);
  if (!Overlaps(outer, ctx.clip)) return;
  Display.clip(&ctx.clip);
  if (panel) panel->draw(panel_color, Color(0, 0, 0, 0), r);
  else if (panel_color.a) r.draw(panel_color);
  if (look.borderColor.a) r.draw(look.borderColor, false);

  Bool focus = focused() && enabled;
  if (look.textStyle && (text.is() || focus || showEmptyImage != focus || hint.is())) {
    Rect t = r;
    t.max.x = r.min.x + clientWidth();
    t.extend(-0.005f);
    Rect clip = t;
    clip &= ctx.clip;
    Display.clip(&clip);
    TextStyleParams st = *look.textStyle;
    st.align.set(1, 0);
    st.size.set(t.h(), t.h());
    st.color = ColorMul(st.color, text_color);
    if (focus) st.edit = &edit;
    Flt x = t.min.x + 0.0025f, y = t.center().y;
    if (text.is() || focus) {
      st.drawText(x + offset, y, shown()());
    } else {
      if (showEmptyImage && look.emptyImage) {
        const Image& img = *look.emptyImage;
        Flt right = x + Flt(img.w()) / Max(img.h(), 1) * t.h();
        img.draw(Rect(x, t.min.y, right, t.max.y));
        x = right;
      }
      if (hint.is()) {
        st.size *= 0.85f;
        st.color.a = Byte(st.color.a * 96 / 256);
        st.drawText(x, y, hint());
      }
    }
  }
  if (text.is()) resetButton.draw(ctx);
  if (kbHighlight && GUI.kb == this && GUI.drawKeyboardHighlight) {
    Display.clip(&ctx.clip);
    GUI.drawKeyboardHighlight(*this, r, s);
  }
}

/******************************************************************************/
// File record (after the base record); version 6 is written. Every
// version sets type 17.
//
//   6: Byte kbFocus | Byte kbHighlight | Byte showEmptyImage | Byte password
//      | Int maxLength | hint, text (current form) | Byte reset button shown
//      | skin (asset reference, relative to the file's folder)
//   5: Byte kbHighlight | 8 skipped | Byte password | Int maxLength | text
//      (current form) | one discarded string (current form)
//   4, 3: Byte kbHighlight | 8 skipped | Byte password | Int maxLength
//      | text (32-bit counted)
//   2: Byte kbHighlight | 8 skipped | Byte password | text (32-bit counted)
//   1: Byte kbHighlight | 8 skipped | Flt offset | text (old zero-terminated UTF-16)
//   0: Byte kbHighlight | 8 skipped | Flt offset | text (old zero-terminated 8-bit)

Bool TextLine::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(6);
  f.putByte(_kbFocus);
  f.putByte(kbHighlight);
  f.putByte(showEmptyImage);
  f.putByte(edit.password);
  f.put(maxLength);
  f.putStr(hint);
  f.putStr(text);
  f.putByte(resetButton._visible);
  f.putAsset(skin ? GuiSkins.name(skin(), path()) : nullptr);
  return f.ok();
}

Bool TextLine::load(File& f, const Str& path) {
  del();
  setUpResetButton();
  Str skin_name;
  Bool ok = GuiObj::load(f, path), shows_reset = false;
  UInt version = f.getVarUInt();
  Byte skip[8];
  if (ok && f.ok() && version <= 6) {
    if (version == 6) {
      _kbFocus = f.getByte() != 0;
      kbHighlight = f.getByte() != 0;
      showEmptyImage = f.getByte() != 0;
      edit.password = f.getByte() != 0;
      f.get(maxLength);
      f.getStr(hint).getStr(text);
      shows_reset = f.getByte() != 0;
      f.getAsset(skin_name);
    } else {
      kbHighlight = f.getByte() != 0;
      f.get(skip, 8);
      if (version >= 2) edit.password = f.getByte() != 0;
      else f.get(offset);
      if (version >= 3) f.get(maxLength);
      if (version == 5) {
        Str discard;
        f.getStr(text).getStr(discard);
      } else if (version >= 2) {
        f.getStr32(text);
      } else if (version == 1) {
        f.getStrZ16(text);
      } else {
        Str8 t;
        f.getStrZ8(t);
        text = t;
      }
    }
  } else {
    ok = false;
  }
  if (ok && f.ok()) {
    skin.require(skin_name, path());
    type = GO_TEXTLINE;
    if (shows_reset) resetButton.show();
    resetButton._rect = Rect(_rect.max.x - _rect.h(), _rect.min.y, _rect.max.x, _rect.max.y);
    return true;
  }
  del();
  return false;
}

} // namespace ZR
