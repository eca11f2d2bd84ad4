// The world's own objects in the generated world (content_world_objects.h).
// Each class gets the assets its code names by id, made here: boxes, tubes
// and balls for meshes, one skeleton carrying every light point the lamps
// and boards look up, flat colours for materials and pictures, short tones
// for sounds. The templates the areas' records stand on are staged, so the
// areas can be saved naming them.
//
//   Looks and skeleton   the shared material, skeleton and meshes
//   Templates            one per class, the ambient and fire particles
//   Records              where each object stands

#include "tools/content/content_world_objects.h"

#include <cmath>
#include <vector>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/lights.h"
#include "game/items/world/moving_objects.h"
#include "game/items/world/music_player.h"
#include "game/items/world/npc.h"
#include "game/items/world/static_objects.h"
#include "mesh/animation.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/material/material_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"
#include "tools/world/template_params.h"
#include "tools/world/world_writer.h"
#include "world/physics/phys_body.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;
using namespace object::world;

UID Id(const char* name) { return assetIds::contentId(name); }

const UID SkeletonId = Id("world/objects/skeleton");
const UID LookMaterial = Id("world/objects/material");
const UID LampMesh = Id("world/objects/lamp/mesh"), LampTemplate = Id("world/objects/lamp");
const UID BoardMesh = Id("world/objects/board/mesh"), BoardTemplate = Id("world/objects/board");
const UID BoardBody = Id("world/objects/board/body");
const UID BoxBody = Id("world/objects/box/body"), BoxMesh = Id("world/objects/box/mesh");
const UID PillarMesh = Id("world/objects/pillar/mesh");
const UID LightTemplate = Id("world/objects/light"), ConeTemplate = Id("world/objects/cone");
const UID PlayerBodyMesh = Id("world/objects/music/body"), PlayerTemplate = Id("world/objects/music");
const UID ScreenMesh = Id("world/objects/music/screen/mesh");
const UID PortalMesh = Id("world/objects/portal/mesh"), PortalTemplate = Id("world/objects/portal");
const UID SpiralTemplate = Id("world/objects/spiral"), StaticTemplate = Id("world/objects/static");
const UID KinematicTemplate = Id("world/objects/kinematic"), WorldSoundTemplate = Id("world/objects/sound");
const UID ParticleImage = Id("world/objects/particle/image");
const UID NpcTemplate = Id("world/objects/npc");
const UID FigureMesh = Id("world/objects/figure/mesh"), FigureImage = Id("world/objects/figure/image");
const UID EmitterTemplate = Id("world/objects/emitter"), EmitterImage = Id("world/objects/emitter/image");
const UID AnimalMesh = Id("world/objects/animal/mesh"), AnimalTemplate = Id("world/objects/animal");

constexpr Int Rate = 22050;

Bool Stage(PakWriter& pak, StagedAssets& staged, const UID& id, const Memc<Byte>& bytes, Str8& error) {
  return staged.add(id, bytes, error) && AddEntry(pak, IdPath(id), bytes, error);
}

Memc<Byte> Colour(const Vec4& c, Flt glow = 0) {
  MaterialSource m;
  m.color = c;
  m.glow = glow;
  return MaterialFile(m);
}

// A tone of f Hz for the seconds, fading in and out so that loops join.
std::vector<Byte> Tone(Flt f, Flt seconds, Flt level = 0.4f) {
  Int n = Int(Rate * seconds);
  std::vector<Short> pcm(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) {
    Flt t = Flt(i) / Rate, edge = std::min(1.0f, std::min(t, seconds - t) * 20);
    pcm[size_t(i)] = Short(std::lround(std::sin(6.2831853f * f * t) * level * edge * 32767));
  }
  return EncodeVorbis(pcm, 1, Rate);
}

Bool AddTone(PakWriter& pak, const UID& id, Flt f, Flt seconds, Str8& error) {
  std::vector<Byte> ogg = Tone(f, seconds);
  if (ogg.empty()) {
    error = "Can't encode a world object's sound";
    return false;
  }
  return AddEntry(pak, IdPath(id), ogg.data(), Int(ogg.size()), error);
}

