// Whole-image operations: blur, clear, crop, resize, colour statistics,
// multiply-add and normalisation, the used-size change of a padded image, and
// the icon or cursor made from an image.
//
// They work on level 0 (every face of a cube) through the pixel access. A
// block-typed image cannot be edited in place: blur, mulAdd and normalize
// decode it to a soft R8G8B8A8 image, work on that and encode it back to its
// type, mode and level count; crop, stats and createIcon read a decoded copy
// and leave the image alone.

#include <cstring>
#include <vector>

#include "image/image.h"
#include "image/image_internal.h"
#include "math/scalar.h"
#include "platform/os/os.h"

namespace ZR {

namespace {

// The conversion every operation here uses, filter Adaptive and clamped.
Bool Convert(const Image& src, Image& dest, Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps) {
  return src.copyTry(dest, w, h, d, type, Int(mode), mip_maps, ImageFilter::Adaptive, true, false, false, false, true);
}

// A block-typed image as a soft R8G8B8A8 copy; any other image as it is.
const Image* Readable(const Image& image, Image& decoded) {
  if (!image.compressed()) return &image;
  if (!Convert(image, decoded, -1, -1, -1, ImageType::R8G8B8A8, ImageMode::Soft, 1)) return nullptr;
  return &decoded;
}

// Decodes a block-typed image in place for an edit, and encodes it back to
// what it was when the edit is done.
class Edit {
 public:
  explicit Edit(Image& image) : image_(image) { ok_ = image.uncompressForEdit(hw_type_, mode_, mip_maps_); }
  ~Edit() {
    if (ok_ && IsCompressed(hw_type_)) Convert(image_, image_, -1, -1, -1, hw_type_, mode_, mip_maps_);
  }
  explicit operator Bool() const { return ok_; }

