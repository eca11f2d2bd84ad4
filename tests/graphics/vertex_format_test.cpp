// Vertex packings, their layouts and the packed-normal codec; on llvmpipe
// the cached formats, the shared index buffers, and every fixed layout and
// a compressed mesh layout delivering each attribute to a shader.

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "graphics/vertex_format.h"
#include "math/half.h"
#include "platform/gpu/gpu_test.h"
#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;

// Checks how mesh components are packed into vertexes, first by arithmetic alone and then by
// drawing. The first tests compare sizes, offsets, layout elements and packed normals with values
// worked out by hand. The device tests start a display, fetch cached formats and draw one triangle
// into a one-pixel float target, so that the pixel read back is the attribute the shader received.
// A start with InstallShaderSteps also brings up the batcher and the shared index buffers; the
// last test starts without it and needs only the format cache.
TEST(VertexFormat, SizesAndOffsets) {
  struct Size {
    MeshComponent flags;
    VertexCompress compress;
    Int size;
  };
  const MeshComponent pnt = COMP_POSITION | COMP_NORMAL | COMP_TEXCOORD0;
  // Uncompressed, position, normal, tangent and binormal take 12 bytes each and a texture set 8.
  // Compression 3 packs the normal into 4 bytes and puts tangent and binormal together into
  // another 4, so the full set shrinks from 12+12+8+12+12 = 56 to 12+4+8+4 = 28. Either of the two
  // alone still costs the 4 bytes.
  const Size sizes[] = {
      {pnt, 0, 32},
      {pnt, 3, 24},
      {pnt | COMP_TANGENT | COMP_BINORMAL, 0, 56},
      {pnt | COMP_TANGENT | COMP_BINORMAL, 3, 28},
      {COMP_POSITION | COMP_TANGENT, 3, 16},
      {COMP_POSITION | COMP_BINORMAL, 3, 16},
      {COMP_POSITION | COMP_TANGENT | COMP_BINORMAL, 0, 36},
      {COMP_ALL, 0, 12 * 5 + 8 * 3 + 4 * 5},
      {COMP_ALL, 3, 12 * 2 + 4 * 2 + 8 * 3 + 4 * 5},
      {COMP_DUPLICATE | COMP_VERTEX_FLAGS | COMP_TRI_VERTICES, 0, 0},  // never uploaded
  };
  for (const Size& s : sizes) EXPECT_EQ(VertexSize(s.flags, s.compress), s.size) << std::hex << s.flags;

  struct Offset {
    MeshComponent flags;
    Bool compressed;
    MeshComponent component;
    Int offset;
  };
  const MeshComponent tbn = COMP_POSITION | COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL;
  // An offset is the sum of the sizes of the present components before it: the color follows
  // position, texture set and material weights at 12+8+4 = 24. An absent component gives -1. In
  // the compressed tbn rows, texture set 0 starts at 12+4+4 = 20.
  const Offset offsets[] = {
      {COMP_POSITION | COMP_TEXCOORD0 | COMP_MATERIAL_WEIGHTS | COMP_COLOR, false, COMP_COLOR, 24},
      {COMP_POSITION | COMP_TEXCOORD0, false, COMP_COLOR, -1},
      {tbn, false, COMP_BINORMAL, 36},
      {tbn, true, COMP_TANGENT, 16},
      {tbn, true, COMP_BINORMAL, 16},  // inside the tangent's value
      {tbn | COMP_TEXCOORD0, true, COMP_TEXCOORD0, 20},
      {tbn | COMP_TEXCOORD0, false, COMP_TEXCOORD0 | COMP_NORMAL, 12},  // the first present of the mask
  };
  for (const Offset& o : offsets)
    EXPECT_EQ(VertexOffset(o.flags, o.compressed, o.component), o.offset) << std::hex << o.flags << " " << o.component;
}

