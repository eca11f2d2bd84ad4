// The heads-up display's content, drawn here: soft translucent panels for
// the seventeen framing images (each its own tint, so screenshots tell them
// apart), frames, an arrow and markers for the minimap with the disc mask
// that shapes its map, the two cursors, and the notification window with
// its three icons.

#include "tools/content/content_hud.h"

#include <cmath>

#include "core/file.h"
#include "game/windows/hud_assets.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_data.h"
#include "tools/gui/gui_objs_writer.h"
#include "tools/gui/gui_style.h"
#include "tools/gui/gui_writer.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;

// The screen-framing images: a soft shade that darkens the screen's edge
// where the element stands (the top edge for the elements along the top,
// the bottom edge for those along the bottom) and fades out toward the
// view, so that the view stays clear; the small elements of the bottom row
// sit behind controls as soft rounded shades. Neutral, never tinted: a
// colour of their own would read as something floating in the world.
// An edge element fades only on the sides that face the view: at the
// screen's side it runs to the edge, since a fade there would draw a
// lighter strip along the screen's side and a dark band beside it, through
// the see-through chat panel in the bottom-left corner. Elements 6 and 7
// lie wholly within that panel's corner, where elements 4 and 5 already
// shade it: 6 is left clear, and 7, drawn over the windows, only darkens
// the screen's own left and bottom edges, along the panel's border, never
// across its inside.
constexpr Color FramingShade{20, 24, 32, 150};

GuiTool::Picture FramingPicture(Int element) {
  enum Edge { Top, Bottom, None };
  Edge edge = element <= 3 || element >= 14 ? Top : element <= 8 ? Bottom : None;
  Bool left = (element >= 1 && element <= 7) || element == 8, right = element == 0 || element == 14 || element == 16 || element == 8;
  constexpr Int Size = 64;
  Picture p(Size, Size, Color(FramingShade.r, FramingShade.g, FramingShade.b, 0));
  if (element == 6) return p;
  if (element == 7) {
    for (Int i = 0; i < Size; i++) p.at(0, i).a = p.at(i, Size - 1).a = FramingShade.a;
    return p;
  }
  for (Int y = 0; y < Size; y++)
    for (Int x = 0; x < Size; x++) {
      Flt u = (x + 0.5f) / Size, v = (y + 0.5f) / Size, a;
      if (edge == None) {
        a = Min(Min(u, 1 - u), Min(v, 1 - v)) / 0.3f;  // soft on every side
      } else {
        Flt depth = edge == Top ? v : 1 - v;  // 0 at the screen's edge
        Flt from_side = Min(left ? 1.0f : u, right ? 1.0f : 1 - u);
        a = (1 - depth) * Min(from_side / 0.2f, 1.0f);
      }
      a = Min(Max(a, 0.0f), 1.0f);
      p.at(x, y).a = Byte(std::lround(FramingShade.a * a * a));
    }
  return p;
}

// The minimap's two frames are stretched over rectangles of their own
// that are not the map's square (from the screen's top-right corner, the
// sizes of game/windows/hud_assets.h), so each picture is drawn in those
// units about the disc's centre, as far in from the top and right edges as
// the game puts it: a circle round the disc on the screen, whatever
// rectangle the frame stretches its picture over. Frame A, under the map:
// a bronze ring hugging the disc, clear inside (an area without a map
// image stays empty). Frame B, over the map: a glint along the disc's
// upper-left edge.
using hudAssets::MinimapDiscInset;
using hudAssets::MinimapDiscRadius;
using hudAssets::MinimapRingWidth;
constexpr Color MinimapRing{150, 110, 60, 255};

// A picture of w x h pixels over a rectangle of width x height screen
// units whose top-right corner is the screen's; shade gives each pixel's
// colour from its offset (screen units, y up) from the disc's centre.
template <typename Shade> Picture AboutDisc(Int w, Int h, Flt width, Flt height, Shade shade) {
  Picture p(w, h, Color(0, 0, 0, 0));
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) {
      Vec2 at((x + 0.5f) / w * width - (width - MinimapDiscInset), MinimapDiscInset - (y + 0.5f) / h * height);
      p.at(x, y) = shade(at);
    }
  return p;
}

