// What the game's content tables (game/items) name, written by walking the
// built tables, so that no id is listed twice:
//   - per catalogue item: its object template (sounds, shapes, filters and
//     the blueprint, each over a mesh whose first material is its look and
//     a physical body, with the object type the item becomes), a paint's
//     material, a sound item's sound (a half-second Ogg Vorbis loop, each
//     item its own tone) and its icon (its number drawn on its category's
//     colour);
//   - the non-player characters' paths, in the world's "Waypoint/" folder;
//   - the achievement image and the four fast-ground materials (the water
//     material and the patch of fast ground come with the world).
// The templates share a few looks, one per kind of object (one per shape
// category): the assets only have to be told apart and load.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "core/file.h"
#include "core/thread.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/items/npc_tables.h"
#include "math/shapes.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/material/material_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"
#include "tools/world/world_writer.h"
#include "world/physics/phys_body.h"
#include "world/waypoint.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;

Color Hsv(Flt hue, Flt saturation, Flt value, Byte alpha = 255) {
  auto channel = [&](Flt n) {
    Flt k = std::fmod(n + hue / 60, 6.0f);
    Flt v = value - value * saturation * std::max(0.0f, std::min({k, 4 - k, 1.0f}));
    return Byte(std::lround(v * 255));
  };
  return Color(channel(5), channel(3), channel(1), alpha);
}

Vec4 Linear(const Color& c) { return Vec4(c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f); }

/******************************************************************************/
// Looks: a mesh, its first material and a body, shared by the templates of
// one kind of object.

struct Look {
  CChar8* name;
  Color color;
  MeshBase& (*shape)(MeshBase& base);
  Shape (*body)();
};

MeshBase& BallMesh(MeshBase& b) { return b.createBall(Ball(0.25f, Vec(0)), COMP_NORMAL); }
Shape BallBody() { return Shape(Ball(0.25f, Vec(0))); }
MeshBase& FilterMesh(MeshBase& b) { return b.createTube(Tube(0.2f, 0.5f, Vec(0), Vec(0, 1, 0)), COMP_NORMAL); }
Shape FilterBody() { return Shape(Tube(0.2f, 0.5f, Vec(0), Vec(0, 1, 0))); }
MeshBase& CubeMesh(MeshBase& b) { return b.createBox(Box(Vec(-0.5f), Vec(0.5f)), COMP_NORMAL); }
Shape CubeBody() { return Shape(Box(Vec(-0.5f), Vec(0.5f))); }
MeshBase& WallMesh(MeshBase& b) { return b.createBox(Box(Vec(-1, -1, -0.125f), Vec(1, 1, 0.125f)), COMP_NORMAL); }
Shape WallBody() { return Shape(Box(Vec(-1, -1, -0.125f), Vec(1, 1, 0.125f))); }
MeshBase& PillarMesh(MeshBase& b) { return b.createTube(Tube(0.3f, 2, Vec(0), Vec(0, 1, 0)), COMP_NORMAL); }
Shape PillarBody() { return Shape(Tube(0.3f, 2, Vec(0), Vec(0, 1, 0))); }
MeshBase& RingMesh(MeshBase& b) { return b.createTube(Tube(0.8f, 0.3f, Vec(0), Vec(0, 1, 0)), COMP_NORMAL); }
Shape RingBody() { return Shape(Tube(0.8f, 0.3f, Vec(0), Vec(0, 1, 0))); }
MeshBase& DomeMesh(MeshBase& b) { return b.createHalfBall(Ball(0.8f, Vec(0)), COMP_NORMAL); }
Shape DomeBody() { return Shape(Box(Vec(-0.8f, 0, -0.8f), Vec(0.8f, 0.8f, 0.8f))); }
MeshBase& OrbMesh(MeshBase& b) { return b.createBall(Ball(0.6f, Vec(0)), COMP_NORMAL); }
Shape OrbBody() { return Shape(Ball(0.6f, Vec(0))); }

const Look SoundLook{"sound", Color(90, 220, 230, 255), BallMesh, BallBody};
const Look FilterLook{"filter", Color(240, 150, 40, 255), FilterMesh, FilterBody};
const Look BlueprintLook{"blueprint", Color(70, 110, 230, 255), CubeMesh, CubeBody};
// Shapes, by category from "Wall" (7) to "Pipe" (14); "Flat" holds none.
const Look ShapeLooks[] = {
    {"wall", Color(180, 180, 175, 255), WallMesh, WallBody},       {"block", Color(170, 165, 160, 255), CubeMesh, CubeBody},
    {"flat", Color(160, 160, 160, 255), WallMesh, WallBody},       {"unique", Color(175, 170, 185, 255), OrbMesh, OrbBody},
    {"pillar", Color(185, 180, 170, 255), PillarMesh, PillarBody}, {"triangular", Color(170, 175, 165, 255), DomeMesh, DomeBody},
    {"hole", Color(165, 170, 180, 255), RingMesh, RingBody},       {"pipe", Color(175, 175, 165, 255), PillarMesh, PillarBody},
};
constexpr Int FirstShapeCategory = 7;