TEST(VertexFormat, LayoutElementsDeclareEverySemantic) {
  // Room for the longer of the two lists: thirteen elements with a binormal of its own, twelve
  // when compression merges it into the tangent.
  VertexElement e[13];
  // The list has the same length whatever is present; `data` tells the components the vertex
  // really holds from those only declared.
  ASSERT_EQ(VertexLayoutElements(COMP_POSITION | COMP_NORMAL | COMP_TEXCOORD0, 0, e), 13);
  EXPECT_STREQ(e[3].semantic, "BINORMAL");
  EXPECT_TRUE(e[0].data && e[1].data && e[5].data);
  EXPECT_FALSE(e[2].data);
  EXPECT_EQ(e[2].offset, 24);  // absent: where the next component starts
  EXPECT_EQ(e[5].offset, 24);
  // Texture set 0 starts at 24 and is 8 bytes long, so the next element is placed at 32.
  EXPECT_EQ(e[6].offset, 32);
  // A binormal without a tangent is the telling case: the TANGENT element must still be marked as
  // carrying data, at 12+4 = 16.
  ASSERT_EQ(VertexLayoutElements(COMP_POSITION | COMP_NORMAL | COMP_BINORMAL, 3, e), 12);
  for (Int i = 0; i < 12; i++) EXPECT_STRNE(e[i].semantic, "BINORMAL");
  EXPECT_EQ(e[1].format, Gpu::Format::R8G8B8A8_SNORM);
  EXPECT_EQ(e[2].format, Gpu::Format::R8G8B8A8_SNORM);
  EXPECT_TRUE(e[2].data);  // the binormal rides in the tangent's value
  EXPECT_EQ(e[2].offset, 16);
  EXPECT_STREQ(e[11].semantic, "COLOR");
  EXPECT_EQ(e[11].index, 1);
}

TEST(VertexFormat, PackedNormals) {
  auto eq = [](const VecSB4& v, Int x, Int y, Int z, Int w) { return v.x == x && v.y == y && v.z == z && v.w == w; };
  // The scale is 127.5, and the signed byte range is not symmetric: 1 ends at the top value 127,
  // while -1 reaches -128.
  EXPECT_TRUE(eq(PackNormal(Vec(1, 0, 0)), 127, 0, 0, 0));
  EXPECT_TRUE(eq(PackNormal(Vec(-1, 0, 0)), -128, 0, 0, 0));
  EXPECT_TRUE(eq(PackNormal(Vec(0, 0.5f, -0.5f)), 0, 64, -64, 0));  // 63.75 rounds away from zero
  Flt inf = std::numeric_limits<Flt>::infinity();
  EXPECT_TRUE(eq(PackNormal(Vec(std::nanf(""), 1e30f, -inf)), 0, 127, -128, 0));  // damaged values saturate
  EXPECT_TRUE(eq(PackNormal(Vec(1e10f, -1e10f, 1.01f)), 127, -128, 127, 0));  // clamped, however far out
  Vec n = UnpackNormal(VecSB4{127, 0, 0, 0});
  Flt zero = 128 / 127.5f - 1;  // a zero byte unpacks to about 0.0039, not 0
  // Unpacking normalizes its result. The byte 127 gives (127+128) / 127.5 - 1 = 1 and each zero
  // byte about 0.0039, so the expected vector is (1, 0.0039, 0.0039) divided by its length.
  Flt k = 1 / std::sqrt(1 + 2 * zero * zero);
  EXPECT_NEAR(n.x, k, 1e-6);
  EXPECT_NEAR(n.y, k * zero, 1e-6);
  EXPECT_NEAR(n.z, k * zero, 1e-6);

  Vec t(1, 0, 0), b(0, 1, 0), nz(0, 0, 1);
  // A binormal alone leaves the tangent's direction open, so all four bytes stay zero. Once the
  // normal is given too, the tangent is (0,1,0) x (0,0,1) = (1,0,0). The w byte carries the
  // handedness, 127 for right and -128 for left.
  EXPECT_TRUE(eq(PackTangent(nullptr, &b, nullptr), 0, 0, 0, 0));
  EXPECT_TRUE(eq(PackTangent(&t, nullptr, nullptr), 127, 0, 0, 127));
  EXPECT_TRUE(eq(PackTangent(nullptr, &b, &nz), 127, 0, 0, 127));  // Cross(b, n)
  Vec flipped(-1, 0, 0);
  VecSB4 left = PackTangent(&flipped, &b, &nz);  // Cross(b, n) . t < 0: left-handed
  EXPECT_EQ(left.w, -128);
  Vec ut, ub;
  // Cross(nz, flipped) is (0,0,1) x (-1,0,0) = (0,-1,0), and the negative w turns it back into b.
  // The zero bytes tilt the unpacked tangent slightly, hence the wider tolerance.
  UnpackTangent(left, &ut, &ub, &nz);
  EXPECT_NEAR(Dot(ub, b), 1, 1e-3);  // rebuilt as -Cross(n, t): the handedness keeps the binormal
  UnpackTangent(VecSB4{127, 0, 0, 127}, &ut, &ub, nullptr);
  EXPECT_NEAR(Dot(ub, ut), 0, 1e-6);  // without a normal: some perpendicular

  // The offset forms: the signed bytes plus 128.
  ByteVec4 o = PackNormalOffset(Vec(-1, 0, 1));
  EXPECT_EQ(o.x, 0);
  EXPECT_EQ(o.y, 128);
  EXPECT_EQ(o.z, 255);
  EXPECT_EQ(o.w, 128);
  // The handedness byte shifts like the others: -128 becomes 0 and 127 becomes 255.
  EXPECT_EQ(PackTangentOffset(&flipped, &b, &nz).w, 0);
  EXPECT_EQ(PackTangentOffset(&t, &b, &nz).w, 255);
  Vec from_offset = UnpackNormalOffset(o), from_signed = UnpackNormal(PackNormal(Vec(-1, 0, 1)));
  // Exact equality is right here, because adding 128 to a signed byte loses nothing.
  EXPECT_EQ(from_offset.x, from_signed.x);
  EXPECT_EQ(from_offset.z, from_signed.z);
}