// A soft round dot on transparent black.
Picture Dot(const Color& c) {
  Picture p(16, 16, Color(0, 0, 0, 0));
  for (Int y = 0; y < 16; y++)
    for (Int x = 0; x < 16; x++) {
      Flt d = std::hypot(x - 7.5f, y - 7.5f) / 8;
      if (d < 1) p.at(x, y) = Color(c.r, c.g, c.b, Byte(std::lround((1 - d) * c.a)));
    }
  return p;
}

Picture Flat(const Color& c) { return Picture(8, 8, c); }

Memc<Byte> TemplateBytes(const OldTemplate& t) {
  File f;
  f.writeMem();
  f.put("OBJ", 4);
  SaveOldTemplate(f, t);
  return FileBytes(f);
}

OldTemplate Template(const UID& mesh, const UID& type, CChar8* type_name, const UID& body = UID()) {
  OldTemplate t;
  t.version = 6;
  t.flags = Object::OwnType | Object::OwnPlacement | (mesh.valid() ? Object::OwnMesh : 0) |
            (body.valid() ? Object::OwnPhys : 0);
  t.placement = Placement::WorldObject;  // made by the world as an object of its class
  if (mesh.valid()) t.mesh = mesh.asFileName();
  if (body.valid()) t.phys = body.asFileName();
  t.type = type;
  t.type_name = type_name;
  return t;
}

/******************************************************************************/
// Looks and skeleton

// The characters' body: a figure 1.73 tall, feet at the origin, facing +z,
// with a walking staff at its side that stands above its head, so
// that the quest mark (drawn a little above the body's top) floats high
// enough to be seen over the heads-up display's panels as a player walks
// up. One part over the characters' material, whose picture has a block
// of colour each for the shirt, the trousers, the skin and the staff's
// wood: every vertex of a piece samples the middle of its block, so the
// figure shows its clothes whatever the light. The game draws the
// characters with their material's colour set to a middle grey, which the
// picture's colours are bright enough to bear.
constexpr Flt FigureHead = 1.6f;
enum FigureCloth { Shirt, Trousers, Skin, Wood };

GuiTool::Picture FigurePicture() {
  const Color cloth[4] = {Color(60, 215, 235, 255), Color(140, 40, 90, 255), Color(255, 215, 190, 255),
                          Color(150, 95, 60, 255)};
  Picture p(16, 16, cloth[Shirt]);
  p.fill(8, 0, 16, 8, cloth[Trousers]);
  p.fill(0, 8, 8, 16, cloth[Skin]);
  p.fill(8, 8, 16, 16, cloth[Wood]);
  return p;
}

} // namespace

void FigurePieces(MeshBase (&pieces)[FigurePieceCount]) {
  MeshComponent comps = MeshComponent(COMP_NORMAL | COMP_TEXCOORD0);
  constexpr Int N = FigurePieceCount;
  pieces[0].createTube(Tube(0.085f, 0.86f, Vec(-0.1f, 0.43f, 0), Vec(0, 1, 0)), comps);  // the legs
  pieces[1].createTube(Tube(0.085f, 0.86f, Vec(0.1f, 0.43f, 0), Vec(0, 1, 0)), comps);
  pieces[2].createBox(Box(Vec(-0.21f, 0.82f, -0.12f), Vec(0.21f, 1.42f, 0.12f)), comps);  // the body
  pieces[3].createTube(Tube(0.06f, 0.6f, Vec(-0.28f, 1.1f, 0), Vec(0, 1, 0)), comps);     // the arms
  pieces[4].createTube(Tube(0.06f, 0.6f, Vec(0.28f, 1.1f, 0), Vec(0, 1, 0)), comps);
  pieces[5].createBall(Ball(0.055f, Vec(-0.28f, 0.76f, 0)), comps);  // the hands
  pieces[6].createBall(Ball(0.055f, Vec(0.28f, 0.76f, 0)), comps);
  pieces[7].createTube(Tube(0.05f, 0.12f, Vec(0, 1.46f, 0), Vec(0, 1, 0)), comps);  // the neck
  pieces[8].createBall(Ball(0.13f, Vec(0, FigureHead, 0)), comps);
  // The staff, held at the figure's side, and its knob.
  pieces[9].createTube(Tube(0.03f, 2.3f, Vec(-0.36f, 1.15f, 0.04f), Vec(0, 1, 0)), comps);
  pieces[10].createBall(Ball(0.07f, Vec(-0.36f, 2.3f, 0.04f)), comps);
  const FigureCloth cloth[N] = {Trousers, Trousers, Shirt, Shirt, Shirt, Skin, Skin, Skin, Skin, Wood, Wood};
  for (Int i = 0; i < N; i++) {
    Vec2 uv(cloth[i] == Trousers || cloth[i] == Wood ? 0.75f : 0.25f, cloth[i] >= Skin ? 0.75f : 0.25f);
    for (Int v = 0; v < pieces[i].vtx._elms; v++) pieces[i].vtx.tex0[v] = uv;
  }
}

