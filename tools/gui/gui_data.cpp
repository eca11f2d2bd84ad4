// The default GUI data set (see gui_data.h): pictures drawn by code into
// panel images, panels, images and the skin.
//
// Sections: drawing | panel images | panels | images | skin | writing

#include "tools/gui/gui_data.h"

#include <algorithm>
#include <cmath>

#include "core/fs.h"
#include "core/util.h"
#include "core/uid.h"
#include "tools/gui/gui_writer.h"

namespace ZR::GuiTool {

namespace C = GuiDataColor;

/******************************************************************************/
// Drawing: shapes covered per pixel, edges smoothed over one pixel.

namespace {

// Start colour of every drawn image. Its alpha of 0 means that any visible coverage replaces it in
// Cover.
constexpr Color Clear{0, 0, 0, 0};

// Lays colour c over pixel (x, y) with coverage a (0..1).
void Cover(Picture& p, Int x, Int y, const Color& c, Flt a) {
  // Line and Ring pass coverage that can be negative or above 1: what is not positive ends here,
  // and the rest is capped at 1 below.
  if (a <= 0 || x < 0 || y < 0 || x >= p.w || y >= p.h) return;
  Color& d = p.at(x, y);
  Byte alpha = Byte(std::lround(c.a * std::min(a, 1.0f)));
  // The stronger coverage replaces the weaker one instead of blending with it, so strokes of one
  // colour can cross or join without their soft edges adding up to a darker seam. On equal alpha
  // the earlier colour stays.
  if (alpha > d.a) d = Color(c.r, c.g, c.b, alpha);
}

// Distance from point p to the segment from a to b. The point is projected onto the line, and t is
// held to 0..1 so that points past an end measure to that end, which gives lines round caps. A
// segment of no length takes t = 0 instead of dividing by zero and measures to a, so Line then
// draws a dot.
Flt SegmentDistance(Flt px, Flt py, Flt ax, Flt ay, Flt bx, Flt by) {
  Flt dx = bx - ax, dy = by - ay, l = dx * dx + dy * dy;
  Flt t = l > 0 ? std::clamp(((px - ax) * dx + (py - ay) * dy) / l, 0.0f, 1.0f) : 0;
  Flt ex = px - (ax + t * dx), ey = py - (ay + t * dy);
  return std::sqrt(ex * ex + ey * ey);
}

// A line of the given thickness between two points (pixel units, y down).
void Line(Picture& p, Flt ax, Flt ay, Flt bx, Flt by, Flt thickness, const Color& c) {
  // Coverage drops from 1 to 0 over one pixel centred on the stroke's edge. With thickness 4, a
  // pixel centre 1.5 away from the segment gets 2 - 1.5 + 0.5 = 1, one 2 away gets 0.5, and one
  // 2.5 away gets 0.
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++)
      Cover(p, x, y, c, thickness / 2 - SegmentDistance(x + 0.5f, y + 0.5f, ax, ay, bx, by) + 0.5f);
}

// A filled triangle, sampled 4 x 4 times per pixel.
void Triangle(Picture& p, Flt ax, Flt ay, Flt bx, Flt by, Flt cx, Flt cy, const Color& c) {
  // The sign tells on which side of the edge from (x0, y0) to (x1, y1) the point lies; 0 is on the
  // edge itself.
  auto side = [](Flt x, Flt y, Flt x0, Flt y0, Flt x1, Flt y1) { return (x1 - x0) * (y - y0) - (y1 - y0) * (x - x0); };
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++) {
      Int in = 0;
      for (Int s = 0; s < 16; s++) {
        // Sample s sits in column s % 4 and row s / 4 of the pixel, at offsets 0.125, 0.375, 0.625
        // and 0.875.
        Flt sx = x + (s % 4 + 0.5f) / 4, sy = y + (s / 4 + 0.5f) / 4;
        Flt d0 = side(sx, sy, ax, ay, bx, by), d1 = side(sx, sy, bx, by, cx, cy), d2 = side(sx, sy, cx, cy, ax, ay);
        // A point is inside when the three signs agree, whichever sign that is, so corners may
        // come in either winding. Arrow needs this, as its two heads wind opposite ways.
        if ((d0 >= 0 && d1 >= 0 && d2 >= 0) || (d0 <= 0 && d1 <= 0 && d2 <= 0)) in++;
      }
      // The share of samples inside is the coverage: 8 of 16 gives 0.5, which is alpha 128 for an
      // opaque colour.
      Cover(p, x, y, c, in / 16.0f);
    }
}

