#pragma once
// The render-target pool. The renderer and its effects need many short-lived
// targets of a few sizes and kinds every frame; a request names a size, a
// kind and a sample count, and gets an unreferenced pooled image of that
// description or a new one. References are counted by `RenderTargetPtr`.
//
// A kind is a list of image types tried in order. The pool learns, per type,
// whether the device can make it: a type that failed once moves to the end
// of its kind's list and is not tried again until the renderer makes its
// targets anew (`RenderTargetPoolReset`). Single-sampled and multisampled
// requests keep lists and learnings of their own.
//
// The pool's elements stay sorted by (width, height, type, samples); a
// pointer remembers its element's position, so that asking again for the
// same description costs one compare. Everything runs on the rendering
// thread; creation takes DisplayLock.

#include "core/global_order.h"
#include "core/mem_x.h"
#include "image/image.h"

namespace ZR {

enum class RenderTargetKind : Byte {
  RGBA,    // R8G8B8A8
  RGB,     // R10G10B10A2, R8G8B8A8
  RGBA_F,  // F16_4, R8G8B8A8
  RGB_F,   // F16_3, F16_4, R10G10B10A2, R8G8B8A8
  F32,     // F32, F16
  F16,     // F16, F32
  ONE,     // R8, R8G8, R8G8B8A8
  TWO,     // R8G8, R8G8B8A8
  DS,      // D24S8, D24X8, D32, D16
  Num,
};
CChar8* RenderTargetKindName(RenderTargetKind kind);  // as the fatal text prints it ("RGBA" ...)

struct RenderTargetDesc {
  Byte samples = 1;
  RenderTargetKind kind = RenderTargetKind::RGBA;
  Int w = 0, h = 0;
  ImageType type = ImageType::None;  // filled by the pool: the type it tried last

  RenderTargetDesc() = default;
  RenderTargetDesc(Int w, Int h, RenderTargetKind kind, Byte samples = 1) : samples(samples), kind(kind), w(w), h(h) {}
};

// A pooled image and its reference count.
struct RenderTargetImage : Image {
  Int ref_count = 0;
};

// Down before the pool is built and once it is destroyed at exit:
// references held by other globals then let go without touching it.
extern constinit GlobalAlive RenderTargetPoolAlive;

class RenderTargetPtr {
 public:
  RenderTargetPtr() = default;
  RenderTargetPtr(const RenderTargetPtr& p);
  RenderTargetPtr(RenderTargetImage* image);
  ~RenderTargetPtr() { clear(); }
  RenderTargetPtr& operator=(const RenderTargetPtr& p);
  RenderTargetPtr& operator=(RenderTargetImage* image);  // lends one of the renderer's own images
  // The position is kept as the next request's hint.
  RenderTargetPtr& clear() {
    if (_data) {
      if (RenderTargetPoolAlive()) _data->ref_count--;
      _data = nullptr;
    }
    return *this;
  }

  // A pooled target of the description: false when no type of its kind can
  // be made; get is fatal then. desc.type tells the type used.
  Bool find(RenderTargetDesc& desc) { return takeHint(desc) || findSlow(desc); }
  RenderTargetPtr& get(const RenderTargetDesc& desc) {
    RenderTargetDesc d = desc;
    if (!find(d)) fail(d);
    return *this;
  }
  // A depth target: the renderer's main depth buffer or its current depth
  // target when either has this size and sample count, else a pooled "DS".
  RenderTargetPtr& getDS(Int w, Int h, Byte samples = 1);

  RenderTargetImage* operator()() const { return _data; }
  RenderTargetImage* operator->() const { return _data; }
  RenderTargetImage& operator*() const { return *_data; }
  operator Image*() const { return _data; }
  explicit operator Bool() const { return _data != nullptr; }
  Int index() const { return _index; }

 private:
  // The free element at the hint when it fits the description: a request
  // repeated every frame costs this one compare.
  Bool takeHint(RenderTargetDesc& desc);
  Bool findSlow(RenderTargetDesc& desc);
  [[noreturn]] static void fail(const RenderTargetDesc& desc);

  RenderTargetImage* _data = nullptr;
  Int _index = -1;  // the element's position in the pool, a hint only
};

// The pool (the renderer's); its elements never move.
extern Memx<RenderTargetImage>& RenderTargets;

// The types each kind tries now, [multisampled][kind][slot].
extern ImageType RenderTargetLists[2][Int(RenderTargetKind::Num)][8];

inline Bool RenderTargetPtr::takeHint(RenderTargetDesc& desc) {
  clear();
  Int kind = Int(desc.kind) < Int(RenderTargetKind::Num) ? Int(desc.kind) : 0;
  ImageType type = RenderTargetLists[desc.samples > 1][kind][0];
  if (UInt(_index) >= UInt(RenderTargets.elms())) return false;
  RenderTargetImage& e = RenderTargets[_index];
  if (e.ref_count || e.size.x != desc.w || e.size.y != desc.h || e.type != type || e.samples != desc.samples)
    return false;
  desc.type = type;
  _data = &e;
  e.ref_count++;
  return true;
}

// Every kind's list back to its first type and nothing learnt: the renderer
// calls it when it makes its targets.
void RenderTargetPoolReset();
// Removes every pooled target that nobody references, last to first (the
// renderer, when it releases its targets before a reset and at shut).
void RenderTargetPoolRelease();
// What the pool has learnt of a type: 0 not tried, 1 failed, 2 made.
Byte RenderTargetAvailability(ImageType type, Bool multisampled);
// The types a kind tries now, in order (ImageType::None past the last).
const ImageType* RenderTargetTypes(RenderTargetKind kind, Bool multisampled);

} // namespace ZR
