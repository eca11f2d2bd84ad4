// The shader runtime on llvmpipe: finding techniques, tessellation pairs,
// the bind caches, setters read back from the GPU buffer, buffer variants,
// and quads drawn with a technique.

#include <gmock/gmock.h>

#include <cstring>
#include <vector>

#include "graphics/image_seam.h"
#include "graphics/sampler.h"
#include "platform/gpu/gpu_test.h"
#include "shader_fixture.h"

using namespace ZR;
using namespace ZR::ShaderTest;
using GpuTest::Rgba;
using GpuTest::Target;
using ShaderTool::FileDesc;
using ShaderTool::ParamDesc;

namespace {

class ShaderRuntime : public Fixture {
 protected:
  static ULong draws(const Gpu::Counters& before) { return (Gpu::counters() - before)[Gpu::Call::Draw]; }
};

// The bytes a GPU buffer holds.
std::vector<Byte> ReadBuffer(Gpu::Buffer* buffer) {
  Int bytes = Gpu::bufferDesc(buffer)->bytes;
  Gpu::BufferDesc d;
  d.bytes = bytes;
  d.usage = Gpu::Usage::Staging;
  d.cpu = Gpu::CPU_READ;
  Gpu::Buffer* staging = Gpu::createBuffer(d);
  Gpu::copy(staging, buffer);
  std::vector<Byte> out(static_cast<size_t>(bytes));
  if (CPtr p = Gpu::map(staging, Gpu::MapMode::Read)) {
    std::memcpy(out.data(), p, size_t(bytes));
    Gpu::unmap(staging);
  }
  Gpu::release(staging);
  return out;
}

template <typename T> T At(const std::vector<Byte>& bytes, Int offset) {
  T v;
  std::memcpy(&v, bytes.data() + offset, sizeof(T));
  return v;
}

// A quad's texture coordinates as its colour, in clip space like "Draw".
CChar8* const ShowUV = R"(layout(location = 0) in vec2 uv;
layout(location = 0) out vec4 result;
void main() { result = vec4(uv, 0.0, 1.0); }
)";

ShaderTool::Build ShowUVBuild() {
  ShaderTool::Build b;
  ShaderTool::Technique& t = b.techs.New();
  t.name = "ShowUV";
  t.stages[0].file = "draw2d.vs";
  t.stages[0].defines.New() = "CLIP";
  t.stages[0].defines.New() = "TEX";
  t.stages[3].file = "showuv.ps";
  t.stages[3].text = ShowUV;
  return b;
}

}  // namespace

TEST_F(ShaderRuntime, FindAndGetTechniques) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(startWithMain());
  ShaderFile& main = *MainShader.main;
  Str reason;
  for (CChar8* missing : {"", "Nope"}) {
    reason = u"untouched";
    EXPECT_FALSE(main.findTech(missing, &reason));
    EXPECT_EQ(Compare(reason, u"Technique not found in shader."), 0) << missing;
  }
  EXPECT_FALSE(main.getTech(""));
  ShaderTech* draw = main.findTech("Draw");
  ASSERT_TRUE(draw);
  EXPECT_EQ(main.getTech("Draw"), draw);
  EXPECT_EQ(draw, MainShader.techs.Draw);
  EXPECT_FALSE(main.findTech("draw"));  // names are case-sensitive
  EXPECT_EXIT(MainShader.getTech("Nope"), ::testing::ExitedWithCode(255),
              "Error accessing ShaderTech \"Nope\" in Shader \"Main\"\\.\nTechnique not found in shader\\.");

  // A technique whose code does not compile is not found, and getTech says
  // no more than the name.
  FileDesc bad;
  bad.codes[0].New() = "#version 450\nvoid main() { broken }\n";
  bad.codes[3].New() = "#version 450\nvoid main() {}\n";
  ShaderTool::TechDesc& t = bad.techs.New();
  t.name = "T";
  t.code[0] = t.code[3] = 0;
  write("bad", bad);
  ShaderFile* file = Shaders.require(u"bad");
  ASSERT_TRUE(file);
  reason = u"untouched";
  EXPECT_FALSE(file->findTech("T", &reason));
  EXPECT_EQ(Compare(reason, u"untouched"), 0);  // found, but it can not draw
  EXPECT_EXIT(file->getTech("T"), ::testing::ExitedWithCode(255),
              ::testing::AllOf(::testing::HasSubstr("Error accessing ShaderTech \"T\" in Shader \"bad\"."),
                               ::testing::Not(::testing::HasSubstr("not found"))));
}

