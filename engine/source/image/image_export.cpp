// Image export: the choice of writer by extension, and the formats written
// field by field here: BMP, TGA, ICO and ICNS. PNG, JPEG, WebP and TIFF go
// through their libraries (image_export_libs.cpp).
//
// Sections: shared steps | dispatch | BMP | TGA | ICO | ICNS

#include "image/image_export.h"

#include <cstring>

#include "core/mem_c.h"
#include "core/str.h"
#include "core/util.h"

namespace ZR {

using namespace ImageExport;

/******************************************************************************/
// Shared steps

const Image* ImageExport::Source(const Image& img, Image& temp, ImageType cube_type, Bool (*direct)(ImageType),
                                 ImageType convert) {
  const Image* src = &img;
  if (img.cube()) {
    if (!temp.fromCube(img, cube_type, Int(ImageMode::Soft))) return nullptr;
    src = &temp;
  }
  if (!direct(src->hw_type) &&
      !src->copyTry(temp, -1, -1, 1, convert, Int(ImageMode::Soft), 1, ImageFilter::Adaptive, true, false, false,
                    false, true))
    return nullptr;
  return direct(src->hw_type) ? src : &temp;
}

namespace {

// Bytes per pixel of BMP and TGA: grey for one channel, with alpha when the
// type has alpha bits, else blue-green-red.
Int PixelBytes(ImageType type) {
  const ImageTypeInfo& t = TypeInfo(type);
  return t.channels == 1 ? 1 : t.a ? 4 : 3;
}

// The source of BMP and TGA: block types decoded to B8G8R8A8.
const Image* BgrSource(const Image& img, Image& temp) {
  return Source(img, temp, IsCompressed(img.type) ? ImageType::B8G8R8A8 : img.type, NotBlock, ImageType::B8G8R8A8);
}

// Row y as b bytes a pixel (grey; blue, green, red; and alpha), copied
// where the stored bytes already are in that order.
void BgrRow(const Image& img, Int y, Int b, Byte* out) {
  Int w = img.w();
  const Byte* row = img.data + IntPtr(y) * img.pitch;
  if ((b == 1 && img.byte_pp == 1) || (b == 3 && img.hw_type == ImageType::B8G8R8) ||
      (b == 4 && img.hw_type == ImageType::B8G8R8A8)) {
    std::memcpy(out, row, size_t(w) * b);
    return;
  }
  for (Int x = 0; x < w; x++, out += b) {
    if (b == 1) {
      out[0] = ScalarByte(img.scalar(x, y));
      continue;
    }
    Color c = img.color(x, y);
    out[0] = c.b, out[1] = c.g, out[2] = c.r;
    if (b == 4) out[3] = c.a;
  }
}

/******************************************************************************/
// BMP
//
//   offset size
//    0     2   "BM"                  14   4  40 (information header)
//    2     4   file size             18   4  width
//    6     4   0                     22   4  height (positive: bottom-up rows)
//   10     4   data offset           26   2  1 plane
//                                    28   2  bits per pixel
//                                    30   4  0 (no compression)
//                                    34   4  row size x height
//                                    38   8  2,834 pixels per metre, twice
//                                    46   8  colours used and important: 256 for grey, else 0
//   54  1,024  grey only: (i, i, i, 255) as blue, green, red, reserved
// Rows padded with zeros to whole 4-byte groups, last row first.

struct BmpInfo {
  UInt header_size, width, height;
  UShort planes, bits;
  UInt compression, image_size, ppm_x, ppm_y, colors, important;
};
static_assert(sizeof(BmpInfo) == 40, "the information header");

// The information header, the grey palette and the rows (from offset 14
// on); ICO entries take it alone with a height field of twice the height.
Bool WriteBmpBody(File& f, const Image& img, Int b, Int height_field) {
  Int w = img.w(), h = img.h(), row = Ceil4(b * w);
  UInt colors = b == 1 ? 256 : 0;
  BmpInfo info{40, UInt(w), UInt(height_field), 1, UShort(8 * b), 0, UInt(row) * UInt(h), 2834, 2834, colors, colors};
  f.put(info);
  if (b == 1)
    for (Int i = 0; i < 256; i++) {
      Byte entry[4] = {Byte(i), Byte(i), Byte(i), 255};
      f.put(entry, 4);
    }
  Memc<Byte> line;
  line.setNum(row);
  std::memset(line.data(), 0, size_t(row));
  for (Int y = h - 1; y >= 0; y--) {
    BgrRow(img, y, b, line.data());
    if (!f.put(line.data(), row)) return false;
  }
  return f.ok();
}

/******************************************************************************/
// TGA: an 18-byte header, then the rows top to bottom, unpadded.

struct TgaHeader {
  Byte id_length, color_map_type, image_type;
  Byte color_map[5];
  UShort x, y, width, height;
  Byte bits, descriptor;
};
static_assert(sizeof(TgaHeader) == 18, "the TGA header");

/******************************************************************************/
// ICO: a directory of up to two entries, each a PNG or a BMP body.

struct IcoEntry {
  Byte width, height, colors, reserved;
  UShort planes, bits;
  UInt bytes, offset;
};
static_assert(sizeof(IcoEntry) == 16, "the ICO directory entry");

// The image fitted into 48 x 48 keeping its shape (each side at least 1).
Bool FitIcon(const Image& img, Image& out) {
  Int w = img.w(), h = img.h();
  if (w > 48) h = Max(1, h * 48 / w), w = 48;
  if (h > 48) w = Max(1, w * 48 / h), h = 48;
  return img.copyTry(out, w, h, 1, ImageType::B8G8R8A8, Int(ImageMode::Soft), 1, ImageFilter::Adaptive, true, true,
                     false, false, true);
}

struct IconPart {
  File data;
  Int w = 0, h = 0;
};

Bool BmpEntry(const Image& img, IconPart& part) {
  Image fitted;
  if (!FitIcon(img, fitted)) return false;
  part.data.writeMem();
  part.w = fitted.w();
  part.h = fitted.h();
  return WriteBmpBody(part.data, fitted, 4, 2 * fitted.h());
}

Bool PngEntry(const Image& img, IconPart& part) {
  part.data.writeMem();
  part.w = img.w();
  part.h = img.h();
  return img.savePNG(part.data, 1);
}

/******************************************************************************/
// ICNS (lengths big-endian): "icns", the file's length, then elements of
// {type code, length with its 8 header bytes, data}. Small sizes hold 24-bit
// colour packed channel by channel and a separate 8-bit mask; large ones a
// PNG.

// Packets of one channel: a control byte below 128 and that many + 1
// literal bytes, or one of 128 and above and a byte repeated control - 125
// times. Three equal bytes start a run.
void IcnsChannel(File& f, const Image& img, Int channel) {
  Byte literal[128];
  Int pending = 0;
  auto flush = [&] {
    if (!pending) return;
    f.putByte(Byte(pending - 1));
    f.put(literal, pending);
    pending = 0;
  };
  Int w = img.w(), n = w * img.h();
  auto at = [&](Int i) { return img.data[IntPtr(i / w) * img.pitch + (i % w) * 4 + channel]; };
  for (Int i = 0; i < n;) {
    Byte v = at(i);
    Int run = 1;
    while (run < 130 && i + run < n && at(i + run) == v) run++;
    if (run >= 3) {
      flush();
      f.putByte(Byte(run + 125));
      f.putByte(v);
      i += run;
      continue;
    }
    literal[pending++] = v;
    i++;
    if (pending == 128) flush();
  }
  flush();
}

struct IcnsElement {
  CChar8* code;
  File data;
};

} // namespace

/******************************************************************************/
// Dispatch

Bool Image::exportFile(const Str& name, Flt rgb_quality, Flt alpha_quality, Flt compression_level,
                       Int sub_sampling) const {
  Str ext = GetExt(name);
  auto is = [&](CChar8* e) { return Compare(ext(), e, false) == 0; };
  if (is("gfx")) return save(name);
  if (is("bmp")) return saveBMP(name);
  if (is("png")) return savePNG(name, compression_level);
  if (is("jpg")) return saveJPG(name, rgb_quality, sub_sampling);
  if (is("webp")) return saveWEBP(name, rgb_quality, alpha_quality);
  if (is("tga")) return saveTGA(name);
  if (is("tif")) return saveTIF(name, compression_level);
  if (is("ico")) return saveICO(name);
  if (is("icns")) return saveICNS(name);
  return false;  // "dds" among the rest: no writer
}

Bool Image::saveBMP(const Str& name) const { return SaveNamed(name, [&](File& f) { return saveBMP(f); }); }
Bool Image::saveTGA(const Str& name) const { return SaveNamed(name, [&](File& f) { return saveTGA(f); }); }
Bool Image::saveICO(const Str& name) const { return SaveNamed(name, [&](File& f) { return saveICO(f); }); }
Bool Image::saveICNS(const Str& name) const { return SaveNamed(name, [&](File& f) { return saveICNS(f); }); }
Bool Image::savePNG(const Str& name, Flt level) const {
  return SaveNamed(name, [&](File& f) { return savePNG(f, level); });
}
Bool Image::saveJPG(const Str& name, Flt quality, Int sub_sampling) const {
  return SaveNamed(name, [&](File& f) { return saveJPG(f, quality, sub_sampling); });
}
Bool Image::saveWEBP(const Str& name, Flt rgb_quality, Flt alpha_quality) const {
  return SaveNamed(name, [&](File& f) { return saveWEBP(f, rgb_quality, alpha_quality); });
}
Bool Image::saveTIF(const Str& name, Flt level) const {
  return SaveNamed(name, [&](File& f) { return saveTIF(f, level); });
}

/******************************************************************************/
// BMP and TGA

Bool Image::saveBMP(File& f) const {
  if (!is()) return false;
  Image temp;
  const Image* src = BgrSource(*this, temp);
  if (!src) return false;
  LevelLock lock(*src, LockMode::Read);
  if (!lock) return false;
  Int b = PixelBytes(type), offset = b == 1 ? 54 + 1024 : 54;
  UInt image_size = UInt(Ceil4(b * src->w())) * UInt(src->h());
  f.put(UShort(0x4D42));
  f.put(UInt(image_size + offset));
  f.put(UInt(0));
  f.put(UInt(offset));
  return WriteBmpBody(f, *src, b, src->h()) && f.ok();
}

// Its sides are 16-bit fields: larger images cannot be written.
Bool Image::saveTGA(File& f) const {
  if (!is()) return false;
  Image temp;
  const Image* src = BgrSource(*this, temp);
  if (!src || src->w() > 0xFFFF || src->h() > 0xFFFF) return false;
  LevelLock lock(*src, LockMode::Read);
  if (!lock) return false;
  Int b = PixelBytes(type), w = src->w();
  TgaHeader header{};
  header.image_type = b == 1 ? 3 : 2;
  header.width = UShort(w);
  header.height = UShort(src->h());
  header.bits = Byte(8 * b);
  header.descriptor = 0x20;
  f.put(header);
  Memc<Byte> line;
  line.setNum(w * b);
  for (Int y = 0; y < src->h(); y++) {
    BgrRow(*src, y, b, line.data());
    if (!f.put(line.data(), w * b)) return false;
  }
  return f.ok();
}

/******************************************************************************/
// ICO: a large image keeps a PNG of its own size and a BMP fitted into
// 48 x 48; a small one its BMP and a PNG of half its size (when that is at
// least 16); one in between a BMP fitted into 48 x 48 and a PNG of its own.

Bool Image::saveICO(File& f) const {
  if (!is()) return false;
  IconPart parts[2];
  Int n = 0;
  auto bmp = [&] { n += BmpEntry(*this, parts[n]); };
  auto png = [&](const Image& img) { n += PngEntry(img, parts[n]); };
  Int w = this->w(), h = this->h();
  if (Max(w, h) > 95) {
    png(*this);
    bmp();
  } else {
    bmp();
    Int hw = Max(1, w / 2), hh = Max(1, h / 2);
    Image half;
    if (!n) {
      // no BMP, nothing to pair a PNG with
    } else if (parts[0].w != w || parts[0].h != h) {
      png(*this);
    } else if (Max(hw, hh) >= 16 && copyTry(half, hw, hh, 1, IsCompressed(type) ? ImageType::R8G8B8A8 : type,
                                            Int(ImageMode::Soft), 1, ImageFilter::Adaptive, true, true, false, false,
                                            true)) {
      png(half);
    }
  }
  if (!n) return false;
  f.put(UShort(0));
  f.put(UShort(1));
  f.put(UShort(n));
  UInt offset = 6 + 16 * n;
  for (Int i = 0; i < n; i++) {
    IcoEntry e{};
    e.width = Byte(parts[i].w >= 256 ? 0 : parts[i].w);
    e.height = Byte(parts[i].h >= 256 ? 0 : parts[i].h);
    e.planes = 1;
    e.bits = 32;
    e.bytes = UInt(parts[i].data.size());
    e.offset = offset;
    offset += e.bytes;
    f.put(e);
  }
  for (Int i = 0; i < n; i++) {
    parts[i].data.pos(0);
    if (!parts[i].data.copy(f)) return false;
  }
  return f.ok();
}

/******************************************************************************/
// ICNS: a base size s from the image's sides (a power of two of 16..512,
// never 64), then up to three sizes halving from it, down to 16.

Bool Image::saveICNS(File& f) const {
  if (!is()) return false;
  Int s = Int(NearestPow2(UInt(w() + h() + 1) / 2));
  if (s >= 512) s = 512;
  if (s <= 16) s = 16;
  if (s == 64) s = 128;
  ImageType resample_type = IsCompressed(type) ? ImageType::R8G8B8A8 : type;
  auto resample = [&](const Image& from, Image& to, Int size, ImageType t) {
    return from.copyTry(to, size, size, 1, t, Int(ImageMode::Soft), 1, ImageFilter::Adaptive, true, true, false, false,
                        true);
  };
  Image base;
  const Image* img = this;
  if (w() != s || h() != s) {
    if (!resample(*this, base, s, resample_type)) return false;
    img = &base;
  }
  IcnsElement elements[6];
  Int n = 0;
  for (Int slot = 0, size = s; slot < 3 && size >= 16; slot++, size /= 2) {
    if (size > 64) {
      Image scaled;
      const Image* png = img;
      if (size != s) {
        if (!resample(*img, scaled, size, resample_type)) return false;
        png = &scaled;
      }
      IcnsElement& e = elements[n++];
      e.code = size == 128 ? "ic07" : size == 256 ? "ic08" : "ic09";
      e.data.writeMem();
      if (!png->savePNG(e.data, 1)) return false;
      continue;
    }
    Int stored = size == 64 ? 48 : size;
    Image rgba;
    const Image* src = img;
    if (!(img->soft() && img->hw_type == ImageType::R8G8B8A8 && img->mip_maps == 1 && img->w() == stored &&
          img->h() == stored)) {
      if (!resample(*img, rgba, stored, ImageType::R8G8B8A8)) return false;
      src = &rgba;
    }
    IcnsElement& color = elements[n++];
    IcnsElement& mask = elements[n++];
    color.code = stored == 16 ? "is32" : stored == 32 ? "il32" : "ih32";
    mask.code = stored == 16 ? "s8mk" : stored == 32 ? "l8mk" : "h8mk";
    color.data.writeMem();
    mask.data.writeMem();
    if (stored * stored * 4 > 65535) color.data.put(UInt(0));
    for (Int c = 0; c < 3; c++) IcnsChannel(color.data, *src, c);
    for (Int y = 0; y < stored; y++)
      for (Int x = 0; x < stored; x++) mask.data.putByte(src->data[IntPtr(y) * src->pitch + x * 4 + 3]);
  }
  if (!n) return false;
  UInt total = 8;
  for (Int i = 0; i < n; i++) total += UInt(elements[i].data.size()) + 8;
  f.put("icns", 4);
  PutBE32(f, total);
  for (Int i = 0; i < n; i++) {
    f.put(elements[i].code, 4);
    PutBE32(f, UInt(elements[i].data.size()) + 8);
    elements[i].data.pos(0);
    if (!elements[i].data.copy(f)) return false;
  }
  return f.ok();
}

} // namespace ZR
