// Drawing what the mesh library loads besides meshes: overlays, simulated
// cloth and particles, on llvmpipe, read back.
#include <gtest/gtest.h>

#include <cstring>

#include "core/file.h"
#include "core/memory.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "graphics/shader_pass.h"
#include "mesh/cloth_mesh.h"
#include "mesh/mesh_overlay.h"
#include "mesh/mesh_shader.h"
#include "mesh/particles.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "scene_fixture.h"
#include "tools/cloth/cloth_writer.h"

using namespace ZR;

namespace {

// A 64 x 64 target, the camera at the origin looking along +Z, and a white
// 4 x 4 texture.
class EffectsDraw : public RendererTest::SceneFixture {
 protected:
  Image white;

  void SetUp() override {
    SceneFixture::SetUp();
    Image soft;
    ASSERT_TRUE(soft.createTry(4, 4, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1));
    for (Int y = 0; y < 4; y++)
      for (Int x = 0; x < 4; x++) soft.color(x, y, Color(255, 255, 255, 255));
    ASSERT_TRUE(soft.copyTry(white, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1));
  }
  void TearDown() override {
    if (MainShader.images.Col) MainShader.images.Col->set(nullptr);
    Renderer.colorPalette[0] = Renderer.colorPalette[1] = nullptr;
    Display.particlesPalette = true;
    Images.del();
    SceneFixture::TearDown();
  }
};

} // namespace

/******************************************************************************/
// Overlays

// Half faded red over a green plane: the overlay's colour image times its
// material colour, blended; "OverlayParams" holds what the shader reads.
TEST_F(EffectsDraw, OverlayBlendsOverAPlane) {
  MeshPart plane;
  RendererTest::MakeBox(plane, 1);
  ShaderTech* flat = tech("TestMesh");
  SetObjectMatrix(At(Vec(0, 0, 4)));
  MainShader.params.Material->set(Vec4(0, 1, 0, 1));
  flat->begin();
  plane.render.set();
  plane.render.draw();

  MeshOverlay o;
  o.levels.setNum(1);
  MeshBase quad;
  quad.createBox(Box(Vec(-0.5f), Vec(0.5f)));
  ASSERT_TRUE(o.levels[0].render.create(quad));
  o.matrix.x.set(0.5f, 0, 0);  // the image across the box, its depth well past it
  o.matrix.y.set(0, 0.5f, 0);
  o.matrix.z.set(0, 0, 2);
  o.matrix.pos.set(0, 0, 0);
  ShaderFile* file = Shaders.require(u"Overlay");
  ASSERT_TRUE(file);
  o.tech = file->getTech("T00");
  ASSERT_TRUE(o.tech);
  MainShader.params.Material->set(Vec4(1, 0, 0, 1));
  MainShader.images.Col->set(&white);
  SetObjectMatrix(At(Vec(0, 0, 2.5f)));
  o.draw(0.5f);

  ShaderParam* p = MainShader.params.OverlayParams;
  ASSERT_TRUE(p);
  Flt read[16];
  std::memcpy(read, p->data, sizeof(read));
  EXPECT_EQ(read[0], 0.8f);
  EXPECT_EQ(read[1], 0.5f);
  EXPECT_EQ(read[2], 0.0f);
  EXPECT_EQ(read[3], 0.0f);
  EXPECT_EQ(std::memcmp(read + 4, &o.matrix, sizeof(Matrix)), 0);

  Color c = pixel(32, 32);
  EXPECT_NEAR(c.r, 128, 3);
  EXPECT_NEAR(c.g, 127, 3);
  EXPECT_EQ(c.b, 0);
  saveScreenshot("OverlayOverPlane");

  o.tech = nullptr;  // an overlay without a technique draws nothing
  EXPECT_EQ(draws([&] { o.draw(1); }), 0u);
}

/******************************************************************************/
// Cloth

namespace {

// A cloth object of the physics module's kind: its own dynamic buffer of
// position, normal and texture coordinates.
struct TestClothObject : ClothObject {
  VertexBuffer vb;
  void release() override {}
  const VertexBuffer& vertexes() const override { return vb; }
};

} // namespace

// The simulated vertexes draw through the cloth indexes with the cloth
// techniques; a buffer with fewer vertexes than the cloth is not read.
TEST_F(EffectsDraw, SimulatedClothDrawsItsObjectsBuffer) {
  MeshBase grid;
  SampleClothGrid(grid);
  ClothMeshSource s;
  s.base = &grid;
  Memc<Byte> bytes = ClothMeshFile(s);
  ClothMesh cloth;
  File f(bytes.data(), bytes.elms());
  ASSERT_TRUE(cloth.load(f, u""));
  cloth.setShader();
  ASSERT_TRUE(cloth.clothTech[6]);  // "Set Color" for position, normal and texture

  // The grid spread over -1..1 in x and y.
  Box box;
  ASSERT_TRUE(grid.getBox(box));
  TestClothObject object;
  Int n = grid.vtx.elms();
  ASSERT_TRUE(object.vb.create(32, n, true));
  Byte* v = object.vb.lock(LockMode::Write);
  ASSERT_TRUE(v);
  for (Int i = 0; i < n; i++, v += 32) {
    Vec p = grid.vtx.pos[i] - box.center();
    Vec at(p.x * 2 / Max(box.size().x, 1e-6f), p.y * 2 / Max(box.size().y, 1e-6f), 0), nrm(0, 0, -1);
    Vec2 uv(0, 0);
    std::memcpy(v, &at, 12);
    std::memcpy(v + 12, &nrm, 12);
    std::memcpy(v + 24, &uv, 8);
  }
  object.vb.unlock();

  SetObjectMatrix(At(Vec(0, 0, 3)));
  Display.cull(false);
  Display.depth(false);
  MainShader.params.Color[0]->set(Color(0, 0, 255, 255));
  cloth.clothTech[6]->begin();
  EXPECT_EQ(draws([&] { cloth.drawSimulated(object); }), 1u);
  EXPECT_EQ(pixel(32, 32), Color(0, 0, 255, 255));
  EXPECT_EQ(pixel(1, 1), Color(0, 0, 0, 255));
  saveScreenshot("ClothSimulated");

  TestClothObject small;
  ASSERT_TRUE(small.vb.create(32, n - 1, true));
  EXPECT_EQ(draws([&] { cloth.drawSimulated(small); }), 0u);
}