// A ring of the given thickness around (cx, cy).
void Ring(Picture& p, Flt cx, Flt cy, Flt radius, Flt thickness, const Color& c) {
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++) {
      Flt d = std::hypot(x + 0.5f - cx, y + 0.5f - cy);
      // Measured from the circle in the middle of the band: radius 7 and thickness 3 put ink
      // between 5.5 and 8.5 pixels from the centre, with edges smoothed as in Line.
      Cover(p, x, y, c, thickness / 2 - std::fabs(d - radius) + 0.5f);
    }
}

// A double-headed arrow from a to b.
void Arrow(Picture& p, Flt ax, Flt ay, Flt bx, Flt by, const Color& c) {
  Flt dx = bx - ax, dy = by - ay, l = std::hypot(dx, dy);
  // Turns (dx, dy) into a unit direction, so a and b must be different points.
  dx /= l, dy /= l;
  Flt head = 7, half = 5;
  // The shaft ends where the heads begin, since its blunt 3-pixel end would otherwise cover the
  // tips. From (3, 16) to (29, 16) it runs from x = 10 to x = 22.
  Line(p, ax + dx * head, ay + dy * head, bx - dx * head, by - dy * head, 3, c);
  // The base corners lie 7 pixels along the arrow and 5 to either side, (-dy, dx) being the
  // direction across it. For a tip at (3, 16) pointing left they are (10, 21) and (10, 11).
  Triangle(p, ax, ay, ax + dx * head - dy * half, ay + dy * head + dx * half, ax + dx * head + dy * half,
           ay + dy * head - dx * half, c);
  Triangle(p, bx, by, bx - dx * head - dy * half, by - dy * head + dx * half, bx - dx * head + dy * half,
           by - dy * head - dx * half, c);
}

} // namespace

/******************************************************************************/
// Panel images

const GuiDataPanelImage GuiDataPanelImages[20] = {
    {"Gui/Skin/button_normal.pimg", C::ButtonNormal},
    {"Gui/Skin/button_pushed.pimg", C::ButtonPushed},
    {"Gui/Skin/button_disabled.pimg", C::ButtonDisabled},
    {"Gui/Skin/button_pushed_disabled.pimg", C::ButtonPushedDisabled},
    {"Gui/Skin/check_off.pimg", C::CheckOff},
    {"Gui/Skin/check_on.pimg", C::CheckOn},
    {"Gui/Skin/check_multi.pimg", C::CheckMulti},
    {"Gui/Skin/list_cursor.pimg", C::ListCursor},
    {"Gui/Skin/list_highlight.pimg", C::ListHighlight},
    {"Gui/Skin/list_selection.pimg", C::ListSelection},
    {"Gui/Skin/bar_background.pimg", C::BarBackground},
    {"Gui/Skin/bar_highlight.pimg", C::BarHighlight},
    {"Gui/Skin/progress_background.pimg", C::ProgressBackground},
    {"Gui/Skin/progress_bar.pimg", C::ProgressBar},
    {"Gui/Skin/slidebar_background.pimg", C::SlideBarBackground},
    {"Gui/Skin/slider_background.pimg", C::SliderBackground},
    {"Gui/Skin/slider_progress.pimg", C::SliderProgress},
    {"Gui/Skin/slider_handle.pimg", C::SliderHandle},
    {"Gui/Skin/textline_normal.pimg", C::TextLineNormal},
    {"Gui/Skin/textline_disabled.pimg", C::TextLineDisabled},
};

