// Area data: the area file's chunks written and read back, the chunks that
// join or end early, the placement of records into singles and instanced
// groups, water meshes, damaged counts, custom chunks, and the heightmap
// queries.
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/chunk.h"
#include "log_capture.h"
#include "mesh/mesh_base.h"
#include "tools/material/material_writer.h"
#include "tools/physics/phys_writer.h"
#include "tools/water/water_writer.h"
#include "tools/world/world_writer.h"
#include "world/game/area.h"
#include "world/game/draw_scene.h"
#include "world/game/game_fixture.h"
#include "world/path/area_path.h"

namespace ZR::WorldTest {
namespace {

using Game::Area;
using Game::AreaRecord;

// Chunk names of an area file, in order.
std::vector<std::string> ChunkNames(File& f) {
  std::vector<std::string> names;
  f.pos(0);
  ChunkedFileReader r;
  if (!r.open(f)) return names;
  while (r.next()) names.push_back(Text(r.name()));
  return names;
}

// A chunked file of the given chunks (name, version, body).
struct RawChunk {
  CChar* name;
  UInt version;
  std::vector<Byte> body;
};
void ChunkFile(File& f, const std::vector<RawChunk>& chunks) {
  f.writeMem();
  ChunkedFileWriter w(f);
  for (const RawChunk& c : chunks) w.beginChunk(c.name, c.version)->put(c.body.data(), Int(c.body.size()));
  w.finish();
  f.pos(0);
}

class AreaData : public GameObjects {
 protected:
  Area area{IntVec2(1, -1)};

  // Data owned by the test's area, as the world attaches it.
  Area::Data& data() {
    if (!area.data) {
      area.data = new Area::Data;
      area.data->area = &area;
    }
    return *area.data;
  }
  void writeMaterial(const Str& name) {
    MaterialSource m;
    write(name, MaterialFile(m));
  }
  // A 3 x 3 soft height image, values row by row.
  static void Heights(Image& image, std::initializer_list<Flt> values) {
    image.create(3, 3, 1, ImageType::F32, ImageMode::Soft, 1);
    Int i = 0;
    for (Flt v : values) {
      image.floatColor(i % 3, i / 3, Vec4(v, 0, 0, 1));
      i++;
    }
  }
  // An area record over the template with its own placement and matrix.
  // variation: the record's own variation id, -1 inherited.
  static AreaRecord& Record(Area::Data& d, const ObjectPtr& base, Byte placement, const Vec& pos,
                            Int variation = -1) {
    AreaRecord& r = d.objects.New();
    r.id = UID(7, 0, 0, UInt(d.objects.elms()));
    r.object.setBase(base);
    r.object.flags |= Object::OwnPlacement;
    r.object.placement = placement;
    if (variation >= 0) {
      r.object.flags |= Object::OwnVariation;
      r.object.meshVariation = UInt(variation);
    }
    r.object.matrix.pos = pos;
    return r;
  }
  Area::Data& reload(Area::Data& d) {
    File f;
    f.writeMem();
    EXPECT_TRUE(d.save(f));
    f.pos(0);
    auto* back = new Area::Data;
    back->area = &area;
    EXPECT_TRUE(back->load(f));
    saved_.reset(area.data);  // the test still compares with it
    area.data = back;
    return *back;
  }

