// The mesh records (the newest bodies are drawn in mesh.h). Older bodies,
// read only:
//
//   mesh 0     skip 1; u32 parts P; Box; P oldest part records; one level
//   mesh 1     skip 1; Box; u8 further levels L; L+1 old level records
//   mesh 2     skip 1; Box; u8 L; L+1 level bodies
//   mesh 3     Box; Vec center; u8 L; L+1 level bodies
//   mesh 4     as 3, then the bone map's older form and the skeleton's file
//              name (Str32, against the mesh's folder)
//   mesh 5     as 4, then the draw-group enum's file name (Str32)
//   (meshes 0 to 2 take the box centre as their centre)
//   old level  u32 P; P x {16-byte name; skip 1; u8 old flags; four
//              material names (StrZ8: base, 1, 2, 3); geometry; buffers}
//   oldest     16-byte name; skip 1; u8 old flags; 80-byte base material
//   part       name; geometry; buffers
//   part 0     16-byte name; skip 1; u8 old flags; skip 20; four StrZ8 names
//   part 1     32-byte name; skip 1; u8 old flags; skip 20; four Str32 names
//   part 2     32-byte name; skip 1; u8 old flags; skip 1; f32 detailScale;
//              skip 20; four Str32 names
//   part 3     32-byte name; skip 1; u8 old flags; f32 detailScale; four
//              Str32 names
//   part 4     as 5 up to the materials, then four Str32 names
//   (old flags: bit 0 stays, bit 2 becomes bit 1; parts end with their
//   geometry and buffer bodies)
//   buffers 0  skip 1; u32 vertexes VC; u32 triangles TC; when both: u8
//              32-bit indexes; u32 vertex size; u32 index bytes a triangle;
//              u32 components; raw vertexes; raw indexes
//   buffers 1  u32 VC; u32 TC; when both: u8 32-bit; u32 vertex size; u32
//              index bytes a triangle; u32 splits C; u32 components; C
//              splits; raw vertexes; raw indexes
//   buffers 2  the two buffer records; when either holds data: u8
//              compressed; u32 components; u32 C; C splits
//   buffers 3  as 2 with u8 compressed, u8 signed
//   buffers 4  as written
//   group 0    skip 1; u32 meshes M; Box; M mesh bodies
//   group 1    Box; varint M; M x {varint 0; mesh body; u32 variation id
//              the mesh keeps}
//
// Older buffers keep colours b, g, r, a (to 3) and one float bone weight
// per vertex (to 4), converted while loading; buffers 0 and 1 are rebuilt in
// the current layout from the geometry read back.
//
// Names of materials, skeletons and enums are read first and required only
// after the whole body read well: their caches end the program for a
// missing one, which a damaged file must not reach.
//
// Sections: helpers | buffers | parts and levels | meshes | groups

#include <climits>
#include <cstring>

#include "core/enum.h"
#include "core/file.h"
#include "core/log.h"
#include "core/util.h"
#include "graphics/display.h"
#include "graphics/vertex_format.h"
#include "math/color.h"
#include "mesh/mesh.h"
#include "mesh/mesh_index.h"
#include "mesh/skeleton.h"

