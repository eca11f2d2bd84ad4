#pragma once
// Raw GL beside the GPU layer, for tests and benchmarks that check the
// layer's work against GL itself: entry points by name, and the GL name of
// the texture behind a shader view. The caller holds DisplayLock around the
// calls it makes with them (the context is current only under it).

#include <EGL/egl.h>
#include <GL/glcorearb.h>

#include "core/thread.h"
#include "platform/gpu/gpu.h"

namespace ZR::GlPeer {

template <typename F> F Gl(CChar8* name) { return reinterpret_cast<F>(eglGetProcAddress(name)); }

// The GL texture a shader view reads: bound to a spare unit and asked back.
inline GLuint TextureName(Gpu::ShaderView* view, GLenum binding = GL_TEXTURE_BINDING_2D) {
  MutexLocker lock(DisplayLock);
  const Int unit = Gpu::TextureUnit(Gpu::Stage::Pixel, 19);
  Gpu::setTexture(unit, view);
  GLint active = 0, name = 0;
  Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv")(GL_ACTIVE_TEXTURE, &active);
  Gl<PFNGLACTIVETEXTUREPROC>("glActiveTexture")(GL_TEXTURE0 + unit);
  Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv")(binding, &name);
  Gl<PFNGLACTIVETEXTUREPROC>("glActiveTexture")(GLenum(active));
  Gpu::setTexture(unit, nullptr);  // the view keeps its texture, and the name stays valid
  return GLuint(name);
}

// Tightly packed reads (row length 0, alignment 1) for raw calls made while
// it lives; the layer's own settings come back afterwards, so that its state
// cache stays true.
class TightPacking {
 public:
  TightPacking() {
    auto get = Gl<PFNGLGETINTEGERVPROC>("glGetIntegerv");
    get(GL_PACK_ROW_LENGTH, &row_);
    get(GL_PACK_IMAGE_HEIGHT, &height_);
    get(GL_PACK_ALIGNMENT, &align_);
    Set(0, 0, 1);
  }
  ~TightPacking() { Set(row_, height_, align_); }
  TightPacking(const TightPacking&) = delete;
  TightPacking& operator=(const TightPacking&) = delete;

 private:
  static void Set(GLint row, GLint height, GLint align) {
    auto set = Gl<PFNGLPIXELSTOREIPROC>("glPixelStorei");
    set(GL_PACK_ROW_LENGTH, row);
    set(GL_PACK_IMAGE_HEIGHT, height);
    set(GL_PACK_ALIGNMENT, align);
  }
  GLint row_ = 0, height_ = 0, align_ = 1;
};

} // namespace ZR::GlPeer
