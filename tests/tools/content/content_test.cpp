// The content tool: the program writes the same archives on every run, and
// every id the game names is in them and loads through the engine.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/net_world.h"
#include "app/sound_stream.h"
#include "app/video.h"
#include "build_paths.h"
#include "core/file.h"
#include "core/fs.h"
#include "core/pak.h"
#include "core/process.h"
#include "game/client/asset_ids.h"
#include "graphics/display.h"
#include "gui/gui_skin.h"
#include "gui/gui_skin_records.h"
#include "image/image.h"
#include "platform/gpu/gpu.h"
#include "renderer/font.h"
#include "renderer/text_style.h"
#include "renderer/water_material.h"
#include "screenshot.h"
#include "mesh/animation.h"
#include "mesh/mesh.h"
#include "mesh/skel_pose.h"
#include "mesh/skeleton.h"
#include "world/environment.h"
#include "world/object.h"
#include "world/game/world.h"
#include "world/physics/physics.h"
#include "world/waypoint.h"
#include "content_paks.h"
#include "tools/content/content.h"

namespace ZR {
namespace {

using TempFolder = ContentTool::ScratchFolder;

std::vector<char> Bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Runs the program into folder; its exit code.
Int RunContent(const std::string& folder) {
  std::string program = ContentProgram();
  CChar8* args[] = {program.c_str(), folder.c_str(), nullptr};
  UInt id = ProcessStart(program.c_str(), args);
  EXPECT_NE(id, 0u);
  Int code = -1;
  EXPECT_TRUE(ProcessWait(id, 120000, &code));
  return code;
}

// Two runs: the program's, and the writer's in this process that the other
// suites read, which may come after any of them in the shuffled order.
TEST(Content, TwoRunsWriteTheSameBytes) {
  const WrittenContent& written = WrittenContent::Get();
  ASSERT_TRUE(written.ok) << written.error;
  TempFolder a;
  ASSERT_EQ(RunContent(a.path), 0);
  for (CChar8* pak : {ContentTool::EnginePakName, ContentTool::ProjectPakName}) {
    std::vector<char> first = Bytes(a.path + "/" + pak), second = Bytes(written.folder.path + "/" + pak);
    EXPECT_GT(first.size(), 1000u) << pak;
    EXPECT_TRUE(first == second) << pak;
  }
}

TEST(Content, ProgramWithoutFolderShowsItsUse) {
  std::string program = ContentProgram();
  CChar8* args[] = {program.c_str(), nullptr};
  UInt id = ProcessStart(program.c_str(), args);
  Int code = -1;
  ASSERT_TRUE(ProcessWait(id, 30000, &code));
  EXPECT_EQ(code, 2);
}

TEST_F(ContentPaks, SoundsDecodeForTheirWholeLength) {
  struct Case {
    const UID& id;
    Flt seconds;
  } cases[] = {{assetIds::firstLogoSound, 2}, {assetIds::secondLogoSound, 2}, {assetIds::loginMusic, 4},
               {assetIds::avatarCreationMusic, 4}};
  for (const Case& c : cases) {
    SoundStream s;
    ASSERT_TRUE(s.open(c.id.asFileName())) << Str8(c.id.asText())();
    EXPECT_FLOAT_EQ(s.length(), c.seconds);
    std::vector<Byte> pcm(size_t(s.size()));
    EXPECT_EQ(s.read(pcm.data(), Int(pcm.size())), s.size());
  }
}

// What the avatars load by id: the skeleton with the bone and points they
// name, the animations (the run and walk cycles with their steps), the 48
// sounds, the tattoos, the particle templates, the materials and the demo
// route.
TEST_F(ContentPaks, AvatarAssetsLoadAsTheAvatarsNameThem) {
  Skeleton skel;
  ASSERT_TRUE(skel.load(assetIds::avatarSkeleton.asFileName()));
  EXPECT_GE(skel.findBoneIndex("bodyU"), 0);
  for (CChar8* point : {"head", "shootpoint"}) EXPECT_GE(skel.findPointIndex(point), 0) << point;
  for (Int i = 0; i < assetIds::avatarLocomotionAnims; i++) {
    Animation a;
    ASSERT_TRUE(a.load(assetIds::avatarLocomotion(i).asFileName())) << i;
    Bool steps = i == assetIds::animRun || i == assetIds::animWalk;
    EXPECT_EQ(a.eventCrossed("step", 0, a.length), steps) << i;
  }
  for (Int i = 0; i < assetIds::avatarEmoteAnims; i++) {
    Animation a;
    EXPECT_TRUE(a.load(assetIds::avatarEmote(i).asFileName())) << i;
  }
  for (Int i = 0; i < assetIds::avatarDances; i++) {
    Animation a;
    EXPECT_TRUE(a.load(assetIds::avatarDance(i).asFileName())) << i;
  }
  for (Int i = 0; i < assetIds::avatarSounds; i++) {
    SoundStream s;
    ASSERT_TRUE(s.open(assetIds::avatarSound(i).asFileName())) << i;
    EXPECT_GT(s.length(), 0.05f) << i;
  }
  for (Int i = 1; i <= assetIds::avatarTattoos; i++) EXPECT_TRUE(FileExists(assetIds::avatarTattoo(i).asFileName())) << i;
  for (const UID* id : {&assetIds::avatarBubbles, &assetIds::arrivalParticles}) {
    Object particles;
    ASSERT_TRUE(particles.load(id->asFileName()));
    EXPECT_TRUE(particles.findParam(u"Elements"));
  }
  for (const UID* id : {&assetIds::avatarMaterial, &assetIds::beamMaterialInner, &assetIds::beamMaterialOuter})
    EXPECT_TRUE(FileExists(id->asFileName()));
  Waypoint route;
  ASSERT_TRUE(route.load(assetIds::world.asFileName() + u"/Waypoint/" + assetIds::demoRoute.asFileName()));
  EXPECT_EQ(route.points.elms(), 4);
}

// The avatar's skeleton posed by the crouch animations its template names
// (and the stand, that the crouch blends with), in the avatar's own frame:
// standing on the origin, facing +z, its bones named left on +x, where a
// strafe to the right carries it.
class AvatarCrouch : public ContentPaks {
 protected:
  enum { Still, Forward, Left, Right, Stand, Count };
  Skeleton skel;
  Animation anims[Count];
  SkelAnim bound[Count];
  SkelPose pose;