namespace ZR {

/******************************************************************************/
// Helpers

namespace {

constexpr Int MeshVersion = 6, PartVersion = 5, BufferVersion = 5, GroupVersion = 2;

Bool Magic(const Byte* m, CChar8* text) { return !std::memcmp(m, text, 4); }

// count elements of at least bytes each can be in what the file has left.
Bool Fits(File& f, ULong count, ULong bytes) { return f.ok() && count * bytes <= ULong(Max(f.left(), Long(0))); }

void Skip(File& f, Int n) {
  Byte b[32];
  while (n > 0) {
    Int k = Min(n, Int(sizeof(b)));
    f.get(b, k);
    n -= k;
  }
}

// A fixed name field, terminated within the field whatever the file held.
void Name(File& f, MeshPart& p, Int field) {
  Char8 s[32];
  f.get(s, field);
  s[field - 1] = 0;
  p.setName(s);
}

Byte OldFlags(Byte old) { return Byte((old & 1) | ((old & 4) ? 2 : 0)); }

Str StrZ8(File& f) {
  Str8 s;
  f.getStrZ8(s);
  return Str(s);
}

// Compact asset references: the id's bytes without trailing zeros, or 255
// and the name for names that are not an id.
void PutAsset(File& f, CChar* name) {
  Str n(name ? name : u"");
  UID id = FileNameToID(n);
  if (!n.is()) {
    f.putByte(0);
  } else if (id.valid() && n.length() == 24) {
    Int k = 16;
    while (k && !id.b[k - 1]) k--;
    f.putByte(Byte(k));
    f.put(id.b, k);
  } else {
    f.putByte(255);
    f.putStr(n);
  }
}

// The name an element is stored under: against path where it lies under
// it, else as the cache knows it.
template <typename T> CChar* CacheName(Cache<T>& cache, const T* data, CChar* path) {
  if (!data) return nullptr;
  CChar* relative = cache.name(data, path);
  return relative ? relative : cache.name(data);
}

} // namespace

/******************************************************************************/
// Buffers

namespace {

// Colour b, g, r, a to r, g, b, a; one float weight w to the bytes (c, 255 -
// c, 0, 0), c = w x 255 rounded: a blend of the first two bones.
Bool ConvertVertexes(MeshRender& r, Bool colours, Bool weights) {
  Int color = colours ? r.vertexOffset(COMP_COLOR) : -1, weight = weights ? r.vertexOffset(COMP_BONE_WEIGHTS) : -1;
  if (color < 0 && weight < 0) return true;
  Byte* v = r.vb.lock(LockMode::ReadWrite);
  if (!v) return false;
  for (Int i = 0, size = r.vtxSize(); i < r.vtxs(); i++, v += size) {
    if (color >= 0) std::swap(v[color], v[color + 2]);
    if (weight >= 0) {
      Flt w;
      std::memcpy(&w, v + weight, 4);
      Byte c = FltToByte(w);
      const Byte b[4] = {c, Byte(255 - c), 0, 0};
      std::memcpy(v + weight, b, 4);
    }
  }
  r.vb.unlock();
  return true;
}

// What every loaded buffer must hold before anything walks it: a vertex
// format for its components, a packing inside the vertex size, and indexes
// below the vertex count. Vertexes without bytes (no components) stand on no
// bytes of the file; only the indexes give them a use, so there are at most
// as many as indexes, and what is sized by their count (merges, read-backs)
// stays within the file's size.
Bool Sound(MeshRender& r) {
  r.tris = r.ib.indexes() / 3;
  r.components &= COMP_UPLOADED;  // nothing else reaches a vertex
  if (!r.vtxs() && !r.ib.indexes()) return true;
  if (!r.vb.bytes() && r.vtxs() > r.ib.indexes()) return false;
  // The non-fatal lookup: a packing the device can not lay out fails the load.
  VertexFormatKey key{r.components, (r.flags & RENDER_COMPRESSED) ? VTX_COMPRESS_NRM_TAN : VertexCompress(0)};
  if (r.components && !(r.format = VertexFormats.get(key))) return false;
  if (!r.packingFits()) return false;
  if (!r.ib.indexes()) return true;
  const Byte* ind = r.ib.lockRead();
  if (!ind) return false;
  Bool ok = true;
  UInt vtxs = UInt(r.vtxs());
  for (Int i = 0, n = r.ib.indexes(); i < n && ok; i++)
    ok = GetIndex(ind, r.ib.bit16(), i) < vtxs;
  r.ib.unlock();
  return ok;
}

Bool ReadSplits(File& f, MeshRender& r, UInt count) {
  if (!Fits(f, count, sizeof(MeshRenderSplit))) return false;
  r.split_count = Int(count);
  AllocMeshRenderSplits(r.splits, r.split_count);
  return !count || f.get(r.splits, Int(count * sizeof(MeshRenderSplit)));
}

// Buffers 0 and 1: raw vertexes and indexes of the uncompressed packing.
Bool ReadRawBuffers(File& f, MeshRender& r, UInt version) {
  if (!version) Skip(f, 1);
  UInt vc = f.getT<UInt>(), tc = f.getT<UInt>();
  if (!vc || !tc) return f.ok();
  Bool bit32 = f.getByte() != 0;
  UInt size = f.getT<UInt>(), tri_bytes = f.getT<UInt>(), splits = 0;
  if (version == 1) splits = f.getT<UInt>();
  r.components = MeshComponent(f.getT<UInt>());
  if (version == 1 && !ReadSplits(f, r, splits)) return false;
  if (!f.ok() || tri_bytes != (bit32 ? 12u : 6u) || !size ||
      Int(size) != VertexSize(r.components & COMP_UPLOADED, VertexCompress(0)) || ULong(tc) * 3 > INT_MAX ||
      !Fits(f, vc, size) || !Fits(f, ULong(vc) * size + ULong(tc) * tri_bytes, 1))
    return false;
  r.flags = version == 1 ? RENDER_LOCAL_BONES : 0;
  if (!r.vb.create(Int(size), Int(vc)) || !r.ib.create(Int(tc * 3), !bit32)) return false;
  Byte* v = r.vb.lock(LockMode::Write);
  Bool ok = v && f.get(v, Int(ULong(vc) * size));
  if (v) r.vb.unlock();
  Byte* i = ok ? r.ib.lock(LockMode::Write) : nullptr;
  ok = i && f.get(i, Int(ULong(tc) * tri_bytes));
  if (i) r.ib.unlock();
  if (!ok || !Sound(r) || !ConvertVertexes(r, true, true)) return false;
  MeshBase base;
  base.create(r);
  return r.create(base, COMP_ALL, false, true);
}

// Without a display the GPU part can not exist: a process that has none
// (a server, a test of the game's rules) reads the buffer body past and
// keeps the part's geometry instead of failing the whole mesh. The body is
// checked as the reader checks it.
Bool SkipBuffers(File& f, UInt version) {
  ULong bytes[2];
  UInt counts[2];
  for (Int i = 0; i < 2; i++) {
    if (f.getVarUInt() != 0) return false;
    UInt a = i ? f.getByte() : f.getT<UInt>(), count = f.getT<UInt>();
    bytes[i] = ULong(count) * (i ? (a ? 2 : 4) : a);
    counts[i] = count;
    if (!f.ok() || count > INT_MAX || !Fits(f, bytes[i], 1) || !f.pos(f.pos() + Long(bytes[i]))) return false;
  }
  if (counts[0] || counts[1]) {
    Skip(f, version == 3 ? 2 : 1);
    f.getT<UInt>();  // components
    UInt splits = f.getT<UInt>();
    if (!Fits(f, splits, sizeof(MeshRenderSplit)) || !f.pos(f.pos() + Long(splits * sizeof(MeshRenderSplit))))
      return false;
  }
  return f.ok();
}

Bool ReadBuffers(File& f, MeshRender& r) {
  r.del();
  UInt version = f.getVarUInt();
  if (!f.ok() || version > BufferVersion) return false;
  if (version >= 2 && !Display.created()) return SkipBuffers(f, version);
  if (version <= 1) return ReadRawBuffers(f, r, version);
  if (!r.vb.load(f) || !r.ib.load(f)) return false;
  if (r.vtxs() || r.ib.indexes()) {
    if (version == 2) {
      r.flags = RENDER_LOCAL_BONES | (f.getByte() ? RENDER_COMPRESSED : 0);
    } else if (version == 3) {
      Byte compressed = f.getByte(), sign = f.getByte();
      r.flags = (compressed ? RENDER_COMPRESSED : 0) | (sign ? RENDER_SIGNED : RENDER_LOCAL_BONES);
    } else {
      r.flags = f.getByte();
    }
    r.components = MeshComponent(f.getT<UInt>());
    if (!ReadSplits(f, r, f.getT<UInt>())) return false;
  }
  if (!f.ok() || !Sound(r)) return false;
  r.upgrade();
  return ConvertVertexes(r, version <= 3, version <= 4);
}

void WriteBuffers(File& f, const MeshRender& src) {
  MeshRender& r = const_cast<MeshRender&>(src);  // saving reads the buffers through their locks
  f.putVarUInt(BufferVersion);
  r.vb.save(f);
  r.ib.save(f);
  if (!r.vtxs() && !r.ib.indexes()) return;
  f.putByte(r.flags);
  f.put(UInt(r.components));
  f.put(UInt(r.split_count));
  if (r.split_count) f.put(r.splits, r.split_count * Int(sizeof(MeshRenderSplit)));
}

} // namespace

Bool MeshRender::save(File& f) const {
  f.put("MSHR", 4);
  return saveData(f);
}

Bool MeshRender::load(File& f) {
  Byte m[4];
  if (f.get(m, 4) && Magic(m, "MSHR") && loadData(f)) return true;
  del();
  return false;
}

Bool MeshRender::saveData(File& f) const {
  WriteBuffers(f, *this);
  return f.ok();
}

Bool MeshRender::loadData(File& f) {
  if (ReadBuffers(f, *this) && f.ok()) return true;
  del();
  return false;
}

/******************************************************************************/
// Parts and levels
// A reader collects the names a body holds and requires them once the
// whole record read well.

struct MeshPartNames {
  MeshPart* part;
  Str material[4];  // base, 1, 2, 3
  Memc<Str> variations;
};
template <> struct IsRelocatable<MeshPartNames> : std::true_type {};

struct MeshFileReader {
  using PartNames = MeshPartNames;
  Bool resolving = true;  // false: names are read and dropped (checking a file)
  Memc<PartNames> parts;
  Str skeleton, groups;
  Bool old_bone_map = false;

