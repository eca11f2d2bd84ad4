#pragma once
// The chat record on screen: every line of chat (typed here, received from
// the world server, or the client's own notices) becomes one `chatLine`
// of `gui::chatMessages`, the custom widget inside the chat window's
// scrolling region. Lines are only appended, oldest first; each is wrapped
// to the region's width (at spaces, and a word wider than the region cut
// into rows) and stacked top to bottom, and a frame draws only
// the lines that meet the view, found by two binary searches over the
// stored edges.
//
// A line made from a record's fields shows the fields literally: the
// colours come from the record (sender part) and its type (text), never
// from tags inside the fields, so a received "[/color]", "[nocode]" or an
// invisible colour can not recolour, hide or forge a line. Control
// characters show as spaces (no forged second line), and sender,
// recipient and text are cut to 1024 characters for display.
//
// Hold: while the player has scrolled away from the newest line, new lines
// leave the view where it is; at the end, each new line scrolls it along.
//
// Layout measures only the lines added since the last one; all lines again
// only when the width changes (a line's height depends on its text and the
// width alone). The width is the region's client width once the content
// size is set, since setting it can show or hide the vertical bar.
//
// Lines are measured and drawn with one set of text parameters: the chat
// style (the skin's text style while it can not be had) hanging from the
// top-left corner of each line's rectangle, one line `LineHeight` apart.
// A style drawn centred or with taller lines would spill into its
// neighbours' rows and wrap differently from what was measured.

#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/uid.h"
#include "game/client/net_records.h"
#include "gui/gui_custom.h"
#include "renderer/text_codes.h"
#include "renderer/text_style.h"

namespace gui {

struct chatLine {
  ZR::CodedText text;  // plain text and its colour spans
  ZR::Flt height = 0, top = 0, bottom = 0;  // 0 until laid out; top grows downwards from the list's top
};

} // namespace gui

template <> struct ZR::IsRelocatable<gui::chatLine> : std::true_type {};

namespace gui {

// The safe on-screen form of a record (see above). An unknown type gives an
// empty text.
void chatLineText(const chatMessage& message, ZR::CodedText& out);

class chatMessages : public ZR::GuiCustom {
 public:
  static constexpr ZR::Flt LineHeight = 0.05f;
  static const ZR::UID StyleID;  // the chat text style in the text-style cache
  static constexpr ZR::Int LinesPerBlock = 1024;

  ZR::Flt margin = 0.01f;
  ZR::TextStylePtr style;       // null while the style can not be had: a default one measures
  // Oldest first, never trimmed. Kept in fixed blocks: a history of
  // hundreds of thousands of lines grows by one block at a time instead of
  // being copied whole each time it doubles.
  ZR::Memb<chatLine> lines{LinesPerBlock};
  ZR::Bool hold = false;        // the view stays where the player scrolled it
  ZR::Flt laidWidth = -1;       // the width the laid-out lines were measured at
  ZR::Int laidLines = 0;        // lines measured at that width
  ZR::Int drawnLines = 0;       // lines the last draw touched
  ZR::TextStyleParams lineStyle;  // what measures and draws (see above); its font kept alive by style or fallback

  chatMessages& create();
  chatMessages& add(const chatMessage& message);  // the record's safe form
  chatMessages& add(const ZR::Str& tagged);       // a text of our own, its tags parsed
  void layout();
  // Lines [first, end) that meet the view from top o, v high.
  void visibleRange(ZR::Flt o, ZR::Flt v, ZR::Int& first, ZR::Int& end) const;
  // Fits the hold to the region's vertical bar (the bar's moved handler).
  void barMoved();

  void draw(const ZR::GuiParentContext& ctx) override;
  ~chatMessages() override;

 private:
  ZR::TextStyle fallback;
  void fitLineStyle();
  ZR::Flt width() const;  // the wrap width, 0 without a region parent
  ZR::Flt measureNew(ZR::Flt width);  // lines not yet measured at width; the content height
};

} // namespace gui
