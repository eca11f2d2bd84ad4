// Dialogs and message boxes: the layout, opening requests and closing.

#include "gui/dialog.h"
#include "core/global_order.h"

#include <cmath>

#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

Memx<MsgBox> MsgBoxes ZR_GLOBAL(MsgBoxes);
ZR_GLOBAL_MARK(MsgBoxes);

namespace {
constexpr Flt ButtonHeight = 0.06f, Margin = 0.03f, MinLines = 17, Ratio = 2.5f;

// How far a width-to-height ratio lies from the aim, alike on both sides.
Flt Distance(Flt r) { return r > Ratio ? r / Ratio : Ratio / r; }
} // namespace

/******************************************************************************/
// Dialog

Dialog::~Dialog() {
  buttons.del();
  text.del();
}

Dialog& Dialog::create(const Str& title_, const Str& text_, const Memc<Str>& captions, const TextStylePtr& style) {
  Window::create();
  title = title_;
  barVisible(title.is());
  text.create(text_, style);
  text.autoLine = AutoLine::WordsSplit;
  add(text);
  buttons.del();
  for (const Str& c : captions) add(buttons.New().create(c));

  // Buttons: each as wide as its caption at their height, plus 0.12.
  Flt bh = ButtonHeight, b_total = 0;
  for (Int i = 0; i < buttons.elms(); i++) b_total += buttons[i].textWidth(&bh) + 0.12f + (i ? ButtonHeight : 0);

  // Text: wrapped at the screen's width, then reshaped towards 2.5 : 1.
  Flt t = 0, h = 0;
  TextStyle* ts = text.textStyle();
  Flt line = ts ? ts->size.y * ts->lineSpacing : 0;
  if (text.text.is() && line > 0) {
    Flt most = (Display.w() - Margin) * 2;
    Int lines = ts->textLines(text.text(), most, AutoLine::WordsSplit, &t);
    h = lines * line;
    if (t > MinLines * line)
      for (Int step = 0; step < 3 && h > 0; step++) {
        Flt r = t / h, wrap = Min(Max(std::sqrt(Ratio / r) * t, MinLines * line), most), t2 = 0;
        Flt h2 = ts->textLines(text.text(), wrap, AutoLine::WordsSplit, &t2) * line;
        if (h2 <= 0 || !(Distance(t2 / h2) < Distance(r))) break;
        t = t2, h = h2;
      }
  }

  // Content and frame, centred on the screen.
  Vec2 pad(0, 0);
  if (const Panel* p = framePanel(false)) p->paddingSize(pad);
  Flt w = Max(t, b_total) + 2 * Margin + pad.x, v = h + 5 * Margin + pad.y;
  rect(Rect(-w / 2, -v / 2, w / 2, v / 2));
  text.rect(Rect(w / 2 - t / 2, -Margin - h, w / 2 + t / 2, -Margin));
  Flt top = -Margin - h - Margin, x = (w - b_total) / 2;
  for (Int i = 0; i < buttons.elms(); i++) {
    Button& b = buttons[i];
    Flt bw = b.textWidth(&bh) + 0.12f;
    b.rect(Rect(x, top - ButtonHeight, x + bw, top));
    x += bw + ButtonHeight;
  }
  return *this;
}

/******************************************************************************/
// Message boxes

namespace {

// The box goes from MsgBoxes (which destroys it), if it still is there
// and was not shown again since it was hidden.
void Destroy(Ptr box) {
  MutexLocker locker(GUI.lock);
  if (MsgBoxes.validIndex(box) >= 0 && !static_cast<MsgBox*>(box)->visible()) MsgBoxes.removeData(box);
}

void Close(Ptr box) {
  MsgBox& b = *static_cast<MsgBox*>(box);
  if (GUI.msgBoxFade) {
    b.fadeOut();
  } else {
    b.Window::hide();
    Destroy(box);
  }
}

} // namespace

MsgBox::~MsgBox() {}

MsgBox& MsgBox::create(const Str& title_, const Str& text_, const TextStylePtr& style) {
  Memc<Str> ok;
  ok.New() = u"OK";
  Dialog::create(title_, text_, ok, style);
  order(65536);
  if (GUI.desktop) GUI.desktop->add(*this);
  buttons[0].func(Close, this);
  if (GUI.msgBoxFade) {
    Window::hide();  // to fade in from nothing: not a closing
    fadeIn();
  }
  return *this;
}

// Hidden is gone: the box is destroyed once the running update (and the
// calls queued before) are done with it.
MsgBox& MsgBox::hide() {
  Window::hide();
  if (type) GUI.addFuncCall(Destroy, this);
  return *this;
}

void MsgBox::Open(const MsgBoxRequest& r) {
  for (Int i = 0; i < MsgBoxes.elms(); i++) {
    const MsgBox& b = MsgBoxes[i];
    if (b.type && !Compare(b.title, r.title, true) && !Compare(b.text.text, r.text, true) && b.text.style == r.style) return;
  }
  MsgBoxes.New().create(r.title, r.text, r.style);
}

} // namespace ZR