// The ids of a look's assets, from its name.
UID LookId(const Look& look, CChar8* part) {
  char name[64];
  std::snprintf(name, sizeof(name), "catalogue/look/%s/%s", look.name, part);
  return assetIds::contentId(name);
}

const Look* LookOf(Int item) {
  switch (catalogue::kind(item)) {
    case ItemSound: return &SoundLook;
    case ItemFilter: return &FilterLook;
    case ItemBlueprint: return &BlueprintLook;
    case ItemShape: return &ShapeLooks[catalogue::items[item].category - FirstShapeCategory];
    default: return nullptr;
  }
}

const UID& ObjectTypeOf(Int kind, CChar8*& name) {
  switch (kind) {
    case ItemSound: name = "OBJ_ITEM"; return assetIds::objItemType;
    case ItemShape: name = "OBJ_SOUNDBLOCKER"; return assetIds::objSoundBlockerType;
    case ItemFilter: name = "OBJ_DSP"; return assetIds::objDspType;
    default: name = "OBJ_BLUEPRINT"; return assetIds::objBlueprintType;
  }
}

Memc<Byte> MaterialBytes(const Vec4& color, Flt specular, Flt reflect) {
  MaterialSource m;
  m.color = color;
  m.specular = specular;
  m.reflect = reflect;
  return MaterialFile(m);
}

// The look's material is staged first, so that its mesh can name it.
Bool AddLook(PakWriter& pak, StagedAssets& staged, const Look& look, Str8& error) {
  UID material_id = LookId(look, "material"), mesh_id = LookId(look, "mesh"), body_id = LookId(look, "body");
  Memc<Byte> material_file = MaterialBytes(Linear(look.color), 0.5f, 0.2f);
  if (!staged.add(material_id, material_file, error) || !AddEntry(pak, IdPath(material_id), material_file, error))
    return false;
  Mesh mesh;
  mesh.create(1);
  look.shape(mesh.parts[0].base);
  mesh.parts[0].own.material.require(material_id);
  mesh.setBox();
  File mesh_file;
  mesh_file.writeMem();
  PhysBody body;
  body.parts.setNum(1);
  body.parts[0].type = PHYS_SHAPE;
  body.parts[0].shape = look.body();
  body.parts[0].density = 1;
  body.setBox();
  File body_file;
  body_file.writeMem();
  if (!MeshBuffers(mesh) || !mesh.save(mesh_file, nullptr) || !body.save(body_file, nullptr)) {
    error = Str8("Can't write the look \"") + look.name + "\"";
    return false;
  }
  return AddEntry(pak, IdPath(mesh_id), FileBytes(mesh_file), error) &&
         AddEntry(pak, IdPath(body_id), FileBytes(body_file), error);
}

/******************************************************************************/
// Paints: colour k of the shared list in four finishes, then the special
// paints, each its own colour.

Color PaintColor(Int item) {
  Int paint = item - 398;
  if (paint >= 4 * 51) {  // "Special"
    Int i = paint - 4 * 51;
    return Hsv(Flt(i * 37 % 360), 0.55f, 0.8f);
  }
  Int k = paint / 4;
  if (k < 7) return Hsv(0, 0, 1 - k / 6.0f);                     // white to black
  Int band = (k - 7) / 7, step = (k - 7) % 7;                     // reds, oranges, yellows, greens, blues, purples
  const Flt hues[] = {355, 25, 50, 110, 215, 280, 300};
  return Hsv(hues[band], 0.5f + step * 0.07f, 0.95f - step * 0.08f);
}

Memc<Byte> PaintFile(Int item) {
  Vec4 color = Linear(PaintColor(item));
  switch (catalogue::items[item].category) {
    case 19: return MaterialBytes(color, 0.9f, 0.3f);                    // "Plastic"
    case 20: return MaterialBytes(Vec4(color.xyz(), 0.5f), 1.0f, 0.6f);  // "Glass"
    case 21: return MaterialBytes(color, 0.05f, 0.05f);                  // "Stone"
    default: return MaterialBytes(color, 0.0f, 0.1f);                    // "Matte", "Special"
  }
}

/******************************************************************************/
// Sounds: half a second, mono at 22,050 Hz, a whole number of cycles of
// every partial so that the loop has no seam. Item i sounds at
// 120 + 6i Hz; the category gives the timbre.

constexpr Int SoundRate = 22050, SoundFrames = SoundRate / 2;