// Tessellation needs both stages: a hull stage alone is dropped and the
// technique draws triangles even with tessellation on.
TEST_F(ShaderRuntime, HullWithoutDomainRunsUntessellated) {
  static CChar8* const vs = "void main() { gl_Position = vec4(vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0), 0.0, 1.0); }\n";
  static CChar8* const ps = "layout(location = 0) out vec4 result;\nvoid main() { result = vec4(0.0, 1.0, 0.0, 1.0); }\n";
  static CChar8* const hs = ZR_TEST_PASS_HULL;
  static CChar8* const ds = ZR_TEST_PASS_DOMAIN;
  ShaderTool::Build b;
  b.pairs = false;
  AddTech(b, "HullOnly", vs, ps, hs);
  AddTech(b, "Tessellated", vs, ps, hs, ds);
  ASSERT_TRUE(build("tess", b));
  ASSERT_TRUE(start());
  ShaderFile* file = Shaders.require(u"tess");
  ASSERT_TRUE(file);
  ShaderTech* hull_only = file->getTech("HullOnly");
  ShaderTech* tess = file->getTech("Tessellated");
  EXPECT_FALSE(hull_only->shaders[1]);
  EXPECT_FALSE(hull_only->shaders[2]);
  EXPECT_FALSE(hull_only->pipeline_tess);
  EXPECT_TRUE(tess->tessellated());
  EXPECT_TRUE(tess->pipeline_tess);

  MutexLocker lock(DisplayLock);
  Target target(4, 4);
  target.bind();
  Display.tesselation(true);
  Display.setInputLayout(nullptr);
  for (ShaderTech* t : {hull_only, tess}) {
    Gpu::clear(target.view, Vec4(0, 0, 0, 0));
    t->begin();
    Gpu::draw(3, 0);
    EXPECT_EQ(target.at(2, 2), Rgba(0, 255, 0)) << t->name();
  }
  Gpu::setTargets(nullptr, 0, nullptr);
}

// Repeated binds of the same technique and resources reach no GPU call;
// after a reset each reaches it once.
TEST_F(ShaderRuntime, BindCachesSkipWhatIsBound) {
  ASSERT_TRUE(startWithMain());
  MutexLocker lock(DisplayLock);
  ShaderTech* t = MainShader.techs.Draw2DTexC;
  ASSERT_TRUE(t);
  t->begin();
  Gpu::Counters before = Gpu::counters();
  t->begin();
  EXPECT_EQ(binds(before), 0u);
  ResetBindCaches();
  before = Gpu::counters();
  t->begin();
  EXPECT_GT(binds(before), 0u);

  Gpu::TextureDesc d;
  d.width = d.height = 1;
  d.format = Gpu::Format::R8G8B8A8_UNORM;
  Gpu::Texture* texture = Gpu::createTexture(d);
  Gpu::ShaderView* view = Gpu::createShaderView(texture);
  ResetBindCaches();
  before = Gpu::counters();
  SetTextureView(3, 5, view);
  EXPECT_EQ(binds(before), 1u);
  before = Gpu::counters();
  SetTextureView(3, 5, view);
  SetTextureView(3, 5, view);
  EXPECT_EQ(binds(before), 0u);
  ForgetBoundView(view);  // freed: a new view at this address must bind again
  before = Gpu::counters();
  SetTextureView(3, 5, view);
  EXPECT_EQ(binds(before), 1u);

  // Another image in "Col", another sampler for its slot, a changed
  // buffer: the next begin binds or uploads just that.
  static Gpu::ShaderView* views[2];
  views[0] = view;
  views[1] = Gpu::createShaderView(texture);
  ImageSeam.view = [](const Image& image) { return views[reinterpret_cast<UIntPtr>(&image) - 1]; };
  const Image* first = reinterpret_cast<const Image*>(UIntPtr(1));
  const Image* second = reinterpret_cast<const Image*>(UIntPtr(2));
  MainShader.images.Col->set(first);
  t->begin();
  before = Gpu::counters();
  MainShader.images.Col->set(second);
  t->begin();
  EXPECT_EQ(binds(before), 1u);  // the texture only
  before = Gpu::counters();
  SamplerPoint.setPS(0);  // the unit reading with slot 0 changes at once
  EXPECT_EQ(binds(before), 1u);
  t->begin();
  SamplerLinearClamp.setPS(0);
  before = Gpu::counters();
  MainShader.params.Color[0]->set(Vec4(1, 1, 1, 1));
  t->begin();
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Upload], 1u);
  EXPECT_EQ(binds(before), 0u);
  MainShader.images.Col->set(nullptr);
  Gpu::release(views[1]);
  Gpu::release(view);
  Gpu::release(texture);
  ResetBindCaches();
}

