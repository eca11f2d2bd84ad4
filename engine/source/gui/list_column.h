#pragma once
// ListColumn: one column of a list, a header button that also carries the
// member description its cells are read with. The header shows the column
// name; pressing it sorts the list (or, for the image column, switches
// between rows and icons). A negative width is a rule computed from the
// list: -1 fits the data, -2 fills the parent, -3 the larger of both.

#include "gui/button.h"
#include "gui/member_info.h"

namespace ZR {

class _List;

namespace ListColumnWidth {
constexpr Flt Data = -1, Parent = -2, Larger = -3;
}

class ListColumn : public Button {
 public:
  Int precision = 3;            // of the cell texts
  Flt _width = 0;               // >= 0 the width, < 0 a rule (ListColumnWidth)
  Flt align = 1;                // cell text: 1 from the left inset, -1 to the right inset
  MemberInfo member;            // how a cell is read from an element
  const MemberInfo* member2 = nullptr;  // sort key instead of member; decides a check column's mark
  Int resizeEdge = 0;           // -1 left, 1 right edge under the mouse or dragged

  ListColumn() { create(nullptr, 0, Str()); }
  // A typed column (type, offset and size of the member), then create.
  ListColumn(Int type, Int offset, Int size, Flt width, const Str& name) {
    member.set(type, offset, size);
    create(nullptr, width, name);
  }
  ListColumn(Str (*text)(CPtr record), Flt width, const Str& name) { create(text, width, name); }

  // A text function over the record, when given, with type 0 makes the
  // column a text-pointer column: left-aligned and searchable.
  ListColumn& create(Str (*text)(CPtr record), Flt width, const Str& name);

  Flt width() const;       // effective, rules resolved against the parent list
  Flt dataWidth() const;   // widest cell text (and header), plus 0.02
  Flt parentWidth() const; // the width the parent offers
  _List* list() const;     // the parent list, or null

  // Near an edge of a resizable list's header (within 0.015) the column
  // drags that edge instead of pressing: a right edge resizes this column,
  // a left edge the nearest shown column to the left. A double click fits
  // the column to its data; widths never go below 0.03.
  void update(const GuiParentContext& ctx) override;

 private:
  Int resized() const;  // the column the current edge resizes, -1 for none
};

} // namespace ZR
