/*
 * Decodes compressed blocks by drawing them, so that results can be compared with another decoder.
 * The constructor builds the shaders and fixed state once; each decode then makes its own
 * textures, draws, reads back and releases them. A failed step shows up as null pointers, which
 * ok() and decode turn into an empty result. Construction, decoding and destruction each hold
 * DisplayLock while they use the device.
 */
#pragma once
// Mesa's software rasteriser as the oracle of the block decoders: blocks go
// up as a compressed texture through the GPU layer, a pixel shader copies
// every texel (texelFetch, so no filtering) into an R8G8B8A8 target, and the
// target comes back through a staging texture. Used by the tests and the
// benchmarks; the device is made on first use when nobody made it before.

#include <cstring>
#include <vector>

#include "core/thread.h"
#include "platform/gpu/gpu.h"

namespace ZR {

class MesaDecoder {
 public:
  MesaDecoder() {
    MutexLocker lock(DisplayLock);
    // An existing device is reused. If none can be made, the early return leaves the members null,
    // so ok() is false and decode returns nothing.
    if (!Gpu::created() && Gpu::create(Gpu::DeviceDesc{}) != Gpu::DeviceResult::Ok) return;
    Str8 log;
    // The vertex numbers alone make one triangle: 0, 1 and 2 give (-1, -1), (3, -1) and (-1, 3),
    // which covers the whole viewport without a vertex buffer.
    vertex_ = Gpu::createShader(Gpu::Stage::Vertex,
                                "#version 450\n"
                                "out gl_PerVertex { vec4 gl_Position; };\n"
                                "void main() {\n"
                                "  vec2 p = vec2((gl_VertexID << 1) & 2, gl_VertexID & 2);\n"
                                "  gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n"
                                "}\n",
                                &log);
    // gl_FragCoord lies at pixel centres, so 2.5 truncates to texel 2 and each target pixel reads
    // the texel at its own position.
    pixel_ = Gpu::createShader(Gpu::Stage::Pixel,
                               "#version 450\n"
                               "layout(binding = 60) uniform sampler2D blocks;\n"
                               "layout(location = 0) out vec4 color;\n"
                               "void main() { color = texelFetch(blocks, ivec2(gl_FragCoord.xy), 0); }\n",
                               &log);
    pipeline_ = Gpu::createPipeline(vertex_, nullptr, nullptr, pixel_);
    Gpu::SamplerDesc point;
    point.filter = Gpu::FILTER_MIN_MAG_MIP_POINT;
    sampler_ = Gpu::createSampler(point);
    Gpu::RasterDesc raster;
    // With culling off, the triangle is drawn whatever its winding.
    raster.cull = Gpu::CULL_NONE;
    raster_ = Gpu::createRasterState(raster);
    Gpu::DepthStencilDesc depth;
    depth.depth = false;
    depth.depth_write = false;
    depth_ = Gpu::createDepthState(depth);
    blend_ = Gpu::createBlendState(Gpu::BlendDesc{});
  }
  ~MesaDecoder() {
    MutexLocker lock(DisplayLock);
    Gpu::release(pipeline_);
    Gpu::release(vertex_);
    Gpu::release(pixel_);
    Gpu::release(sampler_);
    Gpu::release(raster_);
    Gpu::release(depth_);
    Gpu::release(blend_);
  }
  // The object owns raw pointers that its destructor releases, so a copy would release them twice.
  MesaDecoder(const MesaDecoder&) = delete;
  MesaDecoder& operator=(const MesaDecoder&) = delete;

  Bool ok() const { return pipeline_ && sampler_ && raster_ && depth_ && blend_; }

  // R8G8B8A8 rows of w * 4 bytes; empty when the device refused anything.
  std::vector<Byte> decode(Gpu::Format format, const void* blocks, Int w, Int h) {
    std::vector<Byte> rgba;
    if (!ok()) return rgba;
    MutexLocker lock(DisplayLock);
    Gpu::TextureDesc desc;
    desc.width = w;
    desc.height = h;
    desc.format = format;
    // The pitch is derived from format and width, so the blocks must be packed without gaps
    // between rows.
    Gpu::SubresourceData initial{blocks, Gpu::rowPitch(format, w), 0};
    Gpu::Texture* texture = Gpu::createTexture(desc, &initial);
    // One description serves three textures in turn. Size carries over, and each step changes just
    // what differs, so the order of these assignments matters.
    desc.format = Gpu::Format::R8G8B8A8_UNORM;
    desc.bind = Gpu::BIND_RENDER_TARGET;
    Gpu::Texture* target = Gpu::createTexture(desc);
    desc.usage = Gpu::Usage::Staging;
    desc.bind = 0;
    desc.cpu = Gpu::CPU_READ;
    Gpu::Texture* staging = Gpu::createTexture(desc);
    Gpu::ShaderView* view = Gpu::createShaderView(texture);
    Gpu::TargetView* target_view = Gpu::createTargetView(target);
    if (texture && target && staging && view && target_view) {
      Gpu::setTargets(&target_view, 1, nullptr);
      Gpu::Viewport viewport;
      viewport.w = Flt(w);
      viewport.h = Flt(h);
      Gpu::setViewport(viewport);
      Gpu::setPipeline(pipeline_);
      Gpu::setTexture(Gpu::TextureUnit(Gpu::Stage::Pixel, 0), view);
      Gpu::setSampler(Gpu::TextureUnit(Gpu::Stage::Pixel, 0), sampler_);
      Gpu::setRaster(raster_);
      Gpu::setDepthStencil(depth_, 0);
      Gpu::setBlend(blend_, Vec4(0), 0xFFFFFFFF);
      Gpu::setInputLayout(nullptr);
      Gpu::setTopology(Gpu::Topology::TriangleList);
      Gpu::draw(3, 0);
      // Texture and target are unbound before the copy and the releases, so the pipeline no longer
      // refers to them.
      Gpu::setTexture(Gpu::TextureUnit(Gpu::Stage::Pixel, 0), nullptr);
      Gpu::setTargets(nullptr, 0, nullptr);
      Gpu::copy(staging, target);
      Gpu::Mapped mapped;
      if (Gpu::map(staging, 0, Gpu::MapMode::Read, mapped)) {
        // The result gets its size only once the mapping has succeeded; until then it stays empty,
        // which is how callers see a failure.
        rgba.resize(size_t(w) * h * 4);
        // Rows are copied one at a time because the mapped pitch may be larger than w * 4, while
        // the result has no padding.
        for (Int y = 0; y < h; y++)
          memcpy(&rgba[size_t(y) * w * 4], static_cast<const Byte*>(mapped.data) + IntPtr(y) * mapped.pitch, size_t(w) * 4);
        Gpu::unmap(staging, 0);
      }
    }
    Gpu::release(view);
    Gpu::release(target_view);
    Gpu::release(texture);
    Gpu::release(target);
    Gpu::release(staging);
    return rgba;
  }

 private:
  Gpu::Shader* vertex_ = nullptr;
  Gpu::Shader* pixel_ = nullptr;
  Gpu::Pipeline* pipeline_ = nullptr;
  Gpu::Sampler* sampler_ = nullptr;
  Gpu::RasterState* raster_ = nullptr;
  Gpu::DepthState* depth_ = nullptr;
  Gpu::BlendState* blend_ = nullptr;
};

} // namespace ZR