  void SetUp() override {
    ContentPaks::SetUp();
    ASSERT_TRUE(skel.load(assetIds::avatarSkeleton.asFileName()));
    Object player;
    ASSERT_TRUE(player.load(assetIds::playerTemplate.asFileName()));
    CChar* const names[Count] = {u"anim crouch", u"anim crouch forward", u"anim crouch left", u"anim crouch right",
                                 u"anim stand"};
    for (Int i = 0; i < Count; i++) {
      const Param* p = player.findParam(names[i]);
      ASSERT_TRUE(p) << Str8(names[i])();
      ASSERT_TRUE(anims[i].load(p->asID().asFileName())) << Str8(names[i])();
      bound[i].create(skel, anims[i]);
    }
    EXPECT_EQ(player.findParam(u"anim stand")->asID(), assetIds::avatarLocomotion(assetIds::animStand));
    pose.create(&skel);
  }
  // The pose of the animations at time t, each at its weight.
  void Pose(std::initializer_list<std::pair<Int, Flt>> layers, Flt t) {
    pose.clear();
    for (const auto& [anim, weight] : layers) pose.animate(&bound[anim], t, weight);
    pose.updateMatrix(MatrixIdentity);
  }
  // Where a bone's start goes in the pose, and at rest.
  Vec Joint(CChar8* name) {
    Int i = skel.findBoneIndex(name);
    EXPECT_GE(i, 0) << name;
    return i < 0 ? Vec(0) : skel.bones[i].orn.pos * pose.bones[i].matrix;
  }
  Vec Rest(CChar8* name) {
    Int i = skel.findBoneIndex(name);
    return i < 0 ? Vec(0) : skel.bones[i].orn.pos;
  }
  // How far the knee is bent: the angle between thigh and shin.
  Flt Bend(Int side) {
    CChar8* const bones[2][3] = {{"UpperLeg_L", "LowerLeg_L", "Foot_L"}, {"UpperLeg_R", "LowerLeg_R", "Foot_R"}};
    Vec hip = Joint(bones[side][0]), knee = Joint(bones[side][1]), ankle = Joint(bones[side][2]);
    return AngleBetween(knee - hip, ankle - knee);
  }
};

// Held, the crouch brings the head down by more than half a metre, under
// the crouched capsule (two thirds of the standing 1.8) but for a few
// centimetres, on knees bent past a right angle, with the feet where they
// stand at rest; blended half and half with the stand, the knees bend about
// half as far, not the whole way.
TEST_F(AvatarCrouch, HeldTheHeadIsLowAndTheFeetStayPut) {
  Pose({{Still, 1}}, 0.3f);
  EXPECT_LT(Joint("Head").y, Rest("Head").y - 0.5f);
  Int top = skel.findPointIndex("head");
  ASSERT_GE(top, 0);
  EXPECT_LT(pose.points[top].pos.y, 0.67f * 1.8f + 0.06f);
  for (Int side = 0; side < 2; side++) EXPECT_GT(Bend(side), PI_2) << side;
  for (CChar8* foot : {"Foot_L", "Foot_R", "Toe_L", "Toe_R"}) EXPECT_LT(Dist(Joint(foot), Rest(foot)), 0.01f) << foot;
  const Flt full = Bend(0);
  Pose({{Stand, 0.5f}, {Still, 0.5f}}, 0.3f);
  EXPECT_GT(Bend(0), 0.3f * full);
  EXPECT_LT(Bend(0), 0.7f * full);
  EXPECT_FALSE(anims[Still].eventCrossed("step", 0, anims[Still].length));
}

// Over each crouched cycle the head stays low, the lower ankle stays on the
// ground and neither goes under it; a planted foot goes back under the body
// at the cycle clock's pace of the crouched walk (2 units a unit of cycle
// time), so that it does not slide; the two "step" events fall on the
// cycle. Sideways, the ankles stay the legs' width apart (0.17), so the
// trailing leg never passes through the leading one.
TEST_F(AvatarCrouch, TheCrouchedCyclesKeepTheFeetOnTheGround) {
  const struct {
    Int anim;
    Vec way;  // where the body goes
  } cases[] = {{Forward, Vec(0, 0, 1)}, {Left, Vec(-1, 0, 0)}, {Right, Vec(1, 0, 0)}};
  const Flt ground = Rest("Foot_L").y;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.anim);
    const Flt length = anims[c.anim].length;
    ASSERT_GT(length, 0);
    constexpr Int Samples = 120;
    Vec before[2];
    Flt planted = 0, slid = 0, gap = 1e9f, high = 0;
    for (Int k = 0; k <= Samples; k++) {
      const Flt t = length * Flt(k) / Samples;
      Pose({{c.anim, 1}}, t);
      const Vec ankle[2] = {Joint("Foot_L"), Joint("Foot_R")};
      EXPECT_LT(Joint("Head").y, Rest("Head").y - 0.45f) << t;
      EXPECT_NEAR(Min(ankle[0].y, ankle[1].y), ground, 0.015f) << t;
      high = Max(high, Max(ankle[0].y, ankle[1].y) - ground);
      if (c.way.x) gap = Min(gap, (ankle[0].x - ankle[1].x));
      for (Int side = 0; side < 2 && k > 0; side++)
        if (ankle[side].y < ground + 0.003f && before[side].y < ground + 0.003f) {
          planted += length / Samples;
          slid += Dot(ankle[side] - before[side], c.way) + 2 * length / Samples;
        }
      before[0] = ankle[0], before[1] = ankle[1];
    }
    EXPECT_GT(high, 0.07f) << "a foot is lifted to step";
    EXPECT_GT(planted, 0.5f * length) << "a foot is on the ground";
    EXPECT_LT(std::fabs(slid), 0.1f * 2 * planted) << "planted feet keep pace with the ground";
    if (c.way.x) {
      EXPECT_GT(gap, 0.17f);
    }
    EXPECT_EQ(anims[c.anim].events.elms(), 2);
    EXPECT_TRUE(anims[c.anim].eventCrossed("step", 0, length));
  }
}

