#pragma once
// A panel image: one texture drawn as nine cells, so that it stretches to any
// rectangle while its corners and edges keep their size. It is the look of
// buttons, check boxes, progress bars, sliders and list bars, and the centre
// fill of panels.
//
// The layout: widths of the left and right columns (per band, or the top
// band's for all with `uniformColumns`), heights of the top and bottom
// bands, where those cells lie on the texture, a minimum size below which
// every cell shrinks by one scale, and an optional extension by which the
// drawing overflows the rectangle (glows, shadows).
//
// Every draw is one batch: 16 vertexes (uniform columns) or 20 written
// straight into the batcher and one indexed draw of 54 indexes (48 without
// the centre) from the shared nine-cell index buffers. Cut draws
// (`drawPartial`) collapse the cells right of the cut onto it, so the same
// indexes draw them.
//
// Files: "PIMG", version 0 (layout in panel_image.cpp). Shared through the
// "Panel Image" cache. Main thread, under the display lock, for drawing.

#include "core/cache.h"
#include "image/image.h"
#include "math/color.h"
#include "math/rect.h"

namespace ZR {

// The cell layout, in the order the file stores it after its four flags.
struct PanelImageLayout {
  Flt topLeft, topRight;        // widths of the top band's left and right cells (screen units)
  Flt middleLeft, middleRight;  // the middle band's
  Flt bottomLeft, bottomRight;  // the bottom band's
  Flt top, bottom;              // heights of the top and bottom bands
  Flt texTopLeft, texTopRight;  // texture u of the top band's column splits
  Flt texMiddleLeft, texMiddleRight;
  Flt texBottomLeft, texBottomRight;
  Flt texTop, texBottom;        // texture v of the band splits
  Vec2 minSize;                 // below this size every cell shrinks
  Vec2 extendSize;              // overflow on each side (x, y)
  Vec2 extra1, extra2;          // kept with the image; nothing reads them
};
static_assert(sizeof(PanelImageLayout) == 96, "the PIMG layout record");

struct PanelImageFlags {
  Bool uniformColumns = false;   // every band uses the top band's columns (16 vertexes; else 20)
  Bool extend = false;           // the drawing overflows by extendSize
  Bool extendRelativeX = false;  // extendSize.x is a fraction of the width (else screen units)
  Bool extendRelativeY = false;  // extendSize.y is a fraction of the height
};

// The image comes last: an image's loads and swaps copy it whole, tail
// padding included, where the compiler may place what follows a base.
class PanelImage : public PanelImageFlags, public PanelImageLayout, public Image {
 public:
  PanelImage() { reset(); }
  void reset();  // every layout field zero; the texture stays

  // The shrink scale for rect: false (s untouched) when no cell shrinks.
  Bool scale(const Rect& rect, Flt& s) const;
  // rect grown by the extension; false with outer = rect without one.
  Bool outerRect(const Rect& rect, Rect& outer) const;
  // The content inset: left in min.x, bottom in min.y, right in max.x, top
  // in max.y; the second form shrunk with the cells for rect.
  void padding(Rect& p) const;
  void padding(const Rect& rect, Rect& p) const;

  // Draws: color multiplies the texture, color_add is added. Partial draws
  // keep frac (0..1) of the panel from the left (the vertical ones from the
  // bottom), measured over the extended rectangle when outer is set; the
  // rest is cut away, nothing squeezed. Vertical draws turn the panel a
  // quarter turn counter-clockwise: its top along rect's left side.
  void draw(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawBorders(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawPartial(const Color& color, const Color& color_add, const Rect& rect, Flt frac, Bool outer) const;
  void drawVertical(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawVerticalPartial(const Color& color, const Color& color_add, const Rect& rect, Flt frac, Bool outer) const;

  // Failure deletes the texture and zeroes the layout.
  Bool load(File& f);
  Bool load(const Str& name);

 private:
  void drawCells(const Color& color, const Color& color_add, const Rect& rect, Bool vertical, Bool centre,
                 const Flt* frac, Bool outer) const;
};

extern Cache<PanelImage> PanelImages;  // "Panel Image"
// A counted reference; `require(name, path)` takes the new one before it
// releases the old.
using PanelImagePtr = CachePtr<PanelImage, PanelImages>;

} // namespace ZR
