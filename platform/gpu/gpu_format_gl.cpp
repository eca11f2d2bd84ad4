// The DXGI formats the engine uses, each with what GL holds it as: the
// internal format, the format and type of pixel transfers (so that bytes in
// memory keep the DXGI layout), a swizzle where GL has no such channel order,
// and its use as a vertex attribute.

#include "platform/gpu/gpu_gl.h"

namespace ZR::Gpu {

// Maps each engine format to its GL description and answers size and capability questions about
// it. Everything rests on one constant table, built by small helpers and searched by FindGlFormat,
// which the info and pitch functions all go through. Two pieces of per-device state sit beside it:
// whether the S3TC block formats are available, which hides their rows from the search, and the
// uses refused per format, which are kept apart and never change a row. InitFormats resets both,
// so it has to run before any refusal is recorded for a device.
Bool BlockFormatsSupported();  // gpu_device_gl.cpp

namespace {

// One-letter names for the use bits, so that a table row fits on a line. In the table, integer and
// SNORM rows leave out M, and SNORM rows leave out R as well.
constexpr UInt T = USE_TEXTURE, R = USE_RENDER_TARGET, D = USE_DEPTH_STENCIL, M = USE_MULTISAMPLE, V = USE_VERTEX;
// sRGB block formats (EXT_texture_sRGB), which the core header leaves out.
constexpr GLenum SRGB_DXT1 = 0x8C4D, SRGB_DXT3 = 0x8C4E, SRGB_DXT5 = 0x8C4F;
// Typed as GLint to match GlFormat::swizzle and the integer array that TextureParameteriv takes.
constexpr GLint ONE = GL_ONE, ZERO = GL_ZERO, RED = GL_RED, GREEN = GL_GREEN, BLUE = GL_BLUE;

// Plain colour formats.
constexpr GlFormat Color(Format f, GLenum internal, GLenum transfer, GLenum type, Byte bytes, Byte components,
                         UInt support, GLint attr_size = 0, GLenum attr_type = 0, Bool normalized = false,
                         Bool integer = false, Bool srgb = false) {
  // The info starts with a block of 1, meaning bytes counts one pixel, and has no depth or stencil
  // bits. An attr_size left at 0 marks the format as no vertex attribute, so a row that lists V
  // must also give the attribute size and type.
  return GlFormat{f, internal, transfer, type, {0, 0, 0, 0}, {1, bytes, 0, 0, components, integer, support},
                  false, srgb, attr_size, attr_type, normalized};
}
// Takes the row by value and returns the changed copy, so it can wrap a Color call inside the
// table. GL_ZERO is itself 0, so A8_UNORM ends up as {0, 0, 0, GL_RED}: only its last entry
// differs from the default.
constexpr GlFormat Swizzled(GlFormat g, GLint r, GLint gc, GLint b, GLint a) {
  g.swizzle[0] = r;
  g.swizzle[1] = gc;
  g.swizzle[2] = b;
  g.swizzle[3] = a;
  return g;
}
constexpr GlFormat Depth(Format f, GLenum internal, GLenum transfer, GLenum type, Byte bytes, Byte depth,
                         Byte stencil) {
  // A row with stencil bits also sets swap_24_8. D24_UNORM_S8_UINT (24, 8) therefore has its
  // transfers rotated, while D32_FLOAT and D16_UNORM, with stencil 0, are copied as they are. All
  // depth rows report one component and can be sampled as well as attached.
  return GlFormat{f, internal, transfer, type, {0, 0, 0, 0}, {1, bytes, depth, stencil, 1, false, T | D | M},
                  stencil != 0, false, 0, 0, false};
}
constexpr GlFormat Block(Format f, GLenum internal, Byte bytes, Bool srgb) {
  // The block of 4 makes bytes the size of a 4x4 block instead of a pixel. Transfer and type stay
  // 0 because compressed uploads name the internal format instead, and sampling is the only use
  // allowed.
  return GlFormat{f, internal, 0, 0, {0, 0, 0, 0}, {4, bytes, 0, 0, 4, false, T}, false, srgb, 0, 0, false};
}

using F = Format;
// The search takes the first match, so each format should appear once. Callers receive pointers
// into this array, and they stay valid for the whole run. Typeless rows repeat the internal format
// of a typed one: R24G8_TYPELESS, D24_UNORM_S8_UINT and R24_UNORM_X8_TYPELESS all name
// GL_DEPTH24_STENCIL8. R32_TYPELESS and R16_TYPELESS are held as depth, not as colour.
// B8G8R8A8_UNORM passes GL_BGRA as its attribute size, which GL accepts only for normalised
// attributes.
const GlFormat Table[] = {
    Color(F::R32G32B32A32_FLOAT, GL_RGBA32F, GL_RGBA, GL_FLOAT, 16, 4, T | R | M | V, 4, GL_FLOAT),
    Color(F::R32G32B32A32_UINT, GL_RGBA32UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT, 16, 4, T | R | V, 4, GL_UNSIGNED_INT, false, true),
    Color(F::R32G32B32A32_SINT, GL_RGBA32I, GL_RGBA_INTEGER, GL_INT, 16, 4, T | R | V, 4, GL_INT, false, true),
    Color(F::R32G32B32_FLOAT, GL_RGB32F, GL_RGB, GL_FLOAT, 12, 3, T | V, 3, GL_FLOAT),
    Color(F::R32G32B32_UINT, GL_RGB32UI, GL_RGB_INTEGER, GL_UNSIGNED_INT, 12, 3, T | V, 3, GL_UNSIGNED_INT, false, true),
    Color(F::R32G32B32_SINT, GL_RGB32I, GL_RGB_INTEGER, GL_INT, 12, 3, T | V, 3, GL_INT, false, true),
    Color(F::R16G16B16A16_FLOAT, GL_RGBA16F, GL_RGBA, GL_HALF_FLOAT, 8, 4, T | R | M | V, 4, GL_HALF_FLOAT),
    Color(F::R16G16B16A16_UNORM, GL_RGBA16, GL_RGBA, GL_UNSIGNED_SHORT, 8, 4, T | R | M | V, 4, GL_UNSIGNED_SHORT, true),
    Color(F::R16G16B16A16_UINT, GL_RGBA16UI, GL_RGBA_INTEGER, GL_UNSIGNED_SHORT, 8, 4, T | R | V, 4, GL_UNSIGNED_SHORT, false, true),
    Color(F::R16G16B16A16_SNORM, GL_RGBA16_SNORM, GL_RGBA, GL_SHORT, 8, 4, T | V, 4, GL_SHORT, true),
    Color(F::R16G16B16A16_SINT, GL_RGBA16I, GL_RGBA_INTEGER, GL_SHORT, 8, 4, T | R | V, 4, GL_SHORT, false, true),
    Color(F::R32G32_FLOAT, GL_RG32F, GL_RG, GL_FLOAT, 8, 2, T | R | M | V, 2, GL_FLOAT),
    Color(F::R32G32_UINT, GL_RG32UI, GL_RG_INTEGER, GL_UNSIGNED_INT, 8, 2, T | R | V, 2, GL_UNSIGNED_INT, false, true),
    Color(F::R32G32_SINT, GL_RG32I, GL_RG_INTEGER, GL_INT, 8, 2, T | R | V, 2, GL_INT, false, true),
    Color(F::R10G10B10A2_UNORM, GL_RGB10_A2, GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, 4, 4, T | R | M | V, 4,
          GL_UNSIGNED_INT_2_10_10_10_REV, true),
    Color(F::R10G10B10A2_UINT, GL_RGB10_A2UI, GL_RGBA_INTEGER, GL_UNSIGNED_INT_2_10_10_10_REV, 4, 4, T | R, 0, 0, false, true),
    Color(F::R11G11B10_FLOAT, GL_R11F_G11F_B10F, GL_RGB, GL_UNSIGNED_INT_10F_11F_11F_REV, 4, 3, T | R | M | V, 3,
          GL_UNSIGNED_INT_10F_11F_11F_REV),
    Color(F::R8G8B8A8_UNORM, GL_RGBA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, T | R | M | V, 4, GL_UNSIGNED_BYTE, true),
    Color(F::R8G8B8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_RGBA, GL_UNSIGNED_BYTE, 4, 4, T | R | M, 0, 0, false, false, true),
    Color(F::R8G8B8A8_UINT, GL_RGBA8UI, GL_RGBA_INTEGER, GL_UNSIGNED_BYTE, 4, 4, T | R | V, 4, GL_UNSIGNED_BYTE, false, true),
    Color(F::R8G8B8A8_SNORM, GL_RGBA8_SNORM, GL_RGBA, GL_BYTE, 4, 4, T | V, 4, GL_BYTE, true),
    Color(F::R8G8B8A8_SINT, GL_RGBA8I, GL_RGBA_INTEGER, GL_BYTE, 4, 4, T | R | V, 4, GL_BYTE, false, true),
    Color(F::R16G16_FLOAT, GL_RG16F, GL_RG, GL_HALF_FLOAT, 4, 2, T | R | M | V, 2, GL_HALF_FLOAT),
    Color(F::R16G16_UNORM, GL_RG16, GL_RG, GL_UNSIGNED_SHORT, 4, 2, T | R | M | V, 2, GL_UNSIGNED_SHORT, true),
    Color(F::R16G16_UINT, GL_RG16UI, GL_RG_INTEGER, GL_UNSIGNED_SHORT, 4, 2, T | R | V, 2, GL_UNSIGNED_SHORT, false, true),
    Color(F::R16G16_SNORM, GL_RG16_SNORM, GL_RG, GL_SHORT, 4, 2, T | V, 2, GL_SHORT, true),
    Color(F::R16G16_SINT, GL_RG16I, GL_RG_INTEGER, GL_SHORT, 4, 2, T | R | V, 2, GL_SHORT, false, true),
    Depth(F::R32_TYPELESS, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, 32, 0),
    Depth(F::D32_FLOAT, GL_DEPTH_COMPONENT32F, GL_DEPTH_COMPONENT, GL_FLOAT, 4, 32, 0),
    Color(F::R32_FLOAT, GL_R32F, GL_RED, GL_FLOAT, 4, 1, T | R | M | V, 1, GL_FLOAT),
    Color(F::R32_UINT, GL_R32UI, GL_RED_INTEGER, GL_UNSIGNED_INT, 4, 1, T | R | V, 1, GL_UNSIGNED_INT, false, true),
    Color(F::R32_SINT, GL_R32I, GL_RED_INTEGER, GL_INT, 4, 1, T | R | V, 1, GL_INT, false, true),
    Depth(F::R24G8_TYPELESS, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 24, 8),
    Depth(F::D24_UNORM_S8_UINT, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 24, 8),
    Depth(F::R24_UNORM_X8_TYPELESS, GL_DEPTH24_STENCIL8, GL_DEPTH_STENCIL, GL_UNSIGNED_INT_24_8, 4, 24, 8),
    Color(F::R8G8_UNORM, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, 2, T | R | M | V, 2, GL_UNSIGNED_BYTE, true),
    Color(F::R8G8_UINT, GL_RG8UI, GL_RG_INTEGER, GL_UNSIGNED_BYTE, 2, 2, T | R | V, 2, GL_UNSIGNED_BYTE, false, true),
    Color(F::R8G8_SNORM, GL_RG8_SNORM, GL_RG, GL_BYTE, 2, 2, T | V, 2, GL_BYTE, true),
    Color(F::R8G8_SINT, GL_RG8I, GL_RG_INTEGER, GL_BYTE, 2, 2, T | R | V, 2, GL_BYTE, false, true),
    Depth(F::R16_TYPELESS, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, 16, 0),
    Color(F::R16_FLOAT, GL_R16F, GL_RED, GL_HALF_FLOAT, 2, 1, T | R | M | V, 1, GL_HALF_FLOAT),
    Depth(F::D16_UNORM, GL_DEPTH_COMPONENT16, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, 2, 16, 0),
    Color(F::R16_UNORM, GL_R16, GL_RED, GL_UNSIGNED_SHORT, 2, 1, T | R | M | V, 1, GL_UNSIGNED_SHORT, true),
    Color(F::R16_UINT, GL_R16UI, GL_RED_INTEGER, GL_UNSIGNED_SHORT, 2, 1, T | R | V, 1, GL_UNSIGNED_SHORT, false, true),
    Color(F::R16_SNORM, GL_R16_SNORM, GL_RED, GL_SHORT, 2, 1, T | V, 1, GL_SHORT, true),
    Color(F::R16_SINT, GL_R16I, GL_RED_INTEGER, GL_SHORT, 2, 1, T | R | V, 1, GL_SHORT, false, true),
    Color(F::R8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1, T | R | M | V, 1, GL_UNSIGNED_BYTE, true),
    Color(F::R8_UINT, GL_R8UI, GL_RED_INTEGER, GL_UNSIGNED_BYTE, 1, 1, T | R | V, 1, GL_UNSIGNED_BYTE, false, true),
    Color(F::R8_SNORM, GL_R8_SNORM, GL_RED, GL_BYTE, 1, 1, T | V, 1, GL_BYTE, true),
    Color(F::R8_SINT, GL_R8I, GL_RED_INTEGER, GL_BYTE, 1, 1, T | R | V, 1, GL_BYTE, false, true),
    // Alpha only: kept in the red channel and read back as alpha. A target
    // would store the shader's red, so it is no render target.
    Swizzled(Color(F::A8_UNORM, GL_R8, GL_RED, GL_UNSIGNED_BYTE, 1, 1, T), ZERO, ZERO, ZERO, RED),
    // Luminance and alpha: two channels, the first read as red, green and blue.
    Swizzled(Color(F::L8A8_UNORM, GL_RG8, GL_RG, GL_UNSIGNED_BYTE, 2, 2, T), RED, RED, RED, GREEN),
    Block(F::BC1_TYPELESS, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, false),
    Block(F::BC1_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT1_EXT, 8, false),
    Block(F::BC1_UNORM_SRGB, SRGB_DXT1, 8, true),
    Block(F::BC2_TYPELESS, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16, false),
    Block(F::BC2_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT3_EXT, 16, false),
    Block(F::BC2_UNORM_SRGB, SRGB_DXT3, 16, true),
    Block(F::BC3_TYPELESS, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, false),
    Block(F::BC3_UNORM, GL_COMPRESSED_RGBA_S3TC_DXT5_EXT, 16, false),
    Block(F::BC3_UNORM_SRGB, SRGB_DXT5, 16, true),
    // 16-bit colour: GL's packed types put the first channel in the low bits
    // for the _REV forms, which is DXGI's little-endian B-first order.
    Color(F::B5G6R5_UNORM, GL_RGB565, GL_RGB, GL_UNSIGNED_SHORT_5_6_5, 2, 3, T | R | M),
    Color(F::B5G5R5A1_UNORM, GL_RGB5_A1, GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, 2, 4, T | R | M),
    Color(F::B8G8R8A8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 4, T | R | M | V, GL_BGRA, GL_UNSIGNED_BYTE, true),
    Swizzled(Color(F::B8G8R8X8_UNORM, GL_RGBA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 4, T | R | M), RED, GREEN, BLUE, ONE),
    Color(F::B8G8R8A8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 4, T | R | M, 0, 0, false, false, true),
    Swizzled(Color(F::B8G8R8X8_UNORM_SRGB, GL_SRGB8_ALPHA8, GL_BGRA, GL_UNSIGNED_BYTE, 4, 4, T | R | M, 0, 0, false, false, true),
             RED, GREEN, BLUE, ONE),
    Block(F::BC7_TYPELESS, GL_COMPRESSED_RGBA_BPTC_UNORM, 16, false),
    Block(F::BC7_UNORM, GL_COMPRESSED_RGBA_BPTC_UNORM, 16, false),
    Block(F::BC7_UNORM_SRGB, GL_COMPRESSED_SRGB_ALPHA_BPTC_UNORM, 16, true),
    Block(F::ETC2_RGB8, GL_COMPRESSED_RGB8_ETC2, 8, false),
    Block(F::ETC2_RGB8A1, GL_COMPRESSED_RGB8_PUNCHTHROUGH_ALPHA1_ETC2, 8, false),
    Block(F::ETC2_RGBA8_EAC, GL_COMPRESSED_RGBA8_ETC2_EAC, 16, false),
    Color(F::B4G4R4A4_UNORM, GL_RGBA4, GL_BGRA, GL_UNSIGNED_SHORT_4_4_4_4_REV, 2, 4, T | R | M),
};

// Support after the device's answers and the refusals, by DXGI number.
constexpr Int MaxFormat = 128;
// Indexed by format number; each entry is a mask of USE_ bits, with 0 for nothing refused.
UInt Refused[MaxFormat];
// Stays true until InitFormats has asked the device, so an earlier lookup finds the S3TC rows.
Bool BlockOk = true;

// 70 to 78 are the DXGI numbers from BC1_TYPELESS to BC3_UNORM_SRGB. BC7 (97 to 99) lies outside
// the range, so its rows and the ETC2 ones do not depend on BlockOk.
Bool IsS3tc(Format f) { return UInt(f) >= 70 && UInt(f) <= 78; }

}  // namespace

// Null means either that the table has no such row or that it is an S3TC format the device lacks;
// callers cannot tell the two apart. Refusals are not considered here.
const GlFormat* FindGlFormat(Format format) {
  for (const GlFormat& g : Table)
    if (g.format == format) return (IsS3tc(format) && !BlockOk) ? nullptr : &g;
  return nullptr;
}

// The support bits are those of the table. Uses taken away by refuse are still set in them, so a
// caller that cares must also mask with RefusedUses.
const FormatInfo* formatInfo(Format format) {
  const GlFormat* g = FindGlFormat(format);
  return g ? &g->info : nullptr;
}

// Clearing comes with every new device, so refusals made for the previous one do not carry over;
// any that should hold must be made again afterwards.
void InitFormats() {
  for (UInt& r : Refused) r = 0;
  BlockOk = BlockFormatsSupported();
}

// Replaces the whole mask instead of adding to it: refusing R and then M leaves only M refused,
// and passing 0 lifts the refusal.
void refuse(Format format, UInt uses) {
  // The unsigned cast turns a negative number into a huge one, so this single compare keeps both
  // ends inside the array. Numbers from 128 up are ignored.
  if (UInt(format) < MaxFormat) Refused[UInt(format)] = uses;
}

// Numbers outside the array report 0, matching refuse, which stores nothing for them.
UInt RefusedUses(Format format) { return UInt(format) < MaxFormat ? Refused[UInt(format)] : 0; }

// Bytes in one tightly packed row, with no alignment padding. Unknown formats and widths of zero
// or less give 0.
Int rowPitch(Format format, Int width) {
  const GlFormat* g = FindGlFormat(format);
  if (!g || width <= 0) return 0;
  // A partly covered block still takes its full size, so the width is rounded up to whole blocks
  // first. BC1 at width 10 gives (10 + 3) / 4 = 3 blocks of 8 bytes, 24 in all; R8G8B8A8_UNORM at
  // the same width gives 10 * 4 = 40.
  return g->info.block > 1 ? (width + 3) / 4 * g->info.bytes : width * g->info.bytes;
}

// Bytes in one 2D layer. A width of zero or less also gives 0, through rowPitch.
Int slicePitch(Format format, Int width, Int height) {
  const GlFormat* g = FindGlFormat(format);
  if (!g || height <= 0) return 0;
  // For block formats a row is a row of blocks, to agree with what rowPitch measures. BC1 at 10 x
  // 6 has (6 + 3) / 4 = 2 rows of 24 bytes, so 48.
  Int rows = g->info.block > 1 ? (height + 3) / 4 : height;
  return rowPitch(format, width) * rows;
}

} // namespace ZR::Gpu