// What the pets load by id: skeletons with the bones their animations
// turn, the three animations, the templates and every skin.
TEST_F(ContentPaks, PetAssetsLoadAsThePetsNameThem) {
  struct Case {
    const UID& skeleton;
    CChar8* bone;
  } skeletons[] = {{assetIds::bunnySkeleton(), "ear_L"}, {assetIds::butterflySkeleton(), "wing_R"}};
  for (const Case& c : skeletons) {
    Skeleton skel;
    ASSERT_TRUE(skel.load(c.skeleton.asFileName()));
    EXPECT_GE(skel.findBoneIndex(c.bone), 0) << c.bone;
  }
  for (const UID& id : {assetIds::bunnyHop(), assetIds::bunnyIdle(), assetIds::butterflyFlap()}) {
    Animation a;
    ASSERT_TRUE(a.load(id.asFileName()));
    EXPECT_GT(a.length, 0);
  }
  for (const UID& id : {assetIds::bunnyTemplate(), assetIds::butterflyTemplate()}) EXPECT_TRUE(FileExists(id.asFileName()));
  for (Int i = 0; i < assetIds::bunnySkins; i++) EXPECT_TRUE(FileExists(assetIds::bunnySkin(i).asFileName())) << i;
  for (Int i = 0; i < assetIds::butterflySkins; i++)
    EXPECT_TRUE(FileExists(assetIds::butterflySkin(i).asFileName())) << i;
}

