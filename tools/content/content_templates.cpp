// Object templates: the building gizmo's, over a capsule mesh of its own
// (a tube closed by two balls) until the gizmo gets its real one. The
// local player's is the avatars' (content_avatar.cpp).
//
// Templates are written as a body that names its mesh by path (the
// template writer of tools/world): the engine's own `Object::save` names it
// by the id of a mesh already loaded through the cache, which a writer of
// a pak that does not exist yet has no way to load.

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "math/shapes.h"
#include "mesh/mesh.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/world/world_writer.h"

namespace ZR::ContentTool {

namespace {

// Standing on y 0, radius r, total height h.
Bool CapsuleMesh(Flt r, Flt h, Memc<Byte>& out) {
  MeshBase parts[3];
  parts[0].createTube(Tube(r, h - 2 * r, Vec(0, h / 2, 0), Vec(0, 1, 0)), COMP_NORMAL);
  parts[1].createBall(Ball(r, Vec(0, r, 0)), COMP_NORMAL);
  parts[2].createBall(Ball(r, Vec(0, h - r, 0)), COMP_NORMAL);
  Mesh mesh;
  mesh.create(1);
  mesh.parts[0].base.create(parts, 3);
  mesh.setBox();
  File f;
  f.writeMem();
  if (!MeshBuffers(mesh) || !mesh.save(f, nullptr)) return false;
  out = FileBytes(f);
  return true;
}

} // namespace

Bool AddTemplateContent(PakWriter& pak, Str8& error) {
  Memc<Byte> gizmo;
  if (!CapsuleMesh(0.25f, 1.0f, gizmo)) {
    error = "Can't write a capsule mesh";
    return false;
  }
  return AddEntry(pak, Str8(assetIds::gizmoMesh.asFileName()), gizmo, error) &&
         AddEntry(pak, Str8(assetIds::gizmoTemplate.asFileName()), TemplateFile(assetIds::gizmoMesh), error);
}

} // namespace ZR::ContentTool
