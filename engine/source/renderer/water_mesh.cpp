// Sections: making | the record | drawing | the water above a point

#include "renderer/water_mesh.h"

#include "core/file.h"
#include "graphics/display.h"
#include "math/frustum.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/water.h"

namespace ZR {

/******************************************************************************/
// Making

WaterMesh& WaterMesh::create() {
  depth = 0;
  lake = false;
  box = Box(Vec(0, 0, 0), Vec(0, 0, 0));
  base.del();
  render.del();
  material.clear();
  return *this;
}

// Clears the old state first, then copies the surface into `base`, whose positions and faces
// `under` reads later, and builds `render` from that copy. If the build fails, the mesh is left
// empty instead of holding a surface it can't draw.
Bool WaterMesh::create(const MeshBase& surface, Bool is_lake, Flt water_depth, const WaterMaterialPtr& m) {
  create();
  base.create(surface);
  if (!render.create(base)) {
    create();
    return false;
  }
  base.getBox(box);
  lake = is_lake;
  depth = water_depth;
  material = m;
  return true;
}

/******************************************************************************/
// The record

Bool WaterMesh::save(File& f, const Str& path) const {
  // The version comes first, and the fields follow in the order `loadData` reads them; a change to
  // one side needs the same change to the other.
  f.putVarUInt(0);
  f.putByte(lake);
  f.put(depth);
  f.put(&box, Int(sizeof(box)));
  base.saveData(f);
  render.saveData(f);
  f.putStr(material ? WaterMaterials.name(material(), path()) : u"");
  return f.ok();
}

// Hands the material's name back without looking it up, which `load` does afterwards. Every
// failure path leaves the mesh empty.
Bool WaterMesh::loadData(File& f, Str& material_name) {
  create();
  material_name.clear();
  if (f.getVarUInt() != 0) return false;
  lake = f.getByte() != 0;
  f.get(depth);
  f.get(&box, Int(sizeof(box)));
  if (!f.ok() || !base.load(f) || !render.loadData(f)) {
    create();
    return false;
  }
  // The name is the last field, so a record cut short here drops a surface that had already
  // loaded.
  f.getStr(material_name);
  if (!f.ok()) {
    create();
    return false;
  }
  return true;
}

Bool WaterMesh::load(File& f, const Str& path) {
  Str name;
  if (!loadData(f, name)) return false;
  if (name.is()) material.get(name, path());
  if (Display.created()) WaterShader.load();
  return true;
}

/******************************************************************************/
// Drawing

const WaterMaterial& WaterMesh::materialUsed() const { return material ? *material : Water.material; }

void WaterMesh::draw() const {
  WaterClass& w = Water;
  switch (w.pass) {
    case 0: {
      // Tested before `begin`, so a mesh that is off screen or not drawable doesn't open a water
      // batch.
      if (!Frustum.test(box) || !render.drawable()) return;
      w.begin();  // first: it settles the light's shadow cascades
      Bool f = materialUsed().reflectionMap();
      ShaderTech* tech;
      if (w.deferred) tech = (lake ? WaterShader.Lake : WaterShader.River)[f];
      else tech = (lake ? WaterShader.LakeL : WaterShader.RiverL)[w.lightVariant][w.depthAvailable][f];
      if (!tech) return;
      materialUsed().set();
      tech->begin();
      render.set().draw();
    } break;

    case 1:
      if (flat() && box.min.y <= CameraMatrix.pos.y && Frustum.test(box) && render.drawable())
        Renderer.requestMirror(Vec(0, box.max.y, 0), Vec(0, 1, 0), 0, w.reflectionShadows, w.reflectionShrink);
      break;

    case 2: {
      Vec probe = CameraMatrix.pos;
      // Lowering the probe makes a camera slightly above the surface count as under it. With
      // `from` 0.1 and the camera at 5.1, the probe is at 4.9; a surface at 5 gives d = 0.1, and
      // the plane goes back to 4.9 + 0.1 = 5.
      probe.y -= Display.viewMain.from + 0.1f;
      Flt d;
      if (under(probe, &d)) w.setUnderCandidate(Plane(Vec(probe.x, probe.y + d, probe.z), Vec(0, 1, 0)), &materialUsed());
    } break;

    default: break;
  }
}

/******************************************************************************/
// The water above a point
// Faces are tested in the xz plane; a face that is not flat gives the
// surface's height at the point by its barycentric weights.

namespace {

Vec2 XZ(const Vec& v) { return Vec2(v.x, v.z); }

// Writes `height` only on a hit. Corner heights 1, 2 and 4 with weights 0.5, 0.25 and 0.25 give 2.
Bool HeightOnTri(const Vec& a, const Vec& b, const Vec& c, const Vec2& p, Flt& height) {
  Tri2 t(XZ(a), XZ(b), XZ(c));
  if (!Inside(p, t)) return false;
  Vec w = TriBlend(p, t);
  height = a.y * w.x + b.y * w.y + c.y * w.z;
  return true;
}

} // namespace

Bool WaterMesh::under(const Vec& pos, Flt* below) const {
  if (pos.x < box.min.x || pos.x > box.max.x || pos.z < box.min.z || pos.z > box.max.z) return false;
  // The box holds only the surface, so its lower limit is extended by the depth: a box from 2 to 3
  // with depth 4 accepts -2 to 3.
  if (pos.y > box.max.y || pos.y < box.min.y - depth) return false;
  const Vec* v = base.vtx.pos;
  if (!v) return false;
  Vec2 p = XZ(pos);
  Flt height = 0;
  Bool found = false;
  // The search stops at the first face containing the point, triangles before quads.
  for (Int i = 0; i < base.tri.elms() && !found; i++) {
    const IntVec& t = base.tri.ind[i];
    found = HeightOnTri(v[t.x], v[t.y], v[t.z], p, height);
  }
  for (Int i = 0; i < base.quad.elms() && !found; i++) {
    const IntVec4& q = base.quad.ind[i];
    found = HeightOnTri(v[q.x], v[q.y], v[q.z], p, height) || HeightOnTri(v[q.x], v[q.z], v[q.w], p, height);
  }
  if (!found) return false;
  if (flat()) {
    if (below) *below = box.max.y - pos.y;
    return true;
  }
  Flt d = height - pos.y;
  // Measured from the local height, unlike the box test: at height 3 and depth 4, y = 3 is inside
  // and y = -1 is not.
  if (d < 0 || d >= depth) return false;
  if (below) *below = d;
  return true;
}

} // namespace ZR