namespace {

// The panel images of window frames, with and without a title bar.
constexpr CChar8* WindowImages[4] = {"Gui/Skin/window_normal.pimg", "Gui/Skin/window_active.pimg",
                                     "Gui/Skin/window_nobar.pimg", "Gui/Skin/window_active_nobar.pimg"};

// A state: its colour inside a two-texel dark border, on 16 x 16 texels;
// corners of 0.024 screen units (the border is half of that).
PanelImageSource StatePanelImage(const Color& fill) {
  PanelImageSource s;
  s.uniformColumns = true;
  s.picture = Picture(16, 16, C::Border);
  // The end coordinates are exclusive: texels 2 to 13 are filled, which leaves two border texels
  // on each side.
  s.picture.fill(2, 2, 14, 14, fill);
  PanelImageLayout& l = s.layout;
  l.topLeft = l.topRight = l.middleLeft = l.middleRight = l.bottomLeft = l.bottomRight = 0.024f;
  l.top = l.bottom = 0.024f;
  // The cuts fall at texels 4 and 12 of 16, so a corner takes 4 texels, 2 of them border. Drawn
  // 0.024 wide, it shows a border of 0.012. Changing the picture's size or border changes that
  // proportion.
  l.texTopLeft = l.texMiddleLeft = l.texBottomLeft = l.texTop = 0.25f;
  l.texTopRight = l.texMiddleRight = l.texBottomRight = l.texBottom = 0.75f;
  // Twice the corner size, so that two opposite corners fit side by side.
  l.minSize = Vec2(0.048f, 0.048f);
  return s;
}

// A window frame: a one-texel border, a title bar (or none) and the body,
// sized by the look (tools/gui/gui_style.h).
PanelImageSource WindowPanelImage(const Color* bar) {
  PanelImageSource s;
  s.uniformColumns = true;
  s.picture = Picture(16, 16, C::Border);
  s.picture.fill(1, 1, 15, 15, C::WindowBody);
  // Painted over the body colour, so it must come after that fill. Rows 1 to 5 become the bar, and
  // row 0 stays border.
  if (bar) s.picture.fill(1, 1, 15, 6, *bar);
  PanelImageLayout& l = s.layout;
  l.topLeft = l.topRight = l.middleLeft = l.middleRight = l.bottomLeft = l.bottomRight = GuiStyle::FrameEdge;
  // The top strip is drawn as tall as the title bar, or as thin as the other edges when bar is
  // null.
  l.top = bar ? GuiStyle::TitleBar : GuiStyle::FrameEdge;
  l.bottom = GuiStyle::FrameEdge;
  l.texTopLeft = l.texMiddleLeft = l.texBottomLeft = 2 / 16.0f;
  l.texTopRight = l.texMiddleRight = l.texBottomRight = 14 / 16.0f;
  // With a bar the upper cut is at texel 6, exactly the bar's lower edge, so the whole bar falls
  // in the top strip. Without one it is at texel 2, leaving one border and one body texel as on
  // the other sides. Moving the bar's fill means moving this cut.
  l.texTop = bar ? 6 / 16.0f : 2 / 16.0f, l.texBottom = 14 / 16.0f;
  // The width is two frame edges of 0.006. The height is 0.066 with a bar (0.06 + 0.006) and 0.012
  // without.
  l.minSize = Vec2(0.012f, l.top + l.bottom);
  return s;
}

/******************************************************************************/
// Panels

struct PanelSource {
  // Path of the panel file, relative to the set's folder.
  CChar8* name;
  PanelParams params;
  PanelNames names;
};

// Fields not set here keep the defaults of PanelParams and PanelNames. The shadow's opacity and
// size are independent: the region panel has opacity 0 and still stores a size.
PanelSource Panel(CChar8* name, const Color& centre, Byte shadow, Flt shadow_size, CChar8* panel_image = nullptr) {
  PanelSource s{name, {}, {}};
  s.params.centerColor = centre;
  s.params.borderColor = panel_image ? Color(0, 0, 0, 0) : C::Border;  // a framed panel image brings its own
  s.params.shadowOpacity = shadow;
  s.params.shadowSize = shadow_size;
  if (panel_image) s.names.panelImage = panel_image;
  return s;
}

} // namespace

