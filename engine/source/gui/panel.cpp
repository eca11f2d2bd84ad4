// Panels: the "GSTL" file of every version, completion of the older ones,
// and the geometry widgets ask for (outer rectangle, padding, the placing of
// the decoration images).
//
// Sections: file | loading | geometry | cache

#include "gui/panel.h"
#include "core/global_order.h"

#include "core/file.h"
#include "core/util.h"
#include <cmath>

namespace ZR {

/******************************************************************************/
// File
//
// "GSTL" (little-endian): magic 'G' 'S' 'T' 'L' (u32), version (varint,
// 0..5), then the version's record and its image names.
//
//   version 5, 88 bytes                     version 4, 78 bytes
//     0  4 bytes  centerStretch, sideFrame,   0  2 bytes  centerStretch, shadowOpacity
//                 shadowShifted, shadowOpacity 2  3 colours center, border, blur
//     4  4 colours center, border, side, blur 14 16 floats shadowOffset, shadowSize,
//    20 11 floats shadowSize, shadowOffset,         borderSize, centerScale,
//                 borderSize, centerScale,          topCornerSize, topSize,
//                 topSize, bottomSize,              bottomSize, sideSize,
//                 sideSize, topCornerSize,          topCornerOffset x, y, unused,
//                 bottomCornerSize,                 topOffset, unused,
//                 topOffset, bottomOffset           bottomOffset, sideOffset x, y
//    64  3 Vec2   sideOffset, topCornerOffset,   names (signed-count strings): top,
//                 bottomCornerOffset             center, border, topCorner, bottom,
//   assets (tag, then name or id): center,       side
//   border, top, bottom, side, topCorner,
//   bottomCorner images, the panel image
//
//   versions 3 and 2, 54 bytes              versions 1 and 0, 32 and 28 bytes
//     0  2 bytes  centerStretch, shadowOpacity  0  4 bytes  shadowOpacity, centerStretch,
//     2  3 colours center, border, blur                     2 unused
//                 (version 2: b, g, r, a)     4  3 colours center, border, blur
//    14 10 floats shadowOffset, shadowSize,             (b, g, r, a; version 0 has no blur)
//                 borderSize, centerScale,  16/12 4 floats centerScale, one width
//                 topCornerSize, topSize,               (border, top, top corner),
//                 topCornerOffset x, y,                 shadowSize, shadowOffset
//                 unused, topOffset            names (zero-terminated 8-bit): top,
//   names (32-bit count strings): top,           center, border, topCorner
//   center, border, topCorner
//
// Versions before 5 stored shadowOffset as a fraction of shadowSize.

namespace {

constexpr UInt PanelMagic = 0x4C545347;  // "GSTL"

struct RecordV5 {
  Byte centerStretch, sideFrame, shadowShifted, shadowOpacity;
  Color centerColor, borderColor, sideColor, blurColor;
  Flt shadowSize, shadowOffset, borderSize, centerScale, topSize, bottomSize, sideSize, topCornerSize,
      bottomCornerSize, topOffset, bottomOffset;
  Vec2 sideOffset, topCornerOffset, bottomCornerOffset;
};
static_assert(sizeof(RecordV5) == 88, "the GSTL version 5 record");

#pragma pack(push, 1)
struct RecordV4 {
  Byte centerStretch, shadowOpacity;
  Color centerColor, borderColor, blurColor;
  Flt shadowOffset, shadowSize, borderSize, centerScale, topCornerSize, topSize, bottomSize, sideSize;
  Flt topCornerOffsetX, topCornerOffsetY, unused0, topOffset, unused1, bottomOffset, sideOffsetX, sideOffsetY;
};
static_assert(sizeof(RecordV4) == 78, "the GSTL version 4 record");

struct RecordV3 {  // and version 2
  Byte centerStretch, shadowOpacity;
  Color centerColor, borderColor, blurColor;
  Flt shadowOffset, shadowSize, borderSize, centerScale, topCornerSize, topSize;
  Flt topCornerOffsetX, topCornerOffsetY, unused, topOffset;
};
static_assert(sizeof(RecordV3) == 54, "the GSTL version 3 record");

struct RecordV1 {  // version 0 lacks blurColor: its floats follow borderColor
  Byte shadowOpacity, centerStretch, unused[2];
  Color centerColor, borderColor, blurColor;
  Flt centerScale, width, shadowSize, shadowOffset;
};
static_assert(sizeof(RecordV1) == 32, "the GSTL version 1 record");
#pragma pack(pop)

Color FromBGRA(const Color& c) { return Color(c.b, c.g, c.r, c.a); }

Str GetStrZ8(File& f) {
  Str8 s;
  f.getStrZ8(s);
  return Str(s);
}

void ReadV5(File& f, PanelParams& p, PanelNames& n) {
  RecordV5 r;
  if (!f.get(r)) return;
  p.centerStretch = r.centerStretch != 0, p.sideFrame = r.sideFrame != 0, p.shadowShifted = r.shadowShifted != 0;
  p.shadowOpacity = r.shadowOpacity;
  p.centerColor = r.centerColor, p.borderColor = r.borderColor, p.sideColor = r.sideColor, p.blurColor = r.blurColor;
  p.shadowSize = r.shadowSize, p.shadowOffset = r.shadowOffset, p.borderSize = r.borderSize;
  p.centerScale = r.centerScale, p.topSize = r.topSize, p.bottomSize = r.bottomSize, p.sideSize = r.sideSize;
  p.topCornerSize = r.topCornerSize, p.bottomCornerSize = r.bottomCornerSize;
  p.topOffset = r.topOffset, p.bottomOffset = r.bottomOffset;
  p.sideOffset = r.sideOffset, p.topCornerOffset = r.topCornerOffset, p.bottomCornerOffset = r.bottomCornerOffset;
  for (Str* s : {&n.centerImage, &n.borderImage, &n.topImage, &n.bottomImage, &n.sideImage, &n.topCornerImage,
                 &n.bottomCornerImage, &n.panelImage})
    f.getAsset(*s);
}

void ReadV4(File& f, PanelParams& p, PanelNames& n) {
  RecordV4 r;
  if (!f.get(r)) return;
  p.centerStretch = r.centerStretch != 0, p.shadowOpacity = r.shadowOpacity;
  p.centerColor = r.centerColor, p.borderColor = r.borderColor, p.blurColor = r.blurColor;
  p.shadowOffset = r.shadowOffset, p.shadowSize = r.shadowSize, p.borderSize = r.borderSize;
  p.centerScale = r.centerScale, p.topCornerSize = r.topCornerSize, p.topSize = r.topSize;
  p.bottomSize = r.bottomSize, p.sideSize = r.sideSize;
  p.topCornerOffset = Vec2(r.topCornerOffsetX, r.topCornerOffsetY);
  p.topOffset = r.topOffset, p.bottomOffset = r.bottomOffset;
  p.sideOffset = Vec2(r.sideOffsetX, r.sideOffsetY);
  for (Str* s : {&n.topImage, &n.centerImage, &n.borderImage, &n.topCornerImage, &n.bottomImage, &n.sideImage})
    f.getStr(*s);
}

void ReadV3(File& f, PanelParams& p, PanelNames& n, Bool bgra) {
  RecordV3 r;
  if (!f.get(r)) return;
  p.centerStretch = r.centerStretch != 0, p.shadowOpacity = r.shadowOpacity;
  p.centerColor = bgra ? FromBGRA(r.centerColor) : r.centerColor;
  p.borderColor = bgra ? FromBGRA(r.borderColor) : r.borderColor;
  p.blurColor = bgra ? FromBGRA(r.blurColor) : r.blurColor;
  p.shadowOffset = r.shadowOffset, p.shadowSize = r.shadowSize, p.borderSize = r.borderSize;
  p.centerScale = r.centerScale, p.topCornerSize = r.topCornerSize, p.topSize = r.topSize;
  p.topCornerOffset = Vec2(r.topCornerOffsetX, r.topCornerOffsetY);
  p.topOffset = r.topOffset;
  for (Str* s : {&n.topImage, &n.centerImage, &n.borderImage, &n.topCornerImage}) f.getStr32(*s);
}

void ReadV1(File& f, PanelParams& p, PanelNames& n, Bool blur) {
  RecordV1 r{};
  if (blur) {
    if (!f.get(r)) return;
  } else {  // version 0: the floats follow the border colour
    if (!f.get(&r, 12) || !f.get(&r.centerScale, 16)) return;
    r.blurColor = Color(0, 0, 0, 0);
  }
  p.shadowOpacity = r.shadowOpacity, p.centerStretch = r.centerStretch != 0;
  p.centerColor = FromBGRA(r.centerColor), p.borderColor = FromBGRA(r.borderColor);
  p.blurColor = FromBGRA(r.blurColor);
  p.centerScale = r.centerScale;
  p.borderSize = p.topSize = p.topCornerSize = r.width;
  p.shadowSize = r.shadowSize, p.shadowOffset = r.shadowOffset;
  for (Str* s : {&n.topImage, &n.centerImage, &n.borderImage, &n.topCornerImage}) *s = GetStrZ8(f);
}

} // namespace

Bool ReadPanel(File& f, PanelParams& p, PanelNames& n) {
  p = PanelParams{};
  n = PanelNames{};
  UInt magic = 0;
  if (!f.get(magic) || magic != PanelMagic) return false;
  UInt version = f.getVarUInt();
  if (!f.ok()) return false;
  switch (version) {
    case 5: ReadV5(f, p, n); break;
    case 4: ReadV4(f, p, n); break;
    case 3: ReadV3(f, p, n, false); break;
    case 2: ReadV3(f, p, n, true); break;
    case 1: ReadV1(f, p, n, true); break;
    case 0: ReadV1(f, p, n, false); break;
    default: return false;
  }
  if (!f.ok()) {
    p = PanelParams{};
    n = PanelNames{};
    return false;
  }
  if (version < 5) {
    // What the older versions did not store, as the newest stores it.
    p.sideColor = p.borderColor;
    p.sideFrame = false;
    p.shadowOffset *= p.shadowSize;
    p.bottomCornerSize = p.topCornerSize;
    n.bottomCornerImage = n.topCornerImage;
    p.bottomCornerOffset = Vec2(p.topCornerOffset.x, -p.topCornerOffset.y);
    n.panelImage.clear();
    p.shadowShifted = std::fabs(p.shadowOffset) > 0.000035f;
  }
  return true;
}

/******************************************************************************/
// Loading

void Panel::reset() {
  static_cast<PanelParams&>(*this) = PanelParams{};
  for (ImagePtr* i : {&centerImage, &borderImage, &topImage, &bottomImage, &sideImage, &topCornerImage,
                      &bottomCornerImage})
    i->clear();
  panelImage.clear();
}

Bool Panel::load(File& f, const Str& path) {
  PanelParams p;
  PanelNames n;
  if (!ReadPanel(f, p, n)) {
    reset();
    return false;
  }
  static_cast<PanelParams&>(*this) = p;
  centerImage.require(n.centerImage, path());
  borderImage.require(n.borderImage, path());
  topImage.require(n.topImage, path());
  bottomImage.require(n.bottomImage, path());
  sideImage.require(n.sideImage, path());
  topCornerImage.require(n.topCornerImage, path());
  bottomCornerImage.require(n.bottomCornerImage, path());
  panelImage.require(n.panelImage, path());
  return true;
}

Bool Panel::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name));
  reset();
  return false;
}