  PartNames& names(MeshPart& p) {
    PartNames& n = parts.New();
    n.part = &p;
    return n;
  }

  Bool geometryAndBuffers(File& f, MeshPart& p) { return p.base.load(f) && ReadBuffers(f, p.render); }

  Bool part(File& f, MeshPart& p) {
    UInt version = f.getVarUInt();
    if (!f.ok() || version > PartVersion) return false;
    PartNames& n = names(p);
    Name(f, p, version ? 32 : 16);
    if (version <= 3) {
      Skip(f, 1);
      p.flags = OldFlags(f.getByte());
      if (version <= 2) Skip(f, version == 2 ? 1 : 20);
      if (version >= 2) f.get(p.detailScale);
      if (version == 2) Skip(f, 20);
    } else {
      p.flags = f.getByte();
      f.get(p.detailScale);
      f.get(p.drawMask);
      f.get(p.drawGroupId);
    }
    if (version == 0) {
      for (Str& m : n.material) m = StrZ8(f);
    } else if (version <= 4) {
      for (Str& m : n.material) f.getStr32(m);
    } else {
      for (Int i = 1; i <= 3; i++) f.getAssetID(n.material[i]);
      f.getAssetID(n.material[0]);
      UInt count = f.getVarUInt();
      if (!Fits(f, count, 1)) return false;
      p.variations.setNum(Int(count));
      for (UInt i = 0; i < count; i++) f.getAssetID(n.variations.New());
    }
    return f.ok() && geometryAndBuffers(f, p);
  }

