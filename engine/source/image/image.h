#pragma once
// Image: the engine's one image class, either a texture on the GPU (2D, 3D,
// cube, render target, staging or depth buffer) or a block of memory (a
// "soft" image).
//
// An image has a requested `type` and the `hw_type` its memory or texture
// really holds; they differ when the device cannot hold the requested type
// (R8G8B8 has no device format, so a texture of it holds R8G8B8A8). Every
// reader and writer converts between them.
//
// CPU access goes through `lock`/`unlock`: a soft image is always accessible;
// a staging image is mapped; any other device image is read back into
// memory the image owns (unless the lock only writes) and uploaded when the
// last lock ends. Pixel access (`color`, `floatColor`, the samplers and the
// gathers) works on the locked level. `copyTry` converts an image to any
// size, type, mode and mip count; `copyPixels` is its resampling engine.
//
// An image is used by one thread at a time; every device step runs under
// `DisplayLock`. Records are never copied, only swapped whole (`Swap`).
//
// Sections: seams | Image | free functions | cache

#include "core/cache.h"
#include "core/file.h"
#include "core/str.h"
#include "image/image_type.h"
#include "math/color.h"
#include "math/rect.h"
#include "math/vec.h"

namespace ZR {

namespace Gpu {
struct Texture;
struct ShaderView;
struct TargetView;
struct DepthView;
} // namespace Gpu

class Image;
struct OsIcon;  // platform/os/os.h
enum class AlphaMode : Byte;  // graphics/display_state.h

/******************************************************************************/
// Seams
// A deleted image must not stay bound anywhere. They hold the shader
// runtime's own functions (the graphics library's, below this one); null
// entries are skipped.
struct ImageReleaseHooks {
  // Unbinds every named shader image still holding image; takes the
  // shader-image map's own lock, and is called without the display lock.
  void (*unbindShaderImages)(const Image& image) = nullptr;
  // Drops the view from the pixel stage's cache of bound views.
  void (*forgetBoundView)(Gpu::ShaderView* view) = nullptr;
};
extern ImageReleaseHooks ImageReleaseHook;

/******************************************************************************/
// Image

class Image {
 public:
  Byte mip_maps = 0;
  Byte samples = 0;
  Byte lock_mip = 0;
  Byte lock_face = 0;
  LockMode lock_mode = LockMode::None;
  Byte byte_pp = 0;      // of hw_type
  Bool partial = false;  // size differs from hw_size
  Int lock_count = 0;    // nesting depth of the current lock (never counted for soft images)
  Int pitch = 0;         // bytes per row (of blocks) of the locked level; of level 0 for a soft image
  Int slice_pitch = 0;   // bytes per 2D slice of the locked level
  IntVec size{0, 0, 0};       // used size, as the creator asked
  IntVec hw_size{0, 0, 0};    // size of the texture or of the soft memory (padded)
  IntVec lock_size{0, 0, 0};  // used size of the locked level
  Vec partial_uv{0, 0, 0};    // size / hw_size
  Byte* data = nullptr;  // the locked level's memory; a soft image's whole memory
  Gpu::TargetView* rtv = nullptr;
  Gpu::ShaderView* srv = nullptr;
  Gpu::Texture* tex2d = nullptr;  // 2D, cube, render-target, staging and depth textures
  Gpu::Texture* tex3d = nullptr;
  Gpu::DepthView* dsv = nullptr;
  Gpu::DepthView* read_only_dsv = nullptr;  // of the typeless depth formats: depth writes off
  ImageType type = ImageType::None;
  ImageType hw_type = ImageType::None;
  ImageMode mode = ImageMode::Tex2D;

