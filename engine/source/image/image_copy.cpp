// Conversions between images: copyTry (any size, type, mode and mip count),
// the mip-level operations it rests on (extract, inject, downSample,
// updateMipMaps, CopyMatchingMipMaps) and the cube-strip conversions.
//
// Whole levels are copied row by row with the smaller of the two pitches and
// row counts, so images whose rows differ in length never overrun.
//
// Sections: level rows | codecs | copyTry | mip levels | cubes

#include <cstring>

#include "core/exit.h"
#include "image/image.h"
#include "image/image_codec_hook.h"
#include "image/image_codecs.h"

namespace ZR {

/******************************************************************************/
// Level rows

namespace {

// Rows (of blocks) of level mip as the image's memory holds them.
Int LevelRows(const Image& img, Int mip) {
  // A soft image is measured as level 0 whatever mip is passed. hw_size and hw_type describe the
  // stored memory, which can differ from size and type.
  return ImageRows(img.hw_size.x, img.hw_size.y, img.soft() ? 0 : mip, img.hw_type);
}

// Copies the rows of two locked levels: min(rows) rows of min(pitch) bytes
// in each of slices slices.
void CopyRows(const Image& src, Int src_rows, Image& dst, Int dst_rows, Int slices) {
  Int rows = Min(src_rows, dst_rows), bytes = Min(src.pitch, dst.pitch);
  for (Int z = 0; z < slices; z++)
    for (Int y = 0; y < rows; y++)
      std::memcpy(dst.data + IntPtr(z) * dst.slice_pitch + IntPtr(y) * dst.pitch,
                  src.data + IntPtr(z) * src.slice_pitch + IntPtr(y) * src.pitch, bytes);
}

// Works from the logical size, not hw_size, so the result can be compared with another image's
// size or passed to createTry.
IntVec LevelSize(const Image& img, Int mip) {
  return IntVec(MipSide(img.size.x, mip), MipSide(img.size.y, mip), MipSide(img.size.z, mip));
}

// Cube faces from left to right in a strip: -X, +Z, +X, -Z, -Y, +Y.
constexpr Int StripFace[6] = {1, 4, 0, 5, 3, 2};

} // namespace

/******************************************************************************/
// Codecs

// Filled with the block codecs (image_codecs.h) before any code runs.
ImageCodecHooks ImageCodecHook = {CompressByType, DecompressByType, BlockTexel, BlurImage};

Bool ImageCompress(const Image& src, Image& dest, Bool flat_weights) {
  // The block type to encode is read from dest, so an uncompressed dest is refused rather than
  // created here.
  if (!IsCompressed(dest.hw_type) || !ImageCodecHook.compress) return false;
  return ImageCodecHook.compress(src, dest, flat_weights);
}

Bool ImageDecompress(const Image& src, Image& dest) {
  // Decoding in place is refused because the createTry below would replace the pixels still to be
  // read.
  if (!IsCompressed(src.hw_type) || !ImageCodecHook.decompress || &src == &dest) return false;
  // An uncompressed dest of the right size is kept with its own type, which lets copyTry decode
  // straight into its target. Anything else is recreated as soft R8G8B8A8.
  if (dest.size != src.size || IsCompressed(dest.hw_type))
    if (!dest.createTry(src.size.x, src.size.y, src.size.z, ImageType::R8G8B8A8, ImageMode::Soft, 1, false))
      return false;
  return ImageCodecHook.decompress(src, dest);
}

/******************************************************************************/
// copyTry

Bool Image::copyTry(Image& dest, Int w, Int h, Int d, ImageType type, Int mode, Int mip_maps, Int filter,
                    Bool clamp, Bool alpha_weight, Bool keep_edges, Bool flat_weights, Bool alt_rgba) const {
  // Copying an empty image empties dest and counts as success.
  if (!is()) {
    dest.del();
    return true;
  }
  if (type == ImageType::None) type = this->type;
  ImageMode target_mode = (mode < 0) ? this->mode : ImageMode(mode);
  if (h <= 0) h = size.y;
  if (d <= 0) d = size.z;
  if (target_mode == ImageMode::Soft) mip_maps = 1;
  // The width is settled last because it depends on both modes. A cube with 64-pixel faces becomes
  // a strip 384 wide. Going to a cube, a 384x64 source has ratio 6, above 3.5, and gives 64, while
  // a 64x64 source keeps its width.
  if (w <= 0) {
    if (cube() && !IsCube(target_mode))
      w = size.x * 6;
    else if (!cube() && IsCube(target_mode))
      w = (Flt(size.x) / size.y > 3.5f) ? size.x / 6 : size.x;
    else
      w = size.x;
  }

  Int full = TotalMipMaps(w, h, d, type), levels;
  Bool same_size = (IntVec(w, h, d) == size);
  // A positive count is capped at the full chain and zero asks for all of it. A negative count
  // follows the source: the same size keeps its count, a single level stays single, a full chain
  // becomes the full chain of the new size, and a partial chain keeps its count up to that limit.
  if (mip_maps > 0) levels = Min(full, mip_maps);
  else if (mip_maps == 0) levels = full;
  else if (same_size) levels = Min<Int>(this->mip_maps, full);
  else if (this->mip_maps == 1) levels = 1;
  else if (this->mip_maps >= TotalMipMaps(size.x, size.y, size.z, this->type)) levels = full;
  else levels = Min<Int>(this->mip_maps, full);

  if (&dest == this && same_size && type == this->type && levels == this->mip_maps && target_mode == this->mode)
    return true;

  // A cube is converted as its strip.
  Image strip;
  const Image* src = this;
  if (cube()) {
    // The strip holds the first level in byte colours, so a cube's further levels and any higher
    // precision do not reach the steps below.
    if (!strip.fromCube(*this, ImageType::R8G8B8A8, Int(ImageMode::Soft))) return false;
    src = &strip;
  }
  // toCube needs a source that is not a cube, which the strip ensures, and takes h as the face
  // size. It fills a local cube before swapping, so dest may be this image.
  if (IsCube(target_mode)) return dest.toCube(*src, h, type, filter);

  Image temp, decoded, resized;
  // Creating the target would discard the source's pixels when both are one image, so the result
  // is then built in temp and swapped in at the end. A failure before that swap leaves such an
  // image as it was.
  Image& target = (&dest == src || &dest == this) ? temp : dest;
  if (!target.createTryEx(w, h, d, type, target_mode, levels, 1, alt_rgba ? ImageType::R8G8B8A8 : ImageType::None))
    return false;

  Bool src_block = IsCompressed(src->hw_type), target_block = IsCompressed(target.hw_type);
  Bool same = (src->size == target.size);
  Bool done = false, ok = true;
  // Stored levels are preferred to filtering. At a different size this is limited to the two
  // filters named and to keep_edges being off, since other requests must really resample.
  if ((same || ((filter == ImageFilter::CatmullRomRadial || filter == ImageFilter::Adaptive) && !keep_edges)) &&
      CopyMatchingMipMaps(*src, target)) {
    done = true;
  } else if (same && src->hw_type == target.hw_type) {
    // Reached when the source lacks some of the target's levels. At equal size and type copyPixels
    // copies rows unchanged, so blocks are not decoded and encoded again.
    ok = src->copyPixels(target, ImageFilter::Nearest, clamp, alpha_weight, keep_edges, 1);
  } else if (same && src_block && !target_block &&
             (src->hw_type == ImageType::BC1 || src->hw_type == ImageType::BC2 || src->hw_type == ImageType::BC3 ||
              src->hw_type == ImageType::BC7 || src->hw_type == ImageType::ETC2 ||
              src->hw_type == ImageType::ETC2_A1 || src->hw_type == ImageType::ETC2_A8)) {
    ok = ImageDecompress(*src, target);
  } else {
    if (src_block) {
      // decoded starts empty, so ImageDecompress creates it as soft R8G8B8A8. Block types left out
      // of the list above, such as ETC1, pass through here even at equal size.
      ok = ImageDecompress(*src, decoded);
      src = &decoded;
    }
    if (ok && target_block) {
      // Blocks cannot be filtered, so the resize is done in the uncompressed type and encoding
      // comes last.
      if (src->size != target.size) {
        ok = resized.createTry(target.size.x, target.size.y, target.size.z, src->hw_type, ImageMode::Soft, 1, true) &&
             src->copyPixels(resized, filter, clamp, alpha_weight, keep_edges, 1);
        src = &resized;
      }
      ok = ok && ImageCompress(*src, target, flat_weights);
    } else if (ok) {
      ok = src->copyPixels(target, filter, clamp, alpha_weight, keep_edges, 1);
    }
  }
  if (!ok) return false;
  // Just the first level has been written on these paths; the rest are made from it. Zero blur
  // leaves them unblurred.
  if (!done) target.updateMipMaps(ImageFilter::Adaptive, clamp, alpha_weight, flat_weights, 0, 256);
  if (&target == &temp) Swap(temp, dest);
  return true;
}

const Image& Image::copy(Image& dest, Int w, Int h, Int d, ImageType type, Int mode, Int mip_maps, Int filter,
                         Bool clamp, Bool alpha_weight, Bool keep_edges, Bool flat_weights, Bool alt_rgba) const {
  // For callers that do not check a result: failure is reported through Exit instead of a return
  // value.
  if (!copyTry(dest, w, h, d, type, mode, mip_maps, filter, clamp, alpha_weight, keep_edges, flat_weights, alt_rgba))
    Exit(LanguageText(Str(u"Can't copy texture"), LANG_POLISH, Str(u"Nie można skopiować tekstury")));
  return *this;
}

/******************************************************************************/
// Mip levels

Bool CopyMatchingMipMaps(const Image& src, Image& dest) {
  if (src.hw_type != dest.hw_type || src.size.x < dest.size.x || src.size.y < dest.size.y ||
      src.size.z < dest.size.z)
    return false;
  Int first = -1;
  for (Int i = 0; i < src.mip_maps; i++)
    if (LevelSize(src, i) == dest.size) {
      first = i;
      break;
    }
  // Every dest level needs a counterpart. A 256x256 source with 9 levels serves a 64x64 dest with
  // 7: first is 2, and 2 + 7 = 9. With 8 source levels it would be refused.
  if (first < 0 || src.mip_maps < first + dest.mip_maps) return false;
  Int faces = dest.cube() ? 6 : 1;
  for (Int j = 0; j < dest.mip_maps; j++)
    for (Int f = 0; f < faces; f++) {
      // A failed lock can leave earlier levels already written, so after false the caller must
      // fill dest another way.
      if (!src.lockRead(first + j, f)) return false;
      if (!dest.lock(LockMode::Write, j, f)) {
        src.unlock();
        return false;
      }
      CopyRows(src, LevelRows(src, first + j), dest, LevelRows(dest, j), dest.lock_size.z);
      dest.unlock();
      src.unlock();
    }
  return true;
}

Bool Image::extractMipMap(Image& dest, ImageType type, Int mode, Int mip, Int face) const {
  if (type == ImageType::None) type = this->type;
  ImageMode target_mode = (mode < 0) ? this->mode : ImageMode(mode);
  // One extracted face cannot form a cube, so a cube mode falls back to soft.
  if (IsCube(target_mode)) target_mode = ImageMode::Soft;
  Image temp;
  Bool ok = InRange(mip, mip_maps);
  if (ok) {
    IntVec s = LevelSize(*this, mip);
    // The level is first copied unconverted, in the stored type; the copyTry below then converts
    // temp onto itself.
    ok = temp.createTry(s.x, s.y, s.z, hw_type, ImageMode::Soft, 1, false) && temp.lock(LockMode::Write);
    if (ok) {
      ok = lockRead(mip, face);
      if (ok) {
        CopyRows(*this, LevelRows(*this, mip), temp, LevelRows(temp, 0), temp.lock_size.z);
        unlock();
      }
      temp.unlock();
    }
    ok = ok && temp.copyTry(temp, -1, -1, -1, type, Int(target_mode), 1, ImageFilter::Adaptive, true, false, false,
                            false, true);
  }
  // The swap happens even on failure, so dest's former contents are lost either way. Coming after
  // all reads, it also allows dest to be this image.
  Swap(dest, temp);
  return ok;
}

Bool Image::injectMipMap(const Image& src, Int mip, Int face, Int filter, Bool clamp, Bool flat_weights) {
  if (!InRange(mip, mip_maps)) return false;
  IntVec s = LevelSize(*this, mip);
  Image temp;
  const Image* from = &src;
  // Rows can be copied directly if size and stored type both match. An image injected into itself
  // also needs a separate copy, as it would otherwise be locked for reading and writing together.
  if (src.size != s || src.hw_type != hw_type || &src == this) {
    if (!src.copyTry(temp, s.x, s.y, s.z, hw_type, Int(ImageMode::Soft), 1, filter, clamp, false, false,
                     flat_weights, false))
      return false;
    from = &temp;
  }
  if (!lock(LockMode::Write, mip, face)) return false;
  if (!from->lockRead()) {
    unlock();
    return false;
  }
  CopyRows(*from, LevelRows(*from, 0), *this, LevelRows(*this, mip), Min(lock_size.z, from->size.z));
  from->unlock();
  unlock();
  return true;
}

Image& Image::downSample(Int filter, Bool clamp, Bool alpha_weight) {
  // Odd sides round down and none drops below 1: 5x3 becomes 2x1. With the radial Catmull-Rom or
  // Adaptive filter, an image that has a full chain can have its stored levels moved up instead of
  // being filtered.
  if (size.x > 1 || size.y > 1 || size.z > 1)
    copyTry(*this, Max(1, size.x >> 1), Max(1, size.y >> 1), Max(1, size.z >> 1), type, Int(mode), -1, filter, clamp,
            alpha_weight, false, false, true);
  return *this;
}

Image& Image::updateMipMaps(Int filter, Bool clamp, Bool alpha_weight, Bool flat_weights, Byte blur,
                            Int blur_max_size) {
  if (mip_maps <= 1) return *this;
  // Block types are reduced as R8G8B8A8 and encoded by injectMipMap, so encoding losses do not
  // build up from level to level.
  ImageType work_type = IsCompressed(type) ? ImageType::R8G8B8A8 : type;
  for (Int face = cube() ? 5 : 0; face >= 0; face--) {
    Image working;
    if (!extractMipMap(working, work_type, Int(ImageMode::Soft), 0, face)) continue;
    for (Int i = 1; i < mip_maps; i++) {
      working.downSample(filter, clamp, alpha_weight);
      // The blur changes working itself, and the next level is reduced from it, so blurring
      // accumulates down the chain. The limit applies to the shorter side.
      if (blur && Min(working.size.x, working.size.y) <= blur_max_size && ImageCodecHook.blur)
        ImageCodecHook.blur(working, blur, false);
      injectMipMap(working, i, face, ImageFilter::Adaptive, clamp, flat_weights);
    }
  }
  return *this;
}

/******************************************************************************/
// Cubes

Bool Image::fromCube(const Image& cube, ImageType type, Int mode) {
  if (cube.mode != ImageMode::Cube) return false;
  if (type == ImageType::None) type = cube.type;
  ImageMode target_mode = (mode < 0) ? cube.mode : ImageMode(mode);
  Bool block = IsCompressed(type);
  Int s = cube.size.y;
  Image strip;
  // Faces are placed at pixel columns, so a block type is assembled in R8G8B8A8 and encoded by the
  // final copyTry.
  if (!strip.createTry(6 * s, s, 1, block ? ImageType::R8G8B8A8 : type,
                       (target_mode == ImageMode::Cube || block) ? ImageMode::Soft : target_mode, 1, true) ||
      !strip.lock(LockMode::Write))
    return false;
  Bool ok = true;
  for (Int n = 5; n >= 0 && ok; n--) {
    Image face;
    ok = cube.extractMipMap(face, strip.hw_type, Int(ImageMode::Soft), 0, StripFace[n]) && face.lockRead();
    if (!ok) break;
    // Face n starts n * s pixels into the row, and the second bound stops the copy at the row's
    // end. With s = 64, 4-byte pixels and a pitch of 1536, face 5 starts at byte 1280 and has 256
    // left.
    Int rows = Min(LevelRows(face, 0), LevelRows(strip, 0)), bytes = Min(face.pitch, strip.pitch - n * s * strip.byte_pp);
    for (Int y = 0; y < rows; y++)
      std::memcpy(strip.data + IntPtr(y) * strip.pitch + IntPtr(n) * s * strip.byte_pp, face.data + IntPtr(y) * face.pitch,
                  bytes);
    face.unlock();
  }
  strip.unlock();
  if (!ok) return false;
  ImageMode final_mode = (target_mode == ImageMode::Cube) ? ImageMode::Soft : target_mode;
  if (!strip.copyTry(strip, -1, -1, -1, type, Int(final_mode), -1, ImageFilter::Adaptive, true, false, false, false,
                     true))
    return false;
  // Swapping last leaves this image unchanged on failure and allows cube to be this image.
  Swap(*this, strip);
  return true;
}

namespace {

// Columns x .. x + w - 1 of src's first level as a soft one-level image.
Bool CropColumns(const Image& src, Int x, Int w, Image& out) {
  // src must be uncompressed, because columns are addressed through byte_pp; toCube decodes first.
  if (!out.createTry(w, src.size.y, 1, src.hw_type, ImageMode::Soft, 1, false)) return false;
  if (!src.lockRead()) return false;
  Int rows = Min(LevelRows(src, 0), LevelRows(out, 0));
  for (Int y = 0; y < rows; y++)
    std::memcpy(out.data + IntPtr(y) * out.pitch, src.data + IntPtr(y) * src.pitch + IntPtr(x) * src.byte_pp,
                IntPtr(w) * src.byte_pp);
  src.unlock();
  return true;
}

} // namespace

Bool Image::toCube(const Image& src, Int size, ImageType type, Int filter) {
  if (src.cube() || !src.is()) return false;
  if (size < 0) size = src.size.y;
  if (type == ImageType::None) type = src.type;
  Image cube;
  if (!cube.createTry(size, size, 1, type, ImageMode::Cube, 1, true)) return false;
  // Below a ratio of 3.5 the whole source is scaled onto each face; from there on it is cut as a
  // strip of six.
  if (Flt(src.size.x) / src.size.y < 3.5f) {
    for (Int face = 0; face < 6; face++)
      if (!cube.injectMipMap(src, 0, face, filter, true)) return false;
  } else {
    Image decoded;
    const Image* strip = &src;
    if (IsCompressed(src.hw_type)) {
      if (!ImageDecompress(src, decoded)) return false;
      strip = &decoded;
    }
    // A strip whose width is not a multiple of 6 spreads its pieces over it.
    Int w = strip->size.x / 6;
    // For a width of 100, w is 16 and the pieces start at 0, 16, 33, 50, 66 and 83, the last
    // ending within the row. injectMipMap scales each piece to the face size.
    for (Int n = 5; n >= 0; n--) {
      Image piece;
      if (!CropColumns(*strip, n * strip->size.x / 6, w, piece) ||
          !cube.injectMipMap(piece, 0, StripFace[n], filter, true))
        return false;
    }
  }
  Swap(*this, cube);
  return true;
}

} // namespace ZR
