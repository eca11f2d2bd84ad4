// Object templates: the building gizmo's, over a mesh of its own, the
// twelve edges of a cube a little larger than a sound block (blocks are
// unit cubes about their centre), so the edited block shows through its
// frame. The local player's is the avatars' (content_avatar.cpp).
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

// The edges of a cube of half size h about the origin, each a bar of
// half thickness t.
Bool FrameMesh(Flt h, Flt t, Memc<Byte>& out) {
  MeshBase edges[12];
  Int n = 0;
  for (Int axis = 0; axis < 3; axis++)
    for (Int corner = 0; corner < 4; corner++) {
      Flt a = corner & 1 ? h : -h, b = corner & 2 ? h : -h;
      Vec centre = axis == 0 ? Vec(0, a, b) : axis == 1 ? Vec(a, 0, b) : Vec(a, b, 0);
      Vec half = axis == 0 ? Vec(h + t, t, t) : axis == 1 ? Vec(t, h + t, t) : Vec(t, t, h + t);
      edges[n++].createBox(Box(centre - half, centre + half), COMP_NORMAL);
    }
  Mesh mesh;
  mesh.create(1);
  mesh.parts[0].base.create(edges, n);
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
  if (!FrameMesh(0.52f, 0.02f, gizmo)) {
    error = "Can't write the gizmo's frame mesh";
    return false;
  }
  return AddEntry(pak, Str8(assetIds::gizmoMesh.asFileName()), gizmo, error) &&
         AddEntry(pak, Str8(assetIds::gizmoTemplate.asFileName()), TemplateFile(assetIds::gizmoMesh), error);
}

} // namespace ZR::ContentTool
