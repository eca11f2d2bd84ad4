#pragma once
// A panel: the background style of windows, regions, menus and tooltips. In
// drawing order: a drop shadow, a blurred see-through background (when
// `blurColor` is visible), a centre fill (a panel image, an image stretched
// or tiled, or a plain colour), a border (an image along the edges, a frame
// of `borderSize`, or a one-pixel outline) and up to seven decoration
// images on its sides and corners.
//
// Files: "GSTL", versions 0 to 5 (layouts in panel.cpp); older versions are
// completed to the newest on load. Shared through the "Panel" cache. The
// images a file names are required only after the whole record read well,
// so a damaged file fails before it can end the program by naming a
// missing image (a sound file naming a missing image still ends it, as every
// required resource does).

#include "core/cache.h"
#include "gui/panel_image.h"
#include "image/image.h"
#include "math/color.h"
#include "math/rect.h"

namespace ZR {

class File;

// The panel's values without its images: what a "GSTL" record holds.
struct PanelParams {
  Bool centerStretch = false;  // the centre image is stretched; false: tiled by centerScale
  Bool sideFrame = false;      // side images frame the edges; false: each at its aspect on its edge's middle
  Bool shadowShifted = false;  // the shadow is offset and drawn with its centre
  Byte shadowOpacity = 170;    // 0: no shadow
  Color centerColor{255, 255, 255, 255};  // alpha 0: no centre
  Color borderColor{255, 255, 255, 255};  // alpha 0: no border
  Color sideColor{255, 255, 255, 255};    // alpha 0: no side or corner images
  Color blurColor{0, 0, 0, 0};            // alpha not 0: the blurred background, tinted
  Flt shadowSize = 0.035f;
  Flt shadowOffset = 0;  // right and down by this
  Flt borderSize = 0;    // 0: a one-pixel outline
  Flt centerScale = 1;
  Flt topSize = 0.1f, bottomSize = 0.1f, sideSize = 0.1f, topCornerSize = 0.1f, bottomCornerSize = 0.1f;
  Flt topOffset = 0, bottomOffset = 0;
  Vec2 sideOffset{0, 0};          // outward and vertical (with sideFrame only x)
  Vec2 topCornerOffset{0, 0};     // outward and vertical (with sideFrame only x)
  Vec2 bottomCornerOffset{0, 0};
};

// The names a record gives its images, relative to the file's folder.
struct PanelNames {
  Str centerImage, borderImage, topImage, bottomImage, sideImage, topCornerImage, bottomCornerImage, panelImage;
};

// One decoration image as a draw places it: min > max on an axis mirrors
// the image on that axis.
struct PanelSideImage {
  const Image* image;
  Rect rect;
};

class Panel : public PanelParams {
 public:
  // Every colour multiplied by color (the shadow's alpha rounded); the
  // second form with the panel's own colours.
  virtual void draw(const Color& color, const Rect& rect) const;
  virtual void draw(const Rect& rect) const;
  virtual ~Panel() {}

  ImagePtr centerImage, borderImage, topImage, bottomImage, sideImage, topCornerImage, bottomCornerImage;
  PanelImagePtr panelImage;  // nine-cell centre fill; before centerImage

  void reset();  // the defaults above, every image released

  // Everything the panel draws for rect; widgets test it against the clip.
  void outerRect(const Rect& rect, Rect& outer) const;
  // The content inset (left, bottom, right, top in min.x, min.y, max.x,
  // max.y): the panel image's for rect, pushed out by side-frame images.
  void padding(const Rect& rect, Rect& p) const;
  void paddingSize(Vec2& s) const;  // (left + right, top + bottom), the panel image unshrunk
  Bool plainBorder() const;         // the border is a one-pixel outline

  // The decoration images present for rect, as a draw places them; the
  // number written (at most 9).
  Int sideImages(const Rect& rect, PanelSideImage (&out)[9]) const;

  // Image names resolve against path; a named image that can not be loaded
  // ends the program. Failure resets the panel and gives false.
  Bool load(File& f, const Str& path);
  Bool load(const Str& name);  // path: the folder of name

 private:
  void paddingOf(const Rect* rect, Rect& p) const;
};

// A "GSTL" record read into params and names without requiring any image:
// false for a bad magic, an unknown version or a short read. Older versions
// come out completed to the newest.
Bool ReadPanel(File& f, PanelParams& params, PanelNames& names);

extern Cache<Panel> Panels;  // "Panel"
using PanelPtr = CachePtr<Panel, Panels>;

} // namespace ZR