// What each setter leaves in the GPU buffer after an upload.
TEST_F(ShaderRuntime, SettersWriteTheGpuLayout) {
  ASSERT_TRUE(start());
  FileDesc d;
  ShaderTool::BufferDesc& b = d.buffers.New();
  b.name = "Test";
  b.size = 256;
  auto param = [&](CChar8* name, Int offset, Int size, Int elements = 1, Int stride = 0) {
    ParamDesc& p = b.params.New();
    p.name = name;
    p.cpu_size = size * elements;
    p.gpu_size = stride * (elements - 1) + size;
    p.elements = elements;
    p.gpu_stride = stride;
    p.cpu_stride = size;  // packed on the CPU side
    p.runs.New() = {0, offset, size};
  };
  param("M", 0, 48);
  param("M4", 48, 64);
  param("V", 112, 12, 4, 16);  // ends at 172
  param("C", 176, 16);
  param("F", 192, 4);
  param("Small", 196, 44);     // 44 bytes: no room for 48 or 64
  param("Last", 252, 4);       // at the end of the buffer
  ParamDesc& raw = b.params.New();  // 6 bytes from 3 + 3, split on the GPU side
  raw.name = "Raw";
  raw.cpu_size = 6;
  raw.runs.New() = {0, 240, 3};
  raw.runs.New() = {3, 244, 3};
  raw.gpu_size = 7;
  write("setters", d);
  ShaderFile f;
  ASSERT_TRUE(f.load(u"setters"));
  ConstantBuffer& buffer = *ConstantBuffers.find(Str8("Test"));

  Matrix m;
  m.x.set(1, 2, 3), m.y.set(4, 5, 6), m.z.set(7, 8, 9), m.pos.set(10, 11, 12);
  GetShaderParam("M")->set(m);
  Matrix4 m4;
  for (Int r = 0; r < 4; r++)
    for (Int c = 0; c < 4; c++) m4.m[r][c] = Flt(r * 4 + c);
  GetShaderParam("M4")->set(m4);
  ShaderParam* v = GetShaderParam("V");
  v->set(Vec(1, 2, 3), 3);
  v->set(Vec(9, 9, 9), -1);  // refused
  v->set(Vec(9, 9, 9), 4);   // past the array: refused
  v->set(Vec(9, 9, 9), 0x10000001);  // 16 times it wraps to 16 in 32 bits: refused all the same
  GetShaderParam("M")->set(m, m, 0x10000000);  // 48 times it wraps to 0
  GetShaderParam("C")->set(Color(255, 0, 51, 255));
  GetShaderParam("F")->set(7);
  ShaderParam* small = GetShaderParam("Small");
  small->set(m4);  // too small: nothing
  small->set(m);
  GetShaderParam("Last")->set(Vec4(1, 2, 3, 4));  // within the 16 spare bytes of the copy
  Byte* bytes = static_cast<Byte*>(Alloc(6));    // exactly the caller's 6 bytes
  for (Int i = 0; i < 6; i++) bytes[i] = Byte(0xA0 + i);
  GetShaderParam("Raw")->set(static_cast<CPtr>(bytes));
  Free(bytes);
  EXPECT_TRUE(buffer.changed);
  {
    MutexLocker lock(DisplayLock);
    buffer.upload();
  }
  EXPECT_FALSE(buffer.changed);
  std::vector<Byte> gpu = ReadBuffer(buffer.bound_buffer);

  const Flt rows[12] = {1, 4, 7, 10, 2, 5, 8, 11, 3, 6, 9, 12};  // transposed: row r is column r
  for (Int i = 0; i < 12; i++) EXPECT_EQ(At<Flt>(gpu, i * 4), rows[i]) << i;
  for (Int r = 0; r < 4; r++)
    for (Int c = 0; c < 4; c++) EXPECT_EQ(At<Flt>(gpu, 48 + (r * 4 + c) * 4), Flt(c * 4 + r));
  for (Int i = 0; i < 12; i++) EXPECT_EQ(At<Flt>(gpu, 112 + i * 4), 0.0f);  // elements 0..2 untouched
  EXPECT_EQ(At<Flt>(gpu, 160), 1.0f);
  EXPECT_EQ(At<Flt>(gpu, 168), 3.0f);
  EXPECT_EQ(At<Flt>(gpu, 176), 1.0f);
  EXPECT_EQ(At<Flt>(gpu, 180), 0.0f);
  EXPECT_FLOAT_EQ(At<Flt>(gpu, 184), 0.2f);
  EXPECT_EQ(At<Flt>(gpu, 192), 7.0f);
  for (Int i = 0; i < 11; i++) EXPECT_EQ(At<Flt>(gpu, 196 + i * 4), 0.0f) << "Small " << i;
  EXPECT_EQ(gpu[240], 0xA0);
  EXPECT_EQ(gpu[242], 0xA2);
  EXPECT_EQ(gpu[243], 0);
  EXPECT_EQ(gpu[244], 0xA3);
  EXPECT_EQ(gpu[246], 0xA5);
  EXPECT_EQ(gpu[247], 0);
  EXPECT_EQ(At<Flt>(gpu, 252), 1.0f);

  // setConditional leaves the buffer alone when nothing changes.
  ShaderParam* f7 = GetShaderParam("F");
  f7->setConditional(7.0f);
  EXPECT_FALSE(buffer.changed);
  f7->setConditional(8.0f);
  EXPECT_TRUE(buffer.changed);
  buffer.changed = false;
  v->setConditional(Vec(0, 0, 0));  // element 0 holds zeros
  EXPECT_FALSE(buffer.changed);
}