namespace {
// A fixture name of its own, since gtest doesn't let TEST and TEST_F share one suite.
class VertexFormatDevice : public Fixture {};
}  // namespace

TEST_F(VertexFormatDevice, CachedFormatsAndSharedIndexBuffers) {
  // Comes before start(), which runs the installed steps; the batcher and the index buffers read
  // below depend on them.
  InstallShaderSteps(false);
  ASSERT_TRUE(start());
  VertexFormat* a = GetVertexFormat(COMP_POSITION | COMP_TEXCOORD0, 0);
  ASSERT_TRUE(a && a->layout);
  EXPECT_EQ(GetVertexFormat(COMP_POSITION | COMP_TEXCOORD0, 0), a);
  // Compression is part of the cache key even where it changes no size: position and texture set 0
  // take 12+8 = 20 bytes either way.
  EXPECT_NE(GetVertexFormat(COMP_POSITION | COMP_TEXCOORD0, 3), a);
  EXPECT_EQ(Batcher.format(0), GetVertexFormat(COMP_POSITION | COMP_NORMAL, 0));

  // 98304 / 6 is 16384 quads, and their 65536 vertexes are exactly as many as a 16-bit index can
  // reach.
  ASSERT_EQ(IndexBufferQuads.indexes(), 98304);
  const UShort* q = reinterpret_cast<const UShort*>(IndexBufferQuads.lockRead());
  ASSERT_TRUE(q);
  // The last quad starts at vertex 65532 and at index 98304 - 6 = 98298. Relative to its first
  // vertex the pattern is 0, 1, 3, 3, 1, 2.
  const UShort last[] = {65532, 65533, 65535, 65535, 65533, 65534};
  for (Int i = 0; i < 6; i++) EXPECT_EQ(q[98298 + i], last[i]);
  IndexBufferQuads.unlock();
  // Nine quads of six indexes make 54. A frame's eight triangles make 24, and the filled frame
  // adds two triangles for 30.
  EXPECT_EQ(IndexBufferNinePatch.indexes(), 54);
  EXPECT_EQ(IndexBufferNinePatch20.indexes(), 54);
  EXPECT_EQ(IndexBufferFrameSplit.indexes(), 24);
  EXPECT_EQ(IndexBufferFrame.indexes(), 24);
  EXPECT_EQ(IndexBufferFrameFilled.indexes(), 30);
  const UShort* filled = reinterpret_cast<const UShort*>(IndexBufferFrameFilled.lockRead());
  ASSERT_TRUE(filled);
  EXPECT_EQ(filled[24], 4);  // the inside after the frame's eight triangles
  EXPECT_EQ(filled[29], 4);
  IndexBufferFrameFilled.unlock();
}

