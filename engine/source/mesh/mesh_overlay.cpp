// (drawing is the renderer's: renderer/mesh_draw.cpp)

#include "mesh/mesh_overlay.h"

#include "core/file.h"
#include "core/log.h"
#include "graphics/shader.h"
#include "mesh/asset_file.h"

namespace ZR {

namespace {

// The least a stored level takes: its distance and the smallest buffer
// body (an older version's two counts), so that the level count is weighed
// against the bytes left before anything is allocated.
constexpr ULong LevelBytesMin = 4 + 9;

Bool ReadOverlay(File& f, MeshOverlay& o, CChar* path, Bool resolve) {
  o.del();
  UInt version = f.getVarUInt();
  UInt count = f.getT<UInt>();
  if (!f.ok() || version != 0) return false;
  if (!count) return true;
  MeshOverlayHeader h;
  f.get(h);
  UID material = f.getUID();
  if (!f.ok() || ULong(count) * LevelBytesMin > ULong(Max(f.left(), Long(0)))) return false;
  o.center = h.center, o.box = h.box, o.matrix = h.matrix;
  o.levels.setNum(Int(count));
  for (MeshOverlayLevel& l : o.levels) {
    f.get(l.distance);
    if (!l.render.loadData(f)) return false;
  }
  if (resolve) {
    // A material the archives lack is told once and the overlay draws nothing.
    if (!o.material.get(IDName(material), path) && material.valid())
      LogOnce(Str("overlay: Can't load Material \"") + IDName(material) + "\". Drawn without it.");
    o.setShader();
  }
  return true;
}

} // namespace

MeshOverlay::MeshOverlay() { box.zero(); }

MeshOverlay& MeshOverlay::del() {
  levels.del();
  material.clear();
  center.zero();
  box.zero();
  matrix = MatrixIdentity;
  tech = nullptr;
  return *this;
}

Bool MeshOverlay::load(File& f, CChar* path) {
  if (ReadOverlay(f, *this, path, true) && f.ok()) return true;
  del();
  return false;
}

Bool ReadMeshOverlay(File& f, MeshOverlay& overlay) {
  if (ReadOverlay(f, overlay, nullptr, false) && f.ok()) return true;
  overlay.del();
  return false;
}

Bool MeshOverlay::save(File& f) const {
  f.putVarUInt(0);
  f.put(UInt(levels.elms()));
  if (!levels.elms()) return f.ok();
  f.put(MeshOverlayHeader{center, box, matrix});
  f.putUID(material ? Materials.id(material()) : UIDZero);
  for (const MeshOverlayLevel& l : levels) {
    f.put(l.distance);
    l.render.saveData(f);
  }
  return f.ok();
}

MeshOverlay& MeshOverlay::setShader() {
  tech = nullptr;
  if (levels.elms() && material && material->col_map)
    tech = Shaders.require(u"Overlay")->getTech(material->nrm_map ? "T01" : "T00");
  return *this;
}

Int MeshOverlay::drawLevel(const Matrix& object_matrix) const {
  if (levels.elms() < 2) return 0;
  Flt f = LodDist2(center, object_matrix);
  for (Int i = levels.elms() - 1; i >= 0; i--)
    if (levels[i].distance <= f) return i;
  return 0;
}

} // namespace ZR