// The order is relied on by index: Skin picks its panels by position, and WriteGuiData pairs each
// position with its colours and shadow. The first four also match the order of WindowImages.
CChar8* const GuiDataPanels[8] = {"Gui/Skin/window_normal.gstl", "Gui/Skin/window_active.gstl",
                                  "Gui/Skin/window_nobar.gstl",  "Gui/Skin/window_active_nobar.gstl",
                                  "Gui/Skin/region.gstl",        "Gui/Skin/menu.gstl",
                                  "Gui/Skin/desc.gstl",          "Gui/Skin/imm.gstl"};

/******************************************************************************/
// Images

CChar8* const GuiDataImages[16] = {
    "Gui/shadow.gfx",        "Gui/close.gfx",         "Gui/drag.gfx",          "Gui/resize_x.gfx",
    "Gui/resize_y.gfx",      "Gui/resize_ru.gfx",     "Gui/resize_rd.gfx",     "Gui/resize_column.gfx",
    "Gui/Skin/check.gfx",    "Gui/Skin/submenu.gfx",  "Gui/Skin/combo.gfx",    "Gui/Skin/decrease.gfx",
    "Gui/Skin/increase.gfx", "Gui/Skin/minimize.gfx", "Gui/Skin/maximize.gfx", "Gui/Skin/empty.gfx",
};

namespace {

// This Ink is separate from the text colour C::Ink, so changing that one in gui_style.h leaves
// these pictures as they are.
constexpr Color Ink{25, 25, 30, 255}, CloseRed{215, 55, 45, 255}, Grip{110, 110, 120, 255};

// The picture of image i of GuiDataImages, 32 x 32.
Picture ImagePicture(Int i) {
  // The cases follow the order of GuiDataImages, so a name moved in that table needs its case
  // moved too. An index without a case yields a fully transparent picture.
  Picture p(32, 32, Clear);
  switch (i) {
    case 0:  // the GUI shadow: black, opaque in its middle third, fading to the edges
      for (Int y = 0; y < 32; y++)
        for (Int x = 0; x < 32; x++) {
          // Distance from the pixel's centre to the nearest edge, in thirds of the picture: an
          // outermost pixel gives 0.5 / 10.67, about 0.05, and the middle third gives 1 or more.
          Flt edge = std::min({x + 0.5f, y + 0.5f, 31.5f - x, 31.5f - y}) / (32 / 3.0f);
          Flt t = std::clamp(edge, 0.0f, 1.0f);
          // The cubic flattens the ramp at both ends, so the fade has no visible crease where it
          // starts and stops. For t = 0.25 it gives 0.156 and alpha 40, for t = 0.5 it gives 0.5
          // and alpha 128.
          p.at(x, y) = Color(0, 0, 0, Byte(std::lround(255 * t * t * (3 - 2 * t))));
        }
      break;
    case 1: Line(p, 8, 8, 24, 24, 4, CloseRed), Line(p, 24, 8, 8, 24, 4, CloseRed); break;
    case 2:
      // Nine dots, each a line of no length, centred at 9, 16 and 23 in both directions.
      for (Int gy = 0; gy < 3; gy++)
        for (Int gx = 0; gx < 3; gx++) Line(p, 9.f + gx * 7, 9.f + gy * 7, 9.f + gx * 7, 9.f + gy * 7, 4, Grip);
      break;
    case 3: Arrow(p, 3, 16, 29, 16, Ink); break;
    case 4: Arrow(p, 16, 3, 16, 29, Ink); break;
    case 5: Arrow(p, 5, 27, 27, 5, Ink); break;  // rising to the right
    case 6: Arrow(p, 5, 5, 27, 27, Ink); break;  // falling to the right
    // An upright divider with the horizontal arrow of case 3 across it; both use one colour, so
    // their overlap does not show.
    case 7: Line(p, 16, 4, 16, 28, 3, Ink), Arrow(p, 3, 16, 29, 16, Ink); break;
    case 8: Line(p, 6, 17, 13, 24, 4, Ink), Line(p, 13, 24, 26, 8, 4, Ink); break;
    case 9: Triangle(p, 11, 7, 11, 25, 24, 16, Ink); break;
    case 10: Triangle(p, 7, 11, 25, 11, 16, 24, Ink); break;
    // The next case mirrored about x = 16: 22 becomes 10, and 9 becomes 23.
    case 11: Triangle(p, 22, 7, 22, 25, 9, 16, Ink); break;
    case 12: Triangle(p, 10, 7, 10, 25, 23, 16, Ink); break;
    case 13: Line(p, 8, 23, 24, 23, 4, Ink); break;
    case 14:
      // A window outline: the top edge is 4 thick to suggest a title bar, the other three are 2.
      Line(p, 8, 8, 24, 8, 4, Ink), Line(p, 24, 8, 24, 24, 2, Ink), Line(p, 24, 24, 8, 24, 2, Ink);
      Line(p, 8, 24, 8, 8, 2, Ink);
      break;
    case 15: Ring(p, 13, 13, 7, 3, Ink), Line(p, 18, 18, 27, 27, 4, Ink); break;  // a magnifier
  }
  return p;
}

} // namespace

