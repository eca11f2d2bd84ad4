#pragma once
// The multi-line text field of the quest dialogs: an invisible text line
// that takes the keyboard and the pointer focus, laid over a visible Text
// of the dialog that shows the text word-wrapped. Enter stores a line break
// (character 10) at the cursor; a caret "|" blinks in the shown copy only,
// never in the stored text. Inside a scrolling Region the display (and the
// field over it) grows downwards by one line height per wrapped line, the
// region's content follows, and its vertical bar keeps the caret's line in
// view.
//
// Enter adds a line break only to the field that holds the keyboard focus:
// a dialog holds several of these fields, and one Enter must not change
// them all.
//
// A disabled field mirrors its text into the display and takes no keys.

#include "gui/text.h"
#include "gui/text_line.h"

namespace gui::quest {

class hiddenTextLine : public ZR::TextLine {
 public:
  ZR::Text* display = nullptr;  // the dialog's label that shows the text (not owned)
  ZR::Rect displayRect{0, 0, 0, 0};  // the display's rectangle when the field was made
  ZR::Str buffer;               // the shown copy: the text with the caret

  // Over display: its rectangle, its top-left corner, an empty text. The
  // caller adds the field to the Region (or Window) that holds display.
  hiddenTextLine& create(ZR::Text& display);

  void update(const ZR::GuiParentContext& ctx) override;
  void draw(const ZR::GuiParentContext&) override {}  // the display draws

  ZR::Flt lineHeight() const;  // of the display's text style; 0 without one
};

} // namespace gui::quest