/******************************************************************************/
// Geometry

Bool Panel::plainBorder() const { return borderColor.a && !borderImage && borderSize == 0; }

void Panel::paddingOf(const Rect* rect, Rect& p) const {
  p = Rect(0, 0, 0, 0);
  if (panelImage) {
    if (rect) panelImage->padding(*rect, p);
    else panelImage->padding(p);
  }
  if (sideFrame) {
    if (topImage) p.max.y = Max(p.max.y, -topOffset);
    if (bottomImage) p.min.y = Max(p.min.y, bottomOffset);
    if (sideImage) {
      p.min.x = Max(p.min.x, -sideOffset.x);
      p.max.x = Max(p.max.x, -sideOffset.x);
    }
  }
}

void Panel::padding(const Rect& rect, Rect& p) const { paddingOf(&rect, p); }

void Panel::paddingSize(Vec2& s) const {
  Rect p;
  paddingOf(nullptr, p);
  s = Vec2(p.min.x + p.max.x, p.max.y + p.min.y);
}

namespace {
// Width of an image drawn h high, keeping its aspect.
Flt WidthAt(const Image& image, Flt h) { return image.h() ? h * Flt(image.w()) / Flt(image.h()) : 0; }
// The image centred on c, h high; mirrored left-right or upside down.
Rect Centred(const Image& image, const Vec2& c, Flt h, Bool mirror_x, Bool mirror_y) {
  Vec2 half(WidthAt(image, h) / 2, h / 2);
  Rect r(c - half, c + half);
  if (mirror_x) Swap(r.min.x, r.max.x);
  if (mirror_y) Swap(r.min.y, r.max.y);
  return r;
}
} // namespace

