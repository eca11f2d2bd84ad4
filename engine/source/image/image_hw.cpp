// Copies and clears of images on the GPU: a textured quad drawn into the
// destination through the batcher, a multisample resolve, a read back into
// memory (capture), and clears of a whole target or of the viewport. The
// destination is bound through the renderer's target binding
// (`RendererSeam.setTargets`); without it nothing can be bound and the
// copies and viewport clears do nothing.

#include <cstring>

#include "core/thread.h"
#include "core/time.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "image/image.h"

namespace ZR {

namespace {

// The renderer's bound targets, kept while an operation binds its own.
struct SavedTargets {
  Image* rt[4];
  Image* ds;
  Bool viewport;  // the active viewport was smaller than the target: apply it again

  SavedTargets() {
    for (Int i = 0; i < 4; i++) rt[i] = RendererSeam.cur[i];
    ds = RendererSeam.cur_ds;
    viewport = !Display.viewActive.full;
  }
  void restore() const { RendererSeam.setTargets(rt[0], rt[1], rt[2], rt[3], ds, viewport, false); }
};

struct QuadVertex {
  Vec2 pos, uv;
};

// The quad of a copy through the batcher: dest in clip space of the bound
// target (null: all of it), texture coordinates of the source (null: all).
void DrawQuad(const Image& src, ShaderTech* tech, const Image& dest, const RectI* src_rect, const RectI* dest_rect) {
  if (!tech) return;
  Flt left = -1, top = 1, right = 1, bottom = -1;
  if (dest_rect) {
    Flt w = Flt(Max(dest.hw_size.x, 1)), h = Flt(Max(dest.hw_size.y, 1));
    left = dest_rect->min.x / w * 2 - 1;
    top = 1 - dest_rect->min.y / h * 2;
    right = dest_rect->max.x / w * 2 - 1;
    bottom = 1 - dest_rect->max.y / h * 2;
  }
  Flt u0 = 0, v0 = 0, u1 = 1, v1 = 1;
  if (src_rect) {
    Flt w = Flt(Max(src.hw_size.x, 1)), h = Flt(Max(src.hw_size.y, 1));
    u0 = src_rect->min.x / w;
    v0 = src_rect->min.y / h;
    u1 = src_rect->max.x / w;
    v1 = src_rect->max.y / h;
  }
  Batcher.image(&src);
  Batcher.shader(tech);
  Batcher.setType(3, BATCH_STRIP);
  if (auto* q = static_cast<QuadVertex*>(Batcher.addVtx(4))) {
    q[0] = {{left, top}, {u0, v0}};
    q[1] = {{right, top}, {u1, v0}};
    q[2] = {{left, bottom}, {u0, v1}};
    q[3] = {{right, bottom}, {u1, v1}};
  }
  Batcher.end();
}

// Equal sizes between textures of one format: the quad would sample each
// texel at its centre and write it unchanged, so the texels are copied
// directly, which on a CPU device costs a fraction of a draw. Not while a
// scissor or wireframe would shape the draw.
Bool CopyTexels(const Image& src, Image& dest, const RectI* src_rect, const RectI* dest_rect) {
  if (!src.srv || !dest.rtv || src.hw_type != dest.hw_type || src.samples > 1 || dest.samples > 1) return false;
  if (Display._scissor_on || Display._wire_on) return false;
  RectI s = src_rect ? *src_rect : RectI(0, 0, src.hw_size.x, src.hw_size.y);
  RectI d = dest_rect ? *dest_rect : RectI(0, 0, dest.hw_size.x, dest.hw_size.y);
  Int w = s.max.x - s.min.x, h = s.max.y - s.min.y;
  if (w <= 0 || h <= 0 || w != d.max.x - d.min.x || h != d.max.y - d.min.y) return false;
  if (s.min.x < 0 || s.min.y < 0 || s.max.x > src.hw_size.x || s.max.y > src.hw_size.y) return false;
  if (d.min.x < 0 || d.min.y < 0 || d.max.x > dest.hw_size.x || d.max.y > dest.hw_size.y) return false;
  Gpu::Box box;
  box.left = s.min.x, box.top = s.min.y, box.right = s.max.x, box.bottom = s.max.y;
  Gpu::copy(dest.tex2d, 0, d.min.x, d.min.y, 0, src.tex2d, 0, &box);
  return true;
}

// Binds dest alone without the viewport, blending off, draws, and puts back
// what was there.
void Copy(const Image& src, Image& dest, Bool restore_rt, ShaderTech* tech, const RectI* src_rect,
          const RectI* dest_rect) {
  if (&dest == &src || !RendererSeam.setTargets) return;
  MutexLocker lock(DisplayLock);
  SavedTargets saved;
  RendererSeam.setTargets(&dest, nullptr, nullptr, nullptr, nullptr, false, false);
  AlphaMode alpha = Display.alpha(AlphaMode::Off);
  if (tech != MainShader.techs.Draw || !CopyTexels(src, dest, src_rect, dest_rect))
    DrawQuad(src, tech, dest, src_rect, dest_rect);
  Display.alpha(alpha);
  if (restore_rt) saved.restore();
}

} // namespace

void Image::copyHw(Image& dest, Bool restore_rt, const RectI* src_rect, const RectI* dest_rect) const {
  Copy(*this, dest, restore_rt, MainShader.techs.Draw, src_rect, dest_rect);
}

// The same screen area of both: on each axis the smaller image's edges are
// rounded to whole pixels first and the larger one's follow by the ratio, so
// that both cover exactly corresponding pixels.
void Image::copyHw(Image& dest, Bool restore_rt, const Rect& screen_rect) const {
  Rect r = Display.screenToUV(screen_rect);
  RectI s, d;
  auto axis = [](Int src, Int dst, Flt lo, Flt hi, Int& s0, Int& s1, Int& d0, Int& d1) {
    if (!dst) {  // an empty destination: nothing to place
      s0 = s1 = d0 = d1 = 0;
    } else if (dst < src) {
      d0 = Round(dst * lo);
      d1 = Round(dst * hi);
      s0 = d0 * src / dst;
      s1 = d1 * src / dst;
    } else {
      s0 = Round(src * lo);
      s1 = Round(src * hi);
      d0 = src ? s0 * dst / src : 0;
      d1 = src ? s1 * dst / src : 0;
    }
  };
  axis(hw_size.x, dest.hw_size.x, r.min.x, r.max.x, s.min.x, s.max.x, d.min.x, d.max.x);
  axis(hw_size.y, dest.hw_size.y, r.min.y, r.max.y, s.min.y, s.max.y, d.min.y, d.max.y);
  copyHw(dest, restore_rt, &s, &d);
}

// Multisampled sources are read sample by sample: the first one, all of them
// averaged, or each into the same sample of a multisampled destination.
void Image::copyMs(Image& dest, Bool restore_rt, Bool all_samples, const RectI* rect) const {
  auto& t = MainShader.techs;
  ShaderTech* tech = samples <= 1 ? t.Draw : !all_samples ? t.DrawMs1 : dest.samples > 1 ? t.DrawMsM : t.DrawMsN;
  Copy(*this, dest, restore_rt, tech, rect, rect);
}

void Image::copyMs(Image& dest, Bool restore_rt, Bool all_samples, const Rect* screen_rect) const {
  if (!screen_rect) return copyMs(dest, restore_rt, all_samples, static_cast<const RectI*>(nullptr));
  Rect r = Display.screenToUV(*screen_rect);
  RectI p(Round(r.min.x * size.x), Round(r.min.y * size.y), Round(r.max.x * size.x), Round(r.max.y * size.y));
  copyMs(dest, restore_rt, all_samples, &p);
}

Bool Image::resolve(const Image& src) {
  if (size.x != src.size.x || size.y != src.size.y || hw_type != src.hw_type || !tex2d) {
    createTryEx(src.size.x, src.size.y, 1, src.hw_type, ImageMode::RenderTarget, 1, 1, ImageType::None);
    Time.skipUpdate(1);
  }
  if (!is() || !src.tex2d) return false;
  MutexLocker lock(DisplayLock);
  Gpu::resolve(tex2d, 0, src.tex2d, 0);
  return true;
}

Bool Image::capture(const Image& src) {
  del();
  if (src.soft() || !src.tex2d) return false;
  MutexLocker lock(DisplayLock);
  if (!src.lockRead()) return false;
  Bool made = createTry(src.w(), src.h(), 1, src.hw_type, ImageMode::Soft, 1, false);
  if (made) {
    Int row = Min(pitch, src.pitch);
    for (Int y = 0; y < src.lock_size.y; y++) std::memcpy(data + y * pitch, src.data + y * src.pitch, size_t(row));
  }
  src.unlock();
  return made;
}

void Image::clearRT(const Vec4& color) {
  if (!rtv) return;
  MutexLocker lock(DisplayLock);
  Gpu::clear(rtv, color);
}

// Colours outside 0..1 (float targets) cannot pass through a byte colour:
// they are drawn as they are.
void Image::clearViewport(const Vec4& color, Bool restore_rt) {
  if (Display.viewMain.full) return clearRT(color);
  if (!RendererSeam.setTargets) return;
  MutexLocker lock(DisplayLock);
  SavedTargets saved;
  RendererSeam.setTargets(this, nullptr, nullptr, nullptr, nullptr, true, false);
  Bool bytes = color.x >= 0 && color.x <= 1 && color.y >= 0 && color.y <= 1 && color.z >= 0 && color.z <= 1 &&
               color.w >= 0 && color.w <= 1;
  if (bytes) {
    Display.clearCol(Color(color));
  } else {
    Bool clip = Display._clip_allowed;
    Display.clipAllow(false);
    AlphaMode alpha = Display.alpha(AlphaMode::Off);
    DrawSetCol(color);
    Display.alpha(alpha);
    Display.clipAllow(clip);
  }
  if (restore_rt) saved.restore();
}

} // namespace ZR