  // The parts of old level records (mesh 1) and the oldest records (mesh 0).
  Bool oldPart(File& f, MeshPart& p, Bool oldest) {
    PartNames& n = names(p);
    Name(f, p, 16);
    Skip(f, 1);
    p.flags = OldFlags(f.getByte());
    if (oldest) {
      Char8 s[80];
      f.get(s, 80);
      s[79] = 0;
      n.material[0] = s;
    } else {
      for (Str& m : n.material) m = StrZ8(f);
    }
    return f.ok() && geometryAndBuffers(f, p);
  }

  Bool level(File& f, MeshLevel& l) {
    if (f.getVarUInt() != 0) return false;
    UInt count = f.getT<UInt>();
    Flt distance = f.getT<Flt>();
    if (!Fits(f, count, 16)) return false;
    l.create(Int(count));
    l.distance = distance;
    for (MeshPart& p : l.parts)
      if (!part(f, p)) return false;
    return f.ok();
  }

  Bool oldLevel(File& f, MeshLevel& l) {
    UInt count = f.getT<UInt>();
    if (!Fits(f, count, 16)) return false;
    l.create(Int(count));
    for (MeshPart& p : l.parts)
      if (!oldPart(f, p, false)) return false;
    return f.ok();
  }

  // A name of the record that the archives lack is told once and left
  // out: the mesh is drawn without that material, skeleton or group list.
  static void Tell(CChar8* type, const Str& name) {
    LogOnce(Str("mesh: Can't load ") + type + " \"" + name + "\". Drawn without it.");
  }
  static void FindMaterial(MaterialPtr& m, const Str& name, CChar* path) {
    if (!m.get(name, path)) Tell("Material", name);
  }

