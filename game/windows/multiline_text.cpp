/*
 * Each update lets the inherited TextLine edit `text`, copies the result into `buffer`, adds the
 * caret there and hands that copy to the display. The copy's wrapped line count then sets the
 * height of field and display alike. create() comes first: without a display, update does nothing.
 */
#include "game/windows/multiline_text.h"

#include "app/keyboard.h"
#include "core/time.h"
#include "gui/gui.h"
#include "gui/region.h"

using namespace ZR;

namespace gui::quest {

hiddenTextLine& hiddenTextLine::create(Text& d) {
  TextLine::create();
  display = &d;
  displayRect = d._rect;
  rect(displayRect);
  return *this;
}

Flt hiddenTextLine::lineHeight() const {
  TextStyle* style = display ? display->textStyle() : nullptr;
  return style ? style->size.y * style->lineSpacing : 0;
}

void hiddenTextLine::update(const GuiParentContext& ctx) {
  if (!ctx.visible || !display) return;
  if (_disabled) {
    display->set(text);
    return;
  }
  // Focus is read before and after the base update, so an Enter pressed in the frame that gives or
  // takes the focus adds no line break.
  Bool had_focus = focused();
  TextLine::update(ctx);
  buffer = text;
  if (had_focus && focused() && Keyboard.pushed(KB_ENTER)) {
    Int at = Max(0, Min(edit.cursor, buffer.length()));
    buffer.insert(at, Str(u"\n"));
    set(buffer);  // not quiet: the field's change callback runs
    setCursor(at + 1);
  }
  Int cursor = Max(0, Min(edit.cursor, buffer.length()));
  if (focused() && (Int(Time.appTime() * 2) & 1)) buffer.insert(cursor, Str(u"|"));
  display->set(buffer);

  if (!parent || !parent->is(GO_REGION)) return;
  Region& region = *static_cast<Region*>(parent);
  TextStyle* style = display->textStyle();
  Flt line = lineHeight();
  if (!style || line <= 0) return;
  Flt width = _rect.w();
  Int lines = style->textLines(buffer(), width, AutoLine::Words);
  Flt height = lines * line;
  // Grown from the rectangle kept at creation, not the current one, or the height would add up
  // frame after frame.
  Rect grown = displayRect;
  grown.min.y -= height;
  display->rect(grown);
  rect(grown);
  region.setExtents(nullptr);
  region.slideBars[0].hide();
  if (focused() && height > 0) {
    Str head = buffer;
    head.clip(cursor);
    Int to_cursor = Max(1, style->textLines(head(), width, AutoLine::Words));
    Flt top = -displayRect.max.y;  // the display's top as a depth in the region's content
    region.slideBars[1].scrollFit(top + (to_cursor - 1) * line, top + to_cursor * line);
  }
}

} // namespace gui::quest
