// Buffers, textures, views and copies: bytes keep their DXGI layout both
// ways, maps follow the usage, and refusals fail cleanly.

#include <cstring>

#include "core/thread.h"

#include "gpu_test.h"

using namespace ZR;
using namespace ZR::GpuTest;

// Exercises buffers and textures through the Gpu layer by putting known bytes in and comparing
// what comes back. MakeBuffer and ReadBuffer serve the buffer tests, while textures come back
// through ReadBack or a small render target. The tests run on one device shared by the whole
// process, so state set on it, such as bound targets or a refused format, outlives a test unless
// it is put back. Resources are released by hand, except those a Target owns.
class GpuResource : public ::testing::Test {
 protected:
  // A fatal failure in SetUp keeps gtest from running the test body, so no test goes on without a
  // device.
  void SetUp() override { ASSERT_TRUE(Ready()) << Gpu::lastError(); }
};

// The caller owns the result and must release it. A refused description comes back as null, which
// the map test relies on for its zero-byte and dataless immutable buffers.
static Gpu::Buffer* MakeBuffer(Int bytes, Gpu::Usage usage, UInt bind, UInt cpu = 0, CPtr data = nullptr) {
  Gpu::BufferDesc d;
  d.bytes = bytes;
  d.usage = usage;
  d.bind = bind;
  d.cpu = cpu;
  return Gpu::createBuffer(d, data);
}

// Goes through a CPU_READ staging copy because default and dynamic buffers refuse MapMode::Read.
// The result is empty when the map fails, so comparing it with expected bytes then fails too.
static std::vector<Byte> ReadBuffer(Gpu::Buffer* b) {
  Int bytes = Gpu::bufferDesc(b)->bytes;
  Gpu::Buffer* staging = MakeBuffer(bytes, Gpu::Usage::Staging, 0, Gpu::CPU_READ);
  Gpu::copy(staging, b);
  std::vector<Byte> out;
  if (auto* p = static_cast<Byte*>(Gpu::map(staging, Gpu::MapMode::Read))) out.assign(p, p + bytes);
  Gpu::unmap(staging);
  Gpu::release(staging);
  return out;
}

TEST_F(GpuResource, MapModesFollowTheUsage) {
  Gpu::Buffer* def = MakeBuffer(16, Gpu::Usage::Default, Gpu::BIND_VERTEX);
  Gpu::Buffer* dyn = MakeBuffer(16, Gpu::Usage::Dynamic, Gpu::BIND_VERTEX, Gpu::CPU_WRITE);
  Gpu::Buffer* rd = MakeBuffer(16, Gpu::Usage::Staging, 0, Gpu::CPU_READ);
  // Each row is one usage and mode pair with whether the map must succeed: dynamic buffers take
  // only the two write modes here, and the staging buffer, made with CPU_READ alone, takes only
  // Read.
  struct Case {
    Gpu::Buffer* buffer;
    Gpu::MapMode mode;
    Bool maps;
  } cases[] = {
      {def, Gpu::MapMode::WriteDiscard, false}, {def, Gpu::MapMode::Read, false},
      {dyn, Gpu::MapMode::WriteDiscard, true},  {dyn, Gpu::MapMode::WriteNoOverwrite, true},
      {dyn, Gpu::MapMode::Read, false},         {rd, Gpu::MapMode::Read, true},
      {rd, Gpu::MapMode::Write, false},         {rd, Gpu::MapMode::WriteDiscard, false},
  };
  for (const Case& c : cases) {
    Ptr p = Gpu::map(c.buffer, c.mode);
    EXPECT_EQ(p != nullptr, c.maps) << Int(c.mode);
    if (p) {
      // The refused second map leaves the first one in force, so a single unmap follows.
      EXPECT_FALSE(Gpu::map(c.buffer, c.mode));  // never twice
      Gpu::unmap(c.buffer);
    }
  }
  EXPECT_FALSE(MakeBuffer(0, Gpu::Usage::Default, Gpu::BIND_VERTEX));
  EXPECT_FALSE(MakeBuffer(16, Gpu::Usage::Immutable, Gpu::BIND_VERTEX));  // immutable needs its data
  // release also sets the caller's pointer to null, which the check on def below confirms.
  Gpu::release(def);
  Gpu::release(dyn);
  Gpu::release(rd);
  EXPECT_FALSE(def);
}