Int Panel::sideImages(const Rect& R, PanelSideImage (&out)[9]) const {
  Int n = 0;
  auto add = [&](const ImagePtr& image, const Rect& rect) {
    if (image) out[n++] = PanelSideImage{image(), rect};
  };
  Bool bottom_flipped = bottomImage == topImage, bottom_corner_flipped = bottomCornerImage == topCornerImage;
  if (sideFrame) {
    Rect r = R;
    r.min.x -= sideOffset.x, r.max.x += sideOffset.x, r.min.y += bottomOffset, r.max.y += topOffset;
    add(topImage, Rect(R.min.x - topCornerOffset.x, r.max.y, R.max.x + topCornerOffset.x, r.max.y + topSize));
    Rect bottom(R.min.x - bottomCornerOffset.x, r.min.y - bottomSize, R.max.x + bottomCornerOffset.x, r.min.y);
    if (bottom_flipped) Swap(bottom.min.y, bottom.max.y);
    add(bottomImage, bottom);
    add(sideImage, Rect(r.min.x, r.min.y, r.min.x - sideSize, r.max.y));  // mirrored: min.x > max.x
    add(sideImage, Rect(r.max.x, r.min.y, r.max.x + sideSize, r.max.y));
    if (topCornerImage) {
      Flt w = WidthAt(*topCornerImage, topCornerSize), l = R.min.x - topCornerOffset.x, rr = R.max.x + topCornerOffset.x;
      add(topCornerImage, Rect(l, r.max.y, l - w, r.max.y + topCornerSize));
      add(topCornerImage, Rect(rr, r.max.y, rr + w, r.max.y + topCornerSize));
    }
    if (bottomCornerImage) {
      Flt w = WidthAt(*bottomCornerImage, bottomCornerSize), l = R.min.x - bottomCornerOffset.x,
          rr = R.max.x + bottomCornerOffset.x;
      Flt y0 = r.min.y - bottomCornerSize, y1 = r.min.y;
      if (bottom_corner_flipped) Swap(y0, y1);
      add(bottomCornerImage, Rect(l, y0, l - w, y1));
      add(bottomCornerImage, Rect(rr, y0, rr + w, y1));
    }
  } else {
    Vec2 c = R.center();
    if (topImage) add(topImage, Centred(*topImage, Vec2(c.x, R.max.y + topOffset), topSize, false, false));
    if (bottomImage)
      add(bottomImage, Centred(*bottomImage, Vec2(c.x, R.min.y + bottomOffset), bottomSize, false, bottom_flipped));
    if (sideImage) {
      Flt y = c.y + sideOffset.y;
      add(sideImage, Centred(*sideImage, Vec2(R.min.x - sideOffset.x, y), sideSize, true, false));
      add(sideImage, Centred(*sideImage, Vec2(R.max.x + sideOffset.x, y), sideSize, false, false));
    }
    if (topCornerImage) {
      Flt y = R.max.y + topCornerOffset.y;
      add(topCornerImage, Centred(*topCornerImage, Vec2(R.min.x - topCornerOffset.x, y), topCornerSize, true, false));
      add(topCornerImage, Centred(*topCornerImage, Vec2(R.max.x + topCornerOffset.x, y), topCornerSize, false, false));
    }
    if (bottomCornerImage) {
      Flt y = R.min.y + bottomCornerOffset.y;
      add(bottomCornerImage, Centred(*bottomCornerImage, Vec2(R.min.x - bottomCornerOffset.x, y), bottomCornerSize,
                                     true, bottom_corner_flipped));
      add(bottomCornerImage, Centred(*bottomCornerImage, Vec2(R.max.x + bottomCornerOffset.x, y), bottomCornerSize,
                                     false, bottom_corner_flipped));
    }
  }
  return n;
}

