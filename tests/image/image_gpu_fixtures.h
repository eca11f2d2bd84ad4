#pragma once
// Device images on the headless device (EGL on llvmpipe): one device per
// test process, the raw GL read-back of a texture level, and a draw that
// samples a texture, so that swizzles show.

#include <vector>

#include "core/thread.h"
#include "graphics/display.h"
#include "image_fixtures.h"
#include "platform/gpu/gpu.h"
#include "gl_raw.h"

namespace ZR::test {

inline Bool DeviceReady() {
  if (Gpu::created()) return true;
  return Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok;
}

using GlPeer::Gl;

// The GL transfer of a format, for reading its texture raw.
struct RawFormat {
  GLenum format, type;
  Bool compressed;
};
inline RawFormat RawFormatOf(ImageType type) {
  switch (type) {
    case ImageType::B8G8R8A8: return {GL_BGRA, GL_UNSIGNED_BYTE, false};
    case ImageType::R8G8B8A8: return {GL_RGBA, GL_UNSIGNED_BYTE, false};
    case ImageType::R8G8: case ImageType::L8A8: return {GL_RG, GL_UNSIGNED_BYTE, false};
    case ImageType::R8: case ImageType::A8: return {GL_RED, GL_UNSIGNED_BYTE, false};
    case ImageType::F16: return {GL_RED, GL_HALF_FLOAT, false};
    case ImageType::F32: return {GL_RED, GL_FLOAT, false};
    case ImageType::F16_2: return {GL_RG, GL_HALF_FLOAT, false};
    case ImageType::F32_2: return {GL_RG, GL_FLOAT, false};
    case ImageType::F32_3: return {GL_RGB, GL_FLOAT, false};
    case ImageType::F16_4: return {GL_RGBA, GL_HALF_FLOAT, false};
    case ImageType::F32_4: return {GL_RGBA, GL_FLOAT, false};
    case ImageType::B5G5R5A1: return {GL_BGRA, GL_UNSIGNED_SHORT_1_5_5_5_REV, false};
    case ImageType::B5G6R5: return {GL_RGB, GL_UNSIGNED_SHORT_5_6_5, false};
    case ImageType::B8G8R8X8: return {GL_BGRA, GL_UNSIGNED_BYTE, false};
    case ImageType::R10G10B10A2: return {GL_RGBA, GL_UNSIGNED_INT_2_10_10_10_REV, false};
    default: return {0, 0, true};  // the block types
  }
}

// Level mip (every face of a cube, one after the other; every slice of a
// volume) of the image's texture, as glGetTextureImage gives it tightly
// packed.
inline std::vector<Byte> RawLevel(const Image& img, Int mip) {
  GLenum binding = img.cube() ? GL_TEXTURE_BINDING_CUBE_MAP : img.mode == ImageMode::Tex3D ? GL_TEXTURE_BINDING_3D
                                                                                             : GL_TEXTURE_BINDING_2D;
  GLuint name = GlPeer::TextureName(img.srv, binding);
  MutexLocker lock(DisplayLock);
  Int slices = img.cube() ? 6 : img.mode == ImageMode::Tex3D ? MipSide(img.hw_size.z, mip) : 1;
  std::vector<Byte> out(size_t(ImageFaceSize(img.hw_size.x, img.hw_size.y, mip, img.hw_type)) * slices);
  RawFormat f = RawFormatOf(img.hw_type);
  GlPeer::TightPacking packing;
  if (f.compressed)
    Gl<PFNGLGETCOMPRESSEDTEXTUREIMAGEPROC>("glGetCompressedTextureImage")(name, mip, GLsizei(out.size()),
                                                                          out.data());
  else
    Gl<PFNGLGETTEXTUREIMAGEPROC>("glGetTextureImage")(name, mip, f.format, f.type, GLsizei(out.size()),
                                                      out.data());
  return out;
}

// Draws the first level of a 2D texture through a shader into an R8G8B8A8
// render target of its size, texel for pixel, and returns the target.
class SampleDraw {
 public:
  SampleDraw() {
    vs_ = Gpu::createShader(Gpu::Stage::Vertex, R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec3 pos;
void main() { gl_Position = vec4(pos, 1.0); }
)");
    ps_ = Gpu::createShader(Gpu::Stage::Pixel, R"(#version 450
layout(binding = 60) uniform sampler2D tex;
layout(location = 0) out vec4 result;
void main() { result = texelFetch(tex, ivec2(gl_FragCoord.xy), 0); }
)");
    pipeline_ = Gpu::createPipeline(vs_, nullptr, nullptr, ps_);
    Gpu::InputElement e;
    e.semantic = "POSITION";
    e.format = Gpu::Format::R32G32B32_FLOAT;
    layout_ = Gpu::createInputLayout(&e, 1);
    const Flt quad[18] = {-1, -1, 0, -1, 1, 0, 1, 1, 0, -1, -1, 0, 1, 1, 0, 1, -1, 0};
    Gpu::BufferDesc b;
    b.bytes = Int(sizeof(quad));
    b.bind = Gpu::BIND_VERTEX;
    vertexes_ = Gpu::createBuffer(b, quad);
    Gpu::RasterDesc r;
    r.cull = Gpu::CULL_NONE;
    raster_ = Gpu::createRasterState(r);
    Gpu::DepthStencilDesc ds;
    ds.depth = false;
    depth_ = Gpu::createDepthState(ds);
  }
  ~SampleDraw() {
    Gpu::release(depth_);
    Gpu::release(raster_);
    Gpu::release(vertexes_);
    Gpu::release(layout_);
    Gpu::release(pipeline_);
    Gpu::release(ps_);
    Gpu::release(vs_);
  }
  Bool ok() const { return pipeline_ && layout_ && vertexes_ && raster_ && depth_; }

