// Image export through the formats' own libraries: PNG (libpng), JPEG
// (libjpeg-turbo), WebP (libwebp) and TIFF (libtiff), each writing into a
// `File`. The libraries are asked for the version they were built as
// (their own macros), never a number of ours: they refuse any other.
//
// libpng and libjpeg report errors by a long jump back into the function
// that set it up; those functions hold nothing that needs destroying. None
// of the libraries prints: a failure is the writer's false result, as it is
// for the engine's own formats.
//
// Sections: PNG | JPEG | WebP | TIFF

#include <png.h>
#include <setjmp.h>
#include <stdio.h>
#include <jpeglib.h>
#include <tiffio.h>
#include <webp/encode.h>

#include <cstring>

#include "core/mem_c.h"
#include "image/image_export.h"

namespace ZR {

using namespace ImageExport;

/******************************************************************************/
// PNG

namespace {

void PngWrite(png_structp png, png_bytep data, size_t bytes) {
  if (!static_cast<File*>(png_get_io_ptr(png))->put(data, Int(bytes))) png_error(png, "Write Error");
}

[[noreturn]] void PngFail(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void PngWarn(png_structp, png_const_charp) {}

Bool PngDirect(ImageType t) {
  return t == ImageType::R8G8B8A8 || t == ImageType::R8G8B8 || t == ImageType::A8 || t == ImageType::L8 ||
         t == ImageType::L8A8 || t == ImageType::I16;
}

// level < 0: the library's default.
Bool PngEncode(File& f, Int w, Int h, Int color_type, Int bits, Int level, png_bytep* rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, PngFail, PngWarn);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    return false;
  }
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  if (level >= 0) png_set_compression_level(png, level);
  png_set_write_fn(png, &f, PngWrite, nullptr);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), bits, color_type, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  if (bits == 16) png_set_swap(png);  // samples are stored little-endian, PNG's are big-endian
  png_write_image(png, rows);
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}

} // namespace

Bool Image::savePNG(File& f, Flt compression_level) const {
  if (!is()) return false;
  Image temp;
  const Image* src =
      Source(*this, temp, IsCompressed(type) ? ImageType::R8G8B8A8 : type, PngDirect, ImageType::R8G8B8A8);
  if (!src) return false;
  LevelLock lock(*src, LockMode::Read);
  if (!lock) return false;
  Int color_type, bits = 8;
  switch (src->hw_type) {
    case ImageType::R8G8B8A8: color_type = PNG_COLOR_TYPE_RGB_ALPHA; break;
    case ImageType::R8G8B8: color_type = PNG_COLOR_TYPE_RGB; break;
    case ImageType::L8A8: color_type = PNG_COLOR_TYPE_GRAY_ALPHA; break;
    case ImageType::I16: color_type = PNG_COLOR_TYPE_GRAY, bits = 16; break;
    default: color_type = PNG_COLOR_TYPE_GRAY; break;  // A8 and L8: the byte as a grey level
  }
  Memc<png_bytep> rows;
  rows.setNum(src->h());
  for (Int y = 0; y < src->h(); y++) rows[y] = src->data + IntPtr(y) * src->pitch;
  Int level = compression_level >= 0 ? Clamp(Int(compression_level * 9 + 0.5f), 0, 9) : -1;
  return PngEncode(f, src->w(), src->h(), color_type, bits, level, rows.data()) && f.ok();
}

/******************************************************************************/
// JPEG