/******************************************************************************/
// Skin

namespace {

constexpr CChar8* DefaultTextStyle = "Gui/Default.txds";

// Gives any skin section with these fields the common button look, from entries 0 to 3 of
// GuiDataPanelImages.
template <class B> void Look(B& b) {
  b.normal = GuiDataPanelImages[0].name, b.pushed = GuiDataPanelImages[1].name;
  b.disabled = GuiDataPanelImages[2].name, b.pushedDisabled = GuiDataPanelImages[3].name;
  b.textStyle = DefaultTextStyle;
}
template <class B> void Look(B& b, CChar8* image) {
  Look(b);
  b.image = image;
}

// Fills the skin with names only; WriteGuiData writes the pictures and panels under the same
// names. The indexes into GuiDataPanelImages and GuiDataPanels depend on the order of those
// tables: after a reorder this would still compile but name the wrong files.
GuiSkinSource Skin() {
  const GuiDataPanelImage* pi = GuiDataPanelImages;
  GuiSkinSource s;
  s.font = "Gui/Default.font";
  s.textStyle = s.text = DefaultTextStyle;
  Look(s.button);
  Look(s.comboBox, "Gui/Skin/combo.gfx");
  s.checkBox.off = pi[4].name, s.checkBox.on = pi[5].name, s.checkBox.multi = pi[6].name;
  s.desc.panel = GuiDataPanels[6], s.desc.textStyle = DefaultTextStyle;
  s.imm.panel = GuiDataPanels[7], s.imm.textStyle = DefaultTextStyle;
  s.list.cursor = pi[7].name, s.list.highlight = pi[8].name, s.list.selection = pi[9].name;
  s.list.textStyle = DefaultTextStyle;
  Look(s.list.column);
  s.menu.normal = GuiDataPanels[5], s.menu.check = "Gui/Skin/check.gfx", s.menu.subMenu = "Gui/Skin/submenu.gfx";
  s.menuBar.background = pi[10].name, s.menuBar.highlight = pi[11].name, s.menuBar.textStyle = DefaultTextStyle;
  s.progress.background = pi[12].name, s.progress.progress = pi[13].name, s.progress.textStyle = DefaultTextStyle;
  s.region.normal = GuiDataPanels[4];
  Look(s.region.corner, "Gui/drag.gfx");
  s.slideBar.background = pi[14].name;
  Look(s.slideBar.decrease, "Gui/Skin/decrease.gfx");
  Look(s.slideBar.center);
  Look(s.slideBar.increase, "Gui/Skin/increase.gfx");
  s.slider.background = pi[15].name, s.slider.progress = pi[16].name, s.slider.slider = pi[17].name;
  for (auto& b : s.tab.button) Look(b);
  s.textLine.normal = pi[18].name, s.textLine.disabled = pi[19].name, s.textLine.textStyle = DefaultTextStyle;
  s.textLine.emptyImage = "Gui/Skin/empty.gfx";
  s.window.normal = GuiDataPanels[0], s.window.active = GuiDataPanels[1];
  s.window.normalNoBar = GuiDataPanels[2], s.window.activeNoBar = GuiDataPanels[3];
  s.window.normalText = s.window.activeText = DefaultTextStyle;
  Look(s.window.barButton1, "Gui/Skin/minimize.gfx");
  Look(s.window.barButton2, "Gui/Skin/maximize.gfx");
  Look(s.window.close, "Gui/close.gfx");
  return s;
}

} // namespace