// Every element that carries data reaches the shader at its location with
// its format's meaning: each layout draws one triangle whose three vertexes
// hold the same values, and a technique per location writes the attribute
// into a float target.
TEST_F(VertexFormatDevice, FixedLayoutsAndAMeshLayoutDeliverTheirAttributes) {
  using F = Gpu::Format;
  ShaderTool::Build b;
  for (Int location = 0; location <= 12; location++) {
    Str8 vs("layout(location = ");
    vs += location;
    // The attribute at location 8 is an integer one, so it must be declared uvec4; `vec4(a)` below
    // converts it, which lets all techniques share one pixel source and one target.
    vs += location == 8 ? ") in uvec4 a;\n" : ") in vec4 a;\n";
    // The corners (-1,1), (3,1) and (-1,-3) come from gl_VertexID and cover the whole viewport, so
    // the triangle doesn't depend on the attribute under test. `flat` hands the value on without
    // interpolation.
    vs += "layout(location = 0) flat out vec4 v;\n"
          "void main() {\n"
          "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0, 0.0, 1.0);\n"
          "  v = vec4(a);\n"
          "}\n";
    Str8 name("Attr");
    name += location;
    ShaderTool::Technique& t = b.techs.New();
    t.name = name;
    t.stages[0].file = name;
    t.stages[0].text = vs;
    t.stages[3].file = "attr.ps";
    t.stages[3].text = "layout(location = 0) flat in vec4 v;\nlayout(location = 0) out vec4 r;\nvoid main() { r = v; }\n";
  }
  ASSERT_TRUE(build("attr", b));
  InstallShaderSteps(false);
  ASSERT_TRUE(start());
  ShaderFile* attr = Shaders.require(u"attr");
  ASSERT_TRUE(attr);

  // One attribute as the buffer must hold it, spelled out by hand so that a wrong offset or format
  // in the real layout shows up in the pixel.
  struct Element {
    CChar8* semantic;
    Int index;
    F format;
    Int offset;
  };
  struct Layout {
    Gpu::InputLayout* layout;
    Int stride;
    std::vector<Element> data;
  };
  Element P2{"POSITION", 0, F::R32G32_FLOAT, 0}, P3{"POSITION", 0, F::R32G32B32_FLOAT, 0};
  auto e = [](CChar8* s, Int i, F f, Int o) { return Element{s, i, f, o}; };
  const F f2 = F::R32G32_FLOAT, f3 = F::R32G32B32_FLOAT, f4 = F::R32G32B32A32_FLOAT, u4 = F::R8G8B8A8_UNORM;
  // Each list names only the elements that carry data, packed without gaps, so the last offset
  // plus its size is the stride. Layout 10, for example, is 12 for the position, 8 for four halves
  // and three times 4, which makes 32.
  std::vector<Layout> layouts = {
      {Batcher.layout(0), 8, {P2}},
      {Batcher.layout(1), 12, {P2, e("COLOR", 1, u4, 8)}},
      {Batcher.layout(2), 16, {P2, e("TEXCOORD", 0, f2, 8)}},
      {Batcher.layout(3), 20, {P2, e("TEXCOORD", 0, f2, 8), e("COLOR", 1, u4, 16)}},
      {Batcher.layout(4), 24, {P2, e("TEXCOORD", 0, f2, 8), e("TEXCOORD", 1, f2, 16)}},
      {Batcher.layout(5), 20, {P2, e("TEXCOORD", 0, f2, 8), e("PSIZE", 0, F::R32_FLOAT, 16)}},
      {Batcher.layout(6), 12, {P3}},
      {Batcher.layout(7), 16, {P3, e("COLOR", 1, u4, 12)}},
      {Batcher.layout(8), 20, {P3, e("TEXCOORD", 0, f2, 12)}},
      {Batcher.layout(9), 24, {P3, e("TEXCOORD", 0, f2, 12), e("COLOR", 1, u4, 20)}},
      {Batcher.layout(10), 32, {P3, e("TANGENT", 0, F::R16G16B16A16_FLOAT, 12), e("TEXCOORD", 0, u4, 20),
                                e("PSIZE", 0, F::R32_FLOAT, 24), e("COLOR", 1, u4, 28)}},
      {Batcher.layout(11), 36, {P3, e("TANGENT", 0, F::R16G16B16A16_FLOAT, 12), e("TEXCOORD", 0, u4, 20),
                                e("PSIZE", 0, F::R32_FLOAT, 24), e("COLOR", 1, u4, 28), e("TEXCOORD", 1, F::R32_FLOAT, 32)}},
      {Batcher.layout(12), 24, {P3, e("NORMAL", 0, f3, 12)}},
      {Batcher.layout(13), 36, {P3, e("NORMAL", 0, f3, 12), e("TEXCOORD", 0, f2, 24), e("COLOR", 1, u4, 32)}},
      {Batcher.layout(14), 52, {P3, e("NORMAL", 0, f3, 12), e("TANGENT", 0, f4, 24), e("TEXCOORD", 0, f2, 40),
                                e("COLOR", 1, u4, 48)}},
      {Batcher.layout(15), 32, {P3, e("NORMAL", 0, f3, 12), e("TEXCOORD", 0, f2, 24)}},
      {Batcher.layout(16), 96, {P3, e("POSITION", 1, f3, 12), e("NORMAL", 0, f3, 24), e("TANGENT", 0, f4, 36),
                                e("TEXCOORD", 0, f2, 52), e("TEXCOORD", 1, f2, 60), e("TEXCOORD", 2, f2, 68),
                                e("COLOR", 1, u4, 76), e("COLOR", 0, u4, 80), e("BLENDINDICES", 0, F::R8G8B8A8_UINT, 84),
                                e("BLENDWEIGHT", 0, u4, 88), e("PSIZE", 0, F::R32_FLOAT, 92)}},
      // A compressed mesh vertex: position, normal, tangent with binormal, texture set 0, bone indices.
      {GetVertexFormat(COMP_POSITION | COMP_NORMAL | COMP_TANGENT | COMP_BINORMAL | COMP_TEXCOORD0 | COMP_BONE_INDICES, 3)->layout,
       32, {P3, e("NORMAL", 0, F::R8G8B8A8_SNORM, 12), e("TANGENT", 0, F::R8G8B8A8_SNORM, 16), e("TEXCOORD", 0, f2, 20),
            e("BLENDINDICES", 0, F::R8G8B8A8_UINT, 28)}},
  };

  MutexLocker lock(DisplayLock);
  // A float target keeps negative values and values above 1, which a normalized format would
  // clamp. Blending is off so that the pixel holds the shader's output alone.
  GpuTest::Target target(1, 1, F::R32G32B32A32_FLOAT);
  target.bind();
  Display.alpha(AlphaMode::Off);
  const Flt floats[4] = {1.5f, -2.25f, 3.0f, 4.5f};
  const Byte bytes[4] = {10, 20, 200, 255};
  for (Int li = 0; li < Int(layouts.size()); li++) {
    const Layout& l = layouts[li];
    ASSERT_TRUE(l.layout) << li;
    std::vector<Byte> vtx(size_t(l.stride) * 3);
    std::vector<Vec4> expected;
    for (const Element& el : l.data) {
      // Components a format doesn't supply read as 0, 0, 0, 1, so a two-float attribute is
      // expected as (1.5, -2.25, 0, 1).
      Vec4 want(0, 0, 0, 1);
      Byte* at = &vtx[el.offset];
      Int comps = el.format == F::R32_FLOAT ? 1 : el.format == f2 ? 2 : el.format == f3 ? 3 : 4;
      if (el.format == F::R32_FLOAT || el.format == f2 || el.format == f3 || el.format == f4) {
        std::memcpy(at, floats, comps * 4);
        for (Int c = 0; c < comps; c++) (&want.x)[c] = floats[c];
      } else if (el.format == F::R16G16B16A16_FLOAT) {
        for (Int c = 0; c < 4; c++) {
          // The halved values 0.75, -1.125, 1.5 and 2.25 are exact in half precision, so the
          // conversion adds no error of its own.
          Half h(floats[c] * 0.5f);
          std::memcpy(at + c * 2, &h, 2);
          (&want.x)[c] = floats[c] * 0.5f;
        }
      } else if (el.format == F::R8G8B8A8_SNORM) {
        // The GPU divides signed bytes by 127 and clamps at -1, so here a zero byte is exactly 0,
        // unlike in UnpackNormal.
        const SByte s[4] = {127, -128, 64, 0};
        std::memcpy(at, s, 4);
        want = Vec4(1, -1, 64 / 127.0f, 0);
      } else {
        std::memcpy(at, bytes, 4);
        // UINT bytes arrive as whole numbers and UNORM bytes divided by 255: 20 is read as 20 or
        // as about 0.078.
        for (Int c = 0; c < 4; c++) (&want.x)[c] = el.format == F::R8G8B8A8_UINT ? bytes[c] : bytes[c] / 255.0f;
      }
      expected.push_back(want);
    }
    // All three vertexes are equal, so it doesn't matter which of them supplies the flat output.
    for (Int v = 1; v < 3; v++) std::memcpy(&vtx[size_t(v) * l.stride], &vtx[0], size_t(l.stride));
    Gpu::BufferDesc d;
    d.bytes = Int(vtx.size());
    d.bind = Gpu::BIND_VERTEX;
    Gpu::Buffer* buffer = Gpu::createBuffer(d, vtx.data());
    Gpu::setVertexBuffer(0, buffer, l.stride);
    Display.setInputLayout(l.layout);
    for (size_t i = 0; i < l.data.size(); i++) {
      Str8 name("Attr");
      // The semantic's location is also the number in the technique's name, so this picks the
      // shader that reads this very attribute.
      name += Gpu::SemanticLocation(l.data[i].semantic, l.data[i].index);
      ShaderTech* t = attr->getTech(name);
      t->begin();
      Gpu::draw(3, 0);
      std::vector<Byte> px = target.pixels();
      Vec4 got;
      std::memcpy(&got, px.data(), 16);
      for (Int c = 0; c < 4; c++)
        EXPECT_NEAR((&got.x)[c], (&expected[i].x)[c], 1e-5) << "layout " << li << " " << l.data[i].semantic
                                                             << l.data[i].index << " component " << c;
    }
    Gpu::release(buffer);
  }
  // Layout and target are unbound while `target` still exists; it is destroyed when the test's
  // scope ends.
  Display.setInputLayout(nullptr);
  Gpu::setTargets(nullptr, 0, nullptr);
}

