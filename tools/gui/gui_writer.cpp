/*
 * Writes pictures, panel images, panels, atlases and skins to an open File. The order of the put
 * calls is the file format, so moving one changes what a reader sees. WriteImage builds a whole
 * GFX file in memory and appends it, and panel images and atlases embed their pictures through it.
 * The writers return nothing, so the caller checks the File for errors afterwards.
 */
#include "tools/gui/gui_writer.h"

#include "core/uid.h"
#include "image/image_type.h"
#include "tools/gfx/gfx_writer.h"

namespace ZR::GuiTool {

Picture::Picture(Int w, Int h, const Color& fill) : w(w), h(h) {
  pixels.assign(size_t(w * h), fill);
}

// x1 and y1 are exclusive, and the rectangle is clipped to the picture; an empty or reversed one
// paints nothing.
void Picture::fill(Int x0, Int y0, Int x1, Int y1, const Color& c) {
  for (Int y = Max(y0, 0); y < Min(y1, h); y++)
    for (Int x = Max(x0, 0); x < Min(x1, w); x++) at(x, y) = c;
}

void WriteImage(File& f, const Picture& p, Bool soft) {
  GfxHeader header;
  header.w = p.w, header.h = p.h;
  header.type = Byte(ImageType::R8G8B8A8);
  header.mode = Byte(soft ? ImageMode::Soft : ImageMode::Tex2D);
  // The pixels are taken as they lie in memory, so Color must be four bytes in the order R, G, B,
  // A. A 16 x 16 picture gives 1024 bytes.
  Memc<Byte> bytes = GfxFile(header, reinterpret_cast<const Byte*>(p.pixels.data()), Int(p.pixels.size()) * 4);
  f.put(bytes.data(), bytes.elms());
}

/******************************************************************************/
// Panel images

void WritePanelImage(File& f, const PanelImageSource& s) {
  f.put(UInt(0x474D4950));  // "PIMG"
  f.putVarUInt(0);
  Byte flags[4] = {s.uniformColumns, s.extend, s.extendRelativeX, s.extendRelativeY};
  f.put(flags);
  f.put(s.layout);
  WriteImage(f, s.picture, s.soft);
}

/******************************************************************************/
// Panels (layouts drawn in engine/source/gui/panel.cpp)

namespace {

Color ToBGRA(const Color& c) { return Color(c.b, c.g, c.r, c.a); }

// The length leaves out the terminator, but the terminator is written: "ab" puts 2 and then three
// bytes.
void PutStrZ8(File& f, const Str& s) {
  Str8 text(s);
  f.put(Int(text.length()));
  f.put(text(), text.length() + 1);
}

} // namespace

void WritePanel(File& f, const PanelParams& p, const PanelNames& n, Int version) {
  f.put(UInt(0x4C545347));  // "GSTL"
  f.putVarUInt(UInt(version));
  // Older versions store the shadow's offset as a fraction of its size.
  Flt offset = (version >= 5 || p.shadowSize == 0) ? p.shadowOffset : p.shadowOffset / p.shadowSize;
  // Fills the places in older layouts that no field of PanelParams supplies.
  Flt unused = 0;
  if (version >= 5) {
    f.put(Byte(p.centerStretch)), f.put(Byte(p.sideFrame)), f.put(Byte(p.shadowShifted)), f.put(p.shadowOpacity);
    f.put(p.centerColor), f.put(p.borderColor), f.put(p.sideColor), f.put(p.blurColor);
    for (Flt x : {p.shadowSize, p.shadowOffset, p.borderSize, p.centerScale, p.topSize, p.bottomSize, p.sideSize,
                  p.topCornerSize, p.bottomCornerSize, p.topOffset, p.bottomOffset})
      f.put(x);
    f.put(p.sideOffset), f.put(p.topCornerOffset), f.put(p.bottomCornerOffset);
    for (const Str* s : {&n.centerImage, &n.borderImage, &n.topImage, &n.bottomImage, &n.sideImage,
                         &n.topCornerImage, &n.bottomCornerImage, &n.panelImage})
      f.putAsset(*s);
  } else if (version == 4) {
    f.put(Byte(p.centerStretch)), f.put(p.shadowOpacity);
    f.put(p.centerColor), f.put(p.borderColor), f.put(p.blurColor);
    for (Flt x : {offset, p.shadowSize, p.borderSize, p.centerScale, p.topCornerSize, p.topSize, p.bottomSize,
                  p.sideSize, p.topCornerOffset.x, p.topCornerOffset.y, unused, p.topOffset, unused, p.bottomOffset,
                  p.sideOffset.x, p.sideOffset.y})
      f.put(x);
    for (const Str* s : {&n.topImage, &n.centerImage, &n.borderImage, &n.topCornerImage, &n.bottomImage, &n.sideImage})
      f.putStr(*s);
  } else if (version >= 2) {
    // Versions 2 and 3 share this layout and differ only in the order of the colour channels.
    Bool bgra = version == 2;
    f.put(Byte(p.centerStretch)), f.put(p.shadowOpacity);
    for (const Color& c : {p.centerColor, p.borderColor, p.blurColor}) f.put(bgra ? ToBGRA(c) : c);
    for (Flt x : {offset, p.shadowSize, p.borderSize, p.centerScale, p.topCornerSize, p.topSize, p.topCornerOffset.x,
                  p.topCornerOffset.y, unused, p.topOffset})
      f.put(x);
    for (const Str* s : {&n.topImage, &n.centerImage, &n.borderImage, &n.topCornerImage}) f.putStr32(*s);
  } else {
    // Opacity precedes the stretch byte here, unlike in the later versions, and a zero UShort
    // follows them.
    f.put(p.shadowOpacity), f.put(Byte(p.centerStretch)), f.put(UShort(0));
    f.put(ToBGRA(p.centerColor)), f.put(ToBGRA(p.borderColor));
    if (version == 1) f.put(ToBGRA(p.blurColor));
    for (Flt x : {p.centerScale, p.borderSize, p.shadowSize, offset}) f.put(x);
    for (const Str* s : {&n.topImage, &n.centerImage, &n.borderImage, &n.topCornerImage}) PutStrZ8(f, *s);
  }
}

/******************************************************************************/
// Atlases (layout drawn in engine/source/gui/image_atlas.cpp)

void WriteAtlas(File& f, const Memc<ImageAtlasPart>& parts, const std::vector<Picture>& pages, Int version, Bool soft) {
  f.put(UInt(0x41474D49));  // "IMGA"
  f.putVarUInt(UInt(version));
  f.putVarUInt(UInt(parts.elms()));
  for (const ImageAtlasPart& p : parts) {
    f.put(p.byte0);
    if (version >= 1) f.put(p.byte1);
    f.put(p.block), f.put(p.pair0), f.put(p.pair1), f.put(p.pair2), f.put(p.pair3);
    if (version >= 1) f.putStr(p.name);
    else f.putStr32(p.name);
  }
  // The page count is of variable length only from version 1, while the part count above is so in
  // every version.
  if (version >= 1) f.putVarUInt(UInt(pages.size()));
  else f.put(UInt(pages.size()));
  for (const Picture& page : pages) WriteImage(f, page, soft);
}

/******************************************************************************/
// Skins

namespace {

// Handed to GuiSkinFile::Body, which walks the skin and calls one of these methods per field. Body
// sets the order, and this struct only decides how each kind of value is stored.
struct SkinWriter {
  File& f;
  UInt text_line_version;
  // Every version is 0 but textLine's (the one section whose newest is 1).
  Bool version(UInt& v, UInt newest) {
    // Caps the requested version at the section's newest: asking for 1 still stores 0 where 0 is
    // the newest.
    v = Min(newest, text_line_version);
    f.putVarUInt(v);
    return true;
  }
  void color(Color& c) { f.put(c); }
  void flt(Flt& x) { f.put(x); }
  void flag(Bool& b) { f.putByte(b ? 1 : 0); }
  void asset(Str& name) { f.putAsset(name); }
  void id(Str& name) {
    UID id;
    // A name that is not a 24-character encoded id is stored as a zero id, so the field keeps its
    // place in the file. Clearing also removes anything a failed decode left behind.
    if (name.length() != 24 || !DecodeFileName(name(), id)) id.zero();
    f.putUID(id);
  }
};

} // namespace

void WriteGuiSkin(File& f, const GuiSkinSource& skin, UInt text_line_version) {
  GuiSkinSource copy = skin;  // the walk takes its fields by reference
  f.put(GuiSkinFile::Magic);
  f.putByte(0);
  SkinWriter w{f, text_line_version};
  GuiSkinFile::Body(w, copy);
}

} // namespace ZR::GuiTool
