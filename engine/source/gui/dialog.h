#pragma once
// Dialog: a window that lays itself out around a text and a row of
// buttons. Given a title, a text, the button captions and a text style, it
// wraps the text towards a width-to-height ratio of 2.5 (never narrower
// than 17 line heights, never wider than the screen less 0.06), centres
// itself on the screen and makes one button per caption. An empty title
// hides the title bar.
//
// MsgBox: a dialog with one "OK" button that closes it, above every other
// window (order 65536). Any thread asks for one with `GUI::msgBox`; the
// GUI's next update opens it, never twice for the same title, text and
// style, and keeps it in `MsgBoxes`. Hiding a message box destroys it:
// after the tree's update when the update hid it (its fade-out ended), so
// no box is destroyed while its own update runs.

#include "core/mem_x.h"
#include "gui/button.h"
#include "gui/text.h"
#include "gui/window.h"

namespace ZR {

struct MsgBoxRequest;

class Dialog : public Window {
 public:
  // The dialog's text; clicks pass through it.
  struct Text2 : Text {
    GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override { return nullptr; }
  };
  Text2 text;
  Memx<Button> buttons{32};  // one per caption, stable addresses

  Dialog() = default;
  ~Dialog() override;

  Dialog& create(const Str& title, const Str& text, const Memc<Str>& captions, const TextStylePtr& style);
};

class MsgBox : public Dialog {
 public:
  MsgBox() = default;
  ~MsgBox() override;

  MsgBox& create(const Str& title, const Str& text, const TextStylePtr& style);
  MsgBox& hide() override;

  // Opens the box of a request unless an equal one is open (the GUI's
  // update calls it under its lock and the request lock).
  static void Open(const MsgBoxRequest& request);
};

// Every open message box.
extern Memx<MsgBox> MsgBoxes;

} // namespace ZR
