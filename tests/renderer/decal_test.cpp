// Decals: the record and its damaged forms, the ball around the box, and
// the techniques a material gives.

#include <gtest/gtest.h>

#include <cmath>

#include "core/file.h"
#include "graphics/main_shader.h"
#include "renderer/camera.h"
#include "renderer/decal.h"
#include "renderer/renderer.h"
#include "light_scene.h"
#include "renderer_fixture.h"

using namespace ZR;

namespace {

using Decals = RendererTest::Fixture;

Memc<Byte> Saved(const Decal& d) {
  File f;
  f.writeMem();
  EXPECT_TRUE(d.save(f));
  Memc<Byte> bytes;
  bytes.setNum(Int(f.size()));
  f.pos(0);
  f.get(bytes.data(), bytes.elms());
  return bytes;
}

Bool Load(Decal& d, const Memc<Byte>& bytes, Int size) {
  File f(bytes.data(), size);
  return d.load(f);
}

// A material naming a colour image (and a normal image).
MaterialPtr ImageMaterial(CChar* name, Bool normal) {
  MaterialSource s;
  s.col = "col.gfx";
  if (normal) s.nrm = "nrm.gfx";
  return RendererTest::RequireMaterial(name, s);
}

} // namespace

// Without a material the record is 67 bytes (version, flag, colour,
// matrix, an empty id) and reads back the same, without techniques.
TEST_F(Decals, RecordWithoutMaterial) {
  Decal d;
  d.terrain_only = true;
  d.color.set(0.5f, 0.25f, 1, 0.75f);
  d.matrix = Matrix(Matrix3(Vec(2, 0, 0), Vec(0, 0, 3), Vec(0, -1, 0)), Vec(1, 2, 3));
  Memc<Byte> bytes = Saved(d);
  ASSERT_EQ(bytes.elms(), 67);
  EXPECT_EQ(bytes[0], 0);
  EXPECT_EQ(bytes[1], 1);
  EXPECT_EQ(bytes[66], 0);
  Decal back;
  ASSERT_TRUE(Load(back, bytes, bytes.elms()));
  EXPECT_TRUE(back.terrain_only);
  EXPECT_EQ(back.color.y, 0.25f);
  EXPECT_EQ(back.matrix.y, Vec(0, 0, 3));
  EXPECT_EQ(back.matrix.pos, Vec(1, 2, 3));
  EXPECT_FALSE(back.material());
  for (Int i = 0; i < 4; i++) EXPECT_FALSE(back.tech(i)) << i;
}

// Another version, or a record cut anywhere, fails and leaves an empty
// decal.
TEST_F(Decals, DamagedRecordsLeaveAnEmptyDecal) {
  Decal d;
  d.terrain_only = true;
  d.color.set(0, 0, 0, 0);
  Memc<Byte> good = Saved(d), other = Saved(d);
  other[0] = 1;
  struct Case {
    CChar8* what;
    const Memc<Byte>* bytes;
    Int size;
  } cases[] = {{"version 1", &other, 67}, {"cut in the id", &good, 66}, {"cut in the matrix", &good, 40},
               {"the version alone", &good, 1}, {"nothing", &good, 0}};
  for (const Case& c : cases) {
    Decal back;
    back.terrain_only = true;
    back.matrix.pos.set(5, 5, 5);
    EXPECT_FALSE(Load(back, *c.bytes, c.size)) << c.what;
    EXPECT_FALSE(back.terrain_only) << c.what;
    EXPECT_EQ(back.color, Vec4(1, 1, 1, 1)) << c.what;
    EXPECT_EQ(back.matrix.pos, Vec(0, 0, 0)) << c.what;
  }
}

// The box of unit axes has a ball of radius Sqrt(3); within it (and the
// near distance) the camera draws the decal over the viewport ("DecalF").
// A material's colour image gives the techniques, its normal image the N
// forms; without a colour image there are none.
TEST_F(Decals, BallAndTechniques) {
  ASSERT_TRUE(start());
  RendererTest::SaveSolidImage(u"col.gfx", Color(255, 255, 255, 255));
  RendererTest::SaveSolidImage(u"nrm.gfx", Color(128, 128, 255, 255));
  Decal d;
  EXPECT_FLOAT_EQ(d.radius(), std::sqrt(3.0f));
  Camera cam;
  cam.setPosDir(Vec(0, 0, 1.7f), Vec(0, 0, 1)).set();
  EXPECT_TRUE(d.cameraInside());
  cam.setPosDir(Vec(0, 0, -1.8f), Vec(0, 0, 1)).set();
  EXPECT_FALSE(d.cameraInside());

  auto name = [&](Int i) { return d.tech(i) ? std::string(d.tech(i)->name()) : std::string("none"); };
  d.material(ImageMaterial(u"plain.mtrl", false));
  EXPECT_EQ(name(0) + " " + name(1) + " " + name(2) + " " + name(3), "Decal DecalP DecalF DecalFP");
  d.material(ImageMaterial(u"bumped.mtrl", true));
  EXPECT_EQ(name(0) + " " + name(2), "DecalN DecalFN");

  d.material(RendererTest::RequireMaterial(u"bare.mtrl", MaterialSource()));
  EXPECT_EQ(name(0), "none") << "a material without colour image";
  d.del();
  EXPECT_FALSE(d.material());
  EXPECT_EQ(name(2), "none");
}