namespace {

struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

void JpegErrorExit(j_common_ptr c) { longjmp(reinterpret_cast<JpegError*>(c->err)->jump, 1); }
void JpegQuiet(j_common_ptr) {}

// The destination: a 4,096-byte buffer emptied into the File.
struct JpegDest {
  static constexpr Int Size = 4096;
  jpeg_destination_mgr mgr;
  File* f;
  JOCTET buffer[Size];
};

void JpegInit(j_compress_ptr c) {
  auto* d = reinterpret_cast<JpegDest*>(c->dest);
  d->mgr.next_output_byte = d->buffer;
  d->mgr.free_in_buffer = JpegDest::Size;
}
boolean JpegEmpty(j_compress_ptr c) {
  auto* d = reinterpret_cast<JpegDest*>(c->dest);
  d->f->put(d->buffer, JpegDest::Size);
  JpegInit(c);
  return TRUE;
}
void JpegTerm(j_compress_ptr c) {
  auto* d = reinterpret_cast<JpegDest*>(c->dest);
  d->f->put(d->buffer, Int(JpegDest::Size - d->mgr.free_in_buffer));
}

Bool JpegDirect(ImageType t) {
  switch (t) {
    case ImageType::B8G8R8A8: case ImageType::B8G8R8X8: case ImageType::R8G8B8A8: case ImageType::R8G8B8X8:
    case ImageType::R8G8B8: case ImageType::B8G8R8: case ImageType::A8: case ImageType::L8: case ImageType::I8:
      return true;
    default: return false;
  }
}

Bool JpegEncode(File& f, const Image& img, J_COLOR_SPACE space, Int components, Int quality, Int sub_sampling) {
  jpeg_compress_struct c{};  // zero: destroying after an early error finds nothing to free
  JpegError error;
  JpegDest dest;
  c.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegErrorExit;
  error.mgr.output_message = JpegQuiet;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&c);
    return false;
  }
  jpeg_create_compress(&c);
  dest.f = &f;
  dest.mgr.init_destination = JpegInit;
  dest.mgr.empty_output_buffer = JpegEmpty;
  dest.mgr.term_destination = JpegTerm;
  c.dest = &dest.mgr;
  c.image_width = JDIMENSION(img.w());
  c.image_height = JDIMENSION(img.h());
  c.in_color_space = space;
  c.input_components = components;
  jpeg_set_defaults(&c);
  if (components > 1) {
    Int h = sub_sampling == 0 ? 1 : 2, v = (sub_sampling == 0 || sub_sampling == 1) ? 1 : 2;
    c.comp_info[0].h_samp_factor = h;
    c.comp_info[0].v_samp_factor = v;
  }
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  for (Int y = 0; y < img.h(); y++) {
    JSAMPROW row = img.data + IntPtr(y) * img.pitch;
    jpeg_write_scanlines(&c, &row, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  return true;
}

} // namespace

Bool Image::saveJPG(File& f, Flt quality, Int sub_sampling) const {
  if (!is()) return false;
  Int q = Int(quality * 100 + 0.5f);
  q = q < 0 ? 80 : q == 0 ? 1 : Min(q, 100);
  Image temp;
  const Image* src = Source(*this, temp, IsCompressed(type) ? ImageType::R8G8B8 : type, JpegDirect,
                            type == ImageType::I16 ? ImageType::L8 : ImageType::R8G8B8);
  if (!src) return false;
  LevelLock lock(*src, LockMode::Read);
  if (!lock) return false;
  J_COLOR_SPACE space;
  Int components;
  switch (src->hw_type) {
    case ImageType::B8G8R8A8: case ImageType::B8G8R8X8: space = JCS_EXT_BGRX, components = 4; break;
    case ImageType::R8G8B8A8: case ImageType::R8G8B8X8: space = JCS_EXT_RGBX, components = 4; break;
    case ImageType::R8G8B8: space = JCS_RGB, components = 3; break;
    case ImageType::B8G8R8: space = JCS_EXT_BGR, components = 3; break;
    default: space = JCS_GRAYSCALE, components = 1; break;  // A8, L8, I8
  }
  return JpegEncode(f, *src, space, components, q, sub_sampling) && f.ok();
}

/******************************************************************************/
// WebP: blue, green, red, alpha in memory are the library's ARGB words.

namespace {

int WebpWrite(const uint8_t* data, size_t bytes, const WebPPicture* picture) {
  return static_cast<File*>(picture->custom_ptr)->put(data, Int(bytes));
}

} // namespace

Bool Image::saveWEBP(File& f, Flt rgb_quality, Flt alpha_quality) const {
  if (!is()) return false;
  Image temp;
  const Image* src = Source(*this, temp, ImageType::B8G8R8A8, [](ImageType t) { return t == ImageType::B8G8R8A8; },
                            ImageType::B8G8R8A8);
  if (!src || src->w() > 16383 || src->h() > 16383) return false;
  LevelLock lock(*src, LockMode::Read);
  WebPPicture picture;
  WebPConfig config;
  if (!lock || !WebPPictureInit(&picture) || !WebPConfigInit(&config)) return false;
  Int q = Int(rgb_quality * 100 + 0.5f);
  if (q < 0 || q > 100) q = 100;
  Int aq = Int(alpha_quality * 100 + 0.5f);
  aq = aq < 0 ? q : Min(aq, 100);
  config.quality = Flt(q);
  config.lossless = q >= 100;
  config.alpha_quality = aq;
  picture.use_argb = 1;
  picture.width = src->w();
  picture.height = src->h();
  picture.writer = WebpWrite;
  picture.custom_ptr = &f;
  // Imported, not viewed: the lossless encoder rewrites the colour of
  // transparent pixels in the picture, which must not reach the image.
  Bool ok = WebPPictureImportBGRA(&picture, src->data, src->pitch) && WebPEncode(&config, &picture);
  WebPPictureFree(&picture);
  return ok && f.ok();
}