 private:
  Image& image_;
  ImageType hw_type_ = ImageType::None;
  ImageMode mode_ = ImageMode::Tex2D;
  Int mip_maps_ = 0;
  Bool ok_;
};

// One blur pass along an axis (0 x, 1 y, 2 z) of level 0 into dest.
void BlurPass(const Image& src, Image& dest, Int axis, Byte range, Bool clamp) {
  Int n = (axis == 0) ? src.w() : (axis == 1) ? src.h() : src.d(), taps = 2 * range + 1;
  Bool precise = IsHighPrecision(src.hw_type);
  Flt fw[2 * 255 + 1];
  Int bw[2 * 255 + 1];
  for (Int k = 0; k < taps; k++) {
    fw[k] = SmoothCubeBell(Flt(k - range) / Flt(range + 1));
    bw[k] = Int(fw[k] * 255 + 0.5f);
  }
  for (Int z = 0; z < src.d(); z++)
    for (Int y = 0; y < src.h(); y++)
      for (Int x = 0; x < src.w(); x++) {
        Int p = (axis == 0) ? x : (axis == 1) ? y : z;
        Vec4 fsum(0);
        Flt ftotal = 0;
        Int isum[4] = {0, 0, 0, 0}, itotal = 0;
        for (Int k = 0; k < taps; k++) {
          Int q = p + k - range;
          if (q < 0 || q >= n) {
            if (clamp) continue;
            q = Mod(q, n);
          }
          Int sx = (axis == 0) ? q : x, sy = (axis == 1) ? q : y, sz = (axis == 2) ? q : z;
          if (precise) {
            fsum += src.floatColor3D(sx, sy, sz) * fw[k];
            ftotal += fw[k];
          } else {
            Color c = src.color3D(sx, sy, sz);
            isum[0] += c.r * bw[k];
            isum[1] += c.g * bw[k];
            isum[2] += c.b * bw[k];
            isum[3] += c.a * bw[k];
            itotal += bw[k];
          }
        }
        if (precise) {
          dest.floatColor3D(x, y, z, ftotal ? fsum / ftotal : Vec4(0));
        } else {
          Byte c[4] = {0, 0, 0, 0};
          if (itotal)
            for (Int i = 0; i < 4; i++) c[i] = Byte((isum[i] + itotal / 2) / itotal);
          dest.color3D(x, y, z, Color(c[0], c[1], c[2], c[3]));
        }
      }
}

} // namespace

Bool Image::uncompressForEdit(ImageType& old_hw_type, ImageMode& old_mode, Int& old_mip_maps) {
  old_hw_type = hw_type;
  old_mode = mode;
  old_mip_maps = mip_maps;
  if (!is()) return false;
  return !compressed() || Convert(*this, *this, -1, -1, -1, ImageType::R8G8B8A8, ImageMode::Soft, 1);
}

/******************************************************************************/
// Blur and clear.

Image& Image::blur(Byte range, Bool clamp) {
  if (!range || !is()) return *this;
  Edit edit(*this);
  if (!edit) return *this;
  for (Int axis = 0; axis < 3; axis++) {
    if ((axis == 0 ? size.x : axis == 1 ? size.y : size.z) <= 1) continue;
    Image dest(size.x, size.y, size.z, type, mode, mip_maps);
    // The pass replaces the whole image, so a cube's level 0 is all six
    // faces: one left out would come back empty.
    for (Int face = 0; face < (cube() ? 6 : 1); face++) {
      if (!lockRead(0, face)) return *this;
      if (!dest.lock(LockMode::Write, 0, face)) {
        unlock();
        return *this;
      }
      BlurPass(*this, dest, axis, range, clamp);
      dest.unlock();
      unlock();
    }
    dest.updateMipMaps(ImageFilter::Adaptive, clamp, false, false, 0, 256);
    Swap(*this, dest);
  }
  return *this;
}

Image& Image::clear() {
  if (mode == ImageMode::Cube) {
    for (Int face = 5; face >= 0; face--)
      for (Int mip = 0; mip < mip_maps; mip++)
        if (lock(LockMode::Write, mip, face)) {
          memset(data, 0, size_t(slice_pitch));
          unlock();
        }
    return *this;
  }
  // Render targets and depth buffers are left alone.
  if (mode == ImageMode::Tex2D || mode == ImageMode::Tex3D || mode == ImageMode::Soft ||
      ImagePrivate::StagingMode(mode))
    for (Int mip = 0; mip < mip_maps; mip++)
      if (lock(LockMode::Write, mip)) {
        memset(data, 0, size_t(lock_size.z) * slice_pitch);
        unlock();
      }
  return *this;
}

/******************************************************************************/
// Crop and resize.

Bool Image::crop(Image& dest, Int x, Int y, Int z, Int w, Int h, Int d) const {
  if (!is() || w < 1 || h < 1 || d < 1) {
    dest.del();
    return false;
  }
  if (&dest == this && !x && !y && !z && IntVec(w, h, d) == size) return true;
  Image decoded, temp;
  const Image* src = Readable(*this, decoded);
  if (!src) return false;
  if (!temp.createTry(w, h, d, src->type, src->mode, (mip_maps == 1) ? 1 : 0, true)) return false;
  // The cheapest exact copy of a pixel: its raw value when it fits, else
  // float colours (or the single float value of one-channel types).
  Bool raw = src->byte_pp < 5, colors = TypeInfo(src->hw_type).channels >= 2;
  // A cube's box is taken from each face: one left out would come back empty.
  for (Int face = 0; face < (src->cube() ? 6 : 1); face++) {
    if (!temp.lock(LockMode::Write, 0, face)) return false;
    if (!src->lockRead(0, face)) {
      temp.unlock();
      return false;
    }
    for (Int k = 0; k < d; k++)
      for (Int j = 0; j < h; j++)
        for (Int i = 0; i < w; i++) {
          if (raw)
            temp.rawPixel3D(i, j, k, src->rawPixel3D(x + i, y + j, z + k));
          else if (colors)
            temp.floatColor3D(i, j, k, src->floatColor3D(x + i, y + j, z + k));
          else
            temp.scalar3D(i, j, k, src->scalar3D(x + i, y + j, z + k));
        }
    src->unlock();
    temp.unlock();
  }
  temp.updateMipMaps(ImageFilter::Adaptive, true, false, false, 0, 256);
  if (!Convert(temp, temp, -1, -1, -1, type, mode, (mip_maps == 1) ? 1 : 0)) return false;
  Swap(temp, dest);
  return true;
}

Image& Image::resize(Int w, Int h, Int filter, Bool clamp, Bool alpha_weight, Bool keep_edges) {
  if (!is()) return *this;
  w = Max(w, 1);
  h = Max(h, 1);
  if (w != size.x || h != size.y)
    copyTry(*this, w, h, -1, ImageType::None, -1, -1, filter, clamp, alpha_weight, keep_edges, false, true);
  return *this;
}

/******************************************************************************/
// Colour statistics and changes.

Bool Image::stats(Vec4* min, Vec4* max, Vec4* avg) const {
  if (!min && !max && !avg) return true;
  for (Vec4* out : {min, max, avg})
    if (out) out->zero();
  if (!is() || !size.x || !size.y || !size.z) return false;
  Image decoded;
  const Image* src = Readable(*this, decoded);
  if (!src) return false;
  Vec4 lo(0), hi(0);
  Dbl sum[4] = {0, 0, 0, 0};
  Long count = 0;
  // Every face of a cube counts, as it does once a block cube is decoded.
  for (Int face = 0; face < (src->cube() ? 6 : 1); face++) {
    if (!src->lockRead(0, face)) return false;
    for (Int z = 0; z < src->d(); z++)
      for (Int y = 0; y < src->h(); y++)
        for (Int x = 0; x < src->w(); x++) {
          Vec4 c = src->floatColor3D(x, y, z);
          if (!count) {
            lo = hi = c;
          } else {
            lo.set(Min(lo.x, c.x), Min(lo.y, c.y), Min(lo.z, c.z), Min(lo.w, c.w));
            hi.set(Max(hi.x, c.x), Max(hi.y, c.y), Max(hi.z, c.z), Max(hi.w, c.w));
          }
          sum[0] += c.x;
          sum[1] += c.y;
          sum[2] += c.z;
          sum[3] += c.w;
          count++;
        }
    src->unlock();
  }
  if (!count) return false;
  if (min) *min = lo;
  if (max) *max = hi;
  if (avg) avg->set(Flt(sum[0] / count), Flt(sum[1] / count), Flt(sum[2] / count), Flt(sum[3] / count));
  return true;
}

Image& Image::mulAdd(const Vec4& mul, const Vec4& add) {
  Edit edit(*this);
  if (!edit) return *this;
  // Every face of a cube, as when a block cube is decoded for the edit.
  for (Int face = 0; face < (cube() ? 6 : 1); face++) {
    if (!lock(LockMode::ReadWrite, 0, face)) return *this;
    for (Int z = 0; z < size.z; z++)
      for (Int y = 0; y < size.y; y++)
        for (Int x = 0; x < size.x; x++) {
          Vec4 c = floatColor3D(x, y, z);
          floatColor3D(x, y, z,
                       Vec4(c.x * mul.x + add.x, c.y * mul.y + add.y, c.z * mul.z + add.z, c.w * mul.w + add.w));
        }
    unlock();
  }
  updateMipMaps(ImageFilter::Adaptive, true, false, false, 0, 256);
  return *this;
}

Image& Image::normalize(Bool r, Bool g, Bool b, Bool a) {
  Vec4 lo, hi;
  if (!stats(&lo, &hi, nullptr)) return *this;
  Vec4 mul(1), add(0);
  const Bool chosen[4] = {r, g, b, a};
  Flt* m = &mul.x;
  Flt* s = &add.x;
  const Flt *l = &lo.x, *h = &hi.x;
  for (Int c = 0; c < 4; c++)
    if (chosen[c] && h[c] != l[c]) {
      m[c] = 1 / (h[c] - l[c]);
      s[c] = -m[c] * l[c];
    }
  return mulAdd(mul, add);
}

/******************************************************************************/
// Used size.

Image& Image::setUsedSize(Int w, Int h, Int d) {
  if (!is() || mip_maps != 1) return *this;
  size.set(Min(Max(w, 1), hw_size.x), Min(Max(h, 1), hw_size.y), Min(Max(d, 1), hw_size.z));
  if (soft()) lock_size = size;  // a soft image's level is always the locked one
  setPartial();
  return *this;
}

/******************************************************************************/
// Icon.

OsIcon* Image::createIcon(const IntVec2* hot_spot) const {
  Image decoded;
  const Image* src = this;
  if (compressed()) {
    if (!Convert(*this, decoded, -1, -1, 1, ImageType::B8G8R8A8, ImageMode::Soft, 1)) return nullptr;
    src = &decoded;
  }
  if (!src->lockRead()) return nullptr;
  Int w = src->w(), h = src->h();
  // Counted in size_t: the bytes of a large image pass what an Int holds.
  std::vector<Color> rgba(size_t(w) * size_t(h));
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) rgba[size_t(y) * w + x] = src->color(x, y);
  src->unlock();
  return OsIconCreate(reinterpret_cast<const Byte*>(rgba.data()), w, h, w * 4, hot_spot);
}

} // namespace ZR