// The building items: the dome template every spawned dome is made from,
// its material, the minimap's four blueprint icons, and the blueprints the
// world places south of the spawn, each naming its item, its network id
// and, but one, whether it stays where it is placed.
TEST_F(ContentPaks, BuildingAssetsLoadAsTheItemsNameThem) {
  Object dome;
  ASSERT_TRUE(dome.load(assetIds::domeTemplate().asFileName()));
  EXPECT_EQ(dome.type, assetIds::objDomeType());
  EXPECT_TRUE(dome.mesh);
  EXPECT_TRUE(FileExists(assetIds::domeMaterial().asFileName()));
  for (Int i = 0; i < 4; i++) EXPECT_TRUE(FileExists(assetIds::blueprintIcon(i).asFileName())) << i;

  const Vec& spawn = ContentTool::WorldSpawn;
  IntVec2 key(Int(spawn.x / ContentTool::WorldAreaSize), Int((spawn.z - 5) / ContentTool::WorldAreaSize));
  File f;
  ASSERT_TRUE(f.readTry((ContentTool::WorldName() + u"\\Area\\" + AreaKeyText(key))()));
  Game::Area::Data area;
  ASSERT_TRUE(area.load(f));
  Int blueprints = 0, fixed = 0;
  for (Int i = 0; i < area.objects.elms(); i++) {
    Object& o = area.objects[i].object;
    if (o.type != assetIds::objBlueprintType) continue;
    blueprints++;
    EXPECT_TRUE(o.findParam(u"ID") && o.findParam(u"gameID"));
    if (o.findParam(u"fixedPos")) fixed++;
  }
  EXPECT_EQ(blueprints, 4);
  EXPECT_EQ(fixed, 3);
  Objects.del();
  Meshes.del();
}

TEST_F(ContentPaks, SkinIsUnderTheStartUpIdAndTheEngineDefault) {
  for (const UID* id : {&assetIds::guiSkin, &GuiSkinDefaultId()}) EXPECT_TRUE(FileExists(id->asFileName()));
}