/******************************************************************************/
// Particles

namespace {

// An emitter of n live particles at the given places, with the white
// sprite required from a file of the shader folder (the working folder).
void MakeEmitter(Particles& p, const Image& white, std::initializer_list<Vec> at) {
  Image copy;
  ASSERT_TRUE(white.copyTry(copy, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Tex2D), 1));
  ASSERT_TRUE(copy.save(u"sprite.img"));
  p.source(Shape(Ball(1, Vec(0, 0, 0))));
  p.image.require(Str(u"sprite.img"));
  ASSERT_TRUE(p.image);
  p.color = Color(255, 0, 0, 255);
  p.radius = 0.3f;
  p.particles.setNum(Int(at.size()));
  Int i = 0;
  for (const Vec& pos : at) {
    Particle& q = p.particles[i++];
    std::memset(&q, 0, sizeof(q));
    q.pos = pos;
    q.radius = p.radius;
    q.life = 0.1f;  // the fade's top: drawn fully opaque
    q.life_max = 1;
  }
}

} // namespace

// One batch for the emitter, four vertexes a particle, each sprite where
// its position projects; nothing in another pass; no allocation once
// running.
TEST_F(EffectsDraw, ParticlesLandWhereProjectedInOneBatch) {
  Particles p;
  Vec at[] = {Vec(-1, 0, 4), Vec(1, 0, 4), Vec(0, 1, 4)};
  MakeEmitter(p, white, {at[0], at[1], at[2]});
  Renderer.mode = RM_SOLID;
  EXPECT_EQ(draws([&] { p.draw(); }), 0u);
  Renderer.mode = RM_BLEND;
  Int used = Batcher.used();
  EXPECT_EQ(draws([&] { p.draw(); }), 1u);
  EXPECT_EQ(Batcher.used() - used, 12);
  for (const Vec& pos : at) {
    IntVec2 px = PixelOf(pos);
    EXPECT_EQ(pixel(px.x, px.y), Color(255, 0, 0, 0)) << px.x << ' ' << px.y;  // the target's alpha is the glow: none
  }
  EXPECT_EQ(pixel(32, 32), Color(0, 0, 0, 255));  // between them
  saveScreenshot("Particles");

  p.draw();  // the first frame's allocations (program, layouts) are done
  Int live = MemoryLiveCount();
  for (Int i = 0; i < 5; i++) {
    p.update(0.01f);
    p.draw();
  }
  EXPECT_EQ(MemoryLiveCount(), live);

  p.particles[0].life_max = 0;  // dead
  p.particles[1].life_max = 0;
  used = Batcher.used();
  p.draw();
  EXPECT_EQ(Batcher.used() - used, 4);
  Renderer.mode = RM_NONE;
}

// Palette emitters: in the palette pass with the display's palette passes
// on; else in the normal pass with the renderer's palette, whose rows 0..3
// the colour's channels weigh (fewer than 4 rows: nothing drawn).
TEST_F(EffectsDraw, PaletteEmittersAndSubstitution) {
  Particles p;
  MakeEmitter(p, white, {Vec(0, 0, 3)});
  p.setPaletteMode(true);
  Renderer.mode = RM_BLEND;
  EXPECT_EQ(draws([&] { p.draw(); }), 0u);
  Renderer.mode = RM_PALETTE;
  EXPECT_EQ(draws([&] { p.draw(); }), 1u);

  Display.particlesPalette = false;
  Renderer.mode = RM_BLEND;
  EXPECT_EQ(draws([&] { p.draw(); }), 0u);  // no palette
  Image palette;
  for (Int rows : {3, 4}) {
    ASSERT_TRUE(palette.createTry(8, rows, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1));
    for (Int x = 0; x < 8; x++) {
      Color row[4] = {Color(0, 0, 255, 255), Color(9, 9, 9, 255), Color(9, 9, 9, 255), Color(0, 255, 0, 255)};
      for (Int y = 0; y < rows; y++) palette.color(x, y, row[y]);
    }
    Renderer.colorPalette[0] = &palette;
    Display.clear(Color(0, 0, 0, 255));
    EXPECT_EQ(draws([&] { p.draw(); }), rows >= 4 ? 1u : 0u) << rows;
  }
  // Red and alpha weigh rows 0 and 3 alike.
  EXPECT_EQ(pixel(32, 32), Color(0, 127, 127, 0));
  Renderer.mode = RM_NONE;
}

// The renderer's shut empties the particles cache, releasing what the
// emitters hold.
TEST_F(EffectsDraw, RendererShutEmptiesTheParticlesCache) {
  Particles p;
  MakeEmitter(p, white, {Vec(0, 0, 3)});
  File f;
  ASSERT_TRUE(f.writeTry(u"fire.prtc"));
  ASSERT_TRUE(p.save(f));
  ASSERT_TRUE(f.flush());
  f.del();
  p.del();
  ASSERT_TRUE(ParticlesCache.require(u"fire.prtc"));
  EXPECT_EQ(ParticlesCache.elms(), 1);
  Display.del();
  EXPECT_EQ(ParticlesCache.elms(), 0);
}
