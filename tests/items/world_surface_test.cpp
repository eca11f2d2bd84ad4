// The world's surface references: the four fast-ground materials and the
// global water's look, from assets in a pak of the test's own.

#include <gtest/gtest.h>

#include <cstring>

#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "game/items/world_surface.h"
#include "mesh/material.h"
#include "renderer/water.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/material/material_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/water/water_writer.h"

namespace ZR {
namespace {

// Builds a small pak in memory, mounts it in the global Paks, then runs the two world surface
// setters against it and checks what they leave in the global material caches and in a water
// object. SetUp has to mount the pak before a test requires an asset, since the materials and
// images are looked up by the names it was written under. The caches are shared by the whole
// process, so TearDown empties them after each test.
const UID OtherGround(0x51, 0x52, 0x53, 0x54);

class WorldSurface : public testing::Test {
 protected:
  void SetUp() override {
    PakWriter writer;
    auto add = [&](const Str& name, const Memc<Byte>& data) { writer.addFile(name(), data.data(), data.elms()); };
    for (const UID& id : assetIds::fastGroundMaterials) add(id.asFileName(), MaterialFile(MaterialSource()));
    add(OtherGround.asFileName(), MaterialFile(MaterialSource()));

    WaterMaterialSource water;
    // Runs from 0.5 to 16.5; the first value is the one the water test reads back as density.
    for (Int i = 0; i < 17; i++) water.values[i] = 0.5f + i;  // none of them a default
    water.colors[1] = Vec(0.9f, 0.8f, 0.7f);
    water.images[0] = u"col";
    water.images[1] = u"nrm";
    Str folder = assetIds::waterMaterial.asFileName();
    add(folder, WaterMaterialFile(water));
    // Stored under the same names as water.images gives above, so that the material's references
    // resolve.
    for (CChar8* image : {"col", "nrm"}) {
      File f;
      f.writeMem();
      GuiTool::WriteImage(f, GuiTool::Picture(4, 4, Color(20, 60, 120, 255)), true);
      add(Str(image), FileBytes(f));
    }
    ASSERT_TRUE(writer.save(archive_));
    ASSERT_TRUE(Paks.addMemTry(archive_.data(), archive_.elms()));
  }
  void TearDown() override {
    // Users go before what they use: water materials refer to images, and the pak they came from
    // goes last.
    Materials.del();
    WaterMaterials.del();
    Images.del();
    Paks.del();
  }
  // A member, not a local of SetUp, so the bytes handed to Paks by pointer outlast Paks.del() in
  // TearDown.
  Memc<Byte> archive_;
};

// Exactly the four change; a material that already was of the type stays.
TEST_F(WorldSurface, FastGroundMarksExactlyTheFourMaterials) {
  // Outside the list and given a type of its own, so marking too widely would overwrite the 5.
  Material* other = Materials.require(OtherGround, nullptr, false);
  other->user_type = 5;
  Material* first = Materials.require(assetIds::fastGroundMaterials[0], nullptr, false);
  first->user_type = fastGroundType;
  setFastGroundMaterials();
  for (const UID& id : assetIds::fastGroundMaterials) {
    Material* m = Materials.get(id, nullptr, false);
    ASSERT_TRUE(m);
    EXPECT_EQ(m->user_type, fastGroundType);
  }
  EXPECT_EQ(other->user_type, 5);
}

TEST_F(WorldSurface, WaterTakesTheWholeMaterial) {
  WaterClass water;
  water.material.density = 0.77f;
  water.material.reflectionMap = Images.require(u"nrm", nullptr, true);  // nothing of it may survive
  water.draw = false;
  setWorldWater(water);

  WaterMaterialPtr source;
  source.require(assetIds::waterMaterial);
  const WaterMaterial& m = water.material;
  // The casts narrow both sides to the plain parameters; the image references are compared one by
  // one below.
  EXPECT_EQ(std::memcmp(static_cast<const WaterMaterialParams*>(&m), static_cast<const WaterMaterialParams*>(source()),
                        sizeof(WaterMaterialParams)),
            0);
  // The source's first value, not the 0.77 set before the call.
  EXPECT_FLOAT_EQ(m.density, 0.5f);
  EXPECT_EQ(m.color, Vec(0.9f, 0.8f, 0.7f));
  ASSERT_TRUE(m.colorMap);
  EXPECT_TRUE(m.colorMap == source->colorMap);
  EXPECT_TRUE(m.normalMap == source->normalMap);
  EXPECT_TRUE(m.bumpMap == source->bumpMap);
  EXPECT_FALSE(m.reflectionMap);
  EXPECT_FALSE(water.draw) << "the plane is the caller's to switch on";
  water.material.reset();
}

} // namespace
} // namespace ZR
