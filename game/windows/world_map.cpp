/*
 * Runs a full-screen map that picks zones by colour and plots world positions over them. While
 * open, update turns input into a view change, a close or a teleport, then lays out the map, picks
 * the zone and ages the rings. draw only reads what update left, so update has to run first in a
 * frame. hoveredZone and current carry the choice between the two: they follow the pointer in the
 * overview and stay fixed in a close-up, where picking stops.
 */
#include "game/windows/world_map.h"

#include <cstring>

#include "app/keyboard.h"
#include "app/mouse.h"
#include "core/time.h"
#include "core/global_order.h"
#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/zone_manager.h"
#include "game/windows/loading_window.h"
#include "game/windows/minimap.h"
#include "game/windows/world_screen_assets.h"
#include "game/windows/world_screen_seams.h"
#include "graphics/display.h"
#include "math/shapes.h"
#include "renderer/draw_2d.h"

using namespace ZR;

namespace gui {

worldMapClass worldMap ZR_GLOBAL(WorldScreenWindows);

namespace {

constexpr Int Left = 0, Right = 1;  // mouse buttons

Vec2 Extent() { return zoneManager.mapSize; }

} // namespace

// Rules out the four barred numbers only; a number beyond the zone list passes, so update checks
// the range as well.
Bool worldMapClass::Travels(Int zone) { return zone != 0 && zone != 3 && zone != 4 && zone != 11; }

void worldMapClass::create() {
  worldImage = HeldAsset<ImagePtr>(Images, assetIds::worldImage);
  ImagePtr zones = HeldAsset<ImagePtr>(Images, assetIds::worldZoneImage);
  if (zones) setZoneImage(*zones);
  mapHeight = 3849;
  for (Int z = 1; z <= Markers; z++) {
    zoneMarker& m = markers[z];
    m.highlight = HeldAsset<ImagePtr>(Images, assetIds::zoneHighlight(z));
    m.closeUp = HeldAsset<ImagePtr>(Images, assetIds::zoneCloseUp(z));
  }
  takeAreas();
  open = false;
}

// A zone's own rectangle wins when it has a width; otherwise the fixed table serves, whose rows
// start at zone 1, hence z - 1. Zone 1 without its own gets x 379..1624, y 2500..3201.
void worldMapClass::takeAreas() {
  for (Int z = 1; z <= Markers; z++) {
    const Flt* a = CloseUpAreas[z - 1];
    Rect own = InRange(z, zoneManager.zones.elms()) ? zoneManager.zones[z].closeUp : Rect(0, 0, 0, 0);
    markers[z].area = own.w() > 0 ? own : Rect(a[0], a[1], a[2], a[3]);
  }
}

void worldMapClass::release() {
  worldImage.clear();
  zoneImage.del();
  for (zoneMarker& m : markers) m = zoneMarker();
  current = nullptr;
  open = false;
  hoveredZone = 0;
  for (Flt& p : pulse) p = 0;
}

void worldMapClass::setZoneImage(const Image& image) {
  // zonePixel reads this copy straight from memory at four bytes a pixel, so it has to be soft and
  // R8G8B8A8.
  image.copy(zoneImage, -1, -1, 1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1);
}

void worldMapClass::openMap(Bool travelling) {
  takeAreas();  // the zones' files may have come since create
  overview = true;
  open = true;
  travel = travelling;
}

void worldMapClass::toggle() {
  if (open)
    close();
  else
    openMap(false);
}

Color worldMapClass::zonePixel(Int x, Int y) const {
  if (!zoneImage.data || x < 0 || y < 0 || x >= zoneImage.w() || y >= zoneImage.h()) return Color(0, 0, 0, 0);
  Color c;
  // Rows are pitch bytes apart, which may exceed width * 4: with a pitch of 4096, pixel (10, 2)
  // starts at byte 8232.
  std::memcpy(&c, zoneImage.data + y * zoneImage.pitch + x * 4, 4);
  return c;
}

Rect worldMapClass::pixelRect() const { return Display.screenToPixelRect(mapRect); }

// The overview's rectangle letterboxed to the zone image's aspect, and the
// mapping of world units to its pixels.
void worldMapClass::layout() {
  Flt w = Display.w(), h = Display.h();
  mapRect = Rect(-w, -h, w, h);
  // Without a zone image the aspect falls back to 1, which avoids a division by zero. Aspect 2 on
  // a display of half extents 1.6 by 1 keeps the full width and cuts y to -0.8..0.8.
  Flt a = zoneImage.h() > 0 ? Flt(zoneImage.w()) / zoneImage.h() : 1;
  if (a > w / h)
    mapRect.min.y = -w / a, mapRect.max.y = w / a;
  else
    mapRect.min.x = -a * h, mapRect.max.x = a * h;
  Rect p = pixelRect();
  origin = p.min;
  margin = Int(p.w() * MarginFraction);
  Vec2 extent = Extent();
  // Only x loses the margins: a rectangle 1200 pixels wide has 260 on each side, leaving 680 for
  // the world's width.
  scale.x = (p.w() - 2 * margin) / extent.x;
  scale.y = p.h() / extent.y;
}

// The zone whose map colour is the pixel's under the pointer; a colour
// that is not fully opaque hovers nothing.
void worldMapClass::pickZone() {
  Rect p = pixelRect();
  Vec2 mouse = Display.screenToPixel(Mouse.position);
  Int x = p.w() > 0 ? Int((mouse.x - p.min.x) / p.w() * zoneImage.w()) : -1;
  Int y = p.h() > 0 ? Int((mouse.y - p.min.y) / p.h() * zoneImage.h()) : -1;
  if (mouse.x < p.min.x) x = -1;  // truncation would bring a pixel just left or above into the image
  if (mouse.y < p.min.y) y = -1;
  Color c = zonePixel(x, y);
  hoveredZone = 0;
  for (Int z = 0; z < zoneManager.zones.elms(); z++) {
    const Color& k = zoneManager.zones[z].mapColor;
    if (k.r == c.r && k.g == c.g && k.b == c.b) {
      hoveredZone = k.a < 255 ? 0 : z;
      break;
    }
  }
}

// Input acts on the zone picked in the previous update, the one the player saw highlighted. A call
// that closes the map still runs to its end and returns true; the next returns false.
Bool worldMapClass::update() {
  if (!open) return false;
  Mouse.visible(true);
  if (Keyboard.pushed(KB_ESC) || Mouse.pushed(Right)) {
    if (overview)
      close();
    else
      overview = true;
  }
  if (overview && Keyboard.pushed('M')) {
    close();
    // Used up so that code reading M later in the frame does not toggle the map open again.
    Keyboard.eat('M');
  }
  if (!travel) {
    // Leaving the overview also skips pickZone below, so the clicked zone stays in hoveredZone for
    // the whole close-up.
    if (overview && hoveredZone && Mouse.pushed(Left)) overview = false;
  } else if (Mouse.pushed(Left) && Travels(hoveredZone) && InRange(hoveredZone, Markers + 1)) {
    close();
    loadingWindow.setImage(markers[hoveredZone].closeUp);
    Vec to = InRange(hoveredZone, zoneManager.zones.elms()) ? zoneManager.zones[hoveredZone].position : Vec(0, 0, 0);
    Teleport(to);
  }
  // Redone each frame, so the map follows a change of display size; pickZone needs the new
  // rectangle.
  layout();
  if (overview) pickZone();
  current = InRange(hoveredZone, Markers + 1) && hoveredZone ? &markers[hoveredZone] : nullptr;
  Flt dt = Time.frameTime();
  // A ring grows by 0.05 a second and restarts past 0.1, so a cycle lasts about two seconds.
  for (Flt& r : pulse) {
    r += PulseGrowth * dt;
    if (r > PulseLimit) r = 0;
  }
  return true;
}

Vec2 worldMapClass::worldToScreen(const Vec2& xz) const {
  Vec2 extent = Extent(), pixel;
  if (overview || !current) {
    pixel.set(origin.x + margin + xz.x * scale.x, origin.y + xz.y * scale.y);
  } else {
    // The position becomes map units, then a fraction of the zone's area, then a pixel. In zone 1,
    // map x 1001.5 is halfway between 379 and 1624 and lands in the middle. A point outside the
    // area gets a fraction below 0 or above 1.
    Rect p = pixelRect();
    Vec2 m(xz.x / extent.x * mapHeight, xz.y / extent.y * mapHeight);
    const Rect& a = current->area;
    Vec2 f((m.x - a.min.x) / (a.max.x - a.min.x), (m.y - a.min.y) / (a.max.y - a.min.y));
    pixel.set(p.min.x + f.x * p.w(), p.min.y + f.y * p.h());
  }
  Vec2 s = Display.pixelToScreen(pixel);
  // Both branches put the smallest z at the top pixel row. The rectangle is centred on the screen,
  // so negating y mirrors it in place and brings north to the top.
  s.y = -s.y;
  return s;
}

void worldMapClass::drawMark(const Image& mark, const Vec2& xz, const Color& color) const {
  Vec2 c = worldToScreen(xz);
  mark.drawFit(color, Color(0, 0, 0, 0), Rect(c.x - MarkHalfSide, c.y - MarkHalfSide, c.x + MarkHalfSide, c.y + MarkHalfSide));
}

Bool worldMapClass::draw() {
  if (!open) return false;
  Display.clear(Background);
  const Color white(255, 255, 255, 255), none(0, 0, 0, 0);
  if (overview) {
    if (worldImage) worldImage->drawFit(white, none, Display.rect());
    if (current && current->highlight) current->highlight->drawFit(Color(255, 255, 255, 100), none, mapRect);
  } else if (current && current->closeUp) {
    current->closeUp->drawFit(white, none, Display.rect());
  }
  if (travel) return true;

  // In a close-up only what lies in the shown zone.
  auto shown = [this](const Vec& pos) { return overview || zoneManager.zoneAt(pos.x, pos.z) == hoveredZone; };
  ImagePtr waypoint = HeldAsset<ImagePtr>(Images, assetIds::waypointMark);
  ImagePtr dome = HeldAsset<ImagePtr>(Images, assetIds::domeMark);
  if (waypoint)
    for (Int z = 0; z < zoneManager.zones.elms(); z++) {
      const Vec& p = zoneManager.zones[z].position;
      // A position of exactly zero counts as no waypoint.
      if (p != Vec(0, 0, 0) && shown(p)) drawMark(*waypoint, Vec2(p.x, p.z), white);
    }
  if (dome)
    for (const domeRecord& d : domeRecords)
      if (shown(d.position)) drawMark(*dome, Vec2(d.position.x, d.position.z), d.own ? OwnDome : OtherDome);
  DrawMapMarkers([&](const Vec2& xz, Vec2& screen) {
    if (!shown(Vec(xz.x, 0, xz.y))) return false;
    screen = worldToScreen(xz);
    return true;
  });

  Vec player;
  if (GameAvatars.localPlayer && GameAvatars.localPlayer(player)) {
    Vec2 c = worldToScreen(Vec2(player.x, player.z));
    for (Flt r : pulse) {
      // Opacity falls as the ring grows: radius 0 gives 255, 0.05 gives 127 and 0.1 gives 0. The
      // clamp keeps the value within a Byte.
      Int a = Int(255 - r * 2550);
      Circle(r, c).draw(Color(255, 255, 255, Byte(Mid(a, 0, 255))), true);
    }
  }
  return true;
}

} // namespace gui
