// The engine's image file "GFX" and the "Image" cache.
//
//   offset size
//        0    4  magic 'G' 'F' 'X' 0
//        4    1  version (variable-length unsigned; 4 is written)
//        5    4  width  (Int32)          version 3 and 4 header
//        9    4  height (Int32)
//       13    4  depth  (Int32)
//       17    1  type (ImageType)
//       18    1  mode (0 2D, 1 3D, 2 cube, 3 soft)
//       19    1  mip levels
//       20       levels: for each level, each face (six for a cube), each
//                slice: ImageRows rows of ImagePitch bytes, nothing between
//
// Versions 0 to 2 have other headers, older type numbers and (0 and 1)
// other row lengths; they are read, never written. Everything from the
// version on is the body, which fonts embed without the magic.
//
// A device image larger than the display allows skips the file's largest
// levels; a stored type the device cannot hold is converted level by level.
// Sizes are checked against the bytes the file holds before anything is
// allocated.
//
// Sections: headers | reading levels | loadData | saveData | files | cache

#include "core/fs.h"
#include "core/global_order.h"
#include "graphics/display.h"
#include "image/image.h"
#include "image/image_export.h"
#include "image/image_internal.h"

namespace ZR {

namespace {

constexpr UInt GfxMagic = 0x00584647;  // "GFX\0"
constexpr UInt GfxVersion = 4;

/******************************************************************************/
// Headers

using T = ImageType;
// Type numbers of version 3 files, and of versions 0 to 2; None past the end.
constexpr ImageType TypesV3[] = {T::None, T::B8G8R8A8, T::R8G8B8A8, T::R8G8B8, T::R8G8, T::R8, T::A8, T::L8,
                                 T::L8A8, T::BC2, T::BC3, T::I8, T::I16, T::I24, T::I32, T::F16, T::F32,
                                 T::F16_2, T::F32_2, T::F16_3, T::F32_3, T::F16_4, T::F32_4, T::PVRTC2, T::PVRTC4,
                                 T::ETC1, T::None};
constexpr ImageType TypesV0[] = {T::None, T::B8G8R8A8, T::B8G8R8A8, T::R8G8B8, T::None, T::None, T::None, T::A8,
                                 T::A8, T::L8, T::I16, T::None, T::L8A8, T::BC2, T::BC3, T::I8, T::I16, T::I24,
                                 T::I32, T::F16, T::F32, T::F16_2, T::F32_2, T::F16_3, T::F32_3, T::F16_4, T::F32_4};

ImageType OldType(const ImageType* table, Int entries, Int number) {
  return InRange(number, entries) ? table[number] : ImageType::None;
}

struct Header {
  UInt version = 0;
  Int w = 0, h = 0, d = 1;
  ImageType type = ImageType::None;
  Int mode = 0, levels = 0;
};

Bool ReadHeader(File& f, Header& hd) {
  f.getVarUInt(hd.version);
  if (hd.version > GfxVersion) return false;
  Byte type = 0, mode = 0, levels = 0, ignored;
  if (hd.version >= 3) {
    f.get(hd.w), f.get(hd.h), f.get(hd.d), f.get(type), f.get(mode), f.get(levels);
    hd.type = (hd.version == 4) ? ImageType(type) : OldType(TypesV3, Elms(TypesV3), type);
  } else if (hd.version >= 1) {
    f.get(ignored), f.get(hd.w), f.get(hd.h), f.get(hd.d), f.get(ignored), f.get(type), f.get(mode), f.get(levels);
    if (mode == 2 && hd.d == 6) hd.d = 1;
  } else {
    f.get(ignored), f.get(hd.w), f.get(hd.h), f.get(ignored), f.get(type), f.get(levels), f.get(mode);
    hd.d = 1;
    if (mode == 1) mode = Byte(ImageMode::Soft);
  }
  if (hd.version <= 2) {
    hd.type = OldType(TypesV0, Elms(TypesV0), type);
    if (type == 6) f.pos(f.pos() + 1024);  // a palette nothing reads
  }
  hd.mode = mode;
  hd.levels = levels;
  return f.ok();
}

/******************************************************************************/
// Reading levels

Bool Skip(File& f, Long bytes) {
  if (bytes > f.left()) {
    f.pos(f.size());
    f.clearOk();
    return false;
  }
  return f.pos(f.pos() + bytes);
}

Int Faces(Int mode) { return IsCube(ImageMode(mode)) ? 6 : 1; }

// Row length and count of level i as the file stores it.
struct FileRows {
  Long pitch, rows;
};
FileRows RowsOf(const Header& hd, Int i, const IntVec& level) {
  if (hd.version >= 2) return {ImagePitchLong(hd.w, hd.h, i, hd.type), ImageRowsLong(hd.w, hd.h, i, hd.type)};
  const ImageTypeInfo& info = TypeInfo(hd.type);
  if (info.compressed) return {Long(info.bit_pp) * Max<Long>(4 * Long(level.x), 16) / 8, (Long(level.y) + 3) / 4};
  return {Long(info.bit_pp) * level.x / 8, level.y};
}

// Whether every level the header names fits in the bytes left, counted in
// 64 bits without overflow: a damaged header must fail before allocating.
// A header without levels, or of a type without bits (the separator row,
// "NULL"), has no pixels to give, however large its image.
Bool LevelsFit(const Header& hd, Long left) {
  if (hd.w <= 0 || hd.h <= 0 || hd.d <= 0) return true;  // creation refuses these on its own
  if (hd.levels < 1 || (ImageTypeValid(hd.type) && !TypeInfo(hd.type).bit_pp)) return false;
  Int faces = Faces(hd.mode);
  for (Int i = 0; i < hd.levels; i++) {
    IntVec level(MipSide(hd.w, i), MipSide(hd.h, i), MipSide(hd.d, i));
    FileRows fr = RowsOf(hd, i, level);
    Long bytes = fr.pitch;
    for (Long factor : {fr.rows, Long(level.z), Long(faces)}) {
      if (factor && bytes > left / factor) return false;
      bytes *= factor;
    }
    left -= bytes;
  }
  return true;
}

// Reads one face of one level into target's locked level (level_rows rows
// of the target), the file holding rows of pitch bytes, rows rows per slice.
void ReadFace(File& f, Image& target, Int level_rows, Long pitch, Long rows) {
  Long n = Min<Long>(pitch, target.pitch), r = Min<Long>(rows, level_rows);
  for (Int z = 0; z < target.lock_size.z; z++) {
    Byte* slice = target.data + IntPtr(z) * target.slice_pitch;
    if (pitch == target.pitch) {
      f.getNoFill(slice, Int(r * pitch));
    } else {
      for (Long y = 0; y < r; y++) {
        f.getNoFill(slice + y * target.pitch, Int(n));
        Skip(f, pitch - n);
      }
    }
    Skip(f, (rows - r) * pitch);
  }
}

Int TargetRows(const Image& img, Int mip) {
  return ImageRows(img.hw_size.x, img.hw_size.y, img.soft() ? 0 : mip, img.hw_type);
}

// A file in plain memory whose rows are the texture level's own goes up
// straight from the file's bytes: the same as writing the level through a
// lock, without copying it first.
Bool UploadFromMemory(File& f, Image& img, Int j, Int face, const FileRows& fr) {
  Gpu::Texture* tex = img.tex2d ? img.tex2d : img.tex3d;
  if (!tex || img.lock_count || img.mode == ImageMode::Staging || !f.memFast() || f.cipher()) return false;
  Int rows = TargetRows(img, j), slices = (img.mode == ImageMode::Tex3D) ? MipSide(img.size.z, j) : 1;
  // The upload fills the whole level: the file must hold every slice of it.
  Int hw_slices = (img.mode == ImageMode::Tex3D) ? MipSide(img.hw_size.z, j) : 1;
  if (fr.pitch != ImagePitch(img.hw_size.x, img.hw_size.y, j, img.hw_type) || fr.rows != rows || slices != hw_slices)
    return false;
  Long bytes = fr.pitch * fr.rows * slices;
  if (bytes > f.left()) return false;
  Gpu::update(tex, ImagePrivate::Subresource(img, j, face), nullptr,
              Gpu::SubresourceData{f.memFast(), Int(fr.pitch), Int(fr.pitch * fr.rows)});
  return f.pos(f.pos() + bytes);
}

// Reads one face of file level i into image level j: directly when the
// image holds the stored type at that size, else through a soft copy that is
// converted (and resized) in.
Bool ReadLevelFace(File& f, Image& img, const Header& hd, Int i, Int j, Int face, const IntVec& level) {
  FileRows fr = RowsOf(hd, i, level);
  IntVec image_level(MipSide(img.size.x, j), MipSide(img.size.y, j), MipSide(img.size.z, j));
  if (img.hw_type == hd.type && level == image_level) {
    if (UploadFromMemory(f, img, j, face, fr)) return true;
    if (!img.lock(LockMode::Write, j, face)) return false;
    ReadFace(f, img, TargetRows(img, j), fr.pitch, fr.rows);
    img.unlock();
    return true;
  }
  Image temp;
  if (!temp.createTry(level.x, level.y, level.z, hd.type, ImageMode::Soft, 1, false)) return false;
  ReadFace(f, temp, TargetRows(temp, 0), fr.pitch, fr.rows);
  return img.injectMipMap(temp, j, face, ImageFilter::Adaptive, true, false);
}

// Old soft R8G8B8 images stored blue, green, red.
void SwapRedBlue(Image& img) {
  for (Int z = 0; z < img.lock_size.z; z++)
    for (Int y = 0; y < img.lock_size.y; y++) {
      Byte* p = img.data + IntPtr(z) * img.slice_pitch + IntPtr(y) * img.pitch;
      for (Int x = 0; x < img.lock_size.x; x++, p += 3) Swap(p[0], p[2]);
    }
}

} // namespace

/******************************************************************************/
// loadData

Bool Image::loadData(File& f, ImageType alt_type) {
  Header hd;
  Bool ok = ReadHeader(f, hd) && LevelsFit(hd, f.left());
  if (ok && hd.version >= 3) {
    Int w = hd.w, h = hd.h, d = hd.d, levels = hd.levels;
    Int max = ImagePrivate::DeviceMaxTexSize();
    if (ImageMode(hd.mode) != ImageMode::Soft && max > 0)
      while (Max(w, h, d) > max) {
        w = Max(1, w >> 1), h = Max(1, h >> 1), d = Max(1, d >> 1);
        levels = Max(1, levels - 1);
      }
    ok = createTryEx(w, h, d, hd.type, ImageMode(hd.mode), levels, 1, alt_type);
    Int faces = Faces(hd.mode);
    for (Int i = 0, j = 0; ok && i < hd.levels; i++) {
      IntVec level(MipSide(hd.w, i), MipSide(hd.h, i), MipSide(hd.d, i));
      Bool used = level.x <= size.x && level.y <= size.y && level.z <= size.z && j < mip_maps;
      if (!used && i != hd.levels - 1) {
        Skip(f, ImageFaceSizeLong(hd.w, hd.h, i, hd.type) * level.z * faces);
        continue;
      }
      for (Int face = 0; ok && face < faces; face++) ok = ReadLevelFace(f, *this, hd, i, j, face, level);
      j++;
    }
  } else if (ok) {
    ok = createTryEx(hd.w, hd.h, hd.d, hd.type, ImageMode(hd.mode), hd.levels, 1, alt_type);
    Int faces = Faces(hd.mode);
    Bool swap = (ImageMode(hd.mode) == ImageMode::Soft && hd.type == ImageType::R8G8B8);
    for (Int i = 0; ok && i < mip_maps; i++)
      for (Int face = 0; ok && face < faces; face++) {
        Bool direct = (hw_type == hd.type);
        Image temp;
        IntVec level(MipSide(size.x, i), MipSide(size.y, i), MipSide(size.z, i));
        Image& target = direct ? *this : temp;
        ok = direct ? lock(LockMode::Write, i, face)
                    : temp.createTry(level.x, level.y, level.z, hd.type, ImageMode::Soft, 1, false);
        if (!ok) break;
        FileRows fr = RowsOf(hd, i, target.lock_size);
        ReadFace(f, target, TargetRows(target, direct ? i : 0), fr.pitch, fr.rows);
        if (swap) SwapRedBlue(target);
        if (direct) unlock();
        else ok = injectMipMap(temp, i, face, ImageFilter::Adaptive, true, false);
      }
  }
  ok = ok && f.ok();
  if (!ok) del();
  return ok;
}

/******************************************************************************/
// saveData

Bool Image::saveData(File& f) const {
  if (Int(mode) > Int(ImageMode::Soft)) return false;
  ImageType stored = type;
  switch (type) {
    case ImageType::PVRTC2: case ImageType::PVRTC4: case ImageType::ETC2: case ImageType::ETC2_A1:
    case ImageType::ETC2_A8: stored = hw_type; break;  // no encoder: keep what is held
    default: break;
  }
  f.putByte(Byte(GfxVersion));
  f.put(size.x), f.put(size.y), f.put(size.z);
  f.putByte(Byte(stored)), f.putByte(Byte(mode)), f.putByte(mip_maps);
  Int faces = cube() ? 6 : 1;
  for (Int i = 0; i < mip_maps; i++)
    for (Int face = 0; face < faces; face++) {
      Image temp;
      const Image* level = this;
      Int mip = i;
      if (stored != hw_type) {
        if (!extractMipMap(temp, stored, Int(ImageMode::Soft), i, face)) return false;
        level = &temp;
        mip = 0;
      }
      if (!level->lockRead(mip, face)) return false;
      Int pitch = ImagePitch(size.x, size.y, i, stored), rows = ImageRows(size.x, size.y, i, stored);
      Int n = Min(pitch, level->pitch), r = Min(rows, TargetRows(*level, mip));
      for (Int z = 0; z < level->lock_size.z; z++) {
        const Byte* slice = level->data + IntPtr(z) * level->slice_pitch;
        if (pitch == level->pitch) {
          f.put(slice, r * pitch);
        } else {
          for (Int y = 0; y < r; y++) {
            f.put(slice + IntPtr(y) * level->pitch, n);
            f.put(nullptr, pitch - n);
          }
        }
        f.put(nullptr, (rows - r) * pitch);
      }
      level->unlock();
    }
  return f.ok();
}

/******************************************************************************/
// Files

Bool Image::load(File& f) {
  UInt magic = 0;
  if (f.get(magic) && magic == GfxMagic) return loadData(f, ImageType::R8G8B8A8);
  del();
  return false;
}

Bool Image::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f);
  del();
  return false;
}

Bool Image::save(File& f) const {
  f.put(GfxMagic);
  return saveData(f);
}

Bool Image::save(const Str& name) const {
  return ImageExport::SaveNamed(name, [&](File& f) { return save(f); });
}

/******************************************************************************/
// Cache

static Bool LoadImage(Image& image, const Str& file) { return image.load(file); }

Cache<Image> Images ZR_GLOBAL(Images)("Image", 64, LoadImage);
ZR_GLOBAL_CACHE(Images);
ZR_CACHE_FRAME_UPDATE(Images);

// The display's shut deletes every cached image while the device still exists.
static const GlobalStep ImagesDelHooked ZR_GLOBAL(Images) = (DisplayHook.imagesDel = [] { Images.del(); }, true);

} // namespace ZR