std::vector<Short> ItemTone(Int item, Int category) {
  const Flt pi2 = 6.2831853f;
  Flt f = Flt(120 + 6 * item);
  std::vector<Short> pcm(SoundFrames);
  for (Int n = 0; n < SoundFrames; n++) {
    Flt t = Flt(n) / SoundRate, s = 0;
    switch (category) {
      case 0: for (Int h = 1; h <= 7; h += 2) s += std::sin(pi2 * h * f * t) / h; break;  // square-like
      case 1: s = std::tanh(3 * std::sin(pi2 * f * t)); break;                           // clipped
      case 2: for (Int h = 1; h <= 4; h++) s += std::sin(pi2 * h * f * t) / Flt(h * h); break;
      case 3: s = (std::sin(pi2 * f * t) + 0.5f * std::sin(pi2 * 2 * f * t)) * (0.75f + 0.25f * std::sin(pi2 * 4 * t)); break;
      case 4: for (Int h = 1; h <= 6; h++) s += std::sin(pi2 * h * f * t) / h; break;   // saw-like
      case 5: s = std::sin(pi2 * f * t) * (0.6f + 0.4f * std::sin(pi2 * 2 * t)); break;
      default: s = std::sin(pi2 * f * t) * std::max(0.0f, std::sin(pi2 * 8 * t)); break;  // pulses
    }
    pcm[size_t(n)] = Short(std::lround(std::max(-1.0f, std::min(1.0f, s * 0.45f)) * 32767));
  }
  return pcm;
}

/******************************************************************************/
// Pictures: icons show the item's number on its category's colour; the
// achievement image is a gold medal.

// Digits of five by seven cells, a row per byte (the low five bits, the
// leftmost cell highest).
const Byte DigitRows[10][7] = {
    {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}, {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E},
    {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}, {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E},
    {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}, {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E},
    {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}, {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08},
    {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}, {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C},
};

// The number's digits, cell scale pixels, centred.
void DrawNumber(Picture& p, Int number, Int scale, const Color& ink, const Color& shadow) {
  char text[12];
  Int digits = std::snprintf(text, sizeof(text), "%d", number);
  Int w = digits * 6 * scale - scale, h = 7 * scale;
  Int x0 = (p.w - w) / 2, y0 = (p.h - h) / 2;
  for (Int pass = 0; pass < 2; pass++) {
    Int off = pass ? 0 : scale / 2 + 1;
    const Color& c = pass ? ink : shadow;
    for (Int d = 0; d < digits; d++)
      for (Int row = 0; row < 7; row++)
        for (Int col = 0; col < 5; col++)
          if (DigitRows[text[d] - '0'][row] & (0x10 >> col)) {
            Int x = x0 + (d * 6 + col) * scale + off, y = y0 + row * scale + off;
            p.fill(x, y, x + scale, y + scale, c);
          }
  }
}

constexpr Int IconSize = 48;

Picture IconPicture(Int item) {
  Int category = catalogue::items[item].category;
  Color ground = Hsv(Flt(category * 360 / catalogueCategories::Count), 0.55f, 0.75f);
  Color edge = Hsv(Flt(category * 360 / catalogueCategories::Count), 0.6f, 0.45f);
  Picture p(IconSize, IconSize, edge);
  p.fill(2, 2, IconSize - 2, IconSize - 2, ground);
  DrawNumber(p, item, 2, Color(255, 255, 255, 255), Color(0, 0, 0, 160));
  return p;
}

Picture AchievementPicture() {
  constexpr Int Size = 64;
  Picture p(Size, Size, Color(0, 0, 0, 0));
  p.fill(22, 0, 30, 30, Color(190, 40, 50, 255));   // the ribbon
  p.fill(34, 0, 42, 30, Color(40, 70, 190, 255));
  for (Int y = 0; y < Size; y++)
    for (Int x = 0; x < Size; x++) {
      Flt d = std::hypot(x + 0.5f - 32, y + 0.5f - 40);
      if (d < 22) p.at(x, y) = d < 17 ? Color(240, 200, 60, 255) : Color(200, 150, 30, 255);
    }
  return p;
}

Memc<Byte> PictureFile(const Picture& picture) {
  File f;
  f.writeMem();
  GuiTool::WriteImage(f, picture);
  return FileBytes(f);
}

// Icons are flat colours and compress well (a tenth of their size).
Bool AddCompressed(PakWriter& pak, const UID& id, const Memc<Byte>& data, Str8& error) {
  if (pak.addFile(Str(IdPath(id))(), data.data(), data.elms(), 1)) return true;
  error = Str8("Can't add \"") + IdPath(id) + "\" to the archive";
  return false;
}

/******************************************************************************/
// Paths: a loop of eight points round a spot on the plaza's ring, each NPC
// its own spot.

