// Image export and the render-target pool against the plain libraries, in
// alternating batches (ratio: ours over the peer's).
//
// SavePNG, SaveJPG: a 1024 x 1024 R8G8B8A8 (PNG) or R8G8B8 (JPEG) image
// written into memory; the peer writes the same pixels with the same
// settings by direct libpng and libjpeg calls into a growing buffer. Goal:
// within 1.1x.
//
// PoolRequest: a pooled request of a description the pool holds free, and
// its release; the peer looks the description up in a std::map and counts
// a reference up and down. Goal: no slower.

#include <png.h>
#include <stdio.h>
#include <jpeglib.h>

#include <cstdlib>
#include <map>
#include <tuple>
#include <vector>

#include "bench/gl_peer.h"
#include "core/file.h"
#include "image/image.h"
#include "image/render_target.h"
#include "platform/gpu/gpu.h"

namespace {

using namespace ZR;
using GlPeer::Paired;

void Pattern(Image& img, ImageType type) {
  img.create(1024, 1024, 1, type, ImageMode::Soft, 1);
  for (Int y = 0; y < 1024; y++)
    for (Int x = 0; x < 1024; x++) img.color(x, y, Color(Byte(x), Byte(y), Byte(x ^ y), Byte(x + y)));
}

void PngAppend(png_structp png, png_bytep data, size_t n) {
  auto* out = static_cast<std::vector<Byte>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void PngFlush(png_structp) {}

void BM_SavePNG(benchmark::State& state) {
  Image img;
  Pattern(img, ImageType::R8G8B8A8);
  std::vector<Byte> out;
  std::vector<png_bytep> rows(1024);
  for (Int y = 0; y < 1024; y++) rows[y] = img.data + IntPtr(y) * img.pitch;
  Paired(
      state, 1,
      [&] {
        File f;
        f.writeMem();
        benchmark::DoNotOptimize(img.savePNG(f));
      },
      [&] {
        out.clear();
        png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
        png_infop info = png_create_info_struct(png);
        png_set_write_fn(png, &out, PngAppend, PngFlush);
        png_set_IHDR(png, info, 1024, 1024, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        png_write_image(png, rows.data());
        png_write_end(png, info);
        png_destroy_write_struct(&png, &info);
        benchmark::DoNotOptimize(out.data());
      });
}
ZR_PAIR(BM_SavePNG)->Unit(benchmark::kMillisecond)->Apply(ZR::Bench::OwnMinTime<1>);

void BM_SaveJPG(benchmark::State& state) {
  Image img;
  Pattern(img, ImageType::R8G8B8);
  Paired(
      state, 2,
      [&] {
        File f;
        f.writeMem();
        benchmark::DoNotOptimize(img.saveJPG(f));
      },
      [&] {
        jpeg_compress_struct c;
        jpeg_error_mgr err;
        c.err = jpeg_std_error(&err);
        jpeg_create_compress(&c);
        unsigned char* mem = nullptr;
        unsigned long size = 0;
        jpeg_mem_dest(&c, &mem, &size);
        c.image_width = 1024;
        c.image_height = 1024;
        c.input_components = 3;
        c.in_color_space = JCS_RGB;
        jpeg_set_defaults(&c);
        c.comp_info[0].h_samp_factor = c.comp_info[0].v_samp_factor = 2;
        jpeg_set_quality(&c, 80, TRUE);
        jpeg_start_compress(&c, TRUE);
        for (Int y = 0; y < 1024; y++) {
          JSAMPROW row = img.data + IntPtr(y) * img.pitch;
          jpeg_write_scanlines(&c, &row, 1);
        }
        jpeg_finish_compress(&c);
        jpeg_destroy_compress(&c);
        benchmark::DoNotOptimize(mem);
        free(mem);
      });
}
ZR_PAIR(BM_SaveJPG)->Unit(benchmark::kMillisecond)->Apply(ZR::Bench::OwnMinTime<1>);

void BM_PoolRequest(benchmark::State& state) {
  static Bool ready = [] {
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok;
  }();
  if (!ready) return state.SkipWithError("no device");
  // A pool of a few sizes and kinds, as a frame leaves it.
  {
    RenderTargetPtr held[12];
    for (Int i = 0; i < 12; i++)
      held[i].get(RenderTargetDesc(64 << (i % 4), 64 << (i % 3), RenderTargetKind(i % 3), 1));
  }
  using Key = std::tuple<Int, Int, ImageType, Byte>;
  std::map<Key, RenderTargetImage*> map;
  for (Int i = 0; i < RenderTargets.elms(); i++) {
    RenderTargetImage& e = RenderTargets[i];
    map[Key(e.size.x, e.size.y, e.type, e.samples)] = &e;
  }
  RenderTargetDesc desc(256, 128, RenderTargetKind::RGB, 1);
  RenderTargetPtr p;
  p.get(desc);
  Key key(p->size.x, p->size.y, p->type, p->samples);
  p.clear();
  Paired(
      state, 4096,
      [&] {
        p.get(desc);
        benchmark::DoNotOptimize(p());
        p.clear();
      },
      [&] {
        RenderTargetImage* e = map.find(key)->second;
        e->ref_count++;
        benchmark::DoNotOptimize(e);
        e->ref_count--;
      });
  RenderTargetPoolRelease();
}
ZR_PAIR(BM_PoolRequest);

} // namespace