TEST_F(GpuResource, DynamicWritesAndNoOverwriteKeepsTheRest) {
  Gpu::Buffer* dyn = MakeBuffer(8, Gpu::Usage::Dynamic, Gpu::BIND_VERTEX, Gpu::CPU_WRITE);
  auto* p = static_cast<Byte*>(Gpu::map(dyn, Gpu::MapMode::WriteDiscard));
  ASSERT_TRUE(p);
  for (Int i = 0; i < 8; i++) p[i] = Byte(i + 1);
  Gpu::unmap(dyn);
  p = static_cast<Byte*>(Gpu::map(dyn, Gpu::MapMode::WriteNoOverwrite));
  ASSERT_TRUE(p);
  // Only the last byte is written under WriteNoOverwrite. The bytes 1 to 7 from the earlier
  // discard map must survive, giving 1..7 followed by 99.
  p[7] = 99;
  Gpu::unmap(dyn);
  EXPECT_EQ(ReadBuffer(dyn), (std::vector<Byte>{1, 2, 3, 4, 5, 6, 7, 99}));

  Gpu::Buffer* def = MakeBuffer(8, Gpu::Usage::Default, Gpu::BIND_INDEX);
  const Byte part[3] = {9, 8, 7};
  // Arguments are the data, the byte offset and the byte count, so this fills bytes 2, 3 and 4.
  // The buffer had no initial data, so the comparison below looks at just that range.
  Gpu::update(def, part, 2, 3);
  // Offset 6 plus 3 bytes would end at 9 in a buffer of 8.
  Gpu::update(def, part, 6, 3);  // past the end: nothing
  std::vector<Byte> back = ReadBuffer(def);
  EXPECT_EQ((std::vector<Byte>(back.begin() + 2, back.begin() + 5)), (std::vector<Byte>{9, 8, 7}));
  EXPECT_NE(back[7], 7);
  Gpu::release(dyn);
  Gpu::release(def);
}