Memc<Byte> PathFile(Int npc) {
  const Flt pi2 = 6.2831853f;
  Flt angle = pi2 * npc / npcTable::Named;
  Vec centre(WorldSpawn.x + 10 * std::cos(angle), WorldSpawn.y, WorldSpawn.z + 10 * std::sin(angle));
  Waypoint path;
  for (Int i = 0; i < 8; i++) path.add(centre + Vec(2 * std::cos(pi2 * i / 8), 0, 2 * std::sin(pi2 * i / 8)));
  path.loopMode = 1;
  File f;
  f.writeMem();
  SaveWaypoint(f, path);
  return FileBytes(f);
}

// Encoding the sounds takes most of this content's time (milliseconds a
// sound), so the sounds and the icons are made on a few threads, each item
// on its own, and added in id order afterwards: the bytes do not depend on
// which thread made them.
struct ItemMedia {
  std::vector<Byte> sound;  // empty without one
  Memc<Byte> icon;
};

void MakeItemMedia(Int item, Ptr user, Int) {
  const catalogueItem& it = catalogue::items[item];
  ItemMedia& m = static_cast<ItemMedia*>(user)[item];
  if (it.sound.valid()) m.sound = EncodeVorbis(ItemTone(item, it.category), 1, SoundRate);
  if (it.icon.valid()) m.icon = PictureFile(IconPicture(item));
}

// The tables as the game's start-up builds them; the content tool may run
// inside a process that built them already.
void BuildTables() {
  if (!catalogue::count()) {
    catalogue::build();
    catalogue::buildCategories();
  }
  if (!npcWaypoints::map.find(1)) npcWaypoints::build();
}

} // namespace

Memc<Byte> ItemIconFile(Int item, UID& id) {
  BuildTables();
  id = catalogue::items[item].icon;
  return PictureFile(IconPicture(item));
}

Memc<Byte> FastGroundMaterialFile(Int i) {
  const Color colors[4] = {Color(214, 190, 140, 255), Color(196, 160, 110, 255), Color(225, 205, 165, 255),
                           Color(180, 150, 105, 255)};
  return MaterialBytes(Linear(colors[i]), 0.1f, 0.05f);
}

Bool AddItemContent(PakWriter& pak, Str8& error) {
  BuildTables();
  StagedAssets staged;
  for (const Look* look : {&SoundLook, &FilterLook, &BlueprintLook})
    if (!AddLook(pak, staged, *look, error)) return false;
  for (const Look& look : ShapeLooks)
    if (!AddLook(pak, staged, look, error)) return false;

  std::vector<ItemMedia> media(static_cast<size_t>(catalogue::count()));
  WorkerPool(3).process(catalogue::count(), MakeItemMedia, media.data());
  for (Int item = 0; item < catalogue::count(); item++) {
    const catalogueItem& it = catalogue::items[item];
    const ItemMedia& m = media[size_t(item)];
    Int kind = catalogue::kind(item);
    Bool added = true;
    if (kind == ItemMaterial) {
      added = AddEntry(pak, IdPath(it.asset), PaintFile(item), error);
    } else if (const Look* look = LookOf(item)) {
      CChar8* type_name;
      const UID& type = ObjectTypeOf(kind, type_name);
      added = AddEntry(pak, IdPath(it.asset), TemplateFile(LookId(*look, "mesh"), LookId(*look, "body"), type, type_name),
                       error);
    }
    if (added && it.sound.valid()) {
      if (m.sound.empty()) {
        char text[64];
        std::snprintf(text, sizeof(text), "Can't encode the sound of item %d", item);
        error = text;
        return false;
      }
      added = AddEntry(pak, IdPath(it.sound), m.sound.data(), Int(m.sound.size()), error);
    }
    if (added && it.icon.valid()) added = AddCompressed(pak, it.icon, m.icon, error);
    if (!added) return false;
  }

  std::string waypoints = Str8(WorldName())() + std::string("/Waypoint/");
  for (Int npc = 0; npc < npcTable::Named; npc++) {
    const UID* path = npcWaypoints::map.find(npc);
    if (path && path->valid() && !AddEntry(pak, Str8((waypoints + IdPath(*path)()).c_str()), PathFile(npc), error))
      return false;
  }

  if (!AddPicture(pak, assetIds::achievementImage, AchievementPicture(), error)) return false;
  for (Int i = 0; i < 4; i++)
    if (!AddEntry(pak, IdPath(assetIds::fastGroundMaterials[i]), FastGroundMaterialFile(i), error)) return false;
  // A new sound block's paint: a plain light grey.
  if (!AddEntry(pak, IdPath(assetIds::blockMaterial), MaterialBytes(Vec4(0.7f, 0.7f, 0.72f, 1), 0.2f, 0.1f), error))
    return false;
  return true;
}

} // namespace ZR::ContentTool