  // What the parts name, now that the record is whole.
  void resolve(CChar* path) {
    if (!resolving) return;
    for (PartNames& n : parts) {
      MeshPart& p = *n.part;
      for (Int i = 0; i < 4; i++) {
        MaterialPtr& m = i ? p.multi[i - 1] : p.own.material;
        if (n.material[i].is()) FindMaterial(m, n.material[i], path);
        else m.clear();
      }
      for (Int i = 0; i < p.variations.elms(); i++)
        if (n.variations[i].is()) FindMaterial(p.variations[i].material, n.variations[i], path);
      p.setCombination();
      p.setShader(0);
    }
  }

  Bool variations(File& f, Mesh& m) {
    UInt count = f.getVarUInt();
    if (!count) return f.ok();
    UInt bytes = f.getVarUInt();
    if (!bytes || !Fits(f, count, 5) || !Fits(f, bytes, 1)) return false;
    m._variations.setNum(Int(count));
    for (Mesh::VariationEntry& e : m._variations) {
      e.id = f.getT<Int>();
      UInt at = f.getVarUInt();
      if (at >= bytes) return false;  // inside the block
      e.name = Int(at);
    }
    if (!Fits(f, bytes, 1)) return false;
    m._variation_names.setNum(Int(bytes));
    f.get(m._variation_names.data(), Int(bytes));
    return f.ok() && !m._variation_names.last();  // every name ends inside the block
  }

  Bool mesh(File& f, Mesh& m) {
    m.del();
    UInt version = f.getVarUInt();
    if (!f.ok() || version > MeshVersion) return false;
    UInt further = 0;
    if (version <= 2) Skip(f, 1);
    if (version == 0) {
      UInt count = f.getT<UInt>();
      f.get(m.box);
      if (!Fits(f, count, 16)) return false;
      m.MeshLevel::create(Int(count));
      for (MeshPart& p : m.parts)
        if (!oldPart(f, p, true)) return false;
    } else {
      f.get(m.box);
      if (version >= 3) f.get(m.center);
      further = version == 6 ? f.getVarUInt() : f.getByte();
      if (!Fits(f, ULong(further) + 1, 4)) return false;
      m.lods.setNum(Int(further));
      for (Int l = 0; l <= Int(further); l++)
        if (!(version == 1 ? oldLevel(f, m.level(l)) : level(f, m.level(l)))) return false;
      if (version == 1)
        for (Int l = 0; l <= Int(further); l++) m.level(l).distance = 0;
    }
    if (version <= 2) m.center = m.box.center();
    if (version >= 4 && version <= 5) {
      if (!m.boneMap.loadOld(f)) return false;
      f.getStr32(skeleton);
      if (version == 5) f.getStr32(groups);
    } else if (version == 6) {
      if (!m.boneMap.load(f) || !variations(f, m)) return false;
      f.getAssetID(skeleton);
      f.getAssetID(groups);
    }
    return f.ok();
  }

