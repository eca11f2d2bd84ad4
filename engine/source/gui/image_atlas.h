#pragma once
// An image atlas: pages (images) with a list of named parts, each one
// sub-picture packed onto a page. Files "IMGA", versions 0 and 1 (layout in
// image_atlas.cpp), shared through the "ImageAtlas" cache. Nothing in the
// engine draws from an atlas yet: the parts' fields are kept as stored.

#include "core/cache.h"
#include "core/mem_s.h"
#include "core/str.h"
#include "image/image.h"

namespace ZR {

// One named part, its fields as the file stores them.
struct ImageAtlasPart {
  Byte byte0 = 0;
  Byte byte1 = 0;  // 0 in version-0 files, which store one byte
  UInt block[4] = {};
  UInt pair0[2] = {}, pair1[2] = {}, pair2[2] = {}, pair3[2] = {};
  Str name;
};
template <> struct IsRelocatable<ImageAtlasPart> : std::true_type {};

class ImageAtlas {
 public:
  using Part = ImageAtlasPart;

  Mems<Image> images;  // the pages
  Mems<Part> parts;

  void del();  // no parts, no pages

  // Failure (a bad magic, version, count, page or a short read) empties the
  // atlas and gives false.
  Bool load(File& f);
  Bool load(const Str& name);
};

extern Cache<ImageAtlas> ImageAtlases;  // "ImageAtlas"

} // namespace ZR
