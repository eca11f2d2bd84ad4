#include "game/windows/minimap.h"

#include <cmath>

#include "core/global_order.h"
#include "core/log.h"
#include "app/mouse.h"
#include "core/time.h"
#include "game/client/avatar_peer.h"
#include "game/client/game_hooks.h"
#include "game/client/avatar_player.h"
#include "game/client/zone_manager.h"
#include "game/windows/hud_assets.h"
#include "game/windows/stack_window.h"
#include "game/windows/world_map.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "platform/os/os.h"
#include "world/game/world.h"

using namespace ZR;

namespace gui {

MinimapHooks MinimapSeam;
minimapClass minimap ZR_GLOBAL(Minimap);
gameCursorClass gameCursor ZR_GLOBAL(Minimap);
ZR_GLOBAL_MARK(Minimap);

/******************************************************************************/
// Window

void minimapClass::create() {
  useStackWindows(objs);
  if (objs.load(hudAssets::minimapWindow)) {
    layOutWindows(objs);
    window = &objs.get<Window>(u"window", GO_WINDOW);
    static_cast<parts::stackWindow*>(window)->keepOnEscape = true;
    // Its panel belongs under the ring the heads-up display draws at the
    // corner: a drag over the map (the window reaches up behind it) leaves
    // it there.
    window->flag = 0;
    window->skin = GuiSkins.get(hudAssets::minimapSkin, nullptr, false);  // no frame over the map
    plus = &objs.get<Button>(u"plus_button", GO_BUTTON);
    minus = &objs.get<Button>(u"minus_button", GO_BUTTON);
    open = &objs.get<Button>(u"openButton", GO_BUTTON);
    header = objs.find<Text>(u"header", GO_TEXT);
    window->pos(WindowPlace());
    open->func([](Ptr) { minimap.openWorldMap(); });
    created = true;
  }
  addToDesktop();
  if (window) window->hide();
  arrow.require(hudAssets::minimapArrow);
}

void minimapClass::release() {
  objs.del();
  window = nullptr;
  plus = minus = open = nullptr;
  header = nullptr;
  arrow.clear();
  created = shown = false;
  frameA = frameB = hudElement();
}

// The frames' rectangles from the screen's top-right corner; their
// pictures draw the ring about the disc's centre, as far in from that
// corner as the square's.
void minimapClass::setupFrames() {
  Flt w = Display.w(), h = Display.h();
  using namespace hudAssets;
  frameA.setup(minimapFrameA, Rect(w - MinimapFrameAW, h - MinimapFrameAH, w, h));
  frameB.setup(minimapFrameB, Rect(w - MinimapFrameBW, h - MinimapFrameBH, w, h));
  if (window) window->pos(WindowPlace());
}

// At the right edge, the top of its header's panel (or of the header)
// PanelGap under the ring; the map shows through the window above it.
Vec2 minimapClass::WindowPlace() const {
  Flt ring_bottom = Display.h() - hudAssets::MinimapDiscInset - RingReach;
  const GuiObj* row = objs.find<GuiObj>(u"panel", GO_REGION);
  if (!row) row = header;
  Flt below_top = window->_rect.max.y - window->clientScreenRect().max.y - (row ? row->_rect.max.y : 0);
  return Vec2(Display.w() - window->_rect.w(), Min(Display.h(), ring_bottom - PanelGap + below_top));
}

void minimapClass::show() {
  gameWindow::show();
  frameA.setTarget(1);
  frameA.setPulse(0, 0);
  frameB.setTarget(1);
  shown = true;
}

void minimapClass::hide() {
  gameWindow::hide();
  frameA.setTarget(0);
  frameB.setTarget(0);
  shown = false;
}

void minimapClass::updateFrames() {
  frameA.update();
  frameB.update();
}

void minimapClass::openWorldMap() { GameCall(MinimapSeam.openWorldMap); }

/******************************************************************************/
// Drawing

Str minimapClass::HeaderText(Int hour, Int minute, const Str& zone) {
  Str s;
  s += hour;
  s += u"h";
  if (minute < 10) s += u"0";
  s += minute;
  s += u" - ";
  s += zone;
  return s;
}

// A thousandth of a minute of slack, so that an hour the clock reached by
// adding minutes (10 + 5 / 60) reads that minute, not the one before.
Str minimapClass::HeaderText(Flt hour, const Str& zone) {
  constexpr Int Day = 24 * 60;
  Int minutes = Int(std::floor(Dbl(hour) * 60 + 0.001)) % Day;
  if (minutes < 0) minutes += Day;
  return HeaderText(minutes / 60, minutes % 60, zone);
}

Rect minimapClass::MapRect() {
  Flt w = Display.w() - Inset, h = Display.h() - Inset;
  return Rect(w - Side, h - Side, w, h);
}

Bool minimapClass::marked(const Vec2& point, const Vec2& player) const {
  return Dist(point, player) < MarkedWithin * range;
}

void minimapClass::zoom() {
  Flt grow = 1 + Time.frameTime();
  if (minus && minus->on) range = Min(range * grow, MaxRange);
  if (plus && plus->on) range = Max(range / grow, MinRange);
}

void minimapClass::drawAreas(const Vec2& player, const Rect& square) {
  MiniMap& map = World.miniMap;
  Flt a = map.areasPerImage * map.areaSize;  // world units one map image covers
  Image* mask = Images.get(hudAssets::minimapMask, nullptr, false);
  if (!mask) return;
  // The whole disc first in the maps' background: past the world's edge
  // (and where an image is missing) the map shows it, not the scene.
  mask->draw(worldMapClass::Background, Color(0, 0, 0, 0), square);
  if (!(a > 0)) return;
  Vec2 c = square.center();
  Flt s = Side * a / (2 * range);
  Int i0 = Int(std::floor((player.x - range) / a)), i1 = Int(std::floor((player.x + range) / a));
  Int j0 = Int(std::floor((player.y - range) / a)), j1 = Int(std::floor((player.y + range) / a));
  for (Int j = j0; j <= j1; j++)
    for (Int i = i0; i <= i1; i++) {
      Image* img = map.image(IntVec2(i, j));
      if (!img || !img->is() || img->soft()) continue;  // never loaded: the background shows
      Vec2 at(c.x + (i - player.x / a) * s, c.y + (j - player.y / a) * s);
      img->drawMask(Color(255, 255, 255, 255), Color(0, 0, 0, 0), Rect(at.x, at.y, at.x + s, at.y + s), *mask, square);
    }
}

void DrawMapMarkers(Bool (*place)(const void* context, const Vec2& xz, Vec2& screen), const void* context) {
  auto box = [](const Vec2& c, Flt r) { return Rect(c.x - r, c.y - r, c.x + r, c.y + r); };
  Vec2 at(0, 0);
  if (MinimapSeam.blueprints) {
    Memc<minimapMarker> blueprints;
    MinimapSeam.blueprints(blueprints);
    for (const minimapMarker& b : blueprints)
      if (b.image && place(context, b.pos, at)) b.image->draw(box(at, minimapClass::BlueprintHalf));
  }
  Image* peer_marker = Images.get(hudAssets::minimapPeer, nullptr, false);
  if (!peer_marker) return;
  avatar::avatarPeers.lock();
  for (Int i = 0; i < avatar::avatarPeers.elms(); i++) {
    avatar::peer& p = avatar::avatarPeers[i];
    Vec pos = p.pos();
    if (!place(context, Vec2(pos.x, pos.z), at)) continue;
    Color c(p.colour);
    Color add = c;
    add.a = 0;
    peer_marker->draw(c, add, box(at, minimapClass::PeerHalf));
  }
  avatar::avatarPeers.unlock();
}

void minimapClass::drawMarkers(const Vec2& player, const Rect& square) {
  Vec2 centre = Display.screenToPixel(square.center());
  Vec2 half = Display.screenToPixelSize(Vec2(square.w() * 0.5f, square.h() * 0.5f));
  DrawMapMarkers([&](const Vec2& p, Vec2& screen) {
    if (!marked(p, player)) return false;
    screen = Display.pixelToScreen(Vec2(centre.x + (p.x - player.x) / range * half.x, centre.y - (p.y - player.y) / range * half.y));
    return true;
  });
}

void minimapClass::draw(const Vec2& player) {
  frameA.draw();
  if (!isVisible()) {
    frameB.draw();
    return;
  }
  zoom();
  Int zone = zoneManager.current;
  Str name = zone >= 0 && zone < zoneManager.zones.elms() ? zoneManager.zones[zone].name : Str();
  if (header) header->set(HeaderText(zoneManager.clock, name));
  Rect square = MapRect();
  drawAreas(player, square);
  drawMarkers(player, square);
  if (arrow) {
    avatar::player* p = avatar::localPlayer();
    arrow->drawRotate(Color(255, 255, 255, 255), Color(0, 0, 0, 0), square.center(), Vec2(ArrowSize, ArrowSize),
                      p ? p->yaw : 0);
  }
  frameB.draw();
}

/******************************************************************************/
// Game cursor

// The mouse makes its system cursor from the icon made for the image: the
// pixels were decoded once, and the mouse owns each cursor it makes. Where
// the mouse had no way to make one, it would hide the system's arrow and
// draw nothing in its place.
static OsCursor* CursorFromIcon(Image* image, const IntVec2& hot_spot) {
  for (gameCursorClass::Choice* c : {&gameCursor.text, &gameCursor.arrow}) {
    if (c->image() != image || !c->icon) continue;
    Int w = 0, h = 0, pitch = 0;
    if (const Byte* pixels = OsIconPixels(c->icon, w, h, pitch)) return OsCursorCreate(pixels, w, h, pitch, hot_spot);
  }
  return nullptr;
}

void gameCursorClass::update() {
  if (!CursorImageHook.createCursor) CursorImageHook.createCursor = CursorFromIcon;
  Bool over_text = GUI.msover && GUI.msover->type == GO_TEXTLINE;
  Choice& c = over_text ? text : arrow;
  if (!c.image) {
    c.image = Images.get(over_text ? hudAssets::textCursor : hudAssets::arrowCursor, nullptr, false);
    c.hotSpot = over_text ? IntVec2(25, 20) : IntVec2(10, 6);
    if (!c.image) return;
    c.icon = c.image->createIcon(&c.hotSpot);
    if (c.icon && !OsIconCursor(c.icon) && !reported) {
      LogLine(Str(u"No system cursor: ") + OsIconCursorError(c.icon));
      reported = true;
    }
  }
  Mouse.cursor(c.image(), c.hotSpot, true);
}

void gameCursorClass::release() {
  if (Mouse.cursorImage() && (Mouse.cursorImage() == text.image() || Mouse.cursorImage() == arrow.image()))
    Mouse.cursor(nullptr, IntVec2(0, 0), false);
  if (CursorImageHook.createCursor == CursorFromIcon) CursorImageHook.createCursor = nullptr;
  for (Choice* c : {&text, &arrow}) {
    OsIconDestroy(c->icon);
    c->image.clear();
    c->hotSpot = IntVec2(0, 0);
  }
  reported = false;
}

void updateCursor() { gameCursor.update(); }

} // namespace gui