namespace {

// The figure as the characters' mesh holds it: the body, and apart from
// it the staff with its knob, which a character carries only while it
// gives quests (npc.h).
void FigureBase(MeshBase& body, MeshBase& staff) {
  MeshBase pieces[FigurePieceCount];
  FigurePieces(pieces);
  static_assert(PieceStaff + 2 == FigurePieceCount, "the staff and its knob come last");
  body.create(pieces, PieceStaff);
  staff.create(pieces + PieceStaff, 2);
}

// One bone at the origin; the lamps' "light" at the top of a 2.5 pole, the
// board's six lights along its top edge, shining down and forward, and a
// "head" for the characters.
void ObjectSkeleton(Skeleton& s) {
  AddBone(s, "root", -1, Vec(0));
  AddPoint(s, "light", 0, Vec(0, 2.5f, 0), Vec(0, -1, 0));
  for (Int i = 0; i < 6; i++) {
    char name[8] = {'l', 'i', 'g', 'h', 't', char('1' + i), 0};
    AddPoint(s, name, 0, Vec(-1.25f + 0.5f * i, 2.6f, -0.3f), Vec(0, -0.7f, -0.7f));
  }
  // The characters' head (see FigureBase), looking ahead, where a quest
  // conversation aims the camera.
  AddPoint(s, "head", 0, Vec(0, FigureHead, 0), Vec(0, 0, 1));
}


// A mesh part: its name, its geometry and its draw group.
struct PartSource {
  CChar8* name;
  MeshBase* base;
  Int group = 0;
};

// Parts as given, each with the material given (the look's by default).
Bool MeshBytes(std::initializer_list<PartSource> parts, Bool skinned, Memc<Byte>& out,
               const UID& material = LookMaterial) {
  Mesh mesh;
  mesh.create(Int(parts.size()));
  Int i = 0;
  for (const PartSource& p : parts) {
    MeshPart& part = mesh.parts[i++];
    part.base.create(*p.base);
    part.setName(p.name);
    part.setDrawGroup(p.group, nullptr);
    part.own.material.require(material);
  }
  if (skinned) mesh.skeleton(Skeletons.require(SkeletonId));
  mesh.setBox();
  File f;
  f.writeMem();
  if (!MeshBuffers(mesh) || !mesh.save(f, nullptr)) return false;
  out = FileBytes(f);
  return true;
}

// A body of one box.
Bool BoxBodyBytes(const Box& box, Memc<Byte>& out) {
  PhysBody phys;
  phys.parts.setNum(1);
  phys.parts[0].type = PHYS_SHAPE;
  phys.parts[0].shape = Shape(box);
  phys.parts[0].density = 1;
  phys.setBox();
  File f;
  f.writeMem();
  if (!phys.save(f, nullptr)) return false;
  out = FileBytes(f);
  return true;
}

Bool AddLooks(PakWriter& pak, StagedAssets& staged, Str8& error) {
  // A terracotta: under the noon sun, overhead, a wall has the ambient
  // light alone and still reads lit; warm, apart from the paving's cool
  // grey, the sky's blues and the grass, and red enough over green and
  // blue never to read as a quest mark's yellow. (The window's sRGB
  // encoding shows it lighter: 220, 160, 130 on a wall at noon.)
  if (!Stage(pak, staged, LookMaterial, Colour(Vec4(0.94f, 0.44f, 0.28f, 1)), error)) return false;
  // The characters' material, which their figure's part names: its
  // picture staged first, as the material loads it.
  File figure_image;
  figure_image.writeMem();
  GuiTool::WriteImage(figure_image, FigurePicture());
  MaterialSource body;
  body.color = Vec4(1, 1, 1, 1);
  body.col = Str8(IdPath(FigureImage));
  if (!Stage(pak, staged, FigureImage, FileBytes(figure_image), error) ||
      !Stage(pak, staged, npc::BodyMaterial, MaterialFile(body), error))
    return false;
  Skeleton skeleton;
  ObjectSkeleton(skeleton);
  if (!Stage(pak, staged, SkeletonId, SkelFile(skeleton), error)) return false;
  MeshBase pole, head, frame, content, box, pillar, ring, body_tube, sphere, button, stop, info, torso, snout, figure,
      staff;
  FigureBase(figure, staff);
  pole.createTube(Tube(0.06f, 2.4f, Vec(0, 1.2f, 0), Vec(0, 1, 0)), COMP_NORMAL);
  head.createBall(Ball(0.2f, Vec(0, 2.5f, 0)), COMP_NORMAL);
  const Box board_frame(Vec(-1.5f, 0, -0.1f), Vec(1.5f, 2.7f, 0.1f));
  frame.createBox(board_frame, COMP_NORMAL);
  content.createBox(Box(Vec(-1.3f, 0.9f, -0.12f), Vec(1.3f, 2.5f, -0.1f)), COMP_NORMAL);
  box.createBox(Box(Vec(-0.5f), Vec(0.5f)), COMP_NORMAL);
  pillar.createTube(Tube(0.3f, 3, Vec(0, 1.5f, 0), Vec(0, 1, 0)), COMP_NORMAL);
  ring.createTube(Tube(1.2f, 0.1f, Vec(0), Vec(0, 0, 1)), COMP_NORMAL);
  body_tube.createTube(Tube(0.4f, 1, Vec(0, 0.5f, 0), Vec(0, 1, 0)), COMP_NORMAL);
  sphere.createBall(Ball(0.25f, Vec(0, 1.5f, 0)), COMP_NORMAL);
  // The screen: part 0 the play button, 1 the stop button, 2 the cover.
  button.createBox(Box(Vec(-0.45f, -0.35f, -0.02f), Vec(-0.05f, -0.15f, 0.02f)), COMP_NORMAL);
  stop.createBox(Box(Vec(0.05f, -0.35f, -0.02f), Vec(0.45f, -0.15f, 0.02f)), COMP_NORMAL);
  info.createBox(Box(Vec(-0.45f, -0.1f, -0.02f), Vec(0.45f, 0.4f, 0.02f)), COMP_NORMAL);
  // The animal: a small body and a head along its z axis.
  torso.createBall(Ball(0.22f, Vec(0, 0.25f, 0)), COMP_NORMAL);
  snout.createBall(Ball(0.12f, Vec(0, 0.35f, 0.25f)), COMP_NORMAL);
  Memc<Byte> lamp, board, boxes, pillars, portal, player, screen, animal, figure_mesh;
  if (!MeshBytes({{"pole", &pole}, {"head", &head}}, true, lamp) ||
      !MeshBytes({{"frame", &frame}, {"content", &content}}, true, board) || !MeshBytes({{"box", &box}}, false, boxes) ||
      !MeshBytes({{"pillar", &pillar}}, false, pillars) || !MeshBytes({{"ring", &ring}}, false, portal) ||
      !MeshBytes({{"body", &body_tube}, {"sphere", &sphere}}, false, player) ||
      !MeshBytes({{"left", &button}, {"stop", &stop}, {"screenInfoMesh", &info}}, false, screen) ||
      !MeshBytes({{"body", &torso}, {"head", &snout}}, true, animal) ||
      !MeshBytes({{"figure", &figure}, {"staff", &staff, npc::StaffGroup}}, true, figure_mesh, npc::BodyMaterial)) {
    error = "Can't write a world object's mesh";
    return false;
  }
  // The box's body, and the board's: its frame stands like a wall, which
  // stops the walkers and the camera's sweep.
  Memc<Byte> box_body, board_body;
  if (!BoxBodyBytes(Box(Vec(-0.5f), Vec(0.5f)), box_body) || !BoxBodyBytes(board_frame, board_body)) {
    error = "Can't write a world object's body";
    return false;
  }
  return Stage(pak, staged, LampMesh, lamp, error) && Stage(pak, staged, BoardMesh, board, error) &&
         Stage(pak, staged, BoxMesh, boxes, error) && Stage(pak, staged, PillarMesh, pillars, error) &&
         Stage(pak, staged, PortalMesh, portal, error) && Stage(pak, staged, PlayerBodyMesh, player, error) &&
         Stage(pak, staged, ScreenMesh, screen, error) && Stage(pak, staged, BoxBody, box_body, error) &&
         Stage(pak, staged, BoardBody, board_body, error) && Stage(pak, staged, AnimalMesh, animal, error) &&
         Stage(pak, staged, FigureMesh, figure_mesh, error);
}

/******************************************************************************/
// Templates

Bool AddStaged(PakWriter& pak, StagedAssets& staged, const UID& id, const OldTemplate& t, Str8& error) {
  return Stage(pak, staged, id, TemplateBytes(t), error);
}

// A particle template: a dot image of its own colour and the emitter's
// settings, blended over the world in that colour (the palette pass would
// turn every one of them to its violet ramp). The settings go in the order of their names: the template's
// lookup searches them in that order, and finds nothing out of place (the
// emitters had no image and drew nothing).
Bool AddParticles(PakWriter& pak, const UID& id, const UID& image, const Color& c, Flt fall, Str8& error) {
  OldTemplate t;
  t.version = 6;
  Param colour;
  colour.type = ParamType::Color;
  colour.name = "Color";
  colour.value.c = c;
  t.params = {colour,
              IntParam(u"Elements", 60),
              IdParam(u"Image", image),
              RealParam(u"Initial Velocity Y", -fall),
              RealParam(u"Life", 4),
              RealParam(u"Life Random", 1),
              BoolParam(u"Palette Mode", false),
              RealParam(u"Radius", 0.05f),
              RealParam(u"Random Velocity", 0.2f)};
  return AddPicture(pak, image, Dot(c), error) && AddEntry(pak, IdPath(id), TemplateBytes(t), error);
}

Bool AddTemplates(PakWriter& pak, StagedAssets& staged, Str8& error) {
  OldTemplate lamp = Template(LampMesh, assetIds::objLampType, "OBJ_LAMP");
  OldTemplate board = Template(BoardMesh, assetIds::objBoardType, "OBJ_BOARD", BoardBody);
  OldTemplate light = Template(UID(), assetIds::objLightPointType, "OBJ_LIGHT_POINT");
  OldTemplate cone = Template(UID(), assetIds::objLightConeType, "OBJ_LIGHT_CONE");
  cone.params = {RealParam(u"angle", 0.6f)};
  OldTemplate player = Template(PlayerBodyMesh, assetIds::objMusicPlayerType, "OBJ_MUSICPLAYER");
  OldTemplate screen = Template(ScreenMesh, UID(), "");
  screen.flags &= ~Object::OwnType;
  OldTemplate portal = Template(PortalMesh, assetIds::objDoorType, "OBJ_DOOR", BoxBody);
  portal.params = {TextParam(u"location", u"plaza")};
  OldTemplate blend = Template(PortalMesh, UID(), "");
  blend.flags &= ~Object::OwnType;
  OldTemplate spiral = Template(PillarMesh, assetIds::objSpiralType, "OBJ_SPIRAL");
  OldTemplate still = Template(BoxMesh, assetIds::objStaticType, "OBJ_STATIC", BoxBody);
  still.subs = {light, cone};  // the held lights, which nothing draws
  OldTemplate kinematic = Template(BoxMesh, assetIds::objKinematicType, "OBJ_KINEMATIC", BoxBody);
  OldTemplate npc = Template(FigureMesh, assetIds::objNpcType, "OBJ_NPC");
  OldTemplate sound = Template(UID(), assetIds::objWorldSoundType, "OBJ_WORLDSOUND");
  sound.params = {IntParam(u"sound", 3)};
  OldTemplate animal = Template(AnimalMesh, assetIds::objAnimalType, "OBJ_ANIMAL");
  // A fountain of violet sparks the world makes as its particle object, in
  // the palette pass: each spark adds its colour's red to the palette
  // target where it stands, and the sum picks the colour along palette 0
  // (content_engine.cpp), from a faint deep violet where one spark stands
  // to a pale lilac where many crowd.
  OldTemplate emitter = Template(UID(), assetIds::objParticlesType, "OBJ_PARTICLES");
  Param spark;
  spark.type = ParamType::Color;
  spark.name = "Color";
  spark.value.c = Color(140, 140, 140, 255);
  // In the order of their names, as the template's lookup searches them.
  emitter.params = {spark,
                    IntParam(u"Elements", 80),
                    IdParam(u"Image", EmitterImage),
                    RealParam(u"Initial Velocity Y", 0.6f),
                    RealParam(u"Life", 2),
                    RealParam(u"Life Random", 0.5f),
                    BoolParam(u"Palette Mode", true),
                    RealParam(u"Radius", 0.12f),
                    RealParam(u"Random Velocity", 0.3f)};
  if (!AddPicture(pak, EmitterImage, Dot(Color(255, 255, 255, 255)), error) ||
      !AddStaged(pak, staged, EmitterTemplate, emitter, error))
    return false;
  if (!AddStaged(pak, staged, LampTemplate, lamp, error) || !AddStaged(pak, staged, BoardTemplate, board, error) ||
      !AddStaged(pak, staged, LightTemplate, light, error) || !AddStaged(pak, staged, ConeTemplate, cone, error) ||
      !AddStaged(pak, staged, PlayerTemplate, player, error) ||
      !AddStaged(pak, staged, musicPlayer::ScreenTemplate, screen, error) ||
      !AddStaged(pak, staged, PortalTemplate, portal, error) || !AddStaged(pak, staged, portal::BlendTemplate, blend, error) ||
      !AddStaged(pak, staged, SpiralTemplate, spiral, error) || !AddStaged(pak, staged, StaticTemplate, still, error) ||
      !AddStaged(pak, staged, KinematicTemplate, kinematic, error) ||
      !AddStaged(pak, staged, WorldSoundTemplate, sound, error) || !AddStaged(pak, staged, NpcTemplate, npc, error) ||
      !AddStaged(pak, staged, AnimalTemplate, animal, error))
    return false;

  // Particles: the fire of the type-6 lamp, the eight ambient systems
  // (snow white and falling, the rest drifting in colours of their own).
  if (!AddParticles(pak, lamp::FireParticles, ParticleImage, Color(255, 140, 40, 255), -0.5f, error)) return false;
  const Color ambient[ambientEffectsClass::Systems] = {
      Color(255, 255, 255, 230), Color(240, 245, 255, 230), Color(225, 235, 255, 230), Color(255, 240, 160, 200),
      Color(160, 255, 200, 180), Color(200, 160, 255, 180), Color(120, 200, 255, 180), Color(255, 200, 220, 160)};
  for (Int i = 0; i < ambientEffectsClass::Systems; i++) {
    char name[40];
    std::snprintf(name, sizeof(name), "world/ambient/%d/image", i);
    if (!AddParticles(pak, ambientEffectsClass::Templates[i], Id(name), ambient[i], i < 3 ? 1.0f : 0.1f, error))
      return false;
  }
  return true;
}

/******************************************************************************/
// Materials, pictures and sounds the classes name

Bool AddNamedAssets(PakWriter& pak, Str8& error) {
  for (Int i = 0; i < board::Contents; i++) {
    Flt hue = Flt(i) / board::Contents;
    Vec4 c(0.5f + 0.5f * std::sin(6.28f * hue), 0.5f + 0.5f * std::sin(6.28f * (hue + 0.33f)),
           0.5f + 0.5f * std::sin(6.28f * (hue + 0.67f)), 1);
    if (!AddEntry(pak, IdPath(board::ContentMaterials[i]), Colour(c, 0.3f), error)) return false;
  }
  for (Int i = 0; i < 5; i++)
    if (!AddEntry(pak, IdPath(spiralForm::Materials[i]), Colour(Vec4(0.6f, 0.2f + 0.15f * i, 0.3f, 1)), error))
      return false;
  if (!AddEntry(pak, IdPath(portal::DecalMaterial), Colour(Vec4(0.3f, 0.6f, 1, 0.6f)), error) ||
      !AddEntry(pak, IdPath(ambientSoundEffect::MarkMaterial), Colour(Vec4(0.2f, 0.2f, 0.3f, 0.5f)), error) ||
      !AddEntry(pak, IdPath(musicPlayer::ButtonMaterial), Colour(Vec4(1, 1, 1, 1)), error) ||
      !AddEntry(pak, IdPath(musicPlayer::StopMaterial), Colour(Vec4(0.9f, 0.2f, 0.2f, 1)), error))
    return false;
  if (!AddPicture(pak, musicPlayer::PlayImage, Flat(Color(40, 200, 60, 255)), error) ||
      !AddPicture(pak, musicPlayer::PauseImage, Flat(Color(230, 200, 40, 255)), error))
    return false;
  // The tracks: a tone of its own per sound (rows 2 and 3 share theirs),
  // a cover of its own per row.
  for (Int i = 0; i < musicPlayer::Tracks; i++) {
    const musicPlayer::Track& row = musicPlayer::TrackTable[i];
    Byte shade = Byte(40 + 7 * i);
    if (!AddPicture(pak, row.cover, Flat(Color(shade, Byte(255 - shade), 160, 255)), error)) return false;
    if (i == 2) continue;  // row 3's sound is row 2's
    if (!AddTone(pak, row.sound, 220 + 20 * Flt(i), 2, error)) return false;
  }
  // The non-player character: its quest icons and footsteps (its
  // material comes with its figure).
  if (!AddPicture(pak, npc::PlainIcon, Dot(Color(220, 220, 220, 255)), error) ||
      !AddPicture(pak, npc::OfferedIcon, Dot(Color(255, 220, 0, 255)), error) ||
      !AddPicture(pak, npc::ProgressIcon, Dot(Color(80, 160, 255, 255)), error))
    return false;
  for (Int i = 0; i < 8; i++)
    if (!AddTone(pak, npc::Footsteps[i], 90 + 10 * Flt(i), 0.15f, error)) return false;
  return AddTone(pak, kinematic::BoulderSound, 70, 2, error) && AddTone(pak, lamp::FireSound, 150, 1, error) &&
         AddTone(pak, ambientSoundEffect::Sound, 330, 2, error);
}

// The stand and walk of the world's characters and the swing of lamps and
// animals: a slow sway of the whole body about its feet and one step a loop,
// the root neither moved nor scaled, so each is drawn within its mesh's box.
// (The format's sample moves the root by (1, 2, 3) and scales it by
// (2, 3, 4): a character on it stood three times its height, above its own
// quest icon.) The step sits where the sample's did, so a walk draws the
// same random footsteps.
void BodySway(Animation& a) {
  const Orient upright(Vec(0, 0, 1), Vec(0, 1, 0));
  const Flt lean = 0.08f, c = std::cos(lean), s = std::sin(lean);
  a.flags = ANIM_LOOP;
  a.length = 2;
  AddKey(a.root.orns, 0, upright);
  AddKey(a.root.orns, 0.5f, Orient(Vec(0, 0, 1), Vec(s, c, 0)));
  AddKey(a.root.orns, 1, upright);
  AddKey(a.root.orns, 1.5f, Orient(Vec(0, 0, 1), Vec(-s, c, 0)));
  AddEvent(a, "step", 0.3f);
}

// The characters' walk is the sway; the avatar creation window's preview
// plays the same animation, with its camera one unit from the point 0.4 x
// the avatar's size above the feet, too near to hold a body 1.8 tall. A
// track of the avatar's root bone, which the characters' skeleton lacks,
// shows the avatar there at 4/9 of its height (0.8, its middle at that
// point), standing on the floor: the preview shows it whole at every size.
void PreviewedWalk(Animation& a) {
  BodySway(a);
  constexpr Flt Shown = 4.0f / 9;  // the scale key's factor: 1 / (1 - key)
  constexpr Flt RootHeight = 0.8f;  // where the avatar's root bone, its hips, starts
  AnimBone& root = AddAnimBone(a, "Hips");
  for (Flt t : {0.0f, a.length}) {
    AddKey(root.keys.scales, t, Vec(1 - 1 / Shown));
    AddKey(root.keys.poss, t, Vec(0, -RootHeight * (1 - Shown), 0));
  }
}

} // namespace