// The world as the game and the server load it: the game world streams in
// round the spawn with its environment, the ground stands at the plaza's
// height under the spawn for the heightmap and the body alike, a path leads
// from the plaza towards the shore, and the lake's corner is no ground to
// walk on. The net world reads the same folder's area size.
TEST_F(ContentPaks, WorldLoadsAsTheGameAndTheServerSeeIt) {
  ASSERT_TRUE(Physics.createTry());
  Str name = ContentTool::WorldName();
  ASSERT_TRUE(World.NewTry(name));
  EXPECT_TRUE(World.settings.environment);
  EXPECT_FLOAT_EQ(World.settings.areaSize, ContentTool::WorldAreaSize);
  const Vec& spawn = ContentTool::WorldSpawn;
  World.update(Vec2(spawn.x, spawn.z));
  for (const Vec2& at : {Vec2(spawn.x, spawn.z), Vec2(spawn.x + 10, spawn.z - 7)}) {
    EXPECT_FLOAT_EQ(World.hmHeight(at, true), spawn.y);
    PhysHit hit;
    ASSERT_TRUE(Physics.ray(Vec(at.x, 50, at.y), Vec(0, -100, 0), &hit, 1u << 31));
    EXPECT_NEAR(hit.plane.pos.y, spawn.y, 1e-3f);
  }
  Game::Area* middle = World.areaActive(IntVec2(4, 4));
  ASSERT_TRUE(middle && middle->data);
  ASSERT_EQ(middle->data->meshes.meshes.elms(), 1);  // the drawn ground
  const Box& ground = middle->data->meshes.box;  // the area edge to edge, the plaza inside
  EXPECT_FLOAT_EQ(ground.min.x, 128);
  EXPECT_FLOAT_EQ(ground.max.z, 160);
  EXPECT_LE(ground.min.y, spawn.y);
  EXPECT_GE(ground.max.y, spawn.y);
  Memc<Vec> path;
  EXPECT_TRUE(World.pathWorld.find(spawn, Vec(spawn.x + 40, 0, spawn.z), path));
  EXPECT_FALSE(World.pathWorld.find(spawn, Vec(10, 0, 10), path));  // lake bed
  EXPECT_LT(World.hmHeight(Vec2(10, 10), true), 0);

  Net::World net;
  ASSERT_TRUE(net.load(name));
  EXPECT_EQ(net.id, assetIds::world);
  EXPECT_FLOAT_EQ(net.area_size, ContentTool::WorldAreaSize);

  MiniMap& minimap = World.miniMap;
  ASSERT_TRUE(minimap.load(assetIds::miniMap));
  EXPECT_EQ(minimap.areasPerImage, ContentTool::WorldAreas);
  World.del(true);
  Environments.del();
  Physics.del();
}

TEST_F(ContentOnDevice, EveryImageSkinFontAndMaterialLoads) {
  // Each saved under screenshots/content for a reviewer to look at.
  struct Case {
    const UID& id;
    CChar8* name;
  } cases[] = {{assetIds::logoImage, "logo"}, {assetIds::decorationImage, "decoration"},
               {assetIds::loadingImage, "loading"}, {assetIds::loginMenuLogo, "menu_logo"}};
  for (const Case& c : cases) {
    Image* image = Images.get(c.id, nullptr, false);
    ASSERT_TRUE(image) << c.name;
    EXPECT_GT(image->w(), 0);
    EXPECT_TRUE(SaveScreenshot(*image, "content", c.name));
  }
  Image minimap;
  EXPECT_TRUE(minimap.load(assetIds::miniMap.asFileName() + u"/0, 0"));
  EXPECT_TRUE(SaveScreenshot(minimap, "content", "minimap"));
  EXPECT_TRUE(WaterMaterials.get(assetIds::waterMaterial, nullptr, false));
  EXPECT_TRUE(Fonts.get(u"Gui/Default.font", nullptr, false));
  EXPECT_TRUE(TextStyles.get(u"Gui/Default.txds", nullptr, false));
  EXPECT_TRUE(GuiSkins.get(assetIds::guiSkin, nullptr, false));
  // The field skins load, each with a text line face of its own.
  GuiSkin* fields[3] = {GuiSkins.get(assetIds::validSkin, nullptr, false),
                        GuiSkins.get(assetIds::invalidSkin, nullptr, false),
                        GuiSkins.get(assetIds::rejectedSkin, nullptr, false)};
  for (GuiSkin* skin : fields) ASSERT_TRUE(skin);
  EXPECT_NE(fields[0]->textLine.normal(), fields[1]->textLine.normal());
  EXPECT_NE(fields[1]->textLine.normal(), fields[2]->textLine.normal());
  EXPECT_TRUE(Materials.get(assetIds::avatarRoomMaterial, nullptr, false));
}