// How much of a pixel of that size lies on the inner side of an edge at
// `edge` screen units from its middle.
Flt Cover(Flt edge, Flt pixel) { return Min(Max(edge / pixel + 0.5f, 0.0f), 1.0f); }

Picture MinimapFrameA() {
  constexpr Flt Pixel = 1.0f / 200;  // screen units a pixel, both ways
  return AboutDisc(200, 152, hudAssets::MinimapFrameAW, hudAssets::MinimapFrameAH, [](const Vec2& at) {
    Flt d = at.length();
    Flt ring = Cover(MinimapDiscRadius + MinimapRingWidth - d, Pixel) * Cover(d - (MinimapDiscRadius - Pixel), Pixel);
    return Color(MinimapRing.r, MinimapRing.g, MinimapRing.b, Byte(std::lround(255 * ring)));
  });
}

Picture MinimapFrameB() {
  constexpr Flt Pixel = 0.765f / 153;
  return AboutDisc(153, 100, hudAssets::MinimapFrameBW, hudAssets::MinimapFrameBH, [](const Vec2& at) {
    Flt d = at.length();
    if (d < 0.0001f) return Color(255, 255, 255, 0);
    Flt toward = Max((-at.x + at.y) / (d * 1.41421356f), 0.0f);  // 1 towards the upper left
    Flt band = Cover(MinimapDiscRadius - 0.002f - d, Pixel) * Cover(d - (MinimapDiscRadius - 0.014f), Pixel);
    return Color(255, 255, 255, Byte(std::lround(170 * band * toward * toward)));
  });
}

// A disc over a clear square, its edge smoothed over one pixel.
Picture Disc(Int size, const Color& c) {
  Picture p(size, size, Color(c.r, c.g, c.b, 0));
  Flt centre = size * 0.5f, r = centre - 1;
  for (Int y = 0; y < size; y++)
    for (Int x = 0; x < size; x++) {
      Flt d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      p.at(x, y).a = Byte(std::lround(c.a * Min(Max(r - d + 0.5f, 0.0f), 1.0f)));
    }
  return p;
}

// A triangle pointing up (the minimap's arrow) or to the top-left corner
// (the arrow cursor), with a dark outline for the cursor.
Picture Arrow(Int size, const Color& c) {
  Picture p(size, size, Color(c.r, c.g, c.b, 0));
  for (Int y = 0; y < size; y++) {
    Flt half = (y + 0.5f) / size * 0.5f * size;
    for (Int x = 0; x < size; x++)
      if (std::fabs(x + 0.5f - size * 0.5f) <= half) p.at(x, y) = c;
  }
  return p;
}

Picture CursorArrow() {
  Picture p(32, 32, Color(0, 0, 0, 0));
  for (Int y = 0; y < 24; y++)
    for (Int x = 0; x <= y / 2 + 1 && x < 32; x++) p.at(x + 8, y + 4) = (x == 0 || x == y / 2 + 1 || y == 23) ? Color(0, 0, 0, 255) : Color(255, 255, 255, 255);
  return p;
}

Picture CursorText() {
  Picture p(32, 32, Color(0, 0, 0, 0));
  p.fill(20, 8, 31, 10, Color(20, 20, 20, 255));
  p.fill(24, 8, 26, 32, Color(20, 20, 20, 255));
  p.fill(20, 30, 31, 32, Color(20, 20, 20, 255));
  return p;
}