void Panel::outerRect(const Rect& rect, Rect& outer) const {
  if (!panelImage || !panelImage->outerRect(rect, outer)) outer = rect;
  if (shadowOpacity) {
    Rect shadow(rect.min.x + shadowOffset, rect.min.y - shadowOffset, rect.max.x + shadowOffset,
                rect.max.y - shadowOffset);
    outer.include(shadow.extend(Vec2(shadowSize, shadowSize)));
  }
  if (borderColor.a && borderSize < 0) outer.extend(Vec2(-borderSize, -borderSize));
  PanelSideImage sides[9];
  for (Int i = 0, n = sideImages(rect, sides); i < n; i++) {
    const Rect& s = sides[i].rect;  // mirrored ones have min > max
    outer.include(Rect(Min(s.min.x, s.max.x), Min(s.min.y, s.max.y), Max(s.min.x, s.max.x), Max(s.min.y, s.max.y)));
  }
}

/******************************************************************************/
// Cache

static Bool LoadPanel(Panel& panel, const Str& name) { return panel.load(name); }

Cache<Panel> Panels ZR_GLOBAL(Panels)("Panel", 64, LoadPanel);
ZR_GLOBAL_CACHE(Panels);
ZR_CACHE_FRAME_UPDATE(Panels);

} // namespace ZR
