#include "world/game/area.h"
#include "core/global_order.h"

#include "core/chunk.h"
#include "core/util.h"
#include "world/content_lookup.h"
#include "world/game/obj.h"
#include "world/game/world.h"
#include "world/path/area_path.h"
#include "world/path/path_mesh.h"

namespace ZR::Game {

// Sections: areas | loading | saving | heightmap

static const MaterialPtr NoMaterial ZR_GLOBAL(WorldMaterialHandle);
ZR_GLOBAL_MARK(WorldMaterialHandle);

/******************************************************************************/
// Areas

Area::Area() { objectFile.writeMem(1024); }

Area::Area(const IntVec2& key) : key(key) { objectFile.writeMem(1024); }

Area::~Area() {
  delete data;
  data = nullptr;
  for (Obj* o : objects) o->area = nullptr;
}

void Area::clearObjectFile() { objectFile.writeMem(1024); }

Bool Area::saveObject(Obj& obj) {
  UID type = ObjType.id(ZR::World.objTypeIndex(obj));
  if (!type.valid()) return false;
  objectFile.pos(objectFile.size());  // chunks are appended; the magic only into an empty file
  ChunkedFileWriter w(objectFile);
  File* f = w.beginChunk(type.asFileName(), 1);
  Bool saved = f && obj.save(*f);
  w.endChunk();
  return saved && objectFile.ok();
}

Flt Area::hmHeight(const Vec2& xz, Flt area_size, Bool smooth) const {
  return data ? data->height(xz, area_size, smooth) : 0;
}

const MaterialPtr& Area::hmMaterial(const Vec2& xz, Flt area_size) const {
  return data ? data->material(xz, area_size) : NoMaterial;
}

Area::Data::Data() {
  singlesBox.zero();
  groupsBox.zero();
}

Area::Data::~Data() {
  delActors();
  delete pathMesh;
  delete areaPath;
}

void Area::Data::delActors() {
  actor.del();
  for (AreaSingle& s : singles) s.actor.del();
  for (AreaGroup& g : groups)
    for (AreaInstance& i : g.instances) i.actor.del();
}

void Area::Data::loadCustom(File&, CChar*, UInt) {}

Bool Area::Data::saveCustom(ChunkedFileWriter&) { return true; }

/******************************************************************************/
// Loading

// A count read from a chunk, refused when its elements (each at least
// min_bytes long) could not fit in what the chunk has left: a damaged count
// must not allocate.
static Bool ReadCount(File& f, Int min_bytes, Int& count) {
  f.get(count);
  return f.ok() && count >= 0 && Long(count) * min_bytes <= f.left();
}

Bool Area::Data::loadHeightmap(File& f) {
  if (!heightImage.load(f) || !materialImage.load(f)) return false;
  Int n;
  if (!ReadCount(f, 4, n)) return false;  // each name has its 4-byte length
  // The names are looked up only once all of them read: a damaged chunk
  // must not load materials it names by accident. One the archives lack is
  // told once and its ground draws and rolls with no material.
  Mems<Str> names;
  names.setNum(n);
  for (Int i = n - 1; i >= 0; i--) f.getStr32(names[i]);
  if (!f.ok()) return false;
  materials.setNum(n);
  for (Int i = 0; i < n; i++)
    FindAsset(materials[i], names[i], "area");
  return true;
}

// The record without the water shader, which the water loads on its first
// draw: this may run on the loader thread while the frame draws. A
// material that can not be loaded leaves the default one.
Bool Area::Data::loadWater(File& f, WaterMesh& water) {
  Str material;
  if (!water.loadData(f, material)) return false;
  if (material.is()) water.material.get(material);
  return true;
}

void Area::Data::loadObjects(File& f, UInt version) {
  while (!f.end()) {
    AreaRecord& record = objects.New();
    Bool ok = true;
    if (version == 1) {
      ok = f.getVarUInt() == 0;
      f.get(record.id);
    } else {
      record.id.randomize();
    }
    if (!ok || !f.ok() || !record.object.load(f, nullptr)) {
      objects.removeLast();  // the failing record is dropped and ends the chunk
      return;
    }
  }
}

// List chunks: Int32 count, then the records; a failing record empties the
// list. min_bytes: the shortest record.
template <typename T, typename LOAD> static void LoadList(File& f, Memc<T>& list, Int min_bytes, LOAD load) {
  list.clear();
  Int count;
  if (!ReadCount(f, min_bytes, count)) return;
  list.setNumZero(count);  // zeroed, then constructed: every element is a valid empty one
  for (T& e : list)
    if (!load(e)) {
      list.clear();
      return;
    }
}

// What p holds replaced by a new T loaded from the chunk; none when that fails.
template <typename T> static void LoadReplacing(File& f, T*& p) {
  delete p;
  p = new T;
  if (!p->load(f)) {
    delete p;
    p = nullptr;
  }
}

Bool Area::Data::load(File& f) {
  ChunkedFileReader r;
  if (!r.open(f)) return false;
  while (File* c = r.next()) {
    const Str& name = r.name();
    UInt version = r.version();
    auto is = [&](CChar8* n) { return Equal(name, n); };
    Bool known = true;
    if (is("HeightmapMesh") || is("ObjectMesh") || is("Mesh")) {
      if (version == 0) meshes.loadAdd(*c, nullptr);
    } else if (is("HeightmapPhys") || is("ObjectPhys") || is("Phys")) {
      if (version == 0) phys.loadAdd(*c, nullptr);
    } else if (is("Heightmap")) {
      if (version == 0) loadHeightmap(*c);
    } else if (is("Object")) {
      if (version <= 1) loadObjects(*c, version);
    } else if (is("Decal")) {
      // The shortest decal: version, flag, colour, matrix, no material.
      if (version == 0) LoadList(*c, decals, 67, [&](Decal& d) { return d.load(*c); });
    } else if (is("Mesh Overlay")) {
      if (version == 0) LoadList(*c, overlays, 5, [&](MeshOverlay& o) { return o.load(*c, nullptr); });
    } else if (is("PathMesh")) {
      if (version == 0) LoadReplacing(*c, pathMesh);
    } else if (is("AreaPath")) {
      if (version == 0) LoadReplacing(*c, areaPath);
    } else if (is("Water")) {
      // The shortest record: its 30 bytes of fixed fields, and a byte at
      // least for each of the geometry, the buffers and the material's name.
      if (version == 0) LoadList(*c, waters, 33, [&](WaterMesh& w) { return loadWater(*c, w); });
    } else {
      known = false;
    }
    if (!known) loadCustom(*c, name(), version);
  }
  rebuildPlacements();
  return f.ok();
}

void Area::Data::rebuildPlacements() {
  singles.clear();
  groups.clear();
  singlesBox.zero();
  groupsBox.zero();
  Bool singles_box = false, groups_box = false;
  auto include = [](Box& box, Bool& set, const Box& b) {
    if (set) box.include(b);
    else box = b, set = true;
  };
  for (AreaRecord& r : objects) {
    Object& o = r.object;
    if (o.placement == Placement::AreaObject) {
      if (!o.base) continue;
      AreaSingle& s = singles.New();
      s.base = o.base;
      s.matrix = o.matrixFinal();
      s.variation = o.meshVariationIndex();
      if (s.base->mesh) include(singlesBox, singles_box, s.base->mesh->box * s.matrix);
    } else if (o.placement == Placement::AreaBatch) {
      Int variation = o.meshVariationIndex();
      AreaGroup* group = nullptr;
      for (Int i = groups.elms() - 1; i >= 0; i--) {
        AreaGroup& g = groups[i];
        if (g.mesh == o.mesh && g.body == o.phys && g.variation == variation) {
          group = &g;
          break;
        }
      }
      if (!group) {
        group = &groups.New();
        group->mesh = o.mesh;
        group->body = o.phys;
        group->variation = variation;
      }
      Matrix m = o.matrixFinal();
      group->instances.New().matrix = m;
      if (o.mesh) include(groupsBox, groups_box, o.mesh->box * m);
    }
  }
}

/******************************************************************************/
// Saving

Bool Area::Data::save(File& f) {
  ChunkedFileWriter w(f);
  auto chunk = [&](CChar* name, UInt version) -> File& { return *w.beginChunk(name, version); };
  auto putCount = [](File& c, Int n) { c.put(n); };

  if (heightImage.is() || materialImage.is() || materials.elms()) {
    File& c = chunk(u"Heightmap", 0);
    if (!heightImage.save(c) || !materialImage.save(c)) return false;
    putCount(c, materials.elms());
    for (Int i = materials.elms() - 1; i >= 0; i--) {
      CChar* name = materials[i] ? Materials.name(materials[i]()) : nullptr;
      c.putStr32(name ? Str(name) : Str());
    }
  }
  if (meshes.meshes.elms() && !meshes.save(chunk(u"Mesh", 0), nullptr)) return false;
  if (phys.parts.elms() && !phys.save(chunk(u"Phys", 0), nullptr)) return false;
  if (objects.elms()) {
    File& c = chunk(u"Object", 1);
    for (const AreaRecord& r : objects) {
      c.putVarUInt(0);
      c.put(r.id);
      if (!r.object.save(c, nullptr)) return false;
    }
  }
  if (decals.elms()) {
    File& c = chunk(u"Decal", 0);
    putCount(c, decals.elms());
    for (const Decal& d : decals)
      if (!d.save(c)) return false;
  }
  if (overlays.elms()) {
    File& c = chunk(u"Mesh Overlay", 0);
    putCount(c, overlays.elms());
    for (const MeshOverlay& o : overlays)
      if (!o.save(c)) return false;
  }
  if (pathMesh && !pathMesh->save(chunk(u"PathMesh", 0))) return false;
  if (areaPath && !areaPath->save(chunk(u"AreaPath", 0))) return false;
  if (waters.elms()) {
    File& c = chunk(u"Water", 0);
    putCount(c, waters.elms());
    for (const WaterMesh& w : waters)
      if (!w.save(c, Str())) return false;
  }
  w.endChunk();
  if (!saveCustom(w)) return false;
  w.finish();
  return f.ok();
}

/******************************************************************************/
// Heightmap

// The sample position of world (x, z) in an image spanning the area edge to edge.
static Vec2 SamplePos(const Vec2& xz, Flt area_size, const IntVec2& key, const Image& image) {
  return Vec2((xz.x / area_size - key.x) * (image.w() - 1), (xz.y / area_size - key.y) * (image.h() - 1));
}

Flt Area::Data::height(const Vec2& xz, Flt area_size, Bool smooth) const {
  if (!area || !heightImage.is() || !heightImage.lockRead()) return 0;
  Vec2 uv = SamplePos(xz, area_size, area->key, heightImage);
  Flt h = smooth ? heightImage.sampleScalarLinear(uv.x, uv.y, true)
                 : heightImage.scalar(Int(uv.x + 0.5f), Int(uv.y + 0.5f));
  heightImage.unlock();
  return h;
}

const MaterialPtr& Area::Data::material(const Vec2& xz, Flt area_size) const {
  if (!area || !materialImage.is() || !materialImage.lockRead()) return NoMaterial;
  Vec2 uv = SamplePos(xz, area_size, area->key, materialImage);
  UInt index = materialImage.rawPixel(Int(uv.x + 0.5f), Int(uv.y + 0.5f));
  materialImage.unlock();
  return index < UInt(materials.elms()) ? materials[Int(index)] : NoMaterial;
}

} // namespace ZR::Game