/******************************************************************************/
// Writing

namespace {

// Makes the file's folder first, because names such as "Gui/Skin/check.gfx" lie in subfolders that
// may not exist yet. The write callback returns nothing; its success is read from the file
// afterwards. error is touched only on failure.
template <class Write> Bool WriteFile(const Str& folder, CChar8* name, Str8& error, Write write) {
  Str path = folder;
  path += '/';
  path += name;
  CreateDirs(GetPath(path));
  File f;
  // write runs only when the file could be opened. The flush comes before the check of ok, so that
  // a failure to store buffered bytes counts as well.
  if (f.writeTry(path()) && (write(f), f.flush() && f.ok())) return true;
  error = Str8("Can't write \"") + Str8(path) + "\"";
  return false;
}

} // namespace

GuiSkinSource GuiDataSkin() { return Skin(); }
PanelImageSource GuiDataStateImage(const Color& fill) { return StatePanelImage(fill); }

// Stops at the first file that fails and leaves those already written in place. The skin comes
// last, so a run that fails earlier writes no skin.
Bool WriteGuiData(const Str& folder, Str8& error) {
  CreateDirs(folder);
  for (const GuiDataPanelImage& p : GuiDataPanelImages)
    if (!WriteFile(folder, p.name, error, [&](File& f) { WritePanelImage(f, StatePanelImage(p.fill)); }))
      return false;
  // Matched by index with WindowImages: normal and active with a bar, then the same two without.
  // The null entries choose the frame without a bar, so the last two files get equal content.
  const Color* bars[4] = {&C::WindowBar, &C::WindowBarActive, nullptr, nullptr};
  for (Int i = 0; i < 4; i++)
    if (!WriteFile(folder, WindowImages[i], error, [&](File& f) { WritePanelImage(f, WindowPanelImage(bars[i])); }))
      return false;

  // The four window panels name a panel image, so Panel makes their border colour transparent. The
  // other four name none and get C::Border.
  const PanelSource panels[8] = {
      Panel(GuiDataPanels[0], Color(255, 255, 255, 255), 170, 0.035f, WindowImages[0]),
      Panel(GuiDataPanels[1], Color(255, 255, 255, 255), 170, 0.035f, WindowImages[1]),
      Panel(GuiDataPanels[2], Color(255, 255, 255, 255), 170, 0.035f, WindowImages[2]),
      Panel(GuiDataPanels[3], Color(255, 255, 255, 255), 170, 0.035f, WindowImages[3]),
      Panel(GuiDataPanels[4], C::Region, 0, 0.035f),
      Panel(GuiDataPanels[5], C::Menu, 120, 0.02f),
      Panel(GuiDataPanels[6], C::Desc, 100, 0.015f),
      Panel(GuiDataPanels[7], C::Imm, 100, 0.015f),
  };
  for (const PanelSource& p : panels)
    if (!WriteFile(folder, p.name, error, [&](File& f) { WritePanel(f, p.params, p.names); })) return false;

  for (Int i = 0; i < Int(Elms(GuiDataImages)); i++)
    if (!WriteFile(folder, GuiDataImages[i], error, [&](File& f) { WriteImage(f, ImagePicture(i)); })) return false;

  Str8 skin_name(GuiSkinDefaultId().asFileName());
  // textLine in version 0: the set names its assets by path, not by id.
  return WriteFile(folder, skin_name(), error, [&](File& f) { WriteGuiSkin(f, Skin(), 0); });
}

} // namespace ZR::GuiTool