// Colour palette 0 stands where the display's start-up loads it: a ramp
// along x from clear to opaque, the same in each of its four rows (the
// palette pass reads its middle, the blended particles each row by a
// colour's channel), through violets, none of them a quest mark's yellow.
// The emitter near the plaza draws its sparks through it.
TEST_F(ContentOnDevice, ColourPaletteZeroIsWhereTheDisplayLoadsIt) {
  Image* palette = Images.get(u"Gfx/Fx/color palette.gfx", nullptr, false);
  ASSERT_TRUE(palette);
  Image soft;
  ASSERT_TRUE(palette->copyTry(soft, -1, -1, -1, ImageType::R8G8B8A8, Int(ImageMode::Soft), 1));
  ASSERT_TRUE(soft.lockRead());
  ASSERT_GE(soft.w(), 64);
  ASSERT_EQ(soft.h(), 4);
  EXPECT_EQ(soft.color(0, 0).a, 0);
  EXPECT_EQ(soft.color(soft.w() - 1, 0).a, 255);
  for (Int x = 0; x < soft.w(); x++) {
    const Color c = soft.color(x, 0);
    for (Int y = 1; y < 4; y++) EXPECT_EQ(soft.color(x, y).bits(), c.bits()) << x << ", " << y;
    EXPECT_GE(c.b, c.g) << "violet at " << x;
    EXPECT_LT(Min(c.r, c.g) - c.b, 0) << "no yellow at " << x;
  }
  soft.unlock();
  EXPECT_TRUE(SaveScreenshot(*palette, "content", "color_palette"));
  Object emitter;
  ASSERT_TRUE(emitter.load(assetIds::contentId("world/objects/emitter").asFileName()));
  const Param* mode = emitter.findParam(u"Palette Mode");
  ASSERT_TRUE(mode);
  EXPECT_TRUE(mode->asBool());
  Images.del();
  Objects.del();
}

// The player stands on its capsule; the gizmo's frame wraps a sound block
// (a unit cube about its centre) with a little room.
TEST_F(ContentOnDevice, TemplatesStandOnTheirMeshes) {
  struct Case {
    const UID &id, &mesh;
    Flt bottom, top;
    UID type;
  } cases[] = {{assetIds::playerTemplate, assetIds::playerMesh, 0, 1.8f, assetIds::objPlayerType},
               {assetIds::gizmoTemplate, assetIds::gizmoMesh, -0.54f, 0.54f, UID()}};
  for (const Case& c : cases) {
    Object o;
    ASSERT_TRUE(o.load(c.id.asFileName())) << Str8(c.id.asText())();
    ASSERT_TRUE(o.mesh);
    EXPECT_EQ(Meshes.id(o.mesh()), c.mesh);
    // Stored with its buffers: drawable as loaded, its techniques chosen.
    EXPECT_GT(o.mesh->parts[0].render.vtxs(), 0);
    EXPECT_NE(o.mesh->parts[0].own.tech[0], nullptr);
    // The balls' facets fall a little short of their poles.
    EXPECT_NEAR(o.mesh->box.min.y, c.bottom, 0.01f);
    EXPECT_NEAR(o.mesh->box.max.y, c.top, 0.01f);
    EXPECT_EQ(o.type, c.type);
  }
  Meshes.del();
}

TEST_F(ContentOnDevice, VideosPlayForTwoSeconds) {
  for (const UID* id : {&assetIds::firstLogoVideo, &assetIds::secondLogoVideo, &assetIds::loginVideo}) {
    Video video;
    ASSERT_TRUE(video.create(*id)) << Str8(id->asText())();
    EXPECT_TRUE(video.update(1.9f));
    EXPECT_EQ(video.width, 160);
    EXPECT_FLOAT_EQ(video.time, 1.92f);  // the end of frame 48 at 25 a second
    Int updates = 0;
    for (Flt t = 2; video.update(t) && updates < 10; t += 0.04f) updates++;
    EXPECT_LE(updates, 2) << "the video runs past two seconds";
  }
}

} // namespace
} // namespace ZR
