// Panel images: the nine-cell geometry, its draws and the "PIMG" file.
//
//   offset size  "PIMG" file (little-endian)
//        0    4  magic 'P' 'I' 'M' 'G'
//        4    v  version (variable-length unsigned; only 0)
//                then, after the version:
//        0    1  uniformColumns  (bytes; any non-zero is true)
//        1    1  extend
//        2    1  extendRelativeX
//        3    1  extendRelativeY
//        4   96  PanelImageLayout: 6 column widths, 2 band heights, 6 texture
//                u splits, then Vec2s (texTop, texBottom), minSize,
//                extendSize, extra1, extra2
//      100       the texture: a whole image file with its magic
//
// Sections: geometry | draws | file and cache

#include "gui/panel_image.h"
#include "core/global_order.h"

#include "core/file.h"
#include "graphics/batcher.h"
#include "graphics/vertex_format.h"

namespace ZR {

/******************************************************************************/
// Geometry
//
// The cells are worked out in the panel's own frame: "columns" run along
// its width (x, or y upward for the vertical draws) and "rows" across its
// height, from its top edge inward (down from rect.max.y, or rightward from
// rect.min.x for the vertical draws). Then each vertex is placed in x and y.

namespace {

constexpr UInt PanelImageMagic = 0x474D4950;  // "PIMG"

struct Band {  // one band's column lines and their texture u
  Flt x[4];    // outer left, left line, right line, outer right
  Flt u[4];
};

struct Cells {
  Band band[3];  // top, middle, bottom
  Flt row[4];    // outer top, top line, bottom line, outer bottom
  Flt v[4];
};

struct TexVertex {  // batcher vertex type 3
  Vec2 pos, tex;
};

// The shrink scale for a panel w along its width and h across it.
Flt ShrinkScale(const PanelImageLayout& p, Flt w, Flt h) {
  Flt s = 1;
  if (p.minSize.x > w) s = w / p.minSize.x;
  if (h < p.minSize.y * s) s = h / p.minSize.y;
  return s;
}

// Cuts a band at c: the cells right of c collapse onto it, the cut cell's
// texture shortened in proportion.
void Cut(Band& b, Flt c) {
  Flt *x = b.x, *u = b.u;
  if (c <= x[0]) {
    x[0] = x[1] = x[2] = x[3] = c;
  } else if (c < x[1]) {
    u[1] *= (c - x[0]) / (x[1] - x[0]);
    x[1] = x[2] = x[3] = c;
  } else if (c < x[2]) {
    u[2] = u[1] + (u[2] - u[1]) * (c - x[1]) / (x[2] - x[1]);
    x[2] = x[3] = c;
  } else if (c < x[3]) {
    u[3] = u[2] + (1 - u[2]) * (c - x[2]) / (x[3] - x[2]);
    x[3] = c;
  }
}

} // namespace

Bool PanelImage::scale(const Rect& rect, Flt& s) const {
  Flt r = ShrinkScale(*this, rect.w(), rect.h());
  if (r == 1) return false;
  s = r;
  return true;
}

Bool PanelImage::outerRect(const Rect& rect, Rect& outer) const {
  outer = rect;
  if (!extend) return false;
  Flt s = ShrinkScale(*this, rect.w(), rect.h());
  outer.extend(Vec2(extendSize.x * (extendRelativeX ? rect.w() : s), extendSize.y * (extendRelativeY ? rect.h() : s)));
  return true;
}

void PanelImage::padding(Rect& p) const { p = Rect(middleLeft, bottom, middleRight, top); }

void PanelImage::padding(const Rect& rect, Rect& p) const {
  padding(p);
  Flt s;
  if (scale(rect, s)) p = Rect(p.min * s, p.max * s);
}

/******************************************************************************/
// Draws

void PanelImage::drawCells(const Color& color, const Color& color_add, const Rect& rect, Bool vertical, Bool centre,
                           const Flt* frac, Bool outer) const {
  // The panel's frame: its width runs lo..hi, its height from the top edge
  // `top_edge` inward by `in` (-1 down, +1 rightward).
  Flt lo = vertical ? rect.min.y : rect.min.x, hi = vertical ? rect.max.y : rect.max.x;
  Flt w = hi - lo, h = vertical ? rect.w() : rect.h();
  Flt top_edge = vertical ? rect.min.x : rect.max.y, in = vertical ? 1.0f : -1.0f;
  Flt bottom_edge = top_edge + in * h;
  Flt s = ShrinkScale(*this, w, h);
  Flt ex = 0, ey = 0;
  if (extend) {
    ex = extendSize.x * (extendRelativeX ? w : s);
    ey = extendSize.y * (extendRelativeY ? h : s);
  }

  Cells c;
  c.row[0] = top_edge - in * ey;
  c.row[1] = top_edge + in * top * s;
  c.row[2] = bottom_edge - in * bottom * s;
  c.row[3] = bottom_edge + in * ey;
  c.v[0] = 0, c.v[1] = texTop, c.v[2] = texBottom, c.v[3] = 1;
  const Flt widths[3][2] = {{topLeft, topRight}, {middleLeft, middleRight}, {bottomLeft, bottomRight}};
  const Flt splits[3][2] = {{texTopLeft, texTopRight}, {texMiddleLeft, texMiddleRight}, {texBottomLeft, texBottomRight}};
  Int bands = uniformColumns ? 1 : 3;
  for (Int i = 0; i < bands; i++) {
    Band& b = c.band[i];
    b.x[0] = lo - ex, b.x[1] = lo + widths[i][0] * s, b.x[2] = hi - widths[i][1] * s, b.x[3] = hi + ex;
    b.u[0] = 0, b.u[1] = splits[i][0], b.u[2] = splits[i][1], b.u[3] = 1;
  }
  if (frac) {
    // The outer columns (and the outer right u) are shared by every band:
    // the top band's cut decides them.
    Band& t = c.band[0];
    Flt cut = outer ? t.x[0] + *frac * (t.x[3] - t.x[0]) : lo + *frac * w;
    for (Int i = 0; i < bands; i++) Cut(c.band[i], cut);
    for (Int i = 1; i < bands; i++) {
      c.band[i].x[0] = t.x[0], c.band[i].x[3] = t.x[3];
      c.band[i].u[3] = t.u[3];
    }
  }

  // Each vertex as (band, column, row): the 4 x 4 grid, or the 20-vertex
  // layout whose middle and bottom bands have column lines of their own.
  static constexpr Byte Grid16[16][3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}, {0, 1, 1},
                                         {0, 2, 1}, {0, 3, 1}, {0, 0, 2}, {0, 1, 2}, {0, 2, 2}, {0, 3, 2},
                                         {0, 0, 3}, {0, 1, 3}, {0, 2, 3}, {0, 3, 3}};
  static constexpr Byte Grid20[20][3] = {{0, 0, 0}, {0, 1, 0}, {0, 2, 0}, {0, 3, 0}, {0, 0, 1}, {0, 1, 1}, {0, 2, 1},
                                         {0, 3, 1}, {1, 1, 1}, {1, 2, 1}, {1, 0, 2}, {1, 1, 2}, {1, 2, 2}, {1, 3, 2},
                                         {2, 1, 2}, {2, 2, 2}, {2, 0, 3}, {2, 1, 3}, {2, 2, 3}, {2, 3, 3}};
  const Byte(*grid)[3] = uniformColumns ? Grid16 : Grid20;
  Int n = uniformColumns ? 16 : 20;

