// Area files: every chunk the area data reads (heightmap with its images
// and material names, meshes, bodies, object records, decals, overlays,
// path meshes and path grids, water meshes, unknown chunks) on the headless
// GPU device,
// every name resolving to a sample. What loads answers the heightmap
// queries, saves, and loads again.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "fuzz/world_fuzz.h"
#include "mesh/material.h"
#include "platform/gpu/gpu.h"
#include "renderer/water_material.h"
#include "tools/world/world_writer.h"
#include "world/game/area.h"
#include "world/path/area_path.h"
#include "world/physics/physics_material.h"

using namespace ZR;

// The device stays for the whole run; the meshes' buffers need it.
static Bool Device() { return Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok; }

static Bool SampleMaterial(Material&, const Str&, Ptr) { return true; }
static Bool SamplePhysicsMaterial(PhysicsMaterial&, const Str&, Ptr) { return true; }
static Bool SampleWaterMaterial(WaterMaterial&, const Str&, Ptr) { return true; }

// Every name an area file holds resolves to a sample, never to the disk.
static void Samples() {
  Fuzz::WorldAssetsFromSamples();
  Materials.setLoadUser(SampleMaterial, nullptr);
  PhysicsMaterials.setLoadUser(SamplePhysicsMaterial, nullptr);
  WaterMaterials.setLoadUser(SampleWaterMaterial, nullptr);
}
static void DropSamples() {
  Materials.del();
  PhysicsMaterials.del();
  WaterMaterials.del();
  Fuzz::WorldAssetsDrop();
}

ZR_FUZZ_TARGET(data, size) {
  if (!Device() || size > 0x7FFFFFFF) return;
  Samples();
  {
    Game::Area area(IntVec2(1, -2));
    area.data = new Game::Area::Data;
    area.data->area = &area;
    File f(data, Int(size));
    area.data->load(f);
    for (Flt x : {32.0f, 40.5f, 63.9f})
      for (Flt z : {-64.0f, -50.2f, -32.1f}) {
        area.hmHeight(Vec2(x, z), 32, true);
        area.hmHeight(Vec2(x, z), 32, false);
        area.hmMaterial(Vec2(x, z), 32);
      }
    File out;
    out.writeMem();
    if (area.data->save(out)) {
      out.pos(0);
      Game::Area::Data back;
      back.area = &area;
      back.load(out);
    }
  }
  DropSamples();
}

ZR_FUZZ_SEEDS(seeds) {
  if (!Device()) return;
  Samples();
  {
    Game::Area area(IntVec2(0, 0));
    Game::Area::Data d;
    d.area = &area;
    d.heightImage.create(3, 3, 1, ImageType::F32, ImageMode::Soft, 1);
    d.materialImage.create(3, 3, 1, ImageType::I8, ImageMode::Soft, 1);
    for (Int i = 0; i < 9; i++) {
      d.heightImage.floatColor(i % 3, i / 3, Vec4(Flt(i), 0, 0, 1));
      d.materialImage.rawPixel(i % 3, i / 3, UInt(i % 2));
    }
    d.materials.setNum(2);
    d.materials[1].require(Fuzz::WorldSamples::SampleName(9));
    Mesh& m = d.meshes.meshes.New();
    m.create(1);
    m.parts[0].base.createBox(Box(Vec(-1), Vec(1)));
    m.setBox();
    d.phys.parts.setNum(1);
    d.phys.parts[0].type = PHYS_SHAPE;
    d.phys.parts[0].shape = Shape(Box(Vec(-1), Vec(1)));
    d.phys.setBox();
    ObjectPtr base;
    base.require(Fuzz::WorldSamples::SampleName(4));
    for (Byte placement : {Placement::WorldObject, Placement::AreaObject, Placement::AreaBatch}) {
      Game::AreaRecord& r = d.objects.New();
      r.id = UID(1, 2, 3, placement);
      r.object.setBase(base);
      r.object.flags |= Object::OwnPlacement;
      r.object.placement = placement;
    }
    d.decals.New().color.set(1, 0, 0, 1);
    d.areaPath = new AreaPath;
    d.areaPath->regionCount = 1;
    d.areaPath->grid.create(32, 32, 1, ImageType::I8, ImageMode::Soft, 1);
    for (Int i = 0; i < 32 * 32; i++) d.areaPath->grid.rawPixel(i % 32, i / 32, 0);
    MeshBase surface;
    surface.createGrid(3, 3);
    surface.transform(Matrix(Matrix3(Vec(8, 0, 0), Vec(0, 0, 8), Vec(0, 1, 0)), Vec(0, 0, 0)));
    d.waters.New().create(surface, true, 2, WaterMaterialPtr().get(u"lake"));
    d.waters.New().create(surface, false, 1);
    File f;
    f.writeMem();
    d.save(f);
    seeds.add("every_chunk", f);
    Game::Area::Data empty;
    File e;
    e.writeMem();
    empty.save(e);
    seeds.add("empty", e);
  }
  DropSamples();
}