  void resolveMesh(Mesh& m, CChar* path) {
    if (!resolving) return;
    resolve(path);
    if (skeleton.is()) {
      Skeleton* s = Skeletons.get(skeleton(), path, false);
      if (s) m.skeleton(s);
      else Tell("Skeleton", skeleton);
    }
    if (groups.is()) {
      Enum* e = Enums.get(groups(), path, false);
      if (e) m.setDrawGroupEnum(e, false);
      else Tell("Enum", groups);
    }
    if (m.levels() > 1) m.setShader();
  }
};

namespace {

void WritePart(File& f, const MeshPart& p, CChar* path) {
  f.putVarUInt(PartVersion);
  f.put(p.name, 32);
  f.putByte(p.flags);
  f.put(p.detailScale);
  f.put(p.drawMask);
  f.put(p.drawGroupId);
  auto material = [&](const MaterialPtr& m) { PutAsset(f, CacheName(Materials, m(), path)); };
  for (const MaterialPtr& m : p.multi) material(m);
  material(p.own.material);
  f.putVarUInt(UInt(p.variations.elms()));
  for (const MeshVariation& v : p.variations) material(v.material);
  p.base.saveData(f);
  WriteBuffers(f, p.render);
}

void WriteLevel(File& f, const MeshLevel& l, CChar* path) {
  f.putVarUInt(0);
  f.put(UInt(l.parts.elms()));
  f.put(l.distance);
  for (const MeshPart& p : l.parts) WritePart(f, p, path);
}

} // namespace

static Bool ReadGroup(File& f, MeshGroup& g, CChar* path, Bool resolve);

/******************************************************************************/
// Meshes

static Bool ReadMesh(File& f, Mesh& m, CChar* path, Bool resolve) {
  MeshFileReader r;
  r.resolving = resolve;
  if (r.mesh(f, m)) {
    r.resolveMesh(m, path);
    return true;
  }
  m.del();
  return false;
}

Bool Mesh::loadData(File& f, CChar* path) { return ReadMesh(f, *this, path, true); }

Bool Mesh::saveData(File& f, CChar* path) const {
  f.putVarUInt(MeshVersion);
  f.put(box);
  f.put(center);
  f.putVarUInt(UInt(lods.elms()));
  for (Int l = 0; l < levels(); l++) WriteLevel(f, level(l), path);
  boneMap.save(f);
  f.putVarUInt(UInt(_variations.elms()));
  if (_variations.elms()) {
    f.putVarUInt(UInt(_variation_names.elms()));
    for (const VariationEntry& e : _variations) {
      f.put(e.id);
      f.putVarUInt(UInt(e.name));
    }
    f.put(_variation_names.data(), _variation_names.elms());
  }
  PutAsset(f, CacheName(Skeletons, _skeleton, path));
  PutAsset(f, CacheName(Enums, drawGroups, path));
  return f.ok();
}

Bool Mesh::save(File& f, CChar* path) const {
  f.put("MESH", 4);
  return saveData(f, path);
}

static Bool LoadMesh(File& f, Mesh& mesh, CChar* path, Bool resolve) {
  Byte m[4];
  if (f.get(m, 4)) {
    if (Magic(m, "MESH")) return ReadMesh(f, mesh, path, resolve);
    if (Magic(m, "MSHG")) {
      MeshGroup group;
      if (ReadGroup(f, group, path, resolve)) {
        mesh.create(group);
        return true;
      }
    } else if (Magic(m, "MSHB") || Magic(m, "MSHR") || Magic(m, "MSHL")) {
      MeshFileReader r;
      r.resolving = resolve;
      mesh.create(1);
      Bool ok = Magic(m, "MSHB") ? mesh.parts[0].base.load(f)
                : Magic(m, "MSHR") ? ReadBuffers(f, mesh.parts[0].render)
                                   : r.level(f, mesh);
      if (ok && f.ok()) {
        r.resolve(path);
        mesh.setBox();
        return true;
      }
    }
  }
  mesh.del();
  return false;
}

Bool Mesh::load(File& f, CChar* path) { return LoadMesh(f, *this, path, true); }

Bool ReadMeshFile(File& f, Mesh& mesh) { return LoadMesh(f, mesh, nullptr, false); }

Bool Mesh::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name)());
  del();
  return false;
}