// A variant of a buffer is a buffer of its own that uploads its first bytes.
TEST_F(ShaderRuntime, BufferVariants) {
  ASSERT_TRUE(start());
  MutexLocker lock(DisplayLock);
  ConstantBuffer& b = ConstantBuffers(Str8("Parts"));
  b.create(64);
  b.addPart(16);
  ASSERT_EQ(b.parts.elms(), 2);
  b.changed = false;
  EXPECT_FALSE(b.setPart(0));  // already bound
  EXPECT_FALSE(b.changed);
  EXPECT_FALSE(b.setPart(2));
  EXPECT_FALSE(b.setPart(-1));
  EXPECT_TRUE(b.setPart(1));
  EXPECT_TRUE(b.changed);
  EXPECT_EQ(b.bound_buffer, b.parts[1].buffer);
  EXPECT_EQ(b.bound_size, 16);
  EXPECT_EQ(Gpu::bufferDesc(b.bound_buffer)->bytes, 64);  // the block's full size
  for (Int i = 0; i < 64; i++) b.data[i] = Byte(i + 1);
  Gpu::Counters before = Gpu::counters();
  b.upload();
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Upload], 1u);
  std::vector<Byte> gpu = ReadBuffer(b.bound_buffer);
  for (Int i = 0; i < 16; i++) EXPECT_EQ(gpu[i], i + 1);
  SetUniformBuffer(3, 7, b.bound_buffer);
  EXPECT_TRUE(UniformBufferBound(3, 7, b.bound_buffer));
  Gpu::Buffer* released = b.bound_buffer;
  b.setParts(1);
  EXPECT_EQ(b.parts.elms(), 1);
  EXPECT_EQ(b.bound_buffer, b.parts[0].buffer);
  EXPECT_FALSE(UniformBufferBound(3, 7, released));  // a new buffer at its address binds again
}

