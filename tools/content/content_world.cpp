// The world the server sends players into: an island of 8 x 8 areas in a
// lake, with a flat plaza round the spawn. Each area has its heightmap, a
// static body of the ground and a path mesh built from the ground by the
// path tools; the world's "Settings" name its environment. Beside it: the
// minimap set (one image over the whole island) and the water material.
//
// A square of the plaza east of the spawn is fast ground: its four quarters
// carry the four fast-ground materials as the heightmap's materials (which
// the avatar's walking speed reads) and as quads just above the drawn
// ground.
//
// The ground is a function of the position, so neighbouring areas agree on
// their common edge. Water stands at height 0 (the global water plane the
// game switches on): what lies below it is lake bed, not walkable.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "image/image.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "tools/content/content.h"
#include "tools/content/content_world_objects.h"
#include "tools/material/material_writer.h"
#include "tools/gui/gui_writer.h"
#include "tools/navmesh/navmesh_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/water/water_writer.h"
#include "tools/world/world_writer.h"
#include "world/environment.h"
#include "world/game/area.h"
#include "world/path/path_mesh.h"
#include "world/physics/phys_body.h"

namespace ZR::ContentTool {

namespace {

using Game::Area;
using GuiTool::Picture;

constexpr Int Areas = WorldAreas;           // along each side
constexpr Flt AreaSize = WorldAreaSize;     // world units
constexpr Int Samples = 33;                 // heightmap samples per area side, edge to edge
constexpr Flt PlazaRadius = 16, ShoreFall = 3.0f / 80;  // from the plaza's edge the ground reaches the water 80 units out
constexpr Flt LakeBed = -8;
constexpr Flt NavStep = 2;                  // the path mesh's ground triangles, units per side

Flt Ground(Flt x, Flt z) {
  Flt r = std::hypot(x - WorldSpawn.x, z - WorldSpawn.z);
  if (r <= PlazaRadius) return WorldSpawn.y;
  Flt rise = std::min((r - PlazaRadius) / 20, 1.0f);  // the hills start gently at the plaza's edge
  Flt hills = 1.5f * std::sin(x * 0.11f) * std::cos(z * 0.09f) * rise;
  return std::max(WorldSpawn.y - (r - PlazaRadius) * ShoreFall + hills, LakeBed);
}

// The ground's colours: grass, the plaza's paving (a slate grey) and
// the paths' packed earth, apart from each other, from the buildings' warm
// walls and from the sky, and none the saturated yellow of a quest mark
// under any hour's light. They are the colours the renderer lights; the
// window's sRGB encoding shows them brighter (the grass at noon as 89, 149,
// 69, the paving as a slate grey of 115, 122, 140, a path as 144, 94, 57).
const UID GrassMaterial = assetIds::contentId("world/ground/grass");
const UID PlazaMaterial = assetIds::contentId("world/ground/plaza");
const UID PathMaterial = assetIds::contentId("world/ground/path");
constexpr Vec4 GrassColor(0.1f, 0.3f, 0.06f, 1), PlazaColor(0.17f, 0.19f, 0.26f, 1), PathColor(0.28f, 0.11f, 0.04f, 1);

// The path mesh's ground: two triangles per step, walkable above the water.
Memc<NavTriangle> GroundTriangles(Int ax, Int az) {
  Memc<NavTriangle> tris;
  Flt margin = 4;  // the tile's border cells see a little beyond the area
  Flt x0 = ax * AreaSize - margin, z0 = az * AreaSize - margin;
  Int steps = Int((AreaSize + 2 * margin) / NavStep);
  for (Int j = 0; j < steps; j++)
    for (Int i = 0; i < steps; i++) {
      Flt x = x0 + i * NavStep, z = z0 + j * NavStep;
      Vec a(x, Ground(x, z), z), b(x, Ground(x, z + NavStep), z + NavStep);
      Vec c(x + NavStep, Ground(x + NavStep, z + NavStep), z + NavStep), d(x + NavStep, Ground(x + NavStep, z), z);
      Byte area = std::min({a.y, b.y, c.y, d.y}) > 0.2f ? 1 : 0;
      NavAddQuad(tris, a, b, c, d, area);
    }
  return tris;
}

// The ground's grid over area (ax, az): the heightmap's samples as quads.
// The grid lies in x, y with its faces towards -z; taking its y as the
// world's z mirrors it, which turns the faces up.
void GroundGrid(Int ax, Int az, MeshBase& base, MeshComponent comps) {
  base.createGrid(Samples, Samples, comps);
  for (Int i = 0; i < base.vtx._elms; i++) {
    Vec& p = base.vtx.pos[i];
    Flt x = (ax + p.x) * AreaSize, z = (az + p.y) * AreaSize;
    p = Vec(x, Ground(x, z), z);
  }
}

// The drawn ground: the grid with its normals.
void GroundMesh(Int ax, Int az, MeshGroup& group) {
  group.meshes.setNum(1);
  Mesh& mesh = group.meshes[0];
  mesh.create(1);
  MeshBase& base = mesh.parts[0].base;
  GroundGrid(ax, az, base, MeshComponent(COMP_NORMAL | COMP_TEXCOORD0));
  base.setNormals();
  mesh.setBox();
  group.box = mesh.box;
}

// The ground's body: the drawn grid itself, one triangle mesh, so that
// feet stand on the ground that is seen and a walk meets no edge it can not
// see. (Columns topped at the ground's height in the middle of 4-unit
// cells rose by up to 0.8 from one to the next on the hills, above a
// walker's step, and held the avatar at a ledge.) Its triangles are built
// where the world is loaded, from this source.
//
// The areas on the world's rim add a wall along their outer side, from
// below the lake bed to high above the water: past the rim there is no
// ground, and a swimmer that drifted out sank below the lake bed's edge,
// which then stood in its way back. The wall stops a walk or a swim at the
// rim, and turning round frees it.
constexpr Flt RimWallTop = 60, RimWallThickness = 1;

void GroundBody(Int ax, Int az, PhysBody& body) {
  const Flt x0 = ax * AreaSize, z0 = az * AreaSize, x1 = x0 + AreaSize, z1 = z0 + AreaSize;
  const Flt bottom = LakeBed - 2, t = RimWallThickness;  // each wall runs past the corners, which they close
  std::vector<Box> walls;
  if (ax == 0) walls.push_back(Box(Vec(x0 - t, bottom, z0 - t), Vec(x0, RimWallTop, z1 + t)));
  if (ax == Areas - 1) walls.push_back(Box(Vec(x1, bottom, z0 - t), Vec(x1 + t, RimWallTop, z1 + t)));
  if (az == 0) walls.push_back(Box(Vec(x0 - t, bottom, z0 - t), Vec(x1 + t, RimWallTop, z0)));
  if (az == Areas - 1) walls.push_back(Box(Vec(x0 - t, bottom, z1), Vec(x1 + t, RimWallTop, z1 + t)));

  body.parts.setNum(1 + Int(walls.size()));
  PhysMesh local;
  local.type = PHYS_MESH;
  local.base = new MeshBase;
  GroundGrid(ax, az, *local.base, COMP_NONE);
  local.setBox();
  PhysPart& ground = body.parts[0];
  PhysMesh::publish(local, ground.mesh);
  ground.type = PHYS_MESH;
  ground.density = 1;
  for (size_t i = 0; i < walls.size(); i++) {
    PhysPart& wall = body.parts[Int(i) + 1];
    wall.type = PHYS_SHAPE;
    wall.shape = Shape(walls[i]);
    wall.density = 1;
  }
  body.setBox();
}

/******************************************************************************/
// The ground's looks: grass over the whole ground, and laid just above it
// the plaza's paving (a disc, each area holding its quarter), the paths
// leading off the plaza and the fast ground's square. Each lies a little
// higher than what it covers, so that they never fight over a pixel.

constexpr Flt PlazaLift = 0.02f, PathLift = 0.03f, FastLift = 0.04f;
constexpr Flt PathWidth = 2.5f;

struct GroundLooks {
  MaterialPtr grass, plaza, path;
  MaterialPtr fast[4];
};

// The paths: from the plaza's edge to a point, each a straight line over
// the ground (the points, from the spawn, in WorldPaths).
Vec2 PathEnd(Int i) { return Vec2(WorldSpawn.x, WorldSpawn.z) + WorldPaths[i]; }
Vec2 PathStart(Int i) {
  Vec2 d = WorldPaths[i];
  d.normalize();
  return Vec2(WorldSpawn.x, WorldSpawn.z) + d * (PlazaRadius - 1);
}

// A grid's face points down the grid's z; its (x, y) taken as the world's
// (x, z) turns it up (see GroundMesh), and so does any turn of the two
// about the vertical. `place` maps the grid's corner square to the world.
template <typename F> void LaidGrid(MeshBase& base, Int cols, Int rows, F place) {
  base.createGrid(cols, rows, MeshComponent(COMP_NORMAL | COMP_TEXCOORD0));
  for (Int k = 0; k < base.vtx._elms; k++) base.vtx.pos[k] = place(base.vtx.pos[k].x, base.vtx.pos[k].y);
  base.setNormals();
}

// The plaza's quarter in area (ax, az): the spawn stands on the corner the
// four middle areas share.
Bool PlazaQuarter(Int ax, Int az, MeshBase& base) {
  Int sx = Int(WorldSpawn.x / AreaSize), sz = Int(WorldSpawn.z / AreaSize);
  if ((ax != sx && ax != sx - 1) || (az != sz && az != sz - 1)) return false;
  // From +x towards +z the angle grows: (radius, angle) turns like (x, z).
  Flt from = ax == sx ? (az == sz ? 0 : -PI_2) : (az == sz ? PI_2 : -PI);
  LaidGrid(base, 2, 17, [&](Flt u, Flt v) {
    Flt a = from + v * PI_2;
    return Vec(WorldSpawn.x + u * PlazaRadius * std::cos(a), WorldSpawn.y + PlazaLift,
               WorldSpawn.z + u * PlazaRadius * std::sin(a));
  });
  return true;
}

// The pieces of the paths whose middle lies in area (ax, az), a unit long
// each, draped over the ground.
Bool PathPieces(Int ax, Int az, MeshBase& base) {
  std::vector<std::unique_ptr<MeshBase>> pieces;
  for (Int i = 0; i < WorldPathCount; i++) {
    Vec2 a = PathStart(i), b = PathEnd(i), along = b - a;
    Flt length = along.length();
    along /= length;
    Vec2 across(along.y, -along.x);  // (across, along) turns like (x, z)
    Int steps = Int(std::ceil(length));
    for (Int k = 0; k < steps; k++) {
      Flt t0 = length * k / steps, t1 = length * (k + 1) / steps;
      Vec2 mid = a + along * ((t0 + t1) / 2);
      if (Int(std::floor(mid.x / AreaSize)) != ax || Int(std::floor(mid.y / AreaSize)) != az) continue;
      LaidGrid(*pieces.emplace_back(new MeshBase), 3, 2, [&](Flt u, Flt v) {
        Vec2 p = a + along * (t0 + v * (t1 - t0)) + across * ((u - 0.5f) * PathWidth);
        return Vec(p.x, Ground(p.x, p.y) + PathLift, p.y);
      });
    }
  }
  if (pieces.empty()) return false;
  std::vector<const MeshBase*> list;
  for (const auto& p : pieces) list.push_back(p.get());
  base.create(list.data(), Int(list.size()));
  return true;
}

// The fast ground's square, inside one area.
constexpr Flt FastX = 132, FastZ = 130, FastSize = 8;

// The ground's mesh gets its grass, and the parts laid over it.
void LayGroundLooks(Int ax, Int az, Area::Data& d, const GroundLooks& looks) {
  Mesh& ground = d.meshes.meshes[0];
  ground.parts[0].own.material = looks.grass;
  MeshBase plaza, paths;
  Bool has_plaza = PlazaQuarter(ax, az, plaza), has_paths = PathPieces(ax, az, paths);
  if (!has_plaza && !has_paths) return;
  Mesh laid;
  laid.create(1 + has_plaza + has_paths);
  laid.parts[0].base.create(ground.parts[0].base);
  laid.parts[0].own.material = looks.grass;
  Int n = 1;
  if (has_plaza) laid.parts[n].base.create(plaza), laid.parts[n++].own.material = looks.plaza;
  if (has_paths) laid.parts[n].base.create(paths), laid.parts[n++].own.material = looks.path;
  laid.setBox();
  Swap(ground, laid);
  d.meshes.box = ground.box;
}

void LayFastGround(Int ax, Int az, Area::Data& d, const MaterialPtr (&fast)[4]) {
  if (ax != Int(FastX / AreaSize) || az != Int(FastZ / AreaSize)) return;
  auto quarter = [](Flt x, Flt z) -> UInt {  // 1 to 4; 0 outside
    if (x < FastX || x > FastX + FastSize || z < FastZ || z > FastZ + FastSize) return 0;
    return 1 + (x >= FastX + FastSize / 2) + 2 * (z >= FastZ + FastSize / 2);
  };
  d.materialImage.create(Samples, Samples, 1, ImageType::I8, ImageMode::Soft, 1);
  for (Int v = 0; v < Samples; v++)
    for (Int u = 0; u < Samples; u++)
      d.materialImage.rawPixel(u, v, quarter((ax + Flt(u) / (Samples - 1)) * AreaSize, (az + Flt(v) / (Samples - 1)) * AreaSize));
  d.materials.setNum(5);  // entry 0, the rest of the ground, has none
  for (Int i = 0; i < 4; i++) d.materials[i + 1] = fast[i];

  Mesh& ground = d.meshes.meshes[0];
  Int laid = ground.parts.elms();
  Mesh patched;
  patched.create(laid + 4);
  for (Int i = 0; i < laid; i++) {
    patched.parts[i].base.create(ground.parts[i].base);
    patched.parts[i].own.material = ground.parts[i].own.material;
  }
  for (Int i = 0; i < 4; i++) {
    Flt x0 = FastX + (i % 2) * FastSize / 2, z0 = FastZ + (i / 2) * FastSize / 2;
    LaidGrid(patched.parts[laid + i].base, 2, 2, [&](Flt u, Flt v) {
      return Vec(x0 + u * FastSize / 2, WorldSpawn.y + FastLift, z0 + v * FastSize / 2);
    });
    patched.parts[laid + i].own.material = fast[i];
  }
  patched.setBox();
  Swap(ground, patched);
  d.meshes.box = ground.box;
}

Bool FillArea(Int ax, Int az, Area::Data& d, const GroundLooks& looks, Str8& error) {
  d.heightImage.create(Samples, Samples, 1, ImageType::F32, ImageMode::Soft, 1);
  for (Int v = 0; v < Samples; v++)
    for (Int u = 0; u < Samples; u++) {
      Flt x = (ax + Flt(u) / (Samples - 1)) * AreaSize, z = (az + Flt(v) / (Samples - 1)) * AreaSize;
      d.heightImage.floatColor(u, v, Vec4(Ground(x, z), 0, 0, 1));
    }
  GroundMesh(ax, az, d.meshes);
  LayGroundLooks(ax, az, d, looks);
  LayFastGround(ax, az, d, looks.fast);
  if (!MeshBuffers(d.meshes)) {
    error = "Can't pack the ground's buffers: no GPU device";
    return false;
  }
  PlaceWorldObjects(ax, az, d);
  PlaceBuildingObjects(ax, az, d);

  GroundBody(ax, az, d.phys);

  // Ground where too little is left to walk once the agent's radius is
  // taken off the shore (lake bed, a sliver of beach) gets no path mesh:
  // the build drops regions smaller than its smallest (64 cells).
  NavSettings nav;
  nav.tile_size = AreaSize;
  NavTile tile;
  tile.xy = IntVec2(ax, az);
  if (!NavRasterise(GroundTriangles(ax, az), nav, tile.xy, tile.chf)) {
    error = "Can't rasterise the ground for a path mesh";
    return false;
  }
  if (std::count_if(tile.chf.areas.begin(), tile.chf.areas.end(), [](Byte area) { return area != 0; }) < 64)
    return true;
  if (!NavBuildTile(tile.chf, nav.agent, tile.xy, 0, tile.held)) {
    error = "Can't build a path mesh";
    return false;
  }
  tile.saved = NavPathMesh(tile.held, tile.chf);
  File saved(tile.saved.data(), tile.saved.elms());
  d.pathMesh = new PathMesh;
  if (!d.pathMesh->load(saved)) {
    error = "Can't read a path mesh back";
    return false;
  }
  return true;
}

// The minimap: one image over all the areas, coloured by the ground. An
// image is drawn with its first row at the top, and the minimap puts north
// (the largest z) up: the rows run from north to south.
Picture MiniMapPicture() {
  constexpr Int Size = 256;
  Picture p(Size, Size, Color(0, 0, 0, 255));
  for (Int y = 0; y < Size; y++)
    for (Int x = 0; x < Size; x++) {
      Flt wx = (x + 0.5f) * Areas * AreaSize / Size, wz = (Size - y - 0.5f) * Areas * AreaSize / Size;
      Flt h = Ground(wx, wz);
      Flt r = std::hypot(wx - WorldSpawn.x, wz - WorldSpawn.z);
      p.at(x, y) = r <= PlazaRadius ? Color(200, 200, 190, 255)
                   : h <= 0         ? Color(40, 90, 160, 255)
                   : h < 0.6f       ? Color(220, 205, 150, 255)
                                    : Color(70, Byte(120 + std::min(h, 6.0f) * 10), 60, 255);
    }
  return p;
}

} // namespace

Flt IslandGround(Flt x, Flt z) { return Ground(x, z); }

Bool AddWorldContent(PakWriter& pak, Str8& error) {
  ScratchFolder scratch;
  if (scratch.path.empty()) {
    error = "Can't make a scratch folder";
    return false;
  }
  // The areas name the fast-ground materials, which must be loaded under
  // their archive names while the areas are saved.
  StagedAssets staged;
  GroundLooks looks;
  for (Int i = 0; i < 4; i++) {
    if (!staged.add(assetIds::fastGroundMaterials[i], FastGroundMaterialFile(i), error)) return false;
    looks.fast[i].require(assetIds::fastGroundMaterials[i]);
  }
  const struct {
    MaterialPtr& material;
    const UID id;
    Vec4 color;
  } grounds[] = {{looks.grass, GrassMaterial, GrassColor}, {looks.plaza, PlazaMaterial, PlazaColor},
                 {looks.path, PathMaterial, PathColor}};
  for (const auto& g : grounds) {
    MaterialSource m;
    m.color = g.color;
    m.reflect = 0;
    Memc<Byte> bytes = MaterialFile(m);
    if (!staged.add(g.id, bytes, error) || !AddEntry(pak, IdPath(g.id), bytes, error)) return false;
    g.material.require(g.id);
  }
  if (!AddWorldObjectAssets(pak, staged, error)) return false;
  std::vector<Area::Data> data(Areas * Areas);
  std::vector<WorldFolderArea> areas;
  for (Int i = 0; i < Areas * Areas; i++) {
    if (!FillArea(i % Areas, i / Areas, data[size_t(i)], looks, error)) return false;
    areas.push_back({IntVec2(i % Areas, i / Areas), &data[size_t(i)]});
  }
  Str env_name = assetIds::worldEnvironment.asFileName();
  std::string root = scratch.path + "/";
  if (!WriteWorldFolder(Str(Str8((root + Str8(WorldName())()).c_str())), AreaSize, areas, 32,
                        env_name)) {
    error = "Can't write the world's folder";
    return false;
  }

  File env;
  env.writeMem();
  // Bloom only from what is truly bright: at the defaults' cut a sunlit
  // plaza blooms all over and its objects show through a haze.
  Environment look;
  look.bloom.cut = 0.75f;
  look.bloom.scale = 0.4f;
  SaveEnvironment(env, look);
  File minimap_settings;
  minimap_settings.writeMem();
  SaveMiniMapSettings(minimap_settings, Areas, 0, AreaSize);
  File minimap_image;
  minimap_image.writeMem();
  GuiTool::WriteImage(minimap_image, MiniMapPicture());
  std::string minimap = Str8(assetIds::miniMap.asFileName())();
  return AddFolder(pak, scratch.path, error) && AddEntry(pak, Str8(env_name), FileBytes(env), error) &&
         AddEntry(pak, Str8((minimap + "/Settings").c_str()), FileBytes(minimap_settings), error) &&
         AddEntry(pak, Str8((minimap + "/0, 0").c_str()), FileBytes(minimap_image), error) &&
         AddEntry(pak, Str8(assetIds::waterMaterial.asFileName()), WaterMaterialFile(WaterMaterialSource()), error);
}

} // namespace ZR::ContentTool
