#pragma once
// TextLine: the single-line text editor. A panel with one line of text, a
// cursor and a selection; the editing keys, the clipboard and typing are
// the input's shared editing routine (`TextEditKeys` over `edit`, the same
// state the text drawing shows); the pointer places the cursor, drags a
// selection and selects a word on a double click. Options: a maximum
// length (longer texts are cut silently), a password mode that shows one
// mask character per character and never copies out, a dimmed hint and an
// image while the line is empty and unfocused, and a small reset button at
// the right end that clears the text (queued on the GUI like any callback).
//
// Every width, cursor place and pointer place is measured on the shown text
// (the mask in password mode). The view scrolls so that the cursor stays
// visible: it jumps to put the cursor in the middle when the cursor comes
// within one line height of either edge, never scrolls before the start,
// and never past the text's end: a text that fits shows whole from its
// start, a longer one at most up to its end at the right edge.
// Without a skin the line is not drawn and the pointer does nothing, while
// the keys still edit.

#include "app/input_devices.h"
#include "gui/button.h"

namespace ZR {

class TextLine : public GuiObj {
 public:
  Bool _kbFocus = true;        // a Tab-key stop; it takes the focus when activated whatever this says
  Bool kbHighlight = true;     // outline while it holds the keyboard focus
  Bool showEmptyImage = false; // the skin's empty image while empty and unfocused
  Str hint;                    // shown dimmed while empty and unfocused
  GuiSkinPtr skin;             // null: the GUI's default skin
  Button resetButton;          // at the right end; hidden until the application or the file shows it
  Bool dragSelect = false;     // the pointer may move the cursor and the selection
  Bool immediate = false;      // the user function runs at once instead of queued
  Int maxLength = -1;          // negative: no limit
  Flt offset = 0;              // horizontal scroll of the text, never above 0
  Str text;
  TextEditState edit;          // cursor, selection, overwrite and password
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;  // when the text changes

  TextLine();
  ~TextLine() override;

  TextLine& create(const Str& text = Str());
  TextLine& set(const Str& text, Bool quiet = false) { setText(text, quiet); return *this; }
  Bool setText(const Str& text, Bool quiet = false);  // false when equal (case-sensitively)
  TextLine& clear(Bool quiet = false) { return set(Str(), quiet); }
  TextLine& cursor(Int pos) { setCursor(pos); return *this; }
  Bool setCursor(Int pos);  // false when it stays
  TextLine& selectAll();
  TextLine& func(void (*f)(Ptr user), Ptr user = nullptr, Bool immediate = false);

  GuiSkin* skinUsed() const;
  const Str& shown() const;  // the text, or the mask of the same length
  Flt clientWidth() const;   // less the reset button while it shows
  Bool focused() const;      // the keyboard focus is the line or its reset button

  TextLine& del() override;
  TextLine& rect(const Rect& r) override;
  using GuiObj::rect;
  TextLine& move(const Vec2& delta) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;

 private:
  void setUpResetButton();
  void call();
  // The skin's line style sized for the line's height; null without one.
  Bool style(TextStyleParams& out) const;
  Flt cursorX(const TextStyleParams& style) const;  // the cursor's distance from the text area's left
  Flt lowestOffset(const TextStyleParams& style) const;  // the scroll that puts the text's end at the right edge
};

} // namespace ZR