// Quads with a technique over screen rectangles: the double maps screen
// units one to one onto pixels of an 8x8 target.
TEST_F(ShaderRuntime, QuadsOverRectanglesAndTheViewport) {
  ShaderTool::Build extra = ShowUVBuild();
  ASSERT_TRUE(startWithMain(&extra));
  MutexLocker lock(DisplayLock);
  Target target(8, 8);
  target.bind();
  Display.viewport(RectI(0, 0, 8, 8));
  Display.alpha(AlphaMode::Off);
  RendererSeam.target_size.set(8, 8);
  RendererSeam.screenToPixel = [](const Rect& r) {
    return RectI(Int(r.min.x), Int(r.min.y), Int(r.max.x), Int(r.max.y));
  };
  ShaderTech* show = MainShader.findTech("ShowUV");
  ASSERT_TRUE(show);
  auto red = [&](Int x, Int y) { return Byte(target.at(x, y)); };

  Gpu::clear(target.view, Vec4(0, 0, 0, 0));
  Rect left(0, 0, 4, 8);
  EXPECT_TRUE(show->draw(nullptr, &left));
  EXPECT_LT(red(0, 3), red(3, 3));  // u grows to the right
  EXPECT_EQ(target.at(5, 3), 0u);   // the right half stays clear

  Gpu::clear(target.view, Vec4(0, 0, 0, 0));
  Rect mirrored(4, 0, 0, 8);
  EXPECT_TRUE(show->draw(nullptr, &mirrored));
  EXPECT_GT(red(0, 3), red(3, 3));  // mirrored horizontally
  EXPECT_EQ(target.at(5, 3), 0u);

  Gpu::clear(target.view, Vec4(0, 0, 0, 0));
  Gpu::Counters before = Gpu::counters();
  Rect outside(20, 20, 30, 30);
  EXPECT_FALSE(show->draw(nullptr, &outside));
  EXPECT_EQ(draws(before), 0u);
  EXPECT_EQ(Batcher.type(), 0);
  EXPECT_FALSE(Batcher.tech());
  EXPECT_EQ(target.at(0, 0), 0u);
  // A batch that another image left open is still drawn by the image change.
  ImageSeam.view = nullptr;  // a stand-in image: nothing to bind, nothing to read
  ImageSeam.info = nullptr;
  Batcher.image(reinterpret_cast<const Image*>(UIntPtr(1)));
  Batcher.texQuad(Rect(0, 0, 1, 1), Rect(0, 0, 1, 1));
  before = Gpu::counters();
  EXPECT_FALSE(show->draw(nullptr, &outside));
  EXPECT_EQ(draws(before), 1u);
  EXPECT_EQ(Batcher.type(), 0);
  EXPECT_EQ(target.at(0, 0), 0u);

  // Without a rectangle, the whole viewport: u and v 0..1 over it.
  EXPECT_TRUE(show->draw(nullptr));
  EXPECT_LT(red(0, 0), 32);
  EXPECT_GT(red(7, 0), 224);

  DrawSetCol(Vec4(0, 1, 0, 1), &left);
  EXPECT_EQ(target.at(2, 6), Rgba(0, 255, 0));
  EXPECT_NE(target.at(6, 6), Rgba(0, 255, 0));
  Gpu::setTargets(nullptr, 0, nullptr);
}

// The 2D colour type through the batcher: screen units made clip space by
// "Coords", the vertex colour times nothing else.
TEST_F(ShaderRuntime, Draw2DColDrawsVertexColours) {
  ASSERT_TRUE(startWithMain());
  MutexLocker lock(DisplayLock);
  Target target(4, 4);
  target.bind();
  Display.alpha(AlphaMode::Off);
  Gpu::clear(target.view, Vec4(0, 0, 0, 0));
  MainShader.params.Coords->set(Vec4(1, 1, 0, 0));
  struct V {
    Vec2 pos;
    Color col;
  };
  Batcher.setType(2);
  auto* v = static_cast<V*>(Batcher.addVtx(3));
  ASSERT_TRUE(v);
  v[0] = {Vec2(-1, 1), Color(255, 0, 0)};
  v[1] = {Vec2(3, 1), Color(255, 0, 0)};
  v[2] = {Vec2(-1, -3), Color(255, 0, 0)};
  Batcher.end();
  EXPECT_EQ(target.at(1, 1), Rgba(255, 0, 0));
  EXPECT_EQ(target.at(3, 3), Rgba(255, 0, 0));
  Gpu::setTargets(nullptr, 0, nullptr);
}

