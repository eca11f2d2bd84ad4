#pragma once
// Region: the scrolling container. Its children may reach beyond its
// rectangle; a horizontal slide bar at the bottom and a vertical one at the
// right appear only while the content is larger than the visible client
// area (a horizontal bar can make a vertical one necessary, not the
// reverse), and a corner button between them pans both ways while dragged,
// with the cursor held in place.
//
// The content size lives in the bars' total lengths: the largest right edge
// and the largest depth (-min.y) of the visible children, who sit at x >= 0,
// y <= 0 from the client area's top-left corner. It follows the children as
// they move, appear and disappear (`childRectChanged`): growth is taken at
// once, and a child that defined an edge and falls back from it makes the
// region measure all its children again. The scroll offsets are the bars'
// offsets.
//
// Children are updated, drawn and hit through a context shifted by the
// offsets and clipped to the client area (one pixel further in when the
// background panel draws a one-pixel outline).

#include "gui/button.h"
#include "gui/slide_bar.h"

namespace ZR {

class Region : public GuiObj {
 public:
  Bool focusHighlight = true;  // outline the region while the keyboard focus is in it
  Flt slideBarSize = 0.05f;    // thickness of both bars, size of the corner button
  Button corner;               // skin kind 3
  SlideBar slideBars[2];       // 0 horizontal at the bottom, 1 vertical at the right
  Rect clientRect{0, 0, 0, 0}; // the part of the rectangle the bars leave, in the parent's coordinates
  GuiSkinPtr _skin;            // own skin; null: the GUI's default one
  GuiObjChildren children;

  Region() = default;
  Region& operator=(const Region& src);  // the target's children are deleted, not copied
  ~Region() override;

  Region& create();
  Vec2 childrenSize() const;  // over the visible children; each axis at least 0
  // The content size fixed by the caller (measured from the children when
  // null).
  Region& setExtents(const Vec2* size);
  Region& skin(const GuiSkinPtr& skin, Bool parts = true);  // with parts: the bars and the corner too
  GuiSkin* skinUsed() const;
  // Deletes both bars: a plain clipping container whose content can not scroll.
  Region& removeSlideBars();
  GuiParentContext childContext(const GuiParentContext& ctx) const;

  Region& del() override;
  Region& rect(const Rect& r) override;
  using GuiObj::rect;
  Region& move(const Vec2& delta) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
  void childRectChanged(const Rect* old, const Rect* now, GuiObj& child) override;

  void layout();  // the client area, the bars' lengths and places, the corner

 private:
  void adopt();
  void linkParts(GuiObj* parent);
};

// From obj up through its parents, the first region one of whose bars can
// scroll; null when none.
GuiObj* ScrollableRegion(GuiObj* obj);

} // namespace ZR
