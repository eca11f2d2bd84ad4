#pragma once
// The world map: a full-screen view that takes the in-world frame while it
// is open. The overview shows the world image letterboxed to the zone
// image's aspect; the zone under the pointer is read from the zone-colour
// image (a soft copy, read pixel by pixel) and highlighted, and a click
// opens that zone's close-up. Zone waypoints, the known domes, the
// blueprints' and the other players' markers (the minimap's) and pulsing
// rings round the local player are drawn on both views (in a close-up,
// only those in the shown zone). Opened for travel (a portal), a click on a
// zone instead closes the map and teleports the player to the zone's
// waypoint behind the loading window; zones 0, 3, 4 and 11 can not be
// chosen.
//
// Escape or the right button closes a close-up, else the map; M closes the
// overview (and is used up). The world's extent is the zone manager's
// (the zone map's pixels at the map's fixed scale): the overview draws it
// between its margins. Map units run 0..3849 both ways over that extent,
// y up; each zone's close-up shows its `area` of them: the fixed one, or
// the one the zone's own file names where the world does not follow it.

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
  static constexpr ZR::Flt MapUnits = 3849;  // the close-up areas' units across the world, both ways
  // The close-up areas in map units (min x, min y, max x, max y) by zone
  // from 1; the content draws each close-up over its area. Zone 18's is
  // kept the right way up: stored with its y edges swapped, its close-up
  // would map upside down.
  static constexpr ZR::Flt CloseUpAreas[Markers][4] = {
      {379, 2500, 1624, 3201},  {-175, 2186, 1235, 2979}, {751, 2745, 1351, 3082},  {549, 3003, 983, 3247},
      {0, 3091, 1144, 3735},    {-174, 788, 1233, 1579},  {200, 3050, 1545, 3806},  {1946, 1449, 3179, 2143},
      {835, 2312, 2755, 3392},  {-247, 1421, 1591, 2454}, {1795, 123, 3377, 1013},  {906, 1415, 3616, 2940},
      {2112, 2045, 3164, 2637}, {1117, 3210, 2015, 3715}, {1440, 2099, 3873, 3524}, {996, 2907, 1886, 3407},
      {1346, -88, 3266, 992},   {885, 1292, 2325, 2257},  {465, 1862, 1762, 2591},  {1470, 759, 3390, 1839},
      {583, 796, 2503, 1876},   {2574, 637, 3800, 1326},  {733, 2646, 1744, 3215},  {525, 2011, 2446, 3092},
      {2194, 1089, 4114, 2169}, {2235, 991, 3575, 1744},  {885, 2257, 2159, 2973},  {2236, 866, 3270, 1448},
      {2373, 1664, 4293, 2744}, {430, 1362, 1591, 2015},
  };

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
  ZR::Int mapHeight = ZR::Int(MapUnits);

  void create();
  void release();
  void setZoneImage(const ZR::Image& image);  // the soft copy the pointer reads
  void takeAreas();  // each zone's close-up area, from its file where it names one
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
