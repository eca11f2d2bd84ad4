// The building items' content (content_world_objects.h): the dome every
// spawned dome is made from (a wide half-ball shell over its own
// translucent material, no body, so players walk in and out), the minimap's
// four blueprint icons, and the world's four blueprints (content_world.h),
// one of each kind, with "ID", "fixedPos" and "gameID": each on a template
// of its own, a cube whose every face shows its item's icon (the picture
// the item's card shows) upright to a player looking at it.

#include <cmath>
#include <cstdio>
#include <vector>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "math/shapes.h"
#include "mesh/mesh.h"
#include "tools/content/content.h"
#include "tools/content/content_world_objects.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/material/material_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/world/template_params.h"
#include "world/physics/phys_body.h"

namespace ZR::ContentTool {

namespace {

UID Id(const char* name) { return assetIds::contentId(name); }

const UID DomeMesh = Id("building/dome/mesh");
const UID BlueprintBody = Id("building/blueprint/body");
constexpr Flt BlueprintSize = 0.8f;  // the cube's side
constexpr Flt DomeRadius = 12;

Bool Stage(PakWriter& pak, StagedAssets& staged, const UID& id, const Memc<Byte>& bytes, Str8& error) {
  return staged.add(id, bytes, error) && AddEntry(pak, IdPath(id), bytes, error);
}

// A mesh of one part over its material, which must be staged already.
Bool StageMesh(PakWriter& pak, StagedAssets& staged, const UID& id, const UID& material,
               MeshBase& (*shape)(MeshBase& base), Str8& error) {
  Mesh mesh;
  mesh.create(1);
  shape(mesh.parts[0].base);
  mesh.parts[0].own.material.require(material);
  mesh.setBox();
  File f;
  f.writeMem();
  if (!MeshBuffers(mesh) || !mesh.save(f, nullptr)) {
    error = "Can't write a building item's mesh";
    return false;
  }
  return Stage(pak, staged, id, FileBytes(f), error);
}

MeshBase& DomeShape(MeshBase& b) { return b.createHalfBall(Ball(DomeRadius, Vec(0)), COMP_NORMAL); }

// A blueprint's ids, by its item.
UID BlueprintId(CChar8* what, Int item) {
  char name[48];
  std::snprintf(name, sizeof(name), "building/blueprint/%d/%s", item, what);
  return Id(name);
}

// The cube, each face's picture upright and unmirrored seen from outside:
// on the sides up is +y, on the top and the bottom +z and -z.
MeshBase& BlueprintShape(MeshBase& b) {
  const Flt h = BlueprintSize / 2;
  b.createBox(Box(Vec(-h), Vec(h)), MeshComponent(COMP_NORMAL | COMP_TEXCOORD0));
  for (Int i = 0; i < b.vtx._elms; i++) {
    const Vec& p = b.vtx.pos[i];
    Vec n = b.vtx.nrm[i];
    n.normalize();
    Vec up = std::abs(n.y) > 0.5f ? Vec(0, 0, n.y > 0 ? 1.0f : -1.0f) : Vec(0, 1, 0);
    Vec right = Cross(up, -n);  // to a viewer looking at the face along -n
    b.vtx.tex0[i] = Vec2(0.5f + Dot(p, right) / BlueprintSize, 0.5f - Dot(p, up) / BlueprintSize);
  }
  return b;
}

// The minimap's icon of a kind: a small sheet in the kind's outline colour.
GuiTool::Picture Icon(const Color& c) {
  GuiTool::Picture p(16, 16, Color(0, 0, 0, 0));
  p.fill(3, 1, 13, 15, Color(255, 255, 255, 230));
  p.fill(4, 2, 12, 14, c);
  return p;
}

} // namespace

Bool AddBuildingAssets(PakWriter& pak, StagedAssets& staged, Str8& error) {
  // Blended, so that the dome's alpha (its glow) shows the world through it.
  MaterialSource shell;
  shell.color = Vec4(0.5f, 0.8f, 0.8f, 1);
  shell.technique = 5;
  if (!Stage(pak, staged, assetIds::domeMaterial(), MaterialFile(shell), error) ||
      !StageMesh(pak, staged, DomeMesh, assetIds::domeMaterial(), DomeShape, error))
    return false;
  PhysBody body;
  body.parts.setNum(1);
  body.parts[0].type = PHYS_SHAPE;
  body.parts[0].shape = Shape(Box(Vec(-BlueprintSize / 2), Vec(BlueprintSize / 2)));
  body.parts[0].density = 1;
  body.setBox();
  File body_file;
  body_file.writeMem();
  if (!body.save(body_file, nullptr)) {
    error = "Can't write the blueprint's body";
    return false;
  }
  if (!Stage(pak, staged, BlueprintBody, FileBytes(body_file), error) ||
      !Stage(pak, staged, assetIds::domeTemplate(), TemplateFile(DomeMesh, UID(), assetIds::objDomeType(), "OBJ_DOME"),
             error))
    return false;
  // Each blueprint's material names its item's icon, which the catalogue's
  // content adds to the archive: staged here only, for the material to load.
  for (const WorldBlueprint& b : WorldBlueprints) {
    UID icon;
    Memc<Byte> icon_file = ItemIconFile(b.item, icon);
    const UID material = BlueprintId("material", b.item), mesh = BlueprintId("mesh", b.item);
    MaterialSource face;
    face.col = IdPath(icon);
    face.glow = 0.2f;
    if (!staged.add(icon, icon_file, error) || !Stage(pak, staged, material, MaterialFile(face), error) ||
        !StageMesh(pak, staged, mesh, material, BlueprintShape, error) ||
        !Stage(pak, staged, BlueprintId("template", b.item),
               TemplateFile(mesh, BlueprintBody, assetIds::objBlueprintType, "OBJ_BLUEPRINT"), error))
      return false;
  }
  const Color kinds[4] = {Color(255, 0, 0), Color(0, 0, 255), Color(0, 255, 0), Color(0, 255, 0)};
  for (Int i = 0; i < 4; i++)
    if (!AddPicture(pak, assetIds::blueprintIcon(i), Icon(kinds[i]), error)) return false;
  return true;
}

void PlaceBuildingObjects(Int ax, Int az, Game::Area::Data& data) {
  for (const WorldBlueprint& p : WorldBlueprints) {
    Vec at = WorldSpawn + p.offset;
    if (Int(std::floor(at.x / WorldAreaSize)) != ax || Int(std::floor(at.z / WorldAreaSize)) != az) continue;
    Game::AreaRecord& r = data.objects.New();
    r.object.base = ObjectPtr().require(BlueprintId("template", p.item).asFileName());
    r.object.flags = Object::OwnScale | Object::OwnAlign | Object::OwnPlacement;
    r.object.placement = Placement::WorldObject;
    r.object.align = 0;
    r.object.matrix = Matrix(Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)), at);
    r.object.params.New() = IntParam(u"ID", p.item);
    if (p.fixedPos >= 0) r.object.params.New() = BoolParam(u"fixedPos", p.fixedPos != 0);
    r.object.params.New() = IntParam(u"gameID", p.gameID);
    r.object.sortParams();
    char name[40];
    std::snprintf(name, sizeof(name), "building/blueprint/record/%d", p.gameID);
    r.id = Id(name);
  }
}

} // namespace ZR::ContentTool
