#pragma once
// The world map: a full-screen view that takes the in-world frame while it
// is open. The overview shows the world image letterboxed to the zone
// image's aspect; the zone under the pointer is read from the zone-colour
// image (a soft copy, read pixel by pixel) and highlighted, and a click
// opens that zone's close-up. Zone waypoints, the known domes and pulsing
// rings round the local player are drawn on both views (in a close-up,
// only those in the shown zone). Opened for travel (a portal), a click on a
// zone instead closes the map and teleports the player to the zone's
// waypoint behind the loading window; zones 0, 3, 4 and 11 can not be
// chosen.
//
// Escape or the right button closes a close-up, else the map; M closes the
// overview (and is used up). Map units run 0..3849 both ways, y up; each
// zone's close-up shows its `area` of them.

#include "image/image.h"
#include "math/rect.h"

namespace gui {

struct zoneMarker {
  ZR::ImagePtr highlight;  // the whole overview with the zone marked
  ZR::ImagePtr closeUp;    // the zone's own map; also the loading window's picture on travel
  ZR::Rect area{0, 0, 0, 0};  // in map units, y up
};

struct worldMapClass {
  static constexpr ZR::Int Markers = 30;     // zones 1..30
  static constexpr ZR::Flt PulseGrowth = 0.05f, PulseLimit = 0.1f;
  static constexpr ZR::Flt MarkHalfSide = 0.02f;
  static constexpr ZR::Flt MarginFraction = 0.21666667f;  // of the overview's width, each side
  static constexpr ZR::Color Background{20, 20, 20, 255};
  static constexpr ZR::Color OwnDome{100, 255, 153, 255}, OtherDome{100, 153, 255, 255};

  ZR::Flt pulse[3] = {};
  ZR::Bool open = false;
  ZR::ImagePtr worldImage;
  zoneMarker* current = nullptr;  // the hovered (overview) or shown (close-up) zone's
  ZR::Image zoneImage;            // soft R8G8B8A8
  ZR::Rect mapRect{0, 0, 0, 0};   // the overview on the screen
  ZR::Int hoveredZone = 0;
  ZR::Bool overview = true;
  ZR::Bool travel = false;
  ZR::Vec2 scale{0, 0};           // pixels per world unit, x and z
  ZR::Vec2 origin{0, 0};          // pixel of mapRect's top-left corner
  ZR::Int margin = 0;             // pixels left and right of the overview mapping
  zoneMarker markers[Markers + 1];  // by zone; 0 unused
  ZR::Int mapHeight = 3849;

  void create();
  void release();
  void setZoneImage(const ZR::Image& image);  // the soft copy the pointer reads
  void openMap(ZR::Bool travel);
  void close() { open = false; }
  ZR::Bool isOpen() const { return open; }
  void toggle();  // the M key: open in the overview, or closed
  ZR::Bool update();  // false while closed
  ZR::Bool draw();    // false while closed: the caller draws the world
  ZR::Vec2 worldToScreen(const ZR::Vec2& xz) const;

  static ZR::Bool Travels(ZR::Int zone);  // a zone travel may choose
  // Zone 0 when the pixel lies outside the image.
  ZR::Color zonePixel(ZR::Int x, ZR::Int y) const;

 private:
  ZR::Rect pixelRect() const;  // mapRect in pixels, top before bottom
  void layout();
  void pickZone();
  void drawMark(const ZR::Image& mark, const ZR::Vec2& xz, const ZR::Color& color) const;
};
extern worldMapClass worldMap;

} // namespace gui