Mesh& Mesh::create(const MeshGroup& group, MeshComponent flag_and) {
  return create(group.meshes.data(), group.meshes.elms(), flag_and);
}

// A mesh seen as geometry: its base level's parts merged.
Bool MeshBase::load(File& f, CChar* path) {
  Byte magic[4];
  if (f.get(magic, 4)) {
    if (Magic(magic, "MSHB")) return load(f);
    if (Magic(magic, "MESH")) {
      Mesh mesh;
      if (mesh.loadData(f, path)) {
        create(mesh, COMP_ALL, false);
        return true;
      }
    }
  }
  del();
  return false;
}

/******************************************************************************/
// Groups

MeshGroup& MeshGroup::del() {
  meshes.del();
  box.zero();
  return *this;
}

MeshGroup& MeshGroup::setShader() {
  for (Int i = meshes.elms() - 1; i >= 0; i--) meshes[i].setShader();
  return *this;
}

// The group body after its magic.
static Bool ReadGroup(File& f, MeshGroup& g, CChar* path, Bool resolve) {
  UInt version = f.getVarUInt(), count = 0;
  if (version == 0) {
    Skip(f, 1);
    count = f.getT<UInt>();
    f.get(g.box);
  } else if (version <= GroupVersion) {
    f.get(g.box);
    count = f.getVarUInt();
  }
  if (version > GroupVersion || !Fits(f, count, 2)) return false;
  g.meshes.setNum(Int(count));
  for (Mesh& m : g.meshes) {
    if (version == 1 && f.getVarUInt() != 0) return false;  // a marker of a form never written
    if (!ReadMesh(f, m, path, resolve)) return false;
    if (version == 1) m.keepVariation(m.variationFind(f.getT<Int>()));
  }
  return f.ok();
}

Bool MeshGroup::load(File& f, CChar* path) {
  del();
  Byte m[4];
  if (f.get(m, 4)) {
    if (Magic(m, "MSHG") && ReadGroup(f, *this, path, true)) return true;
    if (Magic(m, "MESH")) {
      meshes.setNum(1);
      if (meshes[0].loadData(f, path)) {
        box = meshes[0].box;
        return true;
      }
    }
  }
  del();
  return false;
}

Bool MeshGroup::loadAdd(File& f, CChar* path) {
  if (!meshes.elms()) return load(f, path);
  MeshGroup more;
  if (!more.load(f, path)) return false;
  if (more.meshes.elms()) {
    box.include(more.box);
    Int at = meshes.elms();
    meshes.setNum(at + more.meshes.elms());
    for (Int i = 0; i < more.meshes.elms(); i++) Swap(meshes[at + i], more.meshes[i]);
  }
  return true;
}

Bool MeshGroup::save(File& f, CChar* path) const {
  f.put("MSHG", 4);
  f.putVarUInt(GroupVersion);
  f.put(box);
  f.putVarUInt(UInt(meshes.elms()));
  for (const Mesh& m : meshes) m.saveData(f, path);
  return f.ok();
}

} // namespace ZR