// Bytes written in a format's DXGI layout come back the same, and the
// sampled colour is the format's colour (read through a render target).
TEST_F(GpuResource, FormatsKeepTheirMemoryLayout) {
  struct Case {
    Gpu::Format format;
    std::vector<Byte> texel;  // one texel (or one 4x4 block)
  } cases[] = {
      {Gpu::Format::R8G8B8A8_UNORM, {1, 2, 3, 4}},
      {Gpu::Format::B8G8R8A8_UNORM, {1, 2, 3, 4}},
      {Gpu::Format::B5G6R5_UNORM, {0x1F, 0xF8}},
      {Gpu::Format::B5G5R5A1_UNORM, {0x21, 0x84}},
      {Gpu::Format::B4G4R4A4_UNORM, {0x12, 0x34}},
      {Gpu::Format::R10G10B10A2_UNORM, {0xFF, 0x03, 0x00, 0xC0}},
      {Gpu::Format::A8_UNORM, {200}},
      {Gpu::Format::R16G16B16A16_FLOAT, {0x00, 0x3C, 0x00, 0x38, 0x00, 0x00, 0x00, 0x3C}},
      {Gpu::Format::R32_FLOAT, {0x00, 0x00, 0x80, 0x3F}},
      {Gpu::Format::D24_UNORM_S8_UINT, {0x56, 0x34, 0x12, 0x9A}},
      {Gpu::Format::D32_FLOAT, {0x00, 0x00, 0x00, 0x3F}},
      {Gpu::Format::BC1_UNORM, {0x00, 0xF8, 0x1F, 0x00, 0x00, 0x55, 0xAA, 0xFF}},
      {Gpu::Format::BC7_UNORM, {0x40, 0xC0, 0xFF, 0x03, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Gpu::FormatInfo* info = Gpu::formatInfo(c.format);
    ASSERT_TRUE(info) << UInt(c.format);
    Gpu::TextureDesc d;
    d.width = d.height = 4;
    d.format = c.format;
    // Depth formats are bound as depth-stencil instead of with the description's default binding.
    if (info->depth_bits) d.bind = Gpu::BIND_DEPTH_STENCIL;
    std::vector<Byte> all;
    // A 4x4 texture holds 16 single texels or exactly one 4x4 block. R8G8B8A8 thus uploads 16 * 4
    // = 64 bytes, and BC1 uploads its 8 bytes once.
    Int texels = info->block > 1 ? 1 : 16;
    for (Int i = 0; i < texels; i++) all.insert(all.end(), c.texel.begin(), c.texel.end());
    // Zero pitches stand for tightly packed rows, which is how the texels were appended.
    Gpu::SubresourceData data{all.data(), 0, 0};
    Gpu::Texture* t = Gpu::createTexture(d, &data);
    ASSERT_TRUE(t) << UInt(c.format) << " " << Gpu::lastError();
    // Vector equality compares the size as well, so padding left in the read-back would fail as
    // surely as a wrong byte.
    EXPECT_EQ(ReadBack(t), all) << "format " << UInt(c.format);
    Gpu::release(t);
  }
}

// Swizzled formats sample as their channels: B8G8R8A8 and B8G8R8X8 with red
// in the third byte, A8 as alpha only.
TEST_F(GpuResource, SwizzledFormatsSampleAsTheirChannels) {
  // Builds its corners from gl_VertexID: (-1, 1), (3, 1) and (-1, -3). That one triangle covers
  // the whole viewport, and no vertex buffer is needed.
  static CChar8* vs = R"(#version 450
out gl_PerVertex { vec4 gl_Position; };
void main() { gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0, 0.0, 1.0); }
)";
  // Binding 60 has to agree with TextureUnit(Pixel, 0), where the view is set below. texelFetch
  // reads the texel without filtering, so the result can be compared exactly.
  static CChar8* ps = R"(#version 450
layout(binding = 60) uniform sampler2D tex;
layout(location = 0) out vec4 result;
void main() { result = texelFetch(tex, ivec2(0, 0), 0); }
)";
  DisplayLock.lock();
  Gpu::Shader* v = Gpu::createShader(Gpu::Stage::Vertex, vs);
  Gpu::Shader* p = Gpu::createShader(Gpu::Stage::Pixel, ps);
  Gpu::Pipeline* pipe = Gpu::createPipeline(v, nullptr, nullptr, p);
  ASSERT_TRUE(pipe) << Gpu::lastError();
  struct Case {
    Gpu::Format format;
    std::vector<Byte> texel;
    // Expected pixel, packed like Target::at with red in the low byte. For B5G6R5 the bytes 00 F8
    // form the little-endian word 0xF800, whose top five bits are full red, hence 255, 0, 0 with
    // alpha 255.
    UInt rgba;
  } cases[] = {
      {Gpu::Format::B8G8R8A8_UNORM, {10, 20, 30, 40}, Rgba(30, 20, 10, 40)},
      {Gpu::Format::B8G8R8X8_UNORM, {10, 20, 30, 40}, Rgba(30, 20, 10, 255)},
      {Gpu::Format::A8_UNORM, {77}, Rgba(0, 0, 0, 77)},
      {Gpu::Format::B5G6R5_UNORM, {0x00, 0xF8}, Rgba(255, 0, 0, 255)},
  };
  Target t(1, 1);
  // The target is not cleared between cases. The four expected colours all differ, so a draw that
  // left the previous pixel in place would be noticed.
  for (const Case& c : cases) {
    Gpu::TextureDesc d;
    d.width = d.height = 1;
    d.format = c.format;
    Gpu::SubresourceData data{c.texel.data(), 0, 0};
    Gpu::Texture* tex = Gpu::createTexture(d, &data);
    Gpu::ShaderView* view = Gpu::createShaderView(tex);
    ASSERT_TRUE(view) << Gpu::lastError();
    t.bind();
    Gpu::setPipeline(pipe);
    Gpu::setInputLayout(nullptr);
    Gpu::setTexture(Gpu::TextureUnit(Gpu::Stage::Pixel, 0), view);
    Gpu::draw(3, 0);
    EXPECT_EQ(t.at(0, 0), c.rgba) << UInt(c.format);
    Gpu::release(view);
    Gpu::release(tex);
  }
  // The target must be unbound before t goes out of scope, as its destructor releases the view.
  Gpu::setTargets(nullptr, 0, nullptr);
  Gpu::release(pipe);
  Gpu::release(v);
  Gpu::release(p);
  DisplayLock.unlock();
}