  Batcher.color(color);
  Batcher.colorAdd(color_add);
  Batcher.image(this);
  Batcher.setType(3, BATCH_COLORED);
  auto* v = static_cast<TexVertex*>(Batcher.addVtx(n));
  if (!v) {
    Batcher.clear();
    return;
  }
  Vec2 uv_scale(partial_uv.x, partial_uv.y);  // the used area of a larger hardware texture
  for (Int i = 0; i < n; i++) {
    const Band& b = c.band[grid[i][0]];
    Flt along = b.x[grid[i][1]], across = c.row[grid[i][2]];
    v[i].pos = vertical ? Vec2(across, along) : Vec2(along, across);
    v[i].tex = Vec2(b.u[grid[i][1]] * uv_scale.x, c.v[grid[i][2]] * uv_scale.y);
  }
  Batcher.flushIndexed(uniformColumns ? IndexBufferNinePatch : IndexBufferNinePatch20, centre ? 54 : 48);
  Batcher.clear();
}

void PanelImage::draw(const Color& color, const Color& color_add, const Rect& rect) const {
  drawCells(color, color_add, rect, false, true, nullptr, false);
}
void PanelImage::drawBorders(const Color& color, const Color& color_add, const Rect& rect) const {
  drawCells(color, color_add, rect, false, false, nullptr, false);
}
void PanelImage::drawPartial(const Color& color, const Color& color_add, const Rect& rect, Flt frac, Bool outer) const {
  drawCells(color, color_add, rect, false, true, &frac, outer);
}
void PanelImage::drawVertical(const Color& color, const Color& color_add, const Rect& rect) const {
  drawCells(color, color_add, rect, true, true, nullptr, false);
}
void PanelImage::drawVerticalPartial(const Color& color, const Color& color_add, const Rect& rect, Flt frac,
                                     Bool outer) const {
  drawCells(color, color_add, rect, true, true, &frac, outer);
}

/******************************************************************************/
// File and cache

void PanelImage::reset() {
  static_cast<PanelImageLayout&>(*this) = PanelImageLayout{};
  static_cast<PanelImageFlags&>(*this) = PanelImageFlags{};
}

Bool PanelImage::load(File& f) {
  UInt magic = 0;
  Byte flags[4] = {};
  if (f.get(magic) && magic == PanelImageMagic && f.getVarUInt() == 0 && f.ok() && f.get(flags) &&
      f.get(static_cast<PanelImageLayout&>(*this)) && Image::load(f) && f.ok()) {
    uniformColumns = flags[0] != 0;
    extend = flags[1] != 0;
    extendRelativeX = flags[2] != 0;
    extendRelativeY = flags[3] != 0;
    return true;
  }
  del();
  reset();
  return false;
}

Bool PanelImage::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f);
  del();
  reset();
  return false;
}

static Bool LoadPanelImage(PanelImage& image, const Str& name) { return image.load(name); }

Cache<PanelImage> PanelImages ZR_GLOBAL(PanelImages)("Panel Image", 64, LoadPanelImage);
ZR_GLOBAL_CACHE(PanelImages);
ZR_CACHE_FRAME_UPDATE(PanelImages);

} // namespace ZR
