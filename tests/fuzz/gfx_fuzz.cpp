// Image files of every version ("GFX" 0 to 4): loading, then what a loaded
// image goes through next: saving, pixel reads and a conversion.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "image/image.h"
#include "tools/gfx/gfx_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  Image img;
  File f(data, Int(size));
  // A refused file is a normal outcome, so only an image that loaded goes on.
  if (!img.load(f)) return;
  File out;
  out.writeMem();
  img.save(out);
  // This pixel has the highest coordinates, so data shorter than the size claims would be read
  // past its end.
  img.color(img.size.x - 1, img.size.y - 1);
  img.sampleSincRadial(0.3f, 0.6f, false, true);
  Image small;
  img.copyTry(small, 3, 2, 1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1);
  img.copyTry(small, -1, -1, -1, ImageType::F16_3, Int(ImageMode::Soft), 1, ImageFilter::Linear);
}

namespace {
Memc<Byte> Levels(Int bytes) {
  Memc<Byte> out;
  out.setNum(bytes);
  // The cast keeps the low 8 bits: i = 7 gives 270, stored as 14. As 37 is odd, the pattern
  // repeats only after 256 bytes.
  for (Int i = 0; i < bytes; i++) out[i] = Byte(i * 37 + 11);
  return out;
}
Memc<Byte> Gfx(Int version, Int w, Int h, Int d, Byte type, Byte mode, Byte levels, Int bytes) {
  GfxHeader header;
  header.version = version, header.w = w, header.h = h, header.d = d;
  header.type = type, header.mode = mode, header.levels = levels;
  return GfxFile(header, Levels(bytes));
}
} // namespace

ZR_FUZZ_SEEDS(seeds) {
  seeds.add("v4_rgba", Gfx(4, 4, 4, 1, Byte(ImageType::R8G8B8A8), 3, 1, 64));
  // 5x5 pixels round up to 2x2 blocks of 8 bytes, so 32.
  seeds.add("v4_bc1", Gfx(4, 5, 5, 1, Byte(ImageType::BC1), 3, 1, 32));
  seeds.add("v4_volume", Gfx(4, 2, 2, 2, Byte(ImageType::R8), 3, 1, 8));
  seeds.add("v4_float", Gfx(4, 3, 2, 1, Byte(ImageType::F32_3), 3, 1, 72));
  // Three levels of 4x2, 2x1 and 1x1 pixels at 4 bytes each: 32, 8 and 4.
  seeds.add("v4_texture", Gfx(4, 4, 2, 1, Byte(ImageType::R8G8B8A8), 0, 3, 32 + 8 + 4));
  seeds.add("v3_bc2", Gfx(3, 4, 4, 1, 9, 3, 1, 16));
  seeds.add("v2_rgb", Gfx(2, 2, 2, 1, 3, 3, 1, 12));
  seeds.add("v1_bc2", Gfx(1, 5, 5, 1, 13, 3, 1, 40));
  seeds.add("v0_bgra", Gfx(0, 2, 1, 1, 2, 1, 1, 8));
}