  void draw(const Image& texture, Image& target) {
    MutexLocker lock(DisplayLock);
    target.create(texture.size.x, texture.size.y, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
    Gpu::setTargets(&target.rtv, 1, nullptr);
    Gpu::Viewport v;
    v.w = Flt(target.hw_size.x);
    v.h = Flt(target.hw_size.y);
    Gpu::setViewport(v);
    Gpu::setRaster(raster_);
    Gpu::setDepthStencil(depth_, 0);
    Gpu::setPipeline(pipeline_);
    Gpu::setInputLayout(layout_);
    Gpu::setVertexBuffer(0, vertexes_, 12);
    Gpu::setTopology(Gpu::Topology::TriangleList);
    Gpu::setTexture(Gpu::TextureUnit(Gpu::Stage::Pixel, 0), texture.srv);
    Gpu::draw(6, 0);
    Gpu::setTexture(Gpu::TextureUnit(Gpu::Stage::Pixel, 0), nullptr);
    Gpu::setTargets(nullptr, 0, nullptr);
  }

 private:
  Gpu::Shader *vs_ = nullptr, *ps_ = nullptr;
  Gpu::Pipeline* pipeline_ = nullptr;
  Gpu::InputLayout* layout_ = nullptr;
  Gpu::Buffer* vertexes_ = nullptr;
  Gpu::RasterState* raster_ = nullptr;
  Gpu::DepthState* depth_ = nullptr;
};

// Restores the display's device limits that a test sets.
class DisplayLimits {
 public:
  DisplayLimits() : max_(Display.maxTexSize) {
    for (Int i = 0; i < 4; i++) nine_[i] = Display.levelNineLimits[i];
  }
  ~DisplayLimits() {
    Display.maxTexSize = max_;
    for (Int i = 0; i < 4; i++) Display.levelNineLimits[i] = nine_[i];
  }
  DisplayLimits(const DisplayLimits&) = delete;
  DisplayLimits& operator=(const DisplayLimits&) = delete;

 private:
  Int max_;
  Bool nine_[4];
};

} // namespace ZR::test