Bool AddWorldObjectAssets(PakWriter& pak, StagedAssets& staged, Str8& error) {
  Animation sway, walk;
  BodySway(sway);
  PreviewedWalk(walk);
  return AddLooks(pak, staged, error) && AddTemplates(pak, staged, error) && AddNamedAssets(pak, error) &&
         AddEntry(pak, IdPath(lamp::SwingAnimation), AnimFile(sway), error) &&
         AddEntry(pak, IdPath(npc::StandAnimation), AnimFile(sway), error) &&
         AddEntry(pak, IdPath(npc::WalkAnimation), AnimFile(walk), error) &&
         AddEntry(pak, IdPath(animal::Animation), AnimFile(sway), error) && AddBuildingAssets(pak, staged, error);
}

/******************************************************************************/
// Records

namespace {

struct Placed {
  const UID* templ;
  Vec offset;  // from the spawn
  Flt scale;   // the lights' range
  std::vector<Param> params;
};

// North of the spawn, on the plaza and clear of the fast ground's square.
std::vector<Placed> Placements() {
  std::vector<Placed> list = {
      {&BoardTemplate, Vec(2, 0, 12.5f), 1, {}},
      {&LightTemplate, Vec(2, 2.5f, 9), 6, {}},
      {&LightTemplate, Vec(4, 2.5f, 13), 6, {BoolParam(u"pulse", true)}},
      {&LightTemplate, Vec(6, 2.5f, 13), 6, {IntParam(u"flickr", 5)}},
      {&ConeTemplate, Vec(8, 4, 12), 6, {}},
      {&PlayerTemplate, Vec(9, 0, 11.5f), 1, {IntParam(u"ID", 1)}},
      {&PlayerTemplate, Vec(13, 0, 6.5f), 1, {IntParam(u"ID", 2)}},
      {&PlayerTemplate, Vec(14, 0, 4), 1, {IntParam(u"ID", 3)}},
      {&PortalTemplate, Vec(14.5f, 1.5f, 1), 1, {}},
      {&SpiralTemplate, Vec(0.5f, 0, 15), 1, {IntParam(u"type", 1)}},
      {&SpiralTemplate, Vec(3.5f, 0, 14.5f), 1, {IntParam(u"type", 5)}},
      {&StaticTemplate, Vec(6.5f, 0.5f, 14), 1, {}},
      {&KinematicTemplate, Vec(10, 6, 10), 1, {TextParam(u"type", u"flake")}},
      {&KinematicTemplate, Vec(11, 1, 10.5f), 1, {TextParam(u"type", u"boulder")}},
      {&WorldSoundTemplate, Vec(1, 0, 1), 1, {}},
      {&NpcTemplate, Vec(9, 0, 1), 1, {IntParam(u"ID", 1)}},  // walks its loop east of the spawn
      {&NpcTemplate, GreeterOffset, 1, {IntParam(u"ID", GreeterNpc)}},
      {&EmitterTemplate, Vec(-4, 1, 7), 1, {}},
  };
  for (Int type = 0; type <= 6; type++) list.push_back({&LampTemplate, Vec(0.5f + 1.4f * type, 0, 10.5f), 1, {IntParam(u"type", type)}});
  // Two animals wandering within sight of the spawn (drawn within 7 of the player).
  list.push_back({&AnimalTemplate, Vec(1.5f, 0, 4), 1, {}});
  list.push_back({&AnimalTemplate, Vec(-2, 0, 3), 1.5f, {}});
  return list;
}

} // namespace