// A display made without its start-up steps (no renderer, no batcher), as
// tests of the world's drawing make it, still has its meshes make their
// packings' layouts. Deleting it takes them along: a mesh of the same
// packing on the next display is handed a layout of that display's device,
// so its position reaches the shader instead of the device's default.
TEST_F(VertexFormatDevice, APackingMadeOnOneDisplayDrawsOnTheNext) {
  const MeshComponent packing = COMP_POSITION | COMP_NORMAL;
  ASSERT_TRUE(start());
  // Puts this packing into the cache with a layout of the first device, the entry that must not
  // outlive the Display.del() below.
  ASSERT_TRUE(GetVertexFormat(packing, 0)->layout);
  Display.del();

  ShaderTool::Build b;
  ShaderTool::Technique& t = b.techs.New();
  t.name = "Position";
  t.stages[0].file = "position.vs";
  t.stages[0].text =
      "layout(location = 0) in vec3 a;\n"
      "layout(location = 0) flat out vec4 v;\n"
      "void main() {\n"
      "  gl_Position = vec4(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0, 0.0, 1.0);\n"
      "  v = vec4(a, 1.0);\n"
      "}\n";
  t.stages[3].file = "position.ps";
  t.stages[3].text = "layout(location = 0) flat in vec4 v;\nlayout(location = 0) out vec4 r;\nvoid main() { r = v; }\n";
  ASSERT_TRUE(build("position", b));
  ASSERT_TRUE(start());
  ShaderFile* file = Shaders.require(u"position");
  ASSERT_TRUE(file);
  MutexLocker lock(DisplayLock);
  GpuTest::Target target(1, 1, Gpu::Format::R32G32B32A32_FLOAT);
  target.bind();
  Display.alpha(AlphaMode::Off);
  // Three vertexes, each a position followed by a normal, 24 bytes in all as VertexSize gives for
  // this packing. The positions are equal, and the normals differ from them so that a wrong offset
  // would show.
  const Vec vtx[6] = {{1.5f, -2.25f, 3}, {0, 0, 1}, {1.5f, -2.25f, 3}, {0, 0, 1}, {1.5f, -2.25f, 3}, {0, 0, 1}};
  Gpu::BufferDesc d;
  d.bytes = Int(sizeof(vtx));
  d.bind = Gpu::BIND_VERTEX;
  Gpu::Buffer* buffer = Gpu::createBuffer(d, vtx);
  Gpu::setVertexBuffer(0, buffer, VertexSize(packing, 0));
  Display.setInputLayout(GetVertexFormat(packing, 0)->layout);
  file->getTech("Position")->begin();
  Gpu::draw(3, 0);
  std::vector<Byte> px = target.pixels();
  Vec4 got;
  std::memcpy(&got, px.data(), 16);
  // The values pass through unconverted, so they are compared exactly. An unfed attribute would
  // give 0, 0, 0 here; the 1 in w comes from the shader and tells nothing about the layout.
  const Flt want[4] = {1.5f, -2.25f, 3, 1};
  for (Int c = 0; c < 4; c++) EXPECT_EQ((&got.x)[c], want[c]) << "component " << c;
  Gpu::release(buffer);
  Display.setInputLayout(nullptr);
  Gpu::setTargets(nullptr, 0, nullptr);
}