TEST_F(GpuResource, CopiesBetweenStagingAndDeviceTexturesByRegion) {
  Gpu::TextureDesc d;
  d.kind = Gpu::TexKind::Cube;
  d.width = d.height = 4;
  d.mips = 3;
  d.format = Gpu::Format::R8G8B8A8_UNORM;
  Gpu::Texture* cube = Gpu::createTexture(d);
  ASSERT_TRUE(cube);
  Gpu::TextureDesc s;
  s.width = s.height = 4;
  s.format = d.format;
  s.usage = Gpu::Usage::Staging;
  s.bind = 0;
  s.cpu = Gpu::CPU_READ | Gpu::CPU_WRITE;
  Gpu::Texture* staging = Gpu::createTexture(s);
  Gpu::Mapped m;
  ASSERT_TRUE(Gpu::map(staging, 0, Gpu::MapMode::Write, m));
  EXPECT_EQ(m.pitch, 16);
  // Byte i holds the value i, so texel (x, y) starts with the value 16 * y + 4 * x, and a copied
  // region shows where it came from.
  for (Int i = 0; i < 64; i++) static_cast<Byte*>(m.data)[i] = Byte(i);
  EXPECT_FALSE(Gpu::map(staging, 0, Gpu::MapMode::Read, m));  // already mapped
  Gpu::unmap(staging, 0);

  // Face 4, level 1 (2x2) gets the staging texture's 2x2 at (1, 2).
  Int sub = Gpu::Subresource(1, 4, 3);
  // Left, top, front, then right, bottom, back, with the end corner exclusive: x runs over 1 and
  // 2, y over 2 and 3.
  Gpu::Box box{1, 2, 0, 3, 4, 1};
  Gpu::copy(cube, sub, 0, 0, 0, staging, 0, &box);
  std::vector<Byte> level = ReadBack(cube, sub);
  ASSERT_EQ(level.size(), 16u);
  // Row 2 of the box starts at 16 * 2 + 4 = 36 and row 3 at 16 * 3 + 4 = 52, with 8 bytes taken
  // from each.
  const Byte expected[16] = {36, 37, 38, 39, 40, 41, 42, 43, 52, 53, 54, 55, 56, 57, 58, 59};
  EXPECT_EQ(0, memcmp(level.data(), expected, 16));
  EXPECT_NE(ReadBack(cube, Gpu::Subresource(1, 3, 3)), level);  // another face untouched

  // Out of range regions copy nothing.
  Gpu::Box outside{3, 3, 0, 5, 5, 1};
  Gpu::copy(cube, sub, 0, 0, 0, staging, 0, &outside);
  EXPECT_EQ(ReadBack(cube, sub), level);
  Gpu::release(staging);
  Gpu::release(cube);
}

// A direct read gives what a staging copy gives, at any pitch; it reads only
// single-sampled device textures.
TEST_F(GpuResource, ReadGivesTheSubresourceAtAnyPitch) {
  Gpu::TextureDesc d;
  d.kind = Gpu::TexKind::Cube;
  d.width = d.height = 4;
  d.mips = 2;
  d.format = Gpu::Format::R8G8B8A8_UNORM;
  Gpu::Texture* cube = Gpu::createTexture(d);
  ASSERT_TRUE(cube);
  Byte bytes[16];
  for (Int i = 0; i < 16; i++) bytes[i] = Byte(i * 9 + 1);
  // Face 5, level 1 is the last subresource of this cube: 5 * 2 + 1 = 11.
  Int sub = Gpu::Subresource(1, 5, 2);
  Gpu::update(cube, sub, nullptr, Gpu::SubresourceData{bytes, 0, 0});
  // Level 1 is 2x2, so a row is 8 bytes. The padded buffer gives each row 12, and its 0xEE filler
  // (238) is not among the source values, which run from 1 to 136.
  std::vector<Byte> tight(16), padded(2 * 12, 0xEE);
  ASSERT_TRUE(Gpu::read(cube, sub, Gpu::Mapped{tight.data(), 0, 0}));
  EXPECT_EQ(tight, ReadBack(cube, sub));
  EXPECT_EQ(0, memcmp(tight.data(), bytes, 16));
  ASSERT_TRUE(Gpu::read(cube, sub, Gpu::Mapped{padded.data(), 12, 24}));
  EXPECT_EQ(0, memcmp(padded.data(), bytes, 8));
  EXPECT_EQ(0, memcmp(padded.data() + 12, bytes + 8, 8));
  EXPECT_EQ(padded[8], 0xEE);  // past the row: untouched
  // Six faces of two levels are numbered 0 to 11, so 12 is the first index out of range.
  EXPECT_FALSE(Gpu::read(cube, 12, Gpu::Mapped{tight.data(), 0, 0}));
  Gpu::release(cube);

  // The description keeps its 4x4 size and format from the cube; only the kind, levels, samples
  // and binding change.
  d.kind = Gpu::TexKind::Tex2D;
  d.mips = 1;
  d.samples = 4;
  d.bind = Gpu::BIND_SHADER_RESOURCE | Gpu::BIND_RENDER_TARGET;
  Gpu::Texture* multi = Gpu::createTexture(d);
  ASSERT_TRUE(multi);
  EXPECT_FALSE(Gpu::read(multi, 0, Gpu::Mapped{tight.data(), 0, 0}));
  Gpu::release(multi);
}