/******************************************************************************/
// TIFF, written at the File's position: the library seeks back to fill in
// its directory, so positions are kept relative to where the TIFF begins.

namespace {

struct TiffClient {
  File* f;
  Long start, furthest;
};

TiffClient& Client(thandle_t h) { return *static_cast<TiffClient*>(h); }

tmsize_t TiffRead(thandle_t h, void* data, tmsize_t bytes) { return Client(h).f->getUpTo(data, Int(bytes)); }
tmsize_t TiffWrite(thandle_t h, void* data, tmsize_t bytes) {
  // A short write clears the File's flag: the library may not look at the
  // count (it does not while closing), the result does.
  TiffClient& c = Client(h);
  Bool ok = c.f->put(data, Int(bytes));
  c.furthest = Max(c.furthest, c.f->pos());
  return ok ? bytes : 0;
}
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  TiffClient& c = Client(h);
  Long base = whence == SEEK_SET ? c.start : whence == SEEK_CUR ? c.f->pos() : c.f->size();
  Long to = base + Long(offset);
  if (to < c.start || !c.f->pos(to)) return toff_t(-1);
  return toff_t(to - c.start);
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return toff_t(Client(h).f->size() - Client(h).start); }
int TiffMap(thandle_t, void**, toff_t*) { return 0; }
void TiffUnmap(thandle_t, void*, toff_t) {}

} // namespace

Bool Image::saveTIF(File& f, Flt compression_level) const {
  if (!is()) return false;
  ImageType t = IsCompressed(type) ? ImageType::R8G8B8A8 : type;
  // 16-bit grey goes out raw: it must be stored as such.
  Bool (*direct)(ImageType) = t == ImageType::I16 ? +[](ImageType hw) { return hw == ImageType::I16; } : NotBlock;
  Image temp;
  const Image* src = Source(*this, temp, t, direct, t);
  if (!src) return false;
  LevelLock lock(*src, LockMode::Read);
  if (!lock) return false;
  const ImageTypeInfo& info = TypeInfo(t);
  Int samples = info.channels == 2 ? 3 : info.channels, bits = t == ImageType::I16 ? 16 : 8, w = src->w();

  TIFFSetErrorHandler(nullptr);
  TIFFSetWarningHandler(nullptr);
  TIFFSetErrorHandlerExt(nullptr);
  TIFFSetWarningHandlerExt(nullptr);
  TiffClient client{&f, f.pos(), f.pos()};
  TIFF* tif = TIFFClientOpen("", "w", &client, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap, TiffUnmap);
  if (!tif) return false;
  TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(w));
  TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(src->h()));
  TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(samples));
  TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(bits));
  TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT));
  TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
  TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB));
  TIFFSetField(tif, TIFFTAG_COMPRESSION, uint16_t(compression_level > 0.5f ? COMPRESSION_LZW : COMPRESSION_NONE));
  TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
  if (samples == 4) {
    // The fourth sample is alpha: readers that are not told so drop it.
    uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, uint16_t(1), &extra);
  }
  Memc<Byte> line;
  line.setNum(w * samples * bits / 8);
  Bool ok = true;
  for (Int y = 0; y < src->h() && ok; y++) {
    Byte* out = line.data();
    if (bits == 16) {
      std::memcpy(out, src->data + IntPtr(y) * src->pitch, size_t(w) * 2);
    } else {
      for (Int x = 0; x < w; x++) {
        Color c = src->color(x, y);
        if (samples == 1) {
          *out++ = info.a ? c.a : c.r;
          continue;
        }
        *out++ = c.r, *out++ = c.g, *out++ = c.b;
        if (samples == 4) *out++ = c.a;
      }
    }
    ok = TIFFWriteScanline(tif, line.data(), uint32_t(y), 0) >= 0;
  }
  TIFFClose(tif);
  f.pos(client.furthest);
  return ok && f.ok();
}

} // namespace ZR