// Under the map and its frame: the header (time and zone, centred) on a row of
// its own across the window, so that a long zone name does not run over
// the buttons; the zoom buttons and "Map" on the row below it. The two rows
// stand on a panel of their own (the window draws none, so that the map
// shows): over the world's sky or ground the ink would not read.
// The window is as wide as the outer frame (1), which reaches left of the
// map square (0.66): the longest zone name with the clock fits its row.
Bool AddMinimapWindow(PakWriter& pak, Str8& error) {
  constexpr Flt Width = 1.0f, Client = Width - 2 * GuiTool::GuiStyle::FrameEdge;
  Window window;
  window.create(At(0, 0, Width, 0.9f)).barVisible(false);
  Region panel;
  panel.create();
  panel.rect(At(0, -0.69f, Client, 0.9f - 2 * GuiTool::GuiStyle::FrameEdge - 0.69f));
  Button plus, minus, open;
  plus.create(u"+");
  plus.rect(At(0.02f, -0.79f, 0.1f, 0.09f));
  minus.create(u"-");
  minus.rect(At(0.14f, -0.79f, 0.1f, 0.09f));
  open.create(u"Map");
  open.rect(At(Client - 0.22f, -0.79f, 0.2f, 0.09f));
  Text header;
  header.create(u"");
  header.rect(At(0.01f, -0.71f, Client - 0.02f, GuiTool::GuiStyle::RowHeight));
  GuiFile file;
  file.add(u"window", window, -1);
  file.add(u"panel", panel, 0);
  file.add(u"plus_button", plus, 0);
  file.add(u"minus_button", minus, 0);
  file.add(u"openButton", open, 0);
  file.add(u"header", header, 0);
  return file.save(pak, hudAssets::minimapWindow, error);
}

// The game's skin with no frame panel for windows without a title bar.
Bool AddMinimapSkin(PakWriter& pak, Str8& error) {
  GuiSkinSource skin = GuiTool::GuiDataSkin();
  skin.window.normalNoBar = Str();
  skin.window.activeNoBar = Str();
  File f;
  f.writeMem();
  GuiTool::WriteGuiSkin(f, skin, 0);
  return AddEntry(pak, IdPath(hudAssets::minimapSkin), FileBytes(f), error);
}

Bool AddNotificationWindow(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(0, 0, 0.9f, 0.26f)).barVisible(false);
  GuiImage icon;
  icon.create();
  icon.rect(At(0.03f, -0.03f, 0.18f, 0.18f));
  Text title, text;
  title.create(u"");
  title.rect(At(0.24f, -0.03f, 0.52f, 0.08f));
  text.create(u"");
  text.rect(At(0.24f, -0.12f, 0.62f, 0.1f));
  text.autoLine = AutoLine::Words;
  Button close;
  close.create(u"x");
  close.rect(At(0.79f, -0.03f, 0.08f, 0.08f));
  GuiFile file;
  file.add(u"window", window, -1);
  file.add(u"icon", icon, 0);
  file.add(u"title", title, 0);
  file.add(u"text", text, 0);
  file.add(u"close", close, 0);
  return file.save(pak, hudAssets::notificationWindow, error);
}

} // namespace

Bool AddHudContent(PakWriter& pak, Str8& error) {
  for (Int i = 0; i < 17; i++)
    if (!AddPicture(pak, hudAssets::hudImages[i], FramingPicture(i), error)) return false;
  const Color icons[3] = {Color(80, 170, 255, 255), Color(120, 220, 100, 255), Color(255, 200, 40, 255)};
  for (Int i = 0; i < 3; i++)
    if (!AddPicture(pak, hudAssets::notificationIcons[i], Disc(32, icons[i]), error)) return false;
  return AddPicture(pak, hudAssets::minimapFrameA, MinimapFrameA(), error) &&
         AddPicture(pak, hudAssets::minimapFrameB, MinimapFrameB(), error) &&
         AddPicture(pak, hudAssets::minimapArrow, Arrow(32, Color(255, 60, 40, 255)), error) &&
         AddPicture(pak, hudAssets::minimapMask, Disc(128, Color(255, 255, 255, 255)), error) &&
         AddPicture(pak, hudAssets::minimapPeer, Disc(16, Color(255, 255, 255, 255)), error) &&
         AddPicture(pak, hudAssets::arrowCursor, CursorArrow(), error) &&
         AddPicture(pak, hudAssets::textCursor, CursorText(), error) && AddMinimapWindow(pak, error) &&
         AddMinimapSkin(pak, error) && AddNotificationWindow(pak, error);
}

} // namespace ZR::ContentTool