 private:
  std::unique_ptr<Area::Data> saved_;
};

TEST_F(AreaData, EmptyDataWritesTheHeaderAndTheEndMarkerOnly) {
  File f;
  f.writeMem();
  ASSERT_TRUE(data().save(f));
  EXPECT_EQ(Bytes(f), (std::vector<Byte>{'C', 'H', 'N', 'K', 0}));
}

TEST_F(AreaData, EveryChunkRoundTripsInItsOrder) {
  writeMaterial(u"grass");
  ObjectPtr base = BoxTemplate(UID(1, 0, 0, 0), Vec(0.5f));
  Area::Data& d = data();
  Heights(d.heightImage, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  d.materialImage.create(3, 3, 1, ImageType::I8, ImageMode::Soft, 1);
  d.materials.setNum(2);
  d.materials[1].require(u"grass");  // entry 0 stays empty
  d.phys.parts.setNum(1);
  d.phys.parts[0].type = PHYS_SHAPE;
  d.phys.parts[0].shape = Shape(Box(Vec(-1), Vec(1)));
  d.phys.setBox();
  Record(d, base, Placement::WorldObject, Vec(1, 2, 3));
  Record(d, base, Placement::AreaObject, Vec(4, 5, 6));
  d.decals.New().color.set(1, 0.5f, 0.25f, 1);
  d.areaPath = new AreaPath;
  d.areaPath->regionCount = 1;
  d.areaPath->grid.create(32, 32, 1, ImageType::I8, ImageMode::Soft, 1);
  for (Int i = 0; i < 32 * 32; i++) d.areaPath->grid.rawPixel(i % 32, i / 32, 0);  // every cell in region 0

  File f;
  f.writeMem();
  ASSERT_TRUE(d.save(f));
  EXPECT_EQ(ChunkNames(f), (std::vector<std::string>{"Heightmap", "Phys", "Object", "Decal", "AreaPath"}));

  Area::Data& back = reload(d);
  ASSERT_EQ(back.materials.elms(), 2);
  EXPECT_FALSE(back.materials[0]);
  EXPECT_TRUE(back.materials[1] == d.materials[1]);
  EXPECT_FLOAT_EQ(back.height(Vec2(32 + 16, -32 + 16), 32, false), 5);
  EXPECT_EQ(back.phys.parts.elms(), 1);
  ASSERT_EQ(back.objects.elms(), 2);
  EXPECT_EQ(back.objects[0].id, UID(7, 0, 0, 1));
  EXPECT_EQ(back.objects[1].object.matrix.pos, Vec(4, 5, 6));
  EXPECT_EQ(back.singles.elms(), 1);  // the world object is no single
  ASSERT_EQ(back.decals.elms(), 1);
  EXPECT_EQ(back.decals[0].color, Vec4(1, 0.5f, 0.25f, 1));
  ASSERT_TRUE(back.areaPath);
  EXPECT_EQ(back.areaPath->regionCount, 1);
}

TEST_F(AreaData, MeshChunksJoinInChunkOrder) {
  auto group = [](const Box& box) {
    MeshGroup g;
    Mesh& m = g.meshes.New();
    m.create(1);
    m.parts[0].base.createBox(box);
    m.setBox();
    return Written([&](File& f) { ASSERT_TRUE(g.save(f, nullptr)); });
  };
  Box a(Vec(0), Vec(1)), b(Vec(5), Vec(6));
  File f;
  ChunkFile(f, {{u"HeightmapMesh", 0, group(a)}, {u"ObjectMesh", 0, group(b)}});
  ASSERT_TRUE(data().load(f));
  ASSERT_EQ(data().meshes.meshes.elms(), 2);
  EXPECT_EQ(data().meshes.meshes[0].box.min, a.min);
  EXPECT_EQ(data().meshes.meshes[1].box.min, b.min);
}

TEST_F(AreaData, ObjectChunkEndsAtItsFirstBadRecord) {
  Object t;
  auto record = [&](UInt version, const UID& id) {
    return Written([&](File& f) {
      f.putVarUInt(version);
      f.put(id);
      ASSERT_TRUE(t.save(f, nullptr));
    });
  };
  std::vector<Byte> body = record(0, UID(1, 0, 0, 0)), second = record(1, UID(2, 0, 0, 0)),
                    third = record(0, UID(3, 0, 0, 0));
  body.insert(body.end(), second.begin(), second.end());
  body.insert(body.end(), third.begin(), third.end());
  File f;
  ChunkFile(f, {{u"Object", 1, body}});
  data().load(f);
  ASSERT_EQ(data().objects.elms(), 1);
  EXPECT_EQ(data().objects[0].id, UID(1, 0, 0, 0));
}

TEST_F(AreaData, BatchesGroupByMeshBodyAndVariation) {
  ObjectPtr base = BoxTemplate(UID(2, 0, 0, 0), Vec(0.5f), MatrixIdentity, 9);
  Area::Data& d = data();
  for (Int i = 0; i < 3; i++) Record(d, base, Placement::AreaBatch, Vec(Flt(i), 0, 0), 0);
  Record(d, base, Placement::AreaBatch, Vec(10, 0, 0), 9);
  Area::Data& back = reload(d);
  ASSERT_EQ(back.groups.elms(), 2);
  EXPECT_EQ(back.groups[0].instances.elms(), 3);
  EXPECT_EQ(back.groups[0].variation, 0);
  EXPECT_EQ(back.groups[1].instances.elms(), 1);
  EXPECT_EQ(back.groups[1].variation, 1);
  EXPECT_TRUE(back.groups[0].mesh == base->mesh && back.groups[0].body == base->phys);
  EXPECT_FLOAT_EQ(back.groupsBox.min.x, -0.5f);
  EXPECT_FLOAT_EQ(back.groupsBox.max.x, 10.5f);
}

TEST_F(AreaData, HeightmapWithoutMaterialsAnswersTheEmptyMaterial) {
  Area::Data& d = data();
  Heights(d.heightImage, {0, 0, 0, 0, 0, 0, 0, 0, 0});
  d.materialImage.create(3, 3, 1, ImageType::I8, ImageMode::Soft, 1);
  Area::Data& back = reload(d);
  EXPECT_EQ(back.materials.elms(), 0);
  EXPECT_FALSE(back.material(Vec2(40, -20), 32));
}

// Counts that promise more than their chunk holds fail the chunk before
// anything is allocated for them (they reached the out-of-memory exit).
TEST_F(AreaData, CountsBeyondTheChunkFailTheChunk) {
  std::vector<Byte> huge = {0xFF, 0xFF, 0xFF, 0x7F}, negative = {0, 0, 0, 0x80};
  Image empty;
  std::vector<Byte> images = Written([&](File& f) {
    ASSERT_TRUE(empty.save(f));
    ASSERT_TRUE(empty.save(f));
  });
  for (const std::vector<Byte>& count : {huge, negative}) {
    std::vector<Byte> heightmap = images;
    heightmap.insert(heightmap.end(), count.begin(), count.end());
    File f;
    ChunkFile(f, {{u"Decal", 0, count}, {u"Mesh Overlay", 0, count}, {u"Heightmap", 0, heightmap}, {u"Water", 0, count}});
    Area::Data d;
    d.load(f);
    EXPECT_EQ(d.decals.elms(), 0);
    EXPECT_EQ(d.overlays.elms(), 0);
    EXPECT_EQ(d.waters.elms(), 0);
    EXPECT_EQ(d.materials.elms(), 0);
  }
}

TEST_F(AreaData, UnknownChunksReachTheCustomLoaderWithTheirVersion) {
  struct Custom : Area::Data {
    std::vector<std::pair<std::string, UInt>> seen;
    void loadCustom(File& f, CChar* name, UInt version) override {
      seen.emplace_back(Text(name), version);
      f.getByte();
    }
  } d;
  File f;
  ChunkFile(f, {{u"Weather", 3, {1, 2}}, {u"Decal", 5, {}}, {u"Phys", 0, {}}, {u"Water", 0, {1}}});
  d.load(f);
  EXPECT_EQ(d.seen, (std::vector<std::pair<std::string, UInt>>{{"Weather", 3}}));  // a known name is never custom
}

// Water meshes hold buffers: on the headless device, the area's data
// dropped while the device is there.
class AreaWater : public WithDrawScene<AreaData> {
 protected:
  void TearDown() override {
    delete area.data;
    area.data = nullptr;
    WithDrawScene<AreaData>::TearDown();
  }
};

// Lakes and rivers come back in their order with their depth, box and
// material (a file beside the areas, the same material from the cache);
// a "Water" chunk of another version is skipped.
TEST_F(AreaWater, WaterMeshesRoundTripWithTheirMaterials) {
  WaterMaterialSource source;
  source.colors[1] = Vec(0, 0.2f, 0.9f);
  WaterMaterialPtr blue = WriteWorldWaterMaterial(u"w", u"blue", source);
  ASSERT_TRUE(blue);
  MeshBase surface;
  surface.createBox(Box(Vec(33, 1.995f, -31), Vec(63, 2, -1)));
  Area::Data& d = data();
  ASSERT_TRUE(d.waters.New().create(surface, true, 3, blue));
  ASSERT_TRUE(d.waters.New().create(surface, false, 0.5f));
  File f;
  f.writeMem();
  ASSERT_TRUE(d.save(f));
  EXPECT_EQ(ChunkNames(f), (std::vector<std::string>{"Water"}));
  f.pos(0);
  Area::Data back;
  back.area = &area;
  ASSERT_TRUE(back.load(f));
  ASSERT_EQ(back.waters.elms(), 2);
  struct Expected {
    Bool lake;
    Flt depth;
    const WaterMaterial* material;
  } expected[] = {{true, 3, blue()}, {false, 0.5f, nullptr}};
  for (Int i = 0; i < 2; i++) {
    SCOPED_TRACE(i);
    const WaterMesh& w = back.waters[i];
    EXPECT_EQ(w.lake, expected[i].lake);
    EXPECT_EQ(w.depth, expected[i].depth);
    EXPECT_EQ(w.box.min, Vec(33, 1.995f, -31));
    EXPECT_EQ(w.box.max, Vec(63, 2, -1));
    EXPECT_TRUE(w.render.drawable());
    EXPECT_EQ(w.material(), expected[i].material);
  }

  File other;
  ChunkFile(other, {{u"Water", 1, {1, 0, 0, 0}}});
  Area::Data skipped;
  ASSERT_TRUE(skipped.load(other));
  EXPECT_EQ(skipped.waters.elms(), 0);
}

// An area whose file names content the archives lack (the pieces were
// there when it was saved): its ground material, a decal's and an
// overlay's material, its water material's maps and its body's physics
// material. It loads every time it comes in, each piece left out (the
// ground and the body take the defaults, the decal and the overlay draw
// nothing, the water has no maps), and the log says each once.
TEST_F(AreaWater, WhatItsContentLacksIsLeftOutAndToldOnce) {
  const UID DecalMaterial(0x5D, 0, 0, 1), OverlayMaterial(0x5D, 0, 0, 2);
  writeMaterial(u"gone ground");
  writeMaterial(IdName(DecalMaterial));
  writeMaterial(IdName(OverlayMaterial));
  PhmtValues stone;
  write(u"gone.phmt", [&](File& f) { SavePhmt(f, stone); });
  WaterMaterialSource waves;
  waves.images[0] = u"gone colour";
  waves.images[1] = u"gone normal";
  std::vector<Byte> saved;
  {
    Area::Data& d = data();
    Heights(d.heightImage, {0, 0, 0, 0, 0, 0, 0, 0, 0});
    d.materialImage.create(3, 3, 1, ImageType::I8, ImageMode::Soft, 1);
    for (Int i = 0; i < 9; i++) d.materialImage.rawPixel(i % 3, i / 3, 1);
    d.materials.setNum(2);
    d.materials[1].require(u"gone ground");
    d.decals.New().material(MaterialPtr().require(IdName(DecalMaterial)));
    MeshOverlay& o = d.overlays.New();
    MeshBase grid;
    grid.createGrid(3, 3, COMP_TEXCOORD0);
    o.levels.setNum(1);
    ASSERT_TRUE(o.levels[0].render.create(grid));
    o.material.require(IdName(OverlayMaterial));
    MeshBase surface;
    surface.createBox(Box(Vec(33, 1.995f, -31), Vec(63, 2, -1)));
    ASSERT_TRUE(d.waters.New().create(surface, true, 3, WriteWorldWaterMaterial(u"w", u"waves", waves)));
    d.phys.parts.setNum(1);
    d.phys.parts[0].type = PHYS_SHAPE;
    d.phys.parts[0].shape = Shape(Box(Vec(-1), Vec(1)));
    d.phys.material = PhysicsMaterials.require(u"gone.phmt");
    ASSERT_TRUE(d.phys.material);
    d.phys.setBox();
    saved = Written([&](File& f) { ASSERT_TRUE(d.save(f)); });
    delete area.data;  // nothing holds the pieces now
    area.data = nullptr;
  }
  for (CChar8* gone : {"gone ground", "gone.phmt"}) std::remove(gone);
  for (const UID& id : {DecalMaterial, OverlayMaterial}) std::remove(Str8(IdName(id))());
  PhysicsMaterials.del();  // a physics material stays in its cache for good
  WaterMaterials.del();
  ASSERT_EQ(Materials.get(u"gone ground"), nullptr);

  ZR::Test::LogCapture log;
  for (Int trip = 0; trip < 2; trip++) {
    SCOPED_TRACE(trip);
    File f(saved.data(), Int(saved.size()));
    Area::Data back;
    back.area = &area;
    ASSERT_TRUE(back.load(f));
    ASSERT_EQ(back.materials.elms(), 2);
    EXPECT_FALSE(back.materials[1]);
    EXPECT_FALSE(back.material(Vec2(48, -16), 32));
    ASSERT_EQ(back.decals.elms(), 1);
    EXPECT_FALSE(back.decals[0].material());
    ASSERT_EQ(back.overlays.elms(), 1);
    EXPECT_FALSE(back.overlays[0].material);
    EXPECT_EQ(back.overlays[0].tech, nullptr);  // drawn as nothing
    ASSERT_EQ(back.waters.elms(), 1);
    ASSERT_TRUE(back.waters[0].material);
    EXPECT_FALSE(back.waters[0].material->colorMap);
    EXPECT_FALSE(back.waters[0].material->normalMap);
    EXPECT_EQ(back.phys.parts.elms(), 1);
    EXPECT_EQ(back.phys.material, nullptr);  // the default
  }
  const std::string told[] = {
      "area: Can't load Material \"gone ground\". Drawn without it.\n",
      "decal: Can't load Material \"" + std::string(Str8(IdName(DecalMaterial))()) + "\". Drawn without it.\n",
      "overlay: Can't load Material \"" + std::string(Str8(IdName(OverlayMaterial))()) + "\". Drawn without it.\n",
      "water material: Can't load Image \"gone colour\". Drawn without it.\n",
      "water material: Can't load Image \"gone normal\". Drawn without it.\n",
      "physics body: Can't load Physics Material \"gone.phmt\". Moves with the default one.\n",
  };
  for (const std::string& line : told) EXPECT_EQ(log.count(line), 1) << line << "\n" << log.text();
}

TEST_F(AreaData, HeightmapQueries) {
  writeMaterial(u"rock");
  Area::Data& d = data();  // area (1, -1): x 32..64, z -32..0
  Heights(d.heightImage, {0, 1, 2, 10, 11, 12, 20, 21, 22});
  d.materialImage.create(3, 3, 1, ImageType::I8, ImageMode::Soft, 1);
  d.materialImage.rawPixel(2, 2, 1);
  d.materialImage.rawPixel(0, 0, 5);  // beyond the materials
  d.materials.setNum(2);
  d.materials[1].require(u"rock");
  struct Case {
    Vec2 xz;
    Bool smooth;
    Flt height;
    Int material;  // -1 the empty pointer
  } cases[] = {
      {{32, -32}, false, 0, -1},    // corner sample, index 5: empty
      {{48, -16}, false, 11, 0},    // the centre sample
      {{40, -32}, false, 1, 0},     // u 0.5 rounds up
      {{39.9f, -32}, false, 0, -1}, // u just below 0.5 rounds down
      {{40, -32}, true, 0.5f, 0},   // bilinear between samples 0 and 1
      {{40, -24}, true, 5.5f, 0},   // between four samples
      {{63.99f, -0.01f}, false, 22, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xz.x << ", " << c.xz.y << (c.smooth ? " smooth" : ""));
    EXPECT_NEAR(area.hmHeight(c.xz, 32, c.smooth), c.height, 1e-4f);
    if (!c.smooth) {
      const MaterialPtr& m = area.hmMaterial(c.xz, 32);
      if (c.material < 0) EXPECT_FALSE(m);
      else EXPECT_TRUE(m == d.materials[c.material]);
    }
  }
  Area bare;
  EXPECT_EQ(bare.hmHeight(Vec2(1, 1), 32, true), 0);
  EXPECT_FALSE(bare.hmMaterial(Vec2(1, 1), 32));
}

} // namespace
} // namespace ZR::WorldTest
