#pragma once
// An editable automation curve: up to 10 points (x and y in 0..1, sorted
// by x) that the player adds with a left click, drags with the left button
// and removes with a right click, drawn as a smooth curve from the first
// point through the others and back to the first point's value at the
// right edge, with an optional play-position line. The sound-ball window
// uses it for its pitch and volume automation; its GUI object file holds
// GuiCustom objects, which the window's set builds as graphs.
//
// The curve is drawn into a raster of the graph's size in pixels (made
// once, at the first build), rebuilt only when the points change through
// the graph or the owner sets the data; otherwise a frame draws one image,
// the point markers and one line. The graph takes its mouse input by
// position alone, not by which widget is under the mouse.
//
// The points are the owner's: the graph holds the address of the owner's
// pointer to them, so it follows when the owner points elsewhere. They are
// the point list of a sound ball's automation graph as the world-server
// link keeps it (`automationGraph::points`), so the sound-ball window hands
// the graph what the link reads and writes.

#include "core/mem_l.h"
#include "game/client/net_records.h"
#include "gui/gui_custom.h"
#include "image/image.h"
#include "math/geometry.h"

namespace gui::parts {

using graphPoints = decltype(automationGraph::points);

class graph : public ZR::GuiCustom {
 public:
  static constexpr ZR::Int MaxPoints = 10;
  static constexpr ZR::Flt PointReach = 0.02f;  // a point's hit rectangle extends this far to each side

  ZR::Bool readOnly = false;                       // no editing, no point markers
  ZR::Color curveColor{0, 146, 95, 255};
  ZR::Color backgroundColor{0, 0, 0, 255};
  ZR::Color markerColor{255, 0, 0, 255};           // the play-position line
  ZR::Flt marker = 0;                              // play position 0..1 across the width
  ZR::Bool showMarker = false;
  ZR::Bool changed = false;                        // an edit finished: set here, cleared by the owner
  ZR::Image raster;                                // the drawn curve
  ZR::Bool rasterCreated = false;
  graphPoints* const* data = nullptr;              // the address of the owner's pointer to the points
  ZR::Meml<ZR::Rect> pointRects;                   // screen hit rectangles, in point order
  ZR::Int selected = -1;                           // the point being dragged
  ZR::Bool armed = false;                          // a button went down inside and is not yet up
  ZR::ImagePtr pointImage;                         // the point marker, required at the first draw
  ZR::Int rebuilds = 0;                            // rasters drawn so far

  graph();
  ~graph() override;

  graph& setData(graphPoints* const* data);  // stores it and rebuilds
  void rebuild();                            // the raster and the hit rectangles; nothing without data

  void update(const ZR::GuiParentContext& ctx) override;
  void draw(const ZR::GuiParentContext& ctx) override;

 private:
  graphPoints* points() const { return data ? *data : nullptr; }
  ZR::Vec2 pointAt(const ZR::Vec2& mouse) const;  // the mouse as a point of the curve
  ZR::Int pointUnder(const ZR::Vec2& mouse) const;  // the first point whose rectangle holds it; -1 none
  void drawCurve(graphPoints& p);
  void edit(graphPoints& p, const ZR::Vec2& mouse);
};

} // namespace gui::parts
