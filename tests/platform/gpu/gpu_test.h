#pragma once
// Shared by the GPU-layer tests: one headless device per test process (EGL
// surfaceless on llvmpipe), render targets that read back through staging
// textures, and the few shaders the tests draw with.

#include <gtest/gtest.h>

#include <vector>

#include "platform/gpu/gpu.h"

namespace ZR::GpuTest {

// The device every test of the process shares; made on first use.
inline Bool Ready() {
  if (Gpu::created()) return true;
  return Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok;
}

// The bytes of one subresource, tightly packed, read through a staging copy.
inline std::vector<Byte> ReadBack(Gpu::Texture* texture, Int subresource = 0) {
  const Gpu::TextureDesc& d = *Gpu::textureDesc(texture);
  Int mip = subresource % d.mips;
  Gpu::TextureDesc s;
  s.width = Max(1, d.width >> mip);
  s.height = Max(1, d.height >> mip);
  s.format = d.format;
  s.usage = Gpu::Usage::Staging;
  s.bind = 0;
  s.cpu = Gpu::CPU_READ | Gpu::CPU_WRITE;
  Gpu::Texture* staging = Gpu::createTexture(s);
  std::vector<Byte> out;
  if (!staging) return out;
  Gpu::copy(staging, 0, 0, 0, 0, texture, subresource, nullptr);
  Gpu::Mapped m;
  if (Gpu::map(staging, 0, Gpu::MapMode::Read, m)) {
    out.assign(static_cast<Byte*>(m.data), static_cast<Byte*>(m.data) + m.slice_pitch);
    Gpu::unmap(staging, 0);
  }
  Gpu::release(staging);
  return out;
}

// An R8G8B8A8 render target with its view, read back pixel by pixel.
struct Target {
  Gpu::Texture* texture = nullptr;
  Gpu::TargetView* view = nullptr;
  Int w = 0, h = 0;

  explicit Target(Int w, Int h, Gpu::Format format = Gpu::Format::R8G8B8A8_UNORM, Int samples = 1) : w(w), h(h) {
    Gpu::TextureDesc d;
    d.width = w;
    d.height = h;
    d.samples = samples;
    d.format = format;
    d.bind = Gpu::BIND_SHADER_RESOURCE | Gpu::BIND_RENDER_TARGET;
    texture = Gpu::createTexture(d);
    view = Gpu::createTargetView(texture);
  }
  ~Target() {
    Gpu::release(view);
    Gpu::release(texture);
  }
  void bind() {
    Gpu::setTargets(&view, 1, nullptr);
    Gpu::Viewport v;
    v.w = Flt(w);
    v.h = Flt(h);
    Gpu::setViewport(v);
  }
  std::vector<Byte> pixels() { return ReadBack(texture); }
  // RGBA of pixel (x, y), row 0 being the top row.
  UInt at(Int x, Int y) {
    std::vector<Byte> p = pixels();
    const Byte* c = &p[size_t(y * w + x) * 4];
    return UInt(c[0]) | UInt(c[1]) << 8 | UInt(c[2]) << 16 | UInt(c[3]) << 24;
  }
};

constexpr UInt Rgba(Byte r, Byte g, Byte b, Byte a = 255) { return UInt(r) | UInt(g) << 8 | UInt(b) << 16 | UInt(a) << 24; }

// Positions straight through (POSITION, location 0); the pixel stage writes
// the colour of uniform block (pixel, 0).
inline CChar8* const PositionVS = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
layout(location = 0) in vec3 pos;
void main() { gl_Position = vec4(pos, 1.0); }
)";
inline CChar8* const ColorPS = R"(#version 450
layout(std140, binding = 48) uniform Pixel { vec4 color; };
layout(location = 0) out vec4 result;
void main() { result = color; }
)";

// Tessellation stages that pass a triangle through whole (levels of 1),
// without their "#version" line, and with it.
#define ZR_TEST_PASS_HULL \
  "layout(vertices = 3) out;\n" \
  "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n" \
  "out gl_PerVertex { vec4 gl_Position; } gl_out[];\n" \
  "void main() {\n" \
  "  gl_out[gl_InvocationID].gl_Position = gl_in[gl_InvocationID].gl_Position;\n" \
  "  gl_TessLevelOuter[0] = gl_TessLevelOuter[1] = gl_TessLevelOuter[2] = 1.0;\n" \
  "  gl_TessLevelInner[0] = 1.0;\n" \
  "}\n"
#define ZR_TEST_PASS_DOMAIN \
  "layout(triangles) in;\n" \
  "in gl_PerVertex { vec4 gl_Position; } gl_in[];\n" \
  "out gl_PerVertex { vec4 gl_Position; };\n" \
  "void main() {\n" \
  "  gl_Position = gl_TessCoord.x * gl_in[0].gl_Position + gl_TessCoord.y * gl_in[1].gl_Position +\n" \
  "                gl_TessCoord.z * gl_in[2].gl_Position;\n" \
  "}\n"
inline CChar8* const PassHullHS = "#version 450\n" ZR_TEST_PASS_HULL;
inline CChar8* const PassDomainDS = "#version 450\n" ZR_TEST_PASS_DOMAIN;

// A pipeline drawing flat colour, with its vertex layout and colour buffer.
struct FlatDraw {
  Gpu::Shader *vs = nullptr, *ps = nullptr;
  Gpu::Pipeline* pipeline = nullptr;
  Gpu::InputLayout* layout = nullptr;
  Gpu::Buffer* color = nullptr;
  Gpu::Buffer* vertexes = nullptr;

  FlatDraw() {
    vs = Gpu::createShader(Gpu::Stage::Vertex, PositionVS);
    ps = Gpu::createShader(Gpu::Stage::Pixel, ColorPS);
    pipeline = Gpu::createPipeline(vs, nullptr, nullptr, ps);
    Gpu::InputElement e;
    e.semantic = "POSITION";
    e.format = Gpu::Format::R32G32B32_FLOAT;
    layout = Gpu::createInputLayout(&e, 1);
    Gpu::BufferDesc b;
    b.bytes = 16;
    b.bind = Gpu::BIND_UNIFORM;
    color = Gpu::createBuffer(b);
  }
  ~FlatDraw() {
    Gpu::release(vertexes);
    Gpu::release(color);
    Gpu::release(layout);
    Gpu::release(pipeline);
    Gpu::release(ps);
    Gpu::release(vs);
  }
  Bool ok() const { return pipeline && layout && color; }

  // Draws triangles given as x, y, z triples in clip space.
  void draw(const std::vector<Flt>& xyz, const Vec4& rgba) {
    Gpu::release(vertexes);
    Gpu::BufferDesc b;
    b.bytes = Int(xyz.size() * sizeof(Flt));
    b.bind = Gpu::BIND_VERTEX;
    vertexes = Gpu::createBuffer(b, xyz.data());
    Gpu::update(color, &rgba, 0, 16);
    Gpu::setPipeline(pipeline);
    Gpu::setInputLayout(layout);
    Gpu::setVertexBuffer(0, vertexes, 12);
    Gpu::setUniformBuffer(Gpu::UniformBinding(Gpu::Stage::Pixel, 0), color);
    Gpu::setTopology(Gpu::Topology::TriangleList);
    Gpu::draw(Int(xyz.size() / 3), 0);
  }
};

} // namespace ZR::GpuTest
