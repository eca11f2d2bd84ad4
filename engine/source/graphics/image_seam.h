#pragma once
// What the shader runtime and the batcher read of an image. Images live in
// the image library, above this one; it fills this record when it starts
// (a static initialiser beside `Image` itself). While it is empty no image
// exists, and every image binding binds nothing.

#include "core/types.h"
#include "math/vec.h"

namespace ZR {

class Image;
namespace Gpu {
struct ShaderView;
struct TargetView;
struct DepthView;
} // namespace Gpu

struct ImageDrawInfo {
  IntVec2 hw_size{0, 0};      // size of the texture that holds the image
  Bool partial = false;       // the used size is smaller than the texture
  Vec2 partial_uv{1, 1};      // used size / hardware size
  Gpu::TargetView* rtv = nullptr;  // as a colour target, null for none
  Gpu::DepthView* dsv = nullptr;   // as a depth target, null for none
  Bool stencil = false;            // its type has stencil bits
};

struct ImageSeamHooks {
  Gpu::ShaderView* (*view)(const Image& image) = nullptr;  // its shader view, null for none
  void (*info)(const Image& image, ImageDrawInfo& out) = nullptr;
  // A counted reference from the image cache (null when missing) and its release.
  const Image* (*get)(CChar* name) = nullptr;
  void (*release)(const Image* image) = nullptr;
};
extern constinit ImageSeamHooks ImageSeam;

inline Gpu::ShaderView* ImageView(const Image* image) {
  return image && ImageSeam.view ? ImageSeam.view(*image) : nullptr;
}
inline ImageDrawInfo ImageInfo(const Image* image) {
  ImageDrawInfo i;
  if (image && ImageSeam.info) ImageSeam.info(*image, i);
  return i;
}

} // namespace ZR
