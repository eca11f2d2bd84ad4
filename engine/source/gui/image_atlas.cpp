// The "IMGA" file (little-endian):
//
//   magic 'I' 'M' 'G' 'A' (u32), version (variable-length unsigned, 0 or 1)
//   version 1: part count (varint), then each part:
//        0    1  byte0
//        1    1  byte1
//        2   16  block (four u32)
//       18   32  pair0 .. pair3 (two u32 each)
//       50       name (signed-count string)
//     page count (varint), each page a whole image file with its magic
//   version 0: part count (varint), each part as above without byte1 (49
//     bytes) and its name with a 32-bit count; page count (u32), the pages
//
// Counts are weighed against the bytes left before anything is allocated:
// a damaged count must fail the load, not ask for gigabytes.

#include "gui/image_atlas.h"
#include "core/global_order.h"

#include "core/file.h"

namespace ZR {

namespace {

constexpr UInt AtlasMagic = 0x41474D49;  // "IMGA"

#pragma pack(push, 1)
struct PartRecord {
  Byte byte0, byte1;
  UInt block[4];
  UInt pairs[4][2];
};
#pragma pack(pop)
static_assert(sizeof(PartRecord) == 50, "the IMGA part record");

// The smallest page: a magic, a one-byte version and the shortest header
// (version 0's, 13 bytes).
constexpr Int MinPageBytes = 4 + 1 + 13;

Bool CountFits(File& f, UInt count, Int min_bytes) { return count <= UInt(f.left() / min_bytes); }

Bool ReadParts(File& f, Mems<ImageAtlas::Part>& parts, UInt version) {
  UInt count = f.getVarUInt();
  // A part is its record and at least its name's count (1 byte, or 4 in version 0).
  Int min_bytes = version >= 1 ? Int(sizeof(PartRecord)) + 1 : Int(sizeof(PartRecord)) - 1 + 4;
  if (!f.ok() || !CountFits(f, count, min_bytes)) return false;
  parts.setNum(Int(count));
  for (ImageAtlas::Part& p : parts) {
    PartRecord r{};
    if (version >= 1) {
      f.get(r);
      f.getStr(p.name);
    } else {
      f.get(r.byte0);
      f.get(&r.block, Int(sizeof(r) - 2));
      f.getStr32(p.name);
    }
    if (!f.ok()) return false;
    p.byte0 = r.byte0, p.byte1 = r.byte1;
    std::memcpy(p.block, r.block, sizeof(p.block));
    std::memcpy(p.pair0, r.pairs[0], sizeof(p.pair0));
    std::memcpy(p.pair1, r.pairs[1], sizeof(p.pair1));
    std::memcpy(p.pair2, r.pairs[2], sizeof(p.pair2));
    std::memcpy(p.pair3, r.pairs[3], sizeof(p.pair3));
  }
  return true;
}

Bool ReadPages(File& f, Mems<Image>& images, UInt version) {
  UInt count = version >= 1 ? f.getVarUInt() : f.getT<UInt>();
  if (!f.ok() || !CountFits(f, count, MinPageBytes)) return false;
  images.setNum(Int(count));
  for (Image& page : images)
    if (!page.load(f)) return false;
  return f.ok();
}

} // namespace

void ImageAtlas::del() {
  parts.del();
  images.del();
}

Bool ImageAtlas::load(File& f) {
  del();
  UInt magic = 0;
  if (f.get(magic) && magic == AtlasMagic) {
    UInt version = f.getVarUInt();
    if (f.ok() && version <= 1 && ReadParts(f, parts, version) && ReadPages(f, images, version)) return true;
  }
  del();
  return false;
}

Bool ImageAtlas::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f);
  del();
  return false;
}

static Bool LoadAtlas(ImageAtlas& atlas, const Str& name) { return atlas.load(name); }

Cache<ImageAtlas> ImageAtlases ZR_GLOBAL(ImageAtlases)("ImageAtlas", 64, LoadAtlas);
ZR_GLOBAL_CACHE(ImageAtlases);
ZR_CACHE_FRAME_UPDATE(ImageAtlases);

} // namespace ZR