// Images through the image library's seam, here a double over plain GPU
// textures: a quad of an image held in a larger texture reads only the
// part it uses, and "Draw" over the whole viewport gives the image's pixels.
TEST_F(ShaderRuntime, TexturedQuadsReadTheImage) {
  ASSERT_TRUE(startWithMain());
  MutexLocker lock(DisplayLock);
  // 8x8: the top-left 4x4 red, the rest blue; and 4x4 of 16 colours.
  std::vector<UInt> big(64), small(16);
  for (Int y = 0; y < 8; y++)
    for (Int x = 0; x < 8; x++) big[y * 8 + x] = x < 4 && y < 4 ? Rgba(255, 0, 0) : Rgba(0, 0, 255);
  for (Int i = 0; i < 16; i++) small[i] = Rgba(Byte(i * 16), Byte(255 - i * 16), Byte(i * 5));
  struct Tex {
    Gpu::Texture* texture;
    Gpu::ShaderView* view;
  };
  auto make = [](Int size, const std::vector<UInt>& pixels) {
    Gpu::TextureDesc d;
    d.width = d.height = size;
    d.format = Gpu::Format::R8G8B8A8_UNORM;
    Gpu::SubresourceData data{pixels.data(), size * 4, 0};
    Tex t;
    t.texture = Gpu::createTexture(d, &data);
    t.view = Gpu::createShaderView(t.texture);
    return t;
  };
  static Tex textures[2];
  textures[0] = make(8, big);
  textures[1] = make(4, small);
  ImageSeam.view = [](const Image& i) { return textures[reinterpret_cast<UIntPtr>(&i) - 1].view; };
  ImageSeam.info = [](const Image& i, ImageDrawInfo& out) {
    Bool partial = reinterpret_cast<UIntPtr>(&i) == 1;
    out.hw_size = partial ? IntVec2(8, 8) : IntVec2(4, 4);
    out.partial = partial;
    out.partial_uv = partial ? Vec2(0.5f, 0.5f) : Vec2(1, 1);
  };
  const Image* partial = reinterpret_cast<const Image*>(UIntPtr(1));
  const Image* whole = reinterpret_cast<const Image*>(UIntPtr(2));

  Target target(4, 4);
  target.bind();
  Display.viewport(RectI(0, 0, 4, 4));
  Display.alpha(AlphaMode::Off);
  RendererSeam.target_size.set(4, 4);
  MainShader.params.Coords->set(Vec4(1, 1, 0, 0));  // screen units are clip space
  Batcher.color(Color(255, 255, 255, 255));
  Batcher.colorAdd(Color(0, 0, 0, 0));
  Batcher.image(partial);
  Batcher.texQuad(Rect(-1, -1, 1, 1), Rect(0, 0, 1, 1));
  Batcher.end();
  for (Int y = 0; y < 4; y++)
    for (Int x = 0; x < 4; x++) EXPECT_EQ(target.at(x, y), Rgba(255, 0, 0)) << x << "," << y;

  DrawImage(whole);
  std::vector<Byte> px = target.pixels();
  for (Int i = 0; i < 16; i++) {
    UInt got;
    std::memcpy(&got, &px[size_t(i) * 4], 4);
    EXPECT_EQ(got, small[i]) << i;
  }
  Vec2 pix;
  std::memcpy(&pix, MainShader.params.PixSize->data, 8);
  EXPECT_EQ(pix.x, 0.25f);
  EXPECT_EQ(pix.y, 0.25f);

  MainShader.images.Col->set(nullptr);
  MainShader.images.ColMS->set(nullptr);
  for (Tex& t : textures) {
    Gpu::release(t.view);
    Gpu::release(t.texture);
  }
  Gpu::setTargets(nullptr, 0, nullptr);
}