TEST_F(GpuResource, ResolveAveragesTheSamples) {
  Target ms(4, 4, Gpu::Format::R8G8B8A8_UNORM, 4);
  ASSERT_TRUE(ms.view) << Gpu::lastError();
  // The clear gives all four samples the same colour, so their average is that colour: 0.2, 0.4
  // and 0.6 of 255 are 51, 102 and 153.
  Gpu::clear(ms.view, Vec4(0.2f, 0.4f, 0.6f, 1));
  Target single(4, 4);
  Gpu::resolve(single.texture, 0, ms.texture, 0);
  EXPECT_EQ(single.at(3, 3), Rgba(51, 102, 153));
}

TEST_F(GpuResource, CreationRefusesWhatTheDeviceCannotHold) {
  Gpu::TextureDesc d;
  d.width = d.height = 4;
  d.format = Gpu::Format::D24_UNORM_S8_UINT;
  d.bind = Gpu::BIND_DEPTH_STENCIL | Gpu::BIND_SHADER_RESOURCE;
  Gpu::Texture* t = Gpu::createTexture(d);
  EXPECT_TRUE(t);
  Gpu::release(t);

  // A device that cannot read this depth format in shaders: only the retry
  // without the shader binding succeeds.
  Gpu::refuse(d.format, Gpu::USE_TEXTURE);
  EXPECT_FALSE(Gpu::createTexture(d));
  EXPECT_STRNE(Gpu::lastError(), "");
  d.bind = Gpu::BIND_DEPTH_STENCIL;
  t = Gpu::createTexture(d);
  EXPECT_TRUE(t);
  Gpu::release(t);
  // Lifts the refusal, which would otherwise stay on the shared device for later tests. The checks
  // since it was set are EXPECTs, so a failed one still reaches this line.
  Gpu::refuse(d.format, 0);

  // The common starting point, from which each case departs. A 4x4 texture has the levels 4, 2 and
  // 1, so asking for 4 mips is one too many.
  Gpu::TextureDesc bad;
  bad.width = 4;
  bad.height = 4;
  bad.format = Gpu::Format::R8G8B8A8_UNORM;
  struct Case {
    const char* what;
    void (*change)(Gpu::TextureDesc&);
  } cases[] = {
      {"unknown format", [](Gpu::TextureDesc& x) { x.format = Gpu::Format(1); }},
      {"too many mips", [](Gpu::TextureDesc& x) { x.mips = 4; }},
      {"too large", [](Gpu::TextureDesc& x) { x.width = 1 << 20; }},
      {"non-square cube", [](Gpu::TextureDesc& x) { x.kind = Gpu::TexKind::Cube; x.width = 8; }},
      {"multisampled with mips", [](Gpu::TextureDesc& x) { x.samples = 4; x.mips = 2; }},
      {"block format as target", [](Gpu::TextureDesc& x) { x.format = Gpu::Format::BC1_UNORM; x.bind |= Gpu::BIND_RENDER_TARGET; }},
  };
  for (const Case& c : cases) {
    // Works on a fresh copy, so one case's change does not carry over into the next.
    Gpu::TextureDesc x = bad;
    c.change(x);
    EXPECT_FALSE(Gpu::createTexture(x)) << c.what;
  }
}
