// Pixel encoding and decoding: the raw value, byte colour, float colour and
// scalar of one pixel of every type, the block texels, and the gathers.
//
// Everything works on the locked level through data, pitch, slice_pitch and
// byte_pp, decides the layout by hw_type, and bounds coordinates by
// lock_size. Nothing here locks or allocates: resampling and block encoding
// call these once per pixel.
//
// Sections: conversions | raw values | float colours | byte colours |
//           scalars | block texels | gathers

#include <cstring>

#include "image/image.h"
#include "image/image_codec_hook.h"
#include "math/half.h"

namespace ZR {

namespace {

// The K constants turn an n-bit integer into a 0 to 1 float by multiplying with the reciprocal of
// its largest value. The gathers below must use these same constants, or their results would
// differ in the last bit from the single reads.
constexpr Flt K8 = 0.003921569f;      // 1/255
constexpr Flt K16 = Flt(1.0 / 65535);
constexpr Flt K24 = Flt(1.0 / 16777215);
// Divides by 2^32, not 2^32 - 1. Single precision cannot hold 0xFFFFFFFF and rounds it up to 2^32
// on conversion, so the full value still gives exactly 1.
constexpr Flt K32 = Flt(1.0 / 4294967296.0);
constexpr Flt K10 = Flt(1.0 / 1023);
constexpr Flt K5 = Flt(1.0 / 31);
constexpr Flt K4 = Flt(1.0 / 15);
constexpr Flt K2 = Flt(1.0 / 3);

/******************************************************************************/
// Conversions

inline Byte Q8(Flt v) { return FltToByte(v); }
// Float to an n-bit field: v*max + 0.5 truncated, clamped (NaN gives 0).
inline UInt QBits(Flt v, UInt max) {
  // With max 1023, v = 0.5 gives 511.5 + 0.5 = 512, while v = 1 gives 1023.5 and is held at 1023
  // by the second test.
  Flt t = v * Flt(max) + 0.5f;
  // Written as a negated comparison because NaN fails every comparison: it leaves here with 0, as
  // negative values do, before the cast to UInt, which is undefined for both.
  if (!(t >= 1)) return 0;
  if (t >= Flt(max)) return max;
  return UInt(t);
}
// Sat that also sends NaN to 0, so the unsigned conversions below stay defined.
inline Flt SatN(Flt v) { return (v >= 1) ? 1.0f : (v > 0) ? v : 0.0f; }

// Pixel addresses need not be aligned for the type being read, so these helpers go through memcpy
// instead of casting the pointer. The 16 and 32-bit ones use the machine's byte order; the 24-bit
// ones put the low byte first explicitly.
inline UInt Load16(const Byte* p) { UShort v; std::memcpy(&v, p, 2); return v; }
inline UInt Load24(const Byte* p) { return UInt(p[0]) | UInt(p[1]) << 8 | UInt(p[2]) << 16; }
inline UInt Load32(const Byte* p) { UInt v; std::memcpy(&v, p, 4); return v; }
// For the float and half helpers i counts channels, not bytes: channel 2 lies 8 bytes into a float
// pixel and 4 bytes into a half pixel.
inline Flt LoadF(const Byte* p, Int i) { Flt v; std::memcpy(&v, p + 4 * i, 4); return v; }
inline Flt LoadH(const Byte* p, Int i) { return HalfToFlt(UShort(Load16(p + 2 * i))); }
inline void Store16(Byte* p, UInt v) { UShort s = UShort(v); std::memcpy(p, &s, 2); }
inline void Store24(Byte* p, UInt v) { p[0] = Byte(v); p[1] = Byte(v >> 8); p[2] = Byte(v >> 16); }
inline void Store32(Byte* p, UInt v) { std::memcpy(p, &v, 4); }
inline void StoreF(Byte* p, Int i, Flt v) { std::memcpy(p + 4 * i, &v, 4); }
inline void StoreH(Byte* p, Int i, Flt v) { Store16(p + 2 * i, HalfBits(v)); }

// Four lanes at once: each lane is the same conversion and multiplication as
// the single reads make, so the values are identical.
typedef Flt V4 __attribute__((vector_size(16)));
// Has as many lanes as V4, which __builtin_convertvector requires to turn the four bytes into four
// floats.
typedef Byte Bytes4 __attribute__((vector_size(4)));
constexpr V4 V4K8 = {K8, K8, K8, K8};
// Relies on Vec4 being four adjacent floats in the order x, y, z, w.
inline void StoreV4(Vec4* out, V4 v) { std::memcpy(out, &v, 16); }

// Anything other than 1, 2 or 3 reads four bytes, so callers test RawType first. The unused high
// bits of narrower pixels come back as 0.
inline UInt LoadRaw(const Byte* p, Int byte_pp) {
  switch (byte_pp) {
    case 1: return p[0];
    case 2: return Load16(p);
    case 3: return Load24(p);
    default: return Load32(p);
  }
}

// Also tests data, so an image without a locked level counts as having no pixels: the single reads
// then return their empty value and the writes do nothing.
inline Bool Inside2D(const Image& img, Int x, Int y) {
  return img.data && InRange(x, img.lock_size.x) && InRange(y, img.lock_size.y);
}
inline Bool Inside3D(const Image& img, Int x, Int y, Int z) {
  return Inside2D(img, x, y) && InRange(z, img.lock_size.z);
}
// The factors are widened to IntPtr before multiplying, because a byte offset can pass what an Int
// holds: row 20000 at a pitch of 131072 is already 2621440000. The address is per pixel, so it has
// no meaning for block types; blockColor3D computes its own.
inline const Byte* At(const Image& img, Int x, Int y, Int z) {
  return img.data + IntPtr(z) * img.slice_pitch + IntPtr(y) * img.pitch + IntPtr(x) * img.byte_pp;
}
inline Byte* At(Image& img, Int x, Int y, Int z) {
  return img.data + IntPtr(z) * img.slice_pitch + IntPtr(y) * img.pitch + IntPtr(x) * img.byte_pp;
}
// Limits raw access to pixels that fit one UInt. F32 and F16_2 also pass with their four bytes,
// and their raw value is then the bit pattern, which suits an exact copy between images of the
// same type.
inline Bool RawType(const Image& img) { return !IsCompressed(img.hw_type) && img.byte_pp >= 1 && img.byte_pp <= 4; }

/******************************************************************************/
// Float colours of uncompressed types at p.

Vec4 DecodeFloat(const Byte* p, ImageType type) {
  // Colour channels a type lacks read as 0 and a missing alpha as 1. Single-value grey types
  // repeat the value in x, y and z, and A8 fills only w. Normalised integers give 0 to 1, while
  // float types pass their values on unclamped.
  switch (type) {
    case ImageType::B8G8R8A8: return Vec4(p[2] * K8, p[1] * K8, p[0] * K8, p[3] * K8);
    case ImageType::R8G8B8A8: return Vec4(p[0] * K8, p[1] * K8, p[2] * K8, p[3] * K8);
    case ImageType::R8G8B8:
    case ImageType::R8G8B8X8: return Vec4(p[0] * K8, p[1] * K8, p[2] * K8, 1);
    case ImageType::R8G8: return Vec4(p[0] * K8, p[1] * K8, 0, 1);
    case ImageType::R8: return Vec4(p[0] * K8, 0, 0, 1);
    case ImageType::A8: return Vec4(0, 0, 0, p[0] * K8);
    case ImageType::L8:
    case ImageType::I8: { Flt v = p[0] * K8; return Vec4(v, v, v, 1); }
    case ImageType::L8A8: { Flt v = p[0] * K8; return Vec4(v, v, v, p[1] * K8); }
    case ImageType::I16: { Flt v = Load16(p) * K16; return Vec4(v, v, v, 1); }
    case ImageType::I24: { Flt v = Load24(p) * K24; return Vec4(v, v, v, 1); }
    case ImageType::I32: { Flt v = Flt(Load32(p)) * K32; return Vec4(v, v, v, 1); }
    case ImageType::F16: return Vec4(LoadH(p, 0), 0, 0, 1);
    case ImageType::F32: return Vec4(LoadF(p, 0), 0, 0, 1);
    case ImageType::F16_2: return Vec4(LoadH(p, 0), LoadH(p, 1), 0, 1);
    case ImageType::F32_2: return Vec4(LoadF(p, 0), LoadF(p, 1), 0, 1);
    case ImageType::F16_3: return Vec4(LoadH(p, 0), LoadH(p, 1), LoadH(p, 2), 1);
    case ImageType::F32_3: return Vec4(LoadF(p, 0), LoadF(p, 1), LoadF(p, 2), 1);
    case ImageType::F16_4: return Vec4(LoadH(p, 0), LoadH(p, 1), LoadH(p, 2), LoadH(p, 3));
    case ImageType::F32_4: return Vec4(LoadF(p, 0), LoadF(p, 1), LoadF(p, 2), LoadF(p, 3));
    case ImageType::B8G8R8:
    case ImageType::B8G8R8X8: return Vec4(p[2] * K8, p[1] * K8, p[0] * K8, 1);
    // Three 10-bit fields start at bits 0, 10 and 20, with a 2-bit alpha on top. Alpha has just
    // four levels: a stored 2 reads as about 0.667.
    case ImageType::R10G10B10A2: {
      UInt v = Load32(p);
      return Vec4((v & 1023) * K10, ((v >> 10) & 1023) * K10, ((v >> 20) & 1023) * K10, (v >> 30) * K2);
    }
    default: return Vec4(0, 0, 0, 0);
  }
}

void EncodeFloat(Byte* p, ImageType type, const Vec4& c) {
  // The inverse of DecodeFloat for the types listed. Channels the type has no room for are
  // dropped, integer types clamp to 0 to 1, and float types keep values outside that range.
  switch (type) {
    case ImageType::B8G8R8A8: p[0] = Q8(c.z); p[1] = Q8(c.y); p[2] = Q8(c.x); p[3] = Q8(c.w); break;
    case ImageType::R8G8B8A8: p[0] = Q8(c.x); p[1] = Q8(c.y); p[2] = Q8(c.z); p[3] = Q8(c.w); break;
    case ImageType::R8G8B8: p[0] = Q8(c.x); p[1] = Q8(c.y); p[2] = Q8(c.z); break;
    case ImageType::R8G8: p[0] = Q8(c.x); p[1] = Q8(c.y); break;
    case ImageType::R8:
    case ImageType::I8: p[0] = Q8(c.x); break;
    case ImageType::A8: p[0] = Q8(c.w); break;
    case ImageType::L8: p[0] = Q8(MaxRGB(c)); break;
    case ImageType::L8A8: p[0] = Q8(MaxRGB(c)); p[1] = Q8(c.w); break;
    // No upper test is needed as in the wider cases: 65535.5 is exact in single precision and
    // truncates to 65535.
    case ImageType::I16: Store16(p, UInt(SatN(c.x) * 65535 + 0.5f)); break;
    case ImageType::I24: {
      // 1.0 gives 16777215.5, which single precision rounds up to 2^24: the
      // full value is held instead of wrapping to 0 in 24 bits.
      Flt v = SatN(c.x) * 16777215 + 0.5f;
      Store24(p, (v >= 16777216.0f) ? 0xFFFFFFu : UInt(v));
    } break;
    case ImageType::I32: {
      Flt v = SatN(c.x) * 4294967296.0f + 0.5f;
      // A v of 1 reaches 2^32, which a UInt cannot hold, so it is caught before the cast. The next
      // lower float is 4294967040, which converts normally.
      Store32(p, (v >= 4294967296.0f) ? 0xFFFFFFFFu : UInt(v));
    } break;
    case ImageType::F16: StoreH(p, 0, c.x); break;
    case ImageType::F32: StoreF(p, 0, c.x); break;
    case ImageType::F16_2: StoreH(p, 0, c.x); StoreH(p, 1, c.y); break;
    case ImageType::F32_2: StoreF(p, 0, c.x); StoreF(p, 1, c.y); break;
    case ImageType::F16_3: StoreH(p, 0, c.x); StoreH(p, 1, c.y); StoreH(p, 2, c.z); break;
    case ImageType::F32_3: StoreF(p, 0, c.x); StoreF(p, 1, c.y); StoreF(p, 2, c.z); break;
    case ImageType::F16_4: StoreH(p, 0, c.x); StoreH(p, 1, c.y); StoreH(p, 2, c.z); StoreH(p, 3, c.w); break;
    case ImageType::F32_4: StoreF(p, 0, c.x); StoreF(p, 1, c.y); StoreF(p, 2, c.z); StoreF(p, 3, c.w); break;
    case ImageType::B8G8R8: p[0] = Q8(c.z); p[1] = Q8(c.y); p[2] = Q8(c.x); break;
    // The unused byte is written as 255, the same value EncodePixel puts there, so both write
    // paths leave it alike.
    case ImageType::B8G8R8X8: p[0] = Q8(c.z); p[1] = Q8(c.y); p[2] = Q8(c.x); p[3] = 255; break;
    case ImageType::R8G8B8X8: p[0] = Q8(c.x); p[1] = Q8(c.y); p[2] = Q8(c.z); p[3] = 255; break;
    case ImageType::R10G10B10A2:
      Store32(p, QBits(c.x, 1023) | QBits(c.y, 1023) << 10 | QBits(c.z, 1023) << 20 | QBits(c.w, 3) << 30);
      break;
    default: break;  // block, 16-bit colour, depth and empty types: nothing
  }
}

Flt DecodeScalar(const Byte* p, ImageType type) {
  // Returns the first stored channel, which is red in the colour types, hence byte 2 where blue
  // comes first and the top colour field in the packed 16-bit types. For A8 it is the alpha value,
  // for L8A8 the luminance.
  switch (type) {
    case ImageType::B8G8R8A8:
    case ImageType::B8G8R8:
    case ImageType::B8G8R8X8: return p[2] * K8;
    case ImageType::R8G8B8A8: case ImageType::R8G8B8: case ImageType::R8G8: case ImageType::R8:
    case ImageType::A8: case ImageType::L8: case ImageType::L8A8: case ImageType::I8:
    case ImageType::R8G8B8X8: return p[0] * K8;
    case ImageType::I16: return Load16(p) * K16;
    case ImageType::I24: return Load24(p) * K24;
    case ImageType::I32: return Flt(Load32(p)) * K32;
    case ImageType::F16: case ImageType::F16_2: case ImageType::F16_3: case ImageType::F16_4: return LoadH(p, 0);
    case ImageType::F32: case ImageType::F32_2: case ImageType::F32_3: case ImageType::F32_4: return LoadF(p, 0);
    case ImageType::B4G4R4X4: case ImageType::B4G4R4A4: return ((Load16(p) >> 8) & 15) * K4;
    case ImageType::B5G5R5X1: case ImageType::B5G5R5A1: return ((Load16(p) >> 10) & 31) * K5;
    case ImageType::B5G6R5: return ((Load16(p) >> 11) & 31) * K5;
    case ImageType::R10G10B10A2: return (Load32(p) & 1023) * K10;
    default: return 0;
  }
}

void EncodeScalar(Byte* p, ImageType type, Flt v) {
  // Spreads v over the channels, so that DecodeScalar finds it in whichever one it reads.
  switch (type) {
    case ImageType::B8G8R8A8: case ImageType::R8G8B8A8: case ImageType::B8G8R8X8: case ImageType::R8G8B8X8: {
      Byte b = Q8(v);
      p[0] = p[1] = p[2] = p[3] = b;
    } break;
    case ImageType::R8G8B8: case ImageType::B8G8R8: p[0] = p[1] = p[2] = Q8(v); break;
    case ImageType::R8G8: p[0] = p[1] = Q8(v); break;
    case ImageType::R8: case ImageType::A8: case ImageType::L8: case ImageType::I8: p[0] = Q8(v); break;
    // EncodeFloat reads only x for these types, so its rounding and its handling of the full value
    // are reused here.
    case ImageType::I16: case ImageType::I24: case ImageType::I32: EncodeFloat(p, type, Vec4(v, 0, 0, 0)); break;
    case ImageType::F16: StoreH(p, 0, v); break;
    case ImageType::F16_2: StoreH(p, 0, v); StoreH(p, 1, v); break;
    case ImageType::F16_3: for (Int i = 0; i < 3; i++) StoreH(p, i, v); break;
    case ImageType::F16_4: for (Int i = 0; i < 4; i++) StoreH(p, i, v); break;
    case ImageType::F32: StoreF(p, 0, v); break;
    case ImageType::F32_2: StoreF(p, 0, v); StoreF(p, 1, v); break;
    case ImageType::F32_3: for (Int i = 0; i < 3; i++) StoreF(p, i, v); break;
    case ImageType::F32_4: for (Int i = 0; i < 4; i++) StoreF(p, i, v); break;
    // The two alpha bits cannot carry v with useful precision and are set to full instead.
    case ImageType::R10G10B10A2: {
      UInt q = QBits(v, 1023);
      Store32(p, q | q << 10 | q << 20 | 3u << 30);
    } break;
    default: break;
  }
}

} // namespace

/******************************************************************************/
// Pixel codes

UInt EncodePixel(ImageType type, const Color& c) {
  // Widened to UInt so that a << 24 is an unsigned shift; a Byte would promote to int, where 255
  // << 24 does not fit.
  UInt r = c.r, g = c.g, b = c.b, a = c.a;
  switch (type) {
    case ImageType::B8G8R8A8: return b | g << 8 | r << 16 | a << 24;
    case ImageType::R8G8B8A8:
    // Block types have no per-pixel storage, so their code is simply the colour packed as
    // R8G8B8A8. DecodePixel unpacks it the same way, and rawPixel3D refuses to write it into a
    // block image.
    case ImageType::BC1: case ImageType::BC2: case ImageType::BC3: case ImageType::PVRTC2: case ImageType::PVRTC4:
    case ImageType::ETC1: case ImageType::ETC2: case ImageType::ETC2_A1: case ImageType::ETC2_A8:
    case ImageType::BC7: return r | g << 8 | b << 16 | a << 24;
    // The result is a full 32-bit code even for narrower pixels. When it is stored, Store24 or a
    // Byte cast cuts off the filler alpha.
    case ImageType::R8G8B8:
    case ImageType::R8G8B8X8: return r | g << 8 | b << 16 | 0xFF000000u;
    case ImageType::R8G8: return r | g << 8 | 0xFF000000u;
    case ImageType::R8: return r | 0xFF000000u;
    case ImageType::A8: return a;
    case ImageType::L8: return Max(r, g, b);
    case ImageType::L8A8: return Max(r, g, b) | a << 8;
    case ImageType::I8: return r;
    // The byte goes to the top of the wider integer and the bits below stay 0. DecodePixel reads
    // that top byte back, so a byte colour survives the round trip.
    case ImageType::I16: return r << 8;
    case ImageType::I24: return r << 16;
    case ImageType::I32: return r << 24;
    // Packed channels keep just their top bits, without rounding: 200 >> 4 stores 12, which
    // DecodePixel returns as 192.
    case ImageType::B4G4R4X4: return 0xF000 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case ImageType::B4G4R4A4: return (a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | b >> 4;
    case ImageType::B5G5R5X1: return 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    // One alpha bit splits at 128: 127 stores 0 and 128 stores 1, read back as 0 and 255.
    case ImageType::B5G5R5A1: return (a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
    case ImageType::B5G6R5: return (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
    case ImageType::B8G8R8:
    case ImageType::B8G8R8X8: return b | g << 8 | r << 16 | 0xFF000000u;
    case ImageType::R10G10B10A2:
      // Adding 127 before the division rounds to nearest. For 128, (130944 + 127) / 255 gives 514,
      // and DecodePixel's top eight bits, 514 >> 2, are 128 again. Alpha 128 becomes level 2,
      // which decodes to 170.
      return (r * 1023 + 127) / 255 | ((g * 1023 + 127) / 255) << 10 | ((b * 1023 + 127) / 255) << 20 |
             ((a * 3 + 127) / 255) << 30;
    default: return 0;
  }
}

Color DecodePixel(ImageType type, UInt raw) {
  // Counts bytes from the low end of the value, matching how EncodePixel packs them. The count
  // given to bits must stay below 32, or the mask shift is undefined.
  auto byte = [raw](Int n) { return Byte(raw >> (8 * n)); };
  auto bits = [raw](Int lo, Int count) { return UInt(raw >> lo) & ((1u << count) - 1); };
  switch (type) {
    case ImageType::B8G8R8A8: return Color(byte(2), byte(1), byte(0), byte(3));
    case ImageType::R8G8B8A8:
    case ImageType::BC1: case ImageType::BC2: case ImageType::BC3: case ImageType::PVRTC2: case ImageType::PVRTC4:
    case ImageType::ETC1: case ImageType::ETC2: case ImageType::ETC2_A1: case ImageType::ETC2_A8:
    case ImageType::BC7: return Color(byte(0), byte(1), byte(2), byte(3));
    case ImageType::R8G8B8:
    case ImageType::R8G8B8X8: return Color(byte(0), byte(1), byte(2), 255);
    case ImageType::R8G8: return Color(byte(0), byte(1), 0, 255);
    case ImageType::R8: return Color(byte(0), 0, 0, 255);
    case ImageType::A8: return Color(0, 0, 0, byte(0));
    case ImageType::L8:
    case ImageType::I8: return Color(byte(0), byte(0), byte(0), 255);
    case ImageType::L8A8: return Color(byte(0), byte(0), byte(0), byte(1));
    case ImageType::I16: return Color(byte(1), byte(1), byte(1), 255);
    case ImageType::I24: return Color(byte(2), byte(2), byte(2), 255);
    case ImageType::I32: return Color(byte(3), byte(3), byte(3), 255);
    // Fields are shifted up with zeros below, so the highest 4-bit value gives 240 and the highest
    // 5-bit value 248. Encoding such a colour again yields the same field.
    case ImageType::B4G4R4X4: return Color(bits(8, 4) << 4, bits(4, 4) << 4, bits(0, 4) << 4, 255);
    case ImageType::B4G4R4A4: return Color(bits(8, 4) << 4, bits(4, 4) << 4, bits(0, 4) << 4, bits(12, 4) << 4);
    case ImageType::B5G5R5X1: return Color(bits(10, 5) << 3, bits(5, 5) << 3, bits(0, 5) << 3, 255);
    case ImageType::B5G5R5A1:
      return Color(bits(10, 5) << 3, bits(5, 5) << 3, bits(0, 5) << 3, bits(15, 1) ? 255 : 0);
    case ImageType::B5G6R5: return Color(bits(11, 5) << 3, bits(5, 6) << 2, bits(0, 5) << 3, 255);
    case ImageType::B8G8R8:
    case ImageType::B8G8R8X8: return Color(byte(2), byte(1), byte(0), 255);
    case ImageType::R10G10B10A2: return Color(bits(2, 8), bits(12, 8), bits(22, 8), bits(30, 2) * 255 / 3);
    default: return Color(0, 0, 0, 0);
  }
}

/******************************************************************************/
// Raw values

UInt Image::rawPixel(Int x, Int y) const {
  // Returns 0 for a position outside the locked level, a block type or a pixel wider than four
  // bytes, so 0 alone does not tell a failure from a stored 0.
  if (!Inside2D(*this, x, y) || !RawType(*this)) return 0;
  return LoadRaw(At(*this, x, y, 0), byte_pp);
}
UInt Image::rawPixel3D(Int x, Int y, Int z) const {
  if (!Inside3D(*this, x, y, z) || !RawType(*this)) return 0;
  return LoadRaw(At(*this, x, y, z), byte_pp);
}

// The 2D form is slice 0 of the 3D one and shares its checks.
void Image::rawPixel(Int x, Int y, UInt raw) { rawPixel3D(x, y, 0, raw); }
void Image::rawPixel3D(Int x, Int y, Int z, UInt raw) {
  if (!Inside3D(*this, x, y, z) || !RawType(*this)) return;
  Byte* p = At(*this, x, y, z);
  switch (byte_pp) {
    case 1: p[0] = Byte(raw); break;
    case 2: Store16(p, raw); break;
    case 3: Store24(p, raw); break;
    default: Store32(p, raw); break;
  }
}

/******************************************************************************/
// Float colours

Vec4 Image::floatColor(Int x, Int y) const {
  // The bounds test comes before any address is formed. Outside the level the result is zero in
  // all four channels, alpha included, even for types whose pixels read as opaque.
  if (!Inside2D(*this, x, y)) return Vec4(0, 0, 0, 0);
  if (IsCompressed(hw_type)) return blockColor(x, y).asVec4();
  return DecodeFloat(At(*this, x, y, 0), hw_type);
}
Vec4 Image::floatColor3D(Int x, Int y, Int z) const {
  if (!Inside3D(*this, x, y, z)) return Vec4(0, 0, 0, 0);
  if (IsCompressed(hw_type)) return blockColor3D(x, y, z).asVec4();
  return DecodeFloat(At(*this, x, y, z), hw_type);
}

void Image::floatColor(Int x, Int y, const Vec4& c) {
  // Writes to a block type are ignored, since one texel cannot be changed without encoding its
  // whole block again.
  if (Inside2D(*this, x, y) && !IsCompressed(hw_type)) EncodeFloat(At(*this, x, y, 0), hw_type, c);
}
void Image::floatColor3D(Int x, Int y, Int z, const Vec4& c) {
  if (Inside3D(*this, x, y, z) && !IsCompressed(hw_type)) EncodeFloat(At(*this, x, y, z), hw_type, c);
}

/******************************************************************************/
// Byte colours

Color Image::color(Int x, Int y) const {
  // Block types must be sorted out first because they have no raw pixel value. High-precision
  // types go through floats, and the rest decode their raw value. A position outside reads as raw
  // 0 there, which types without alpha turn into opaque black.
  if (IsCompressed(hw_type)) return blockColor(x, y);
  if (IsHighPrecision(hw_type)) return Color(floatColor(x, y));
  return DecodePixel(hw_type, rawPixel(x, y));
}
Color Image::color3D(Int x, Int y, Int z) const {
  if (IsCompressed(hw_type)) return blockColor3D(x, y, z);
  if (IsHighPrecision(hw_type)) return Color(floatColor3D(x, y, z));
  return DecodePixel(hw_type, rawPixel3D(x, y, z));
}

void Image::color(Int x, Int y, const Color& c) { color3D(x, y, 0, c); }
void Image::color3D(Int x, Int y, Int z, const Color& c) {
  // Mirrors the choice made when reading. A block type is refused on either path, by floatColor3D
  // or by the RawType test in rawPixel3D.
  if (IsHighPrecision(hw_type))
    floatColor3D(x, y, z, c.asVec4());
  else
    rawPixel3D(x, y, z, EncodePixel(hw_type, c));
}

/******************************************************************************/
// Scalars

Flt Image::scalar(Int x, Int y) const {
  if (!Inside2D(*this, x, y)) return 0;
  // Block texels arrive as byte colours, so their scalar is red scaled to 0 to 1, in line with the
  // colour types in DecodeScalar.
  if (IsCompressed(hw_type)) return blockColor(x, y).r * K8;
  return DecodeScalar(At(*this, x, y, 0), hw_type);
}
Flt Image::scalar3D(Int x, Int y, Int z) const {
  if (!Inside3D(*this, x, y, z)) return 0;
  if (IsCompressed(hw_type)) return blockColor3D(x, y, z).r * K8;
  return DecodeScalar(At(*this, x, y, z), hw_type);
}
void Image::scalar3D(Int x, Int y, Int z, Flt v) {
  if (Inside3D(*this, x, y, z) && !IsCompressed(hw_type)) EncodeScalar(At(*this, x, y, z), hw_type, v);
}

/******************************************************************************/
// Block texels

Color Image::blockColor(Int x, Int y) const { return blockColor3D(x, y, 0); }
Color Image::blockColor3D(Int x, Int y, Int z) const {
  Int block_bytes;
  // Bytes per 4x4 block. Block types not listed here have no texel access and read as transparent
  // black.
  switch (hw_type) {
    case ImageType::BC1: block_bytes = 8; break;
    case ImageType::BC2: case ImageType::BC3: case ImageType::BC7: block_bytes = 16; break;
    default: return Color(0, 0, 0, 0);
  }
  // The position is checked in pixels, not blocks. The decoder is a hook that may be unset, in
  // which case texels also read as transparent black.
  if (!Inside3D(*this, x, y, z) || !ImageCodecHook.blockTexel) return Color(0, 0, 0, 0);
  // For block types pitch spans one row of blocks. In BC1, texel (5, 6) lies in block column 1 and
  // row 1, at pitch + 8 bytes, and is texel (1, 2) inside that block.
  const Byte* block = data + IntPtr(z) * slice_pitch + IntPtr(y >> 2) * pitch + IntPtr(x >> 2) * block_bytes;
  return ImageCodecHook.blockTexel(hw_type, block, x & 3, y & 3);
}

/******************************************************************************/
// Gathers. The direct paths index memory without the per-pixel switch and
// give exactly the values of the single reads.

void Image::gatherFloatColors(Vec4* out, const Int* xs, Int nx, const Int* ys, Int ny) const {
  // A single slice index of 0 makes the 2D gather a 3D one with nz = 1.
  Int zs[1] = {0};
  gatherFloatColors3D(out, xs, nx, ys, ny, zs, 1);
}

void Image::gatherFloatColors3D(Vec4* out, const Int* xs, Int nx, const Int* ys, Int ny, const Int* zs,
                                Int nz) const {
  // Results are written with x running fastest, then y, then z, so out needs room for nx * ny * nz
  // entries. Indices may repeat or come in any order. Types without a direct path take the checked
  // single reads.
  switch (hw_type) {
    case ImageType::B8G8R8A8: case ImageType::R8G8B8A8: case ImageType::R8G8B8:
    case ImageType::F32_3: case ImageType::F32_4: break;
    default:
      for (Int k = 0; k < nz; k++)
        for (Int j = 0; j < ny; j++)
          for (Int i = 0; i < nx; i++) *out++ = floatColor3D(xs[i], ys[j], zs[k]);
      return;
  }
  for (Int k = 0; k < nz; k++)
    for (Int j = 0; j < ny; j++) {
      // No bounds or null test from here on: the level must be locked and every index must lie
      // inside lock_size.
      const Byte* row = data + IntPtr(zs[k]) * slice_pitch + IntPtr(ys[j]) * pitch;
      switch (hw_type) {
        case ImageType::B8G8R8A8:
          for (Int i = 0; i < nx; i++) {
            Bytes4 b;
            std::memcpy(&b, row + 4 * xs[i], 4);
            // The shuffle moves red from byte 2 to lane 0 and blue from byte 0 to lane 2, so bytes
            // 0, 128, 255, 255 become about (1, 0.502, 0, 1).
            StoreV4(out++, __builtin_convertvector(__builtin_shufflevector(b, b, 2, 1, 0, 3), V4) * V4K8);
          }
          break;
        case ImageType::R8G8B8A8:
          for (Int i = 0; i < nx; i++) {
            Bytes4 b;
            std::memcpy(&b, row + 4 * xs[i], 4);
            StoreV4(out++, __builtin_convertvector(b, V4) * V4K8);
          }
          break;
        case ImageType::R8G8B8:
          for (Int i = 0; i < nx; i++) {
            const Byte* p = row + 3 * xs[i];
            *out++ = Vec4(p[0] * K8, p[1] * K8, p[2] * K8, 1);
          }
          break;
        case ImageType::F32_3:
          for (Int i = 0; i < nx; i++) {
            const Byte* p = row + 12 * xs[i];
            *out++ = Vec4(LoadF(p, 0), LoadF(p, 1), LoadF(p, 2), 1);
          }
          break;
        default:  // F32_4
          // The stored pixel already has the layout of a Vec4, so its 16 bytes are copied with no
          // conversion.
          for (Int i = 0; i < nx; i++) std::memcpy(out++, row + 16 * xs[i], 16);
          break;
      }
    }
}

void Image::gatherColors(Color* out, const Int* xs, Int nx, const Int* ys, Int ny) const {
  Int zs[1] = {0};
  gatherColors3D(out, xs, nx, ys, ny, zs, 1);
}

void Image::gatherColors3D(Color* out, const Int* xs, Int nx, const Int* ys, Int ny, const Int* zs, Int nz) const {
  // Just these three byte layouts have a direct path, under the same terms as in
  // gatherFloatColors3D: a locked level and indices inside it. Anything else goes through color3D,
  // with its checks.
  if (hw_type != ImageType::B8G8R8A8 && hw_type != ImageType::R8G8B8A8 && hw_type != ImageType::R8G8B8) {
    for (Int k = 0; k < nz; k++)
      for (Int j = 0; j < ny; j++)
        for (Int i = 0; i < nx; i++) *out++ = color3D(xs[i], ys[j], zs[k]);
    return;
  }
  for (Int k = 0; k < nz; k++)
    for (Int j = 0; j < ny; j++) {
      const Byte* row = data + IntPtr(zs[k]) * slice_pitch + IntPtr(ys[j]) * pitch;
      // Color holds its bytes in the order r, g, b, a, so a pixel of this type is copied whole.
      if (hw_type == ImageType::R8G8B8A8)
        for (Int i = 0; i < nx; i++) std::memcpy(out++, row + 4 * xs[i], 4);
      else if (hw_type == ImageType::B8G8R8A8)
        for (Int i = 0; i < nx; i++) {
          const Byte* p = row + 4 * xs[i];
          *out++ = Color(p[2], p[1], p[0], p[3]);
        }
      else
        for (Int i = 0; i < nx; i++) {
          const Byte* p = row + 3 * xs[i];
          *out++ = Color(p[0], p[1], p[2], 255);
        }
    }
}

void Image::gatherScalars(Flt* out, const Int* xs, Int nx, const Int* ys, Int ny) const {
  // For byte types, step is the pixel size and offset the byte to read: in B8G8R8A8, x = 3 reads
  // byte 4 * 3 + 2 = 14, its red.
  Int step, offset = 0;
  switch (hw_type) {
    case ImageType::B8G8R8A8: step = 4; offset = 2; break;
    case ImageType::R8G8B8A8: step = 4; break;
    case ImageType::R8G8B8: step = 3; break;
    case ImageType::R8: case ImageType::A8: case ImageType::L8: case ImageType::I8: step = 1; break;
    // A step of 0 marks types whose value is not a single byte; the loop below then picks the load
    // by hw_type.
    case ImageType::I16: case ImageType::I32: case ImageType::F32: step = 0; break;
    default:
      for (Int j = 0; j < ny; j++)
        for (Int i = 0; i < nx; i++) *out++ = scalar(xs[i], ys[j]);
      return;
  }
  for (Int j = 0; j < ny; j++) {
    // Reads slice 0 only. As in the other direct paths, the indices are not checked and must lie
    // inside the locked level.
    const Byte* row = data + IntPtr(ys[j]) * pitch;
    if (step)
      for (Int i = 0; i < nx; i++) *out++ = row[step * xs[i] + offset] * K8;
    else if (hw_type == ImageType::I16)
      for (Int i = 0; i < nx; i++) *out++ = Load16(row + 2 * xs[i]) * K16;
    else if (hw_type == ImageType::I32)
      for (Int i = 0; i < nx; i++) *out++ = Flt(Load32(row + 4 * xs[i])) * K32;
    else
      for (Int i = 0; i < nx; i++) *out++ = LoadF(row + 4 * xs[i], 0);
  }
}

} // namespace ZR