void PlaceWorldObjects(Int ax, Int az, Game::Area::Data& data) {
  Int n = 0;
  for (const Placed& p : Placements()) {
    Vec at = WorldSpawn + p.offset;
    n++;
    if (Int(std::floor(at.x / WorldAreaSize)) != ax || Int(std::floor(at.z / WorldAreaSize)) != az) continue;
    Game::AreaRecord& r = data.objects.New();
    r.object.base = ObjectPtr().require(p.templ->asFileName());
    r.object.flags = Object::OwnScale | Object::OwnAlign | Object::OwnPlacement;
    r.object.placement = Placement::WorldObject;
    r.object.align = 0;  // at the record's own position
    // Facing the spawn (their z axis towards -z), the lights' scale their range.
    r.object.matrix = Matrix(Matrix3(Vec(-p.scale, 0, 0), Vec(0, p.scale, 0), Vec(0, 0, -p.scale)), at);
    if (p.templ == &ConeTemplate) r.object.matrix.orn() = Matrix3(Vec(p.scale, 0, 0), Vec(0, 0, p.scale), Vec(0, -p.scale, 0));
    for (const Param& param : p.params) r.object.params.New() = param;
    r.object.sortParams();
    char name[40];
    std::snprintf(name, sizeof(name), "world/objects/record/%d", n);
    r.id = Id(name);
  }
}

} // namespace ZR::ContentTool