  Image() {}
  // create with alt_rgba: fatal on failure.
  Image(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps = 0);
  ~Image() { del(); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // Creation. mip_maps <= 0 asks for the full chain (soft images always have
  // one level). Zero sizes with type None empty the image and succeed. The
  // alternative type (R8G8B8A8 through alt_rgba) is used when the device
  // cannot hold `type`. Failures leave the image empty.
  Image& create(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps = 0, Bool alt_rgba = true);
  Bool createTry(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps = 0, Bool alt_rgba = true);
  Bool createTryEx(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mip_maps, Byte samples,
                   ImageType alt_type);
  Bool createBackBuffer();  // the display's back buffer as a render target
  Image& del();

  Bool is() const { return type != ImageType::None; }
  Bool soft() const { return mode == ImageMode::Soft; }
  Bool cube() const { return IsCube(mode); }
  Bool compressed() const { return IsCompressed(hw_type); }
  Int w() const { return size.x; }
  Int h() const { return size.y; }
  Int d() const { return size.z; }
  Bool depthTexture() const;
  Bool sameSizeSamples(const Image& other) const { return size == other.size && samples == other.samples; }
  Int memUsage() const;  // bytes of every level and face at the hardware size
  void setInfo(Int w, Int h, Int d, ImageType type, ImageMode mode);
  void setPartial();

  // Locking. A soft image is always locked (its memory always valid); a
  // device level is read back once (unless the lock is Write) and uploaded
  // once at the last unlock (unless it is Read). Nested locks must be of the
  // same level and face and compatible (`CompatibleLock`).
  Bool lock(LockMode lock, Int mip = 0, Int face = 0);
  Bool lockRead(Int mip = 0, Int face = 0) const { return self().lock(LockMode::Read, mip, face); }
  Image& unlock();
  const Image& unlock() const { return self().unlock(); }

  // Conversion. w, h, d, type and mode <= 0 (mode < 0) keep the source's;
  // mip_maps < 0 keeps the source's count (or the full chain for a full-chain
  // source of another size). dest may be this image.
  Bool copyTry(Image& dest, Int w = -1, Int h = -1, Int d = -1, ImageType type = ImageType::None, Int mode = -1,
               Int mip_maps = -1, Int filter = ImageFilter::Adaptive, Bool clamp = true, Bool alpha_weight = false,
               Bool keep_edges = false, Bool flat_weights = false, Bool alt_rgba = true) const;
  const Image& copy(Image& dest, Int w = -1, Int h = -1, Int d = -1, ImageType type = ImageType::None, Int mode = -1,
                    Int mip_maps = -1, Int filter = ImageFilter::Adaptive, Bool clamp = true,
                    Bool alpha_weight = false, Bool keep_edges = false, Bool flat_weights = false,
                    Bool alt_rgba = true) const;
  Image& updateMipMaps(Int filter = ImageFilter::Adaptive, Bool clamp = true, Bool alpha_weight = false,
                       Bool flat_weights = false, Byte blur = 0, Int blur_max_size = 256);
  Bool extractMipMap(Image& dest, ImageType type, Int mode, Int mip, Int face = 0) const;
  Bool injectMipMap(const Image& src, Int mip, Int face = 0, Int filter = ImageFilter::Adaptive, Bool clamp = true,
                    Bool flat_weights = false);
  Image& downSample(Int filter = ImageFilter::Adaptive, Bool clamp = true, Bool alpha_weight = false);
  Bool fromCube(const Image& cube, ImageType type = ImageType::None, Int mode = -1);
  Bool toCube(const Image& src, Int size = -1, ImageType type = ImageType::None, Int filter = ImageFilter::Adaptive);

  // The copy engine: fills dest's first level from this image's first level,
  // converting the pixel type and resizing with filter. False only when a
  // lock fails.
  Bool copyPixels(Image& dest, Int filter, Bool clamp, Bool alpha_weight, Bool keep_edges,
                  Flt kernel_scale = 1) const;

  // The engine's image file "GFX". load reads versions 0 to 4, shrinking
  // device images to the display's maxTexSize; save writes version 4. The
  // body (from the version on) is embedded by other files.
  Bool load(File& f);
  Bool load(const Str& name);
  Bool loadData(File& f, ImageType alt_type = ImageType::R8G8B8A8);
  Bool save(File& f) const;
  Bool save(const Str& name) const;
  Bool saveData(File& f) const;

  // Pixel access on the locked level, bounded by lock_size (outside: zero
  // reads, no writes). The raw value is the pixel's bytes as a number; the
  // byte colour and the float colour decode by hw_type; the scalar is the
  // first stored channel.
  UInt rawPixel(Int x, Int y) const;
  UInt rawPixel3D(Int x, Int y, Int z) const;
  void rawPixel(Int x, Int y, UInt raw);
  void rawPixel3D(Int x, Int y, Int z, UInt raw);
  Color color(Int x, Int y) const;
  Color color3D(Int x, Int y, Int z) const;
  void color(Int x, Int y, const Color& c);
  void color3D(Int x, Int y, Int z, const Color& c);
  Vec4 floatColor(Int x, Int y) const;
  Vec4 floatColor3D(Int x, Int y, Int z) const;
  void floatColor(Int x, Int y, const Vec4& c);
  void floatColor3D(Int x, Int y, Int z, const Vec4& c);
  Flt scalar(Int x, Int y) const;
  Flt scalar3D(Int x, Int y, Int z) const;
  void scalar3D(Int x, Int y, Int z, Flt v);
  Color blockColor(Int x, Int y) const;  // one texel of a BC1, BC2, BC3 or BC7 image
  Color blockColor3D(Int x, Int y, Int z) const;

  // Gathers: out[j*nx + i] is the read at (xs[i], ys[j]); 3D: out[(k*ny + j)*nx + i]
  // at (xs[i], ys[j], zs[k]). Coordinates must already lie inside the level.
  void gatherColors(Color* out, const Int* xs, Int nx, const Int* ys, Int ny) const;
  void gatherColors3D(Color* out, const Int* xs, Int nx, const Int* ys, Int ny, const Int* zs, Int nz) const;
  void gatherFloatColors(Vec4* out, const Int* xs, Int nx, const Int* ys, Int ny) const;
  void gatherFloatColors3D(Vec4* out, const Int* xs, Int nx, const Int* ys, Int ny, const Int* zs, Int nz) const;
  void gatherScalars(Flt* out, const Int* xs, Int nx, const Int* ys, Int ny) const;

  // Samplers at fractional positions of the locked level (pixel i centred on
  // i). clamp: taps clamp to the edge, else wrap. alpha_weight: colours
  // count by their alpha.
  Vec4 sampleLinear(Flt x, Flt y, Bool clamp, Bool alpha_weight = false) const;
  Vec4 sampleCatmullRom(Flt x, Flt y, Bool clamp, Bool alpha_weight = false) const;
  Vec4 sampleMitchellNetravali(Flt x, Flt y, Bool clamp, Bool alpha_weight = false) const;
  Vec4 sampleCatmullRomRadial(Flt x, Flt y, Bool clamp, Bool alpha_weight = false) const;
  Vec4 sampleSinc(Flt x, Flt y, Bool clamp, Bool alpha_weight = false) const;
  Vec4 sampleSincRadial(Flt x, Flt y, Bool clamp, Bool alpha_weight = false) const;
  Vec4 sampleLinear3D(Flt x, Flt y, Flt z, Bool clamp) const;
  Vec4 sampleCatmullRom3D(Flt x, Flt y, Flt z, Bool clamp) const;
  Vec4 sampleSinc3D(Flt x, Flt y, Flt z, Bool clamp) const;
  Flt sampleScalarLinear(Flt x, Flt y, Bool clamp) const;
  Flt sampleScalarCatmullRom(Flt x, Flt y, Bool clamp) const;
  Flt sampleScalarMitchellNetravali(Flt x, Flt y, Bool clamp) const;
  Flt sampleScalarCatmullRomRadial(Flt x, Flt y, Bool clamp) const;
  Flt sampleScalarSinc(Flt x, Flt y, Bool clamp) const;
  Flt sampleScalarSincRadial(Flt x, Flt y, Bool clamp) const;
  Flt sampleScalarLinear3D(Flt x, Flt y, Flt z, Bool clamp) const;
  Flt sampleScalarCatmullRom3D(Flt x, Flt y, Flt z, Bool clamp) const;
  Flt sampleScalarSinc3D(Flt x, Flt y, Flt z, Bool clamp) const;
  // Area samplers: the colour of the region of size (source pixels per axis)
  // centred on pos, under the kernel stretched to it.
  Vec4 areaColorLinear(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight = false) const;
  Vec4 areaColorCatmullRom(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight = false) const;
  Vec4 areaColorMitchellNetravali(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight = false) const;
  Vec4 areaColorCatmullRomRadial(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight = false) const;
  Vec4 areaColorSinc(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight = false) const;
  Vec4 areaColorSincRadial(const Vec2& pos, const Vec2& size, Bool clamp, Bool alpha_weight = false) const;

  // Copies and clears on the GPU (image_hw.cpp), through the renderer's
  // target binding: copyHw draws an area of this image into an area of dest
  // (null: all of it; the screen form takes the same screen area of both);
  // copyMs keeps the pixel place and reads multisampled images (one sample,
  // all averaged, or each into its own); resolve averages a multisampled src
  // into this image, made to src's size and type when it differs;
  // clearViewport clears the part of this target the main viewport covers.
  // restore_rt binds the renderer's targets again afterwards.
  void copyHw(Image& dest, Bool restore_rt, const RectI* src_rect = nullptr, const RectI* dest_rect = nullptr) const;
  void copyHw(Image& dest, Bool restore_rt, const Rect& screen_rect) const;
  void copyMs(Image& dest, Bool restore_rt, Bool all_samples, const RectI* rect = nullptr) const;
  void copyMs(Image& dest, Bool restore_rt, Bool all_samples, const Rect* screen_rect) const;
  Bool resolve(const Image& src);
  // The device image src read back into this image: soft, of src's size
  // and hardware type, one level. False (and empty) when src is not on the
  // device or can not be read.
  Bool capture(const Image& src);
  void clearRT(const Vec4& color);
  void clearViewport(const Vec4& color, Bool restore_rt = true);

  // Export of level 0 to common file formats (image_export*.cpp). exportFile
  // picks the writer by the name's extension: "gfx", "bmp", "png", "jpg",
  // "webp", "tga", "tif", "ico", "icns" ("dds" and the rest refused).
  // Qualities and levels run 0..1; below 0 each writer keeps its default.
  // The File forms return the File's "ok" at the end; the name forms delete
  // the file when any step fails.
  Bool exportFile(const Str& name, Flt rgb_quality = -1, Flt alpha_quality = -1, Flt compression_level = -1,
                  Int sub_sampling = -1) const;
  Bool saveBMP(File& f) const;
  Bool saveBMP(const Str& name) const;
  Bool savePNG(File& f, Flt compression_level = -1) const;
  Bool savePNG(const Str& name, Flt compression_level = -1) const;
  Bool saveJPG(File& f, Flt quality = -1, Int sub_sampling = -1) const;  // sub_sampling 0 4:4:4, 1 4:2:2, else 4:2:0
  Bool saveJPG(const Str& name, Flt quality = -1, Int sub_sampling = -1) const;
  Bool saveWEBP(File& f, Flt rgb_quality = -1, Flt alpha_quality = -1) const;  // rgb_quality 1 or below 0: lossless
  Bool saveWEBP(const Str& name, Flt rgb_quality = -1, Flt alpha_quality = -1) const;
  Bool saveTGA(File& f) const;
  Bool saveTGA(const Str& name) const;
  Bool saveTIF(File& f, Flt compression_level = -1) const;  // LZW above 0.5
  Bool saveTIF(const Str& name, Flt compression_level = -1) const;
  Bool saveICO(File& f) const;
  Bool saveICO(const Str& name) const;
  Bool saveICNS(File& f) const;
  Bool saveICNS(const Str& name) const;

  // Whole-image operations (image_ops.cpp) on level 0 (blur, crop, stats and
  // mulAdd on every face of a cube). A block-typed image is decoded first:
  // blur, mulAdd and normalize encode it back to its type, mode and level
  // count; crop, stats and createIcon read a decoded copy.
  // uncompressForEdit reports the image's hw_type, mode and level count, then
  // makes a block-typed image a soft R8G8B8A8 image of one level (false when
  // empty or when the conversion fails).
  Bool uncompressForEdit(ImageType& hw_type, ImageMode& mode, Int& mip_maps);
  Image& blur(Byte range, Bool clamp);  // separable, along x, y and z; clamp: no wrap at the edges
  Image& clear();                       // every byte of every level zero (not render targets or depth buffers)
  // dest becomes the w x h x d box starting at (x, y, z); outside pixels read as zero.
  Bool crop(Image& dest, Int x, Int y, Int z, Int w, Int h, Int d) const;
  Image& resize(Int w, Int h, Int filter = ImageFilter::Adaptive, Bool clamp = true, Bool alpha_weight = false,
                Bool keep_edges = false);
  Bool stats(Vec4* min, Vec4* max = nullptr, Vec4* avg = nullptr) const;  // per channel, of every pixel
  Image& mulAdd(const Vec4& mul, const Vec4& add);                        // every colour c becomes c * mul + add
  Image& normalize(Bool r = true, Bool g = true, Bool b = true, Bool a = false);  // stretches channels to 0..1
  Image& setUsedSize(Int w, Int h, Int d = 1);  // one-level images: a used size within the padded size
  // The image's pixels held by the window system, and with a hot spot a
  // cursor made from them; the caller owns the result (OsIconDestroy).
  OsIcon* createIcon(const IntVec2* hot_spot = nullptr) const;

  // Drawing in screen units through the batcher (the renderer's,
  // renderer/draw_image.cpp). color multiplies the texture and color_add is
  // added; the forms without colours draw the texture unchanged. Texture
  // coordinates run 0..1 over the used area, v down.
  void draw(const Rect& rect) const;
  void draw(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawVertical(const Color& color, const Color& color_add, const Rect& rect) const;  // a quarter turn counter-clockwise
  // The largest rectangle of the image's aspect inside rect, centred; the
  // vertical form with the inverted aspect, turned as drawVertical.
  void drawFit(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawFitVertical(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawPart(const Rect& screen_rect, const Rect& tex_rect) const;  // tex_rect.min.y at the top
  void drawPart(const Color& color, const Color& color_add, const Rect& screen_rect, const Rect& tex_rect) const;
  // size at center, turned by angle (radians, counter-clockwise) about
  // pivot (fractions of size from the top-left, default the middle).
  void drawRotate(const Vec2& center, const Vec2& size, Flt angle, const Vec2* pivot = nullptr) const;
  void drawRotate(const Color& color, const Color& color_add, const Vec2& center, const Vec2& size, Flt angle,
                  const Vec2* pivot = nullptr) const;
  void drawTile(const Color& color, const Color& color_add, const Rect& rect, Flt scale) const;  // square texels
  // Nine cells: corners of border (at most half the rectangle) showing
  // tex_border of the texture; drawFrame leaves the centre out.
  void drawBorder(const Color& color, const Color& color_add, const Rect& rect, Flt border, Flt tex_border) const;
  void drawFrame(const Color& color, const Color& color_add, const Rect& rect, Flt border, Flt tex_border) const;
  // The image as a strip of width repeated along the four edges, mitred at
  // the corners or (continuous) running round them.
  void drawEdges(const Color& color, const Color& color_add, const Rect& rect, Flt width, Flt u_scale, Flt u_offset,
                 Bool continuous) const;
  void drawFullScreen(Int fit, Int filter) const;  // fit as FitAspect; filter: drawFilter
  // As draw, with high-quality filtering where the image is magnified.
  void drawFilter(const Color& color, const Color& color_add, const Rect& rect) const;
  void drawMask(const Color& color, const Color& color_add, const Rect& rect, const Image& mask,
                const Rect& mask_rect) const;
  // A camera-facing quad of size at a world position (the sun disc, markers).
  void drawBillboard(const Color& color, Flt size, Flt third, const Vec& pos, AlphaMode alpha) const;

  friend void Swap(Image& a, Image& b);

 private:
  Image& self() const { return const_cast<Image&>(*this); }
  // Device steps (image_device.cpp).
  Bool deviceCreate(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips, Byte samples,
                    ImageType alt_type, IntVec2 alt_size);
  void deviceInfo();
  Bool deviceLock(LockMode lock, Int mip, Int face);
  void deviceUnlock();
  void deviceEndLock();  // the lock ends without an upload (del)
  void deviceRelease();
};

// Nothing in an image points into itself: arrays of pages may hold images
// (a font's), as long as nothing holds their addresses while they move.
template <> struct IsRelocatable<Image> : std::true_type {};

/******************************************************************************/
// Free functions

// A byte colour as the raw value of a pixel of type, and back.
UInt EncodePixel(ImageType type, const Color& c);
Color DecodePixel(ImageType type, UInt raw);
inline Flt MaxRGB(const Vec4& c) { return Max(c.x, c.y, c.z); }

// A raw copy of the levels of src that match dest's levels exactly: same
// hw_type, and some level of src of dest's size with enough levels below it.
Bool CopyMatchingMipMaps(const Image& src, Image& dest);

// Filter kernels of the samplers, of a squared distance (or a signed one).
Flt CatmullRomSquared(Flt d2);
Flt MitchellNetravaliSquared(Flt d2);
Flt WindowedSinc(Flt x);
Flt WindowedSincSquared(Flt d2);

// Colour accumulation of the samplers: plain, or weighted by alpha (so that
// transparent taps do not bleed their colour), then normalised by the weight
// sum W. min_alpha keeps a nearly transparent result from blowing up: the
// colour is divided by at least W * min_alpha, the alpha thus added taking
// the plain average colour, so that a uniform image keeps its colour.
void AccumulateColor(Vec4& sum, Vec& rgb_sum, const Vec4& c, Flt w, Bool alpha_weight);
void NormalizeColor(Vec4& sum, const Vec& rgb_sum, Flt W, Bool alpha_weight, Flt min_alpha);

/******************************************************************************/
// Cache
// "Image" resources, loaded with `Image::load` by name.
extern Cache<Image> Images;
// A counted reference into it; an empty name requires nothing (null).
using ImagePtr = CachePtr<Image, Images>;

} // namespace ZR
