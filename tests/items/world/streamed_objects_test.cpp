// The world's own objects through their area's save and load: an area that
// goes out of range saves the objects it holds (their records) and deletes
// them, and brings them back from the records when it returns. Each class
// comes back as create made it: what it drew at random or read from its
// template kept, what it derives from its mesh made again. A board brought
// back so lights up at night; before, it came back without its skeleton
// and its first night ended the program ("Point "light1" not found").

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <type_traits>

#include "core/log.h"
#include "core/text.h"
#include "game/items/world/world_classes.h"
#include "mesh/anim_fixtures.h"
#include "renderer/light.h"
#include "tools/anim/anim_writer.h"
#include "tools/material/material_writer.h"
#include "tools/world/template_params.h"
#include "tools/world/world_writer.h"
#include "world/game/draw_scene.h"
#include "world/game/game_fixture.h"
#include "world/game/world.h"
#include "world_fixture.h"

using namespace ZR;
using namespace ZR::ItemsTest;
using namespace object::world;

namespace {

// The object types by name, as the game registers them (rows in name order).
CChar8* const TypeNames[] = {
    "OBJ_ANIMAL",     "OBJ_ANIMATED",  "OBJ_BLUEPRINT",    "OBJ_BOARD",       "OBJ_CHR",         "OBJ_DECAL",
    "OBJ_DESTRUCTIBLE", "OBJ_DOME",    "OBJ_DOOR",         "OBJ_DSP",         "OBJ_GLOWBALL",    "OBJ_ITEM",
    "OBJ_KINEMATIC",  "OBJ_LAMP",      "OBJ_LIGHT_CONE",   "OBJ_LIGHT_POINT", "OBJ_MESH_OVERLAY", "OBJ_MUSICPLAYER",
    "OBJ_NPC",        "OBJ_NPC_ITEM",  "OBJ_PARTICLES",    "OBJ_PLAYER",      "OBJ_REVERB",      "OBJ_SOUND",
    "OBJ_SOUNDBLOCKER", "OBJ_SPIRAL",  "OBJ_STATIC",       "OBJ_TUTORIAL",    "OBJ_WORLDSOUND",
};
constexpr Int TypeCount = Int(sizeof(TypeNames) / sizeof(TypeNames[0]));
UID TypeId(Int row) { return UID(0x7E57, UInt(row), 0, 0); }

const UID SkelId(0x5A, 0, 0, 1), MeshId(0x5A, 0, 0, 2), BodyId(0x5A, 0, 0, 3), BareMeshId(0x5A, 0, 0, 4);
CChar8* const LightPoints[6] = {"light1", "light2", "light3", "light4", "light5", "light6"};

// Text of the values that matter, for comparison and for the failure's print.
struct Described {
  std::ostringstream out;
  template <typename T> Described& operator()(CChar8* name, const T& v) {
    out << name << "=" << v << " ";
    return *this;
  }
  Described& operator()(CChar8* name, const Vec& v) { return (*this)(name, Str8(v.asText())()); }
  Described& operator()(CChar8* name, const Vec4& v) {
    out << name << "=" << v.x << "," << v.y << "," << v.z << "," << v.w << " ";
    return *this;
  }
  Described& operator()(CChar8* name, const Matrix& m) {
    for (Int i = 0; i < 12; i++) out << (i ? "," : (std::string(name) + "=").c_str()) << (&m.x.x)[i];
    out << " ";
    return *this;
  }
  Described& operator()(CChar8* name, const UID& id) { return (*this)(name, Str8(id.asText())()); }
  Described& operator()(CChar8* name, const Str& s) { return (*this)(name, Str8(s)()); }
  Described& path(const Waypoint& w) {
    (*this)("loop", w.loopMode)("points", w.points.elms());
    for (const Waypoint::Point& p : w.points) (*this)("at", p.pos);
    return *this;
  }
  std::string text() const { return out.str(); }
};

std::string Describe(board& b) {
  return Described()("matrix", b.matrixKept)("position", b.position)("small", b.small)("content", b.contentIndex)(
             "material", b.contentMaterial)("part", b.contentPart)("skeleton", b.pose.skeleton != nullptr)(
             "points", b.pose.points.elms())("mesh", b.mesh ? 1 : 0)
      .text();
}
std::string Describe(portal& p) {
  return Described()("location", p.location)("actor", p.actorMatrix)("decal", p.decalMatrix)(
             "group", p.actor.actor ? p.actor.group() : -1)("terrain", p.decal.terrain_only)("matrix", p.matrix())
      .text();
}
std::string Describe(spiralForm& s) {
  return Described()("type", s.type)("spin", s.spinSpeed)("scale", s.scale)("pick", s.materialPick)(
             "colour", s.material.color)("saved", s.savedColor)("matrix", s.matrix())
      .text();
}
std::string Describe(staticObject& s) {
  return Described()("point", s.pointLight.position)("range", s.pointLight.range)("cone", s.coneLight.position)(
             "dir", s.coneLight.dir)("cone range", s.coneLight.range)
      .text();
}
std::string Describe(animal& a) {
  Described d;
  d("built", a.pathBuilt)("speed", a.speed)("timer", a.timer)("distance", a.distance)("at", a.pos())(
      "skeleton", a.pose.skeleton != nullptr)("pose scale", a.pose.scale);
  return d.path(a.path).text();
}
std::string Describe(kinematic& k) {
  Described d;
  d("type", k.type)("flake", k.isFlake)("boulder", k.isBoulder)("distance", k.distance)("step", k.step)(
      "turn", k.turnRate)("orbit", k.orbitRadius)("sound", k.hasSound);
  for (Int i = 0; i < 2; i++)
    d("radius", k.glowRadius[i])("shade", Vec(k.glowShades[i].x, k.glowShades[i].y, 0))("speed", k.glowSpeeds[i])(
        "phase", k.glowPhases[i])("glow at", k.glowPositions[i])("glow colour", k.glowMaterials[i].color)(
        "ball", k.glowMeshes[i].parts.elms() ? k.glowMeshes[i].box.max.x : 0);
  return d.path(k.path).text();
}
std::string Describe(lamp& l) {
  return Described()("type", l.type)("template", l.templateMatrix)("raised", l.raisedPos)("timer", l.timer)(
             "range", l.range)("phase", l.phase)("bob", l.bobPhase)("base", l.baseHeight)("colour", l.lightColor)(
             "on", l.on)("skeleton", l.pose.skeleton != nullptr)
      .text();
}
std::string Describe(light& l) {
  return Described()("pulse", l.pulse)("flicker", l.flickerOdds)("saved", l.savedRange)("phase", l.phase)(
             "amplitude", l.amplitude)("range", l.range)("at", l.position)
      .text();
}
std::string Describe(lightCone& c) {
  return Described()("range", c.range)("at", c.position)("dir", c.dir)("angle", c.angle).text();
}
std::string Describe(musicPlayer& m) { return Described()("id", m.id)("base", m.baseMatrix).text(); }
std::string Describe(worldSound& w) { return Described()("sound", w.soundIndex)("at", w.pos()).text(); }
std::string Describe(npc& n) {
  Described d;
  d("id", n.id)("sent", n.sentTo)("quests", n.quests.elms())("group", n.controller.actor.group())(
      "stand", n.anims.anim[Game::ChrAnims::Stand] != nullptr)("walk", n.anims.anim[Game::ChrAnims::Walk] != nullptr)(
      "skeleton", n.pose.skeleton != nullptr)("icon", n.iconId);
  for (const npcQuest& q : n.quests) d("quest", q.quest)("status", q.status)("name", q.name);
  return d.text();
}
std::string Describe(Game::ObjParticles& p) {
  return Described()("elements", p.particles.particles.elms())("at", p.pos()).text();
}

// The world's object classes on a streamed world of empty areas 32 wide,
// with a display for the draws, and the assets the templates name.
class StreamedObjects : public WorldTest::GameObjects {
 protected:
  void SetUp() override {
    GameObjects::SetUp();
    ASSERT_TRUE(scene.start());
    Enum::Elm elms[TypeCount];
    for (Int i = 0; i < TypeCount; i++) {
      Set(elms[i].name, TypeNames[i]);
      elms[i].id = TypeId(i);
    }
    ObjType.create(u"OBJ_TYPE", elms, TypeCount);
    for (Int i = 0; i < TypeCount; i++) ASSERT_EQ(ObjType.find(TypeId(i)), i) << TypeNames[i];
    registerWorldClasses();
    npcOffers().clear();
    LogOnceForget();
    Set(savedLog_, LogFileName);
    Set(LogFileName, u"log.txt");

    // A skeleton with the board's six points and the lamps' "light", the
    // animations the NPC looks for, a mesh bound to it with the board's
    // "content" part, one without a skeleton, a box body.
    Skeleton skel;
    SampleBody(skel);
    for (Int i = 0; i < 6; i++) AddPoint(skel, LightPoints[i], 0, Vec(Flt(i) * 0.2f, 2, 0), Vec(0, 0, 1));
    AddPoint(skel, "light", 0, Vec(0, 1, 0));
    write(WorldTest::IdName(SkelId), SkelFile(skel));
    Animation sway;
    SampleAnimation(sway);
    for (const UID& id : {npc::StandAnimation, npc::WalkAnimation, lamp::SwingAnimation, animal::Animation})
      write(WorldTest::IdName(id), AnimFile(sway));
    Mesh m;
    m.create(2);
    m.parts[0].base.createBox(Box(Vec(-1, 0, -0.1f), Vec(1, 2, 0.1f)));
    m.parts[1].base.createBox(Box(Vec(-0.8f, 0.2f, -0.15f), Vec(0.8f, 1.8f, -0.1f)));
    Set(m.parts[0].name, "frame");
    Set(m.parts[1].name, "content");
    m.skeleton(Skeletons.require(WorldTest::IdName(SkelId)()));
    m.setBox();
    write(WorldTest::IdName(MeshId), [&](File& f) { ASSERT_TRUE(m.save(f, nullptr)); });
    writeMesh(WorldTest::IdName(BareMeshId), Box(Vec(-0.5f), Vec(0.5f)));
    writeBody(WorldTest::IdName(BodyId), Box(Vec(-0.5f), Vec(0.5f)));
    for (const UID& id : board::ContentMaterials) write(WorldTest::IdName(id), MaterialFile(MaterialSource()));
    for (const UID& id : spiralForm::Materials) write(WorldTest::IdName(id), MaterialFile(MaterialSource()));
    write(WorldTest::IdName(portal::DecalMaterial), MaterialFile(MaterialSource()));

    ASSERT_TRUE(WriteWorldFolder(u"w", 32, {}));
    ASSERT_TRUE(World.NewTry(u"w"));
    World.update(Here);
  }
  void TearDown() override {
    clearWorldClasses();
    npcOffers().clear();
    World.del(true);
    World.objClasses.del();
    Set(LogFileName, savedLog_);
    scene.stop();
    GameObjects::TearDown();
  }

  // A stored template of the row's type, placed as a world object.
  ObjectPtr Template(CChar8*, Int row, std::initializer_list<Param> params, const UID& mesh = UID(),
                     Bool body = false, std::initializer_list<Object> subs = {}) {
    Object o;
    o.flags = Object::OwnType | Object::OwnPlacement | Object::OwnScale | Object::OwnAlign;
    o.type = TypeId(row);
    o.placement = Placement::WorldObject;
    o.align = 0;
    if (mesh.valid()) {
      o.flags |= Object::OwnMesh;
      o.mesh.require(WorldTest::IdName(mesh));
    }
    if (body) {
      o.flags |= Object::OwnPhys;
      o.phys.require(WorldTest::IdName(BodyId));
    }
    for (const Param& p : params) o.params.New() = p;
    o.sortParams();
    for (const Object& s : subs) o.subObjects.New() = s;
    // Named by id, as the archives name templates: a record keeps its
    // template by id.
    Str file = WorldTest::IdName(UID(0x5C, ++templates_, 0, 0));
    writeObject(file, o);
    return ObjectPtr().require(file);
  }
  UInt templates_ = 0;
  // A light sub-object of the row's type, its range the x axis, at pos.
  static Object LightSub(Int row, const Vec& pos, Flt range) {
    Object o;
    o.flags = Object::OwnType | Object::OwnScale | Object::OwnAlign;
    o.type = TypeId(row);
    o.align = 0;
    o.matrix = Matrix(Matrix3(Vec(range, 0, 0), Vec(0, range, 0), Vec(0, 0, range)), pos);
    return o;
  }
  // Out of range and back: the area of (16, 16) unloads (its objects saved
  // and deleted), then comes back from the saved records, active (and so
  // updated at once) or, nearing it from the east, first inactive: the
  // objects as they were loaded, not yet updated.
  static void StreamOutAndIn() {
    World.update(Vec2(16 + 20 * 32, 16));
    World.update(Here);
  }
  static Bool StreamOutAndInInactive() {
    World.update(Vec2(16 + 20 * 32, 16));
    for (Int k = 19; k > 0; k--) {
      World.update(Vec2(16 + Flt(k) * 32, 16));
      if (StateOfHome() == Game::AREA_INACTIVE) return true;
    }
    return false;
  }
  static Int StateOfHome() {
    WorldLock locker(World.lock);
    auto* cell = World.areas.find(IntVec2(0, 0));
    return (cell && cell->value()) ? cell->value()->state : Game::AREA_UNLOADED;
  }
  // The log's text so far (UTF-16 after its mark), narrowed.
  static std::string LogText() {
    File f;
    if (!f.readTry(u"log.txt")) return {};
    std::string out;
    f.pos(2);
    while (f.left() >= 2) {
      UShort c = f.getT<UShort>();
      out += char(c < 128 ? c : '?');
    }
    return out;
  }
  static Int Count(const std::string& text, const std::string& what) {
    Int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
    return n;
  }

  static inline const Vec2 Here = Vec2(16, 16);
  WorldTest::DrawScene scene;
  ContextScope now;
  Char savedLog_[1024];
};

// Every class of the table: one or more objects from their templates,
// described after create and a frame, and again once their area came back.
TEST_F(StreamedObjects, EveryClassKeepsWhatItsCreateSetAcrossItsAreasSaveAndLoad) {
  now->level = 7;
  now->hasPlayer = true;
  now->player = Vec(16, 0, 16);
  Param id1 = IntParam(u"ID", 1), id2 = IntParam(u"ID", 2), type1 = IntParam(u"type", 1);
  Param location = TextParam(u"location", u"North");
  struct Placed {
    ObjectPtr t;
    Vec at;
  };
  std::vector<Placed> placed = {
      {Template("board", 3, {}, MeshId), Vec(2, 0, 2)},
      {Template("small board", 3, {BoolParam(u"small", true)}, MeshId), Vec(4, 0, 2)},
      {Template("portal", 8, {location}, BareMeshId, true), Vec(6, 1, 2)},
      {Template("spiral", 25, {type1}, BareMeshId), Vec(8, 0, 2)},
      {Template("spiral 5", 25, {IntParam(u"type", 5)}, BareMeshId), Vec(10, 0, 2)},
      {Template("static", 26, {}, BareMeshId, false, {LightSub(15, Vec(0, 2, 0), 4), LightSub(14, Vec(0, 3, 0), 6)}),
       Vec(12, 0, 2)},
      {Template("animal", 0, {}, MeshId), Vec(14, 0, 2)},
      {Template("flake", 12, {TextParam(u"type", u"flake")}, BareMeshId, true), Vec(16, 4, 2)},
      {Template("boulder", 12, {TextParam(u"type", u"boulder")}, BareMeshId, true), Vec(18, 1, 2)},
      {Template("light", 15, {BoolParam(u"pulse", true)}), Vec(20, 2, 2)},
      {Template("flicker", 15, {IntParam(u"flickr", 5)}), Vec(22, 2, 2)},
      {Template("cone", 14, {}), Vec(24, 3, 2)},
      {Template("player", 17, {id2}, BareMeshId), Vec(26, 0, 2)},
      {Template("sound", 28, {IntParam(u"sound", 3)}, BareMeshId), Vec(28, 0, 2)},
      {Template("npc", 18, {id1}, MeshId), Vec(2, 0, 10)},
      {Template("emitter", 20, {IntParam(u"Elements", 5)}), Vec(4, 1, 10)},
  };
  for (Int type = 0; type <= 6; type++)
    placed.push_back({Template((std::string("lamp ") + char('0' + type)).c_str(), 13, {IntParam(u"type", type)}, MeshId),
                      Vec(2 + 2 * Flt(type), 0, 20)});
  for (const Placed& p : placed) ASSERT_TRUE(World.objCreate(*p.t, Matrix(MatrixIdentity.orn(), p.at)));
  World.update(Here);  // a frame: the animal builds its path, the portal turns
  // The server's part of an NPC: a quest and a point of its route.
  ASSERT_EQ(npcs.elms(), 1);
  npcQuestAdd(npcs.map[0].id, 42, u"Forty-two");
  npcs.map[0].sentTo = 3;
  npcs.map[0].updateIcon();

  // Each container's objects described, by id.
  std::map<std::string, std::string> before;
  auto describeAll = [](std::map<std::string, std::string>& out) {
    auto each = [&](auto& container, CChar8* kind) {
      for (Int i = 0; i < container.elms(); i++) {
        auto& o = container.map[i];
        const UID& id = static_cast<Game::Obj&>(o).id;  // the NPC and the music player have ids of their own
        std::string text = Describe(o);
        // What it draws and shadows at: the scaled matrix the base keeps.
        if constexpr (std::is_base_of_v<Game::Static, std::decay_t<decltype(o)>>)
          text += Described()("scale", o.scale)("scaled", o.matrixScaled()).text();
        out[std::string(kind) + " " + Str8(id.asText())()] = text;
      }
    };
    each(boards, "board"), each(portals, "portal"), each(spiralForms, "spiral form");
    each(staticObjects, "static object"), each(animals, "animal"), each(worldKinematics, "kinematic");
    each(lamps, "lamp"), each(lights, "light"), each(lightCones, "cone light"), each(musicPlayers, "music player");
    each(worldSounds, "world sound"), each(npcs, "npc"), each(particleObjects, "emitter");
  };
  describeAll(before);
  ASSERT_EQ(Int(before.size()), Int(placed.size()));
  // The spiral form's random scale is the one it draws and shadows at from
  // create on, spinning or still; before, the still one (type 5) kept the
  // template's until its area came back and then grew or shrank.
  ASSERT_EQ(spiralForms.elms(), 2);
  for (Int i = 0; i < spiralForms.elms(); i++) {
    spiralForm& s = spiralForms.map[i];
    EXPECT_NEAR(s.matrixScaled().x.length(), s.scale.x, 1e-5f) << s.type;
    EXPECT_NEAR(s.matrixScaled().y.length(), s.scale.y, 1e-5f) << s.type;
  }

  ASSERT_TRUE(StreamOutAndInInactive());
  std::map<std::string, std::string> after;
  describeAll(after);
  ASSERT_EQ(after.size(), before.size());
  for (const auto& [what, text] : before) {
    ASSERT_TRUE(after.count(what)) << what << " came back";
    EXPECT_EQ(after[what], text) << what;
  }
  // What the description can not show: the portal still answers the click
  // ray's group, the spiral form draws with its own copy, the boulder's
  // sound is asked for again.
  EXPECT_EQ(portals.map[0].actor.group(), 29);
  EXPECT_TRUE(portals.map[0].decalMaterial);
  for (Int i = 0; i < worldKinematics.elms(); i++)
    if (worldKinematics.map[i].isBoulder) {
      EXPECT_TRUE(worldKinematics.map[i].hasSound);
    }
}

// An NPC's quests as "quest:status", in order.
std::string Quests(const npc& n) {
  std::string text;
  for (const npcQuest& q : n.quests) text += (text.empty() ? "" : " ") + std::to_string(q.quest) + ":" + std::to_string(q.status);
  return text;
}

// The server tells a quest once, to the NPCs standing in the world. What it
// told of an NPC's id while the NPC's area was out (offered, expected back,
// taken back) reaches the NPC when the area comes back, and an NPC made
// for the first time takes what was told of its id before.
TEST_F(StreamedObjects, AnNpcComingIntoTheWorldTakesWhatTheServerToldOfItsIdMeanwhile) {
  ObjectPtr t = Template("npc", 18, {IntParam(u"ID", 1)}, MeshId);
  npcQuestAdd(1, 40, u"Forty");
  npcQuestAdd(2, 50, u"Fifty");  // another id's
  ASSERT_TRUE(World.objCreate(*t, Matrix(MatrixIdentity.orn(), Vec(2, 0, 10))));
  World.update(Here);
  ASSERT_EQ(npcs.elms(), 1);
  EXPECT_EQ(Quests(npcs.map[0]), "40:0");
  npcQuestAdd(1, 41, u"Forty-one");

  World.update(Vec2(16 + 20 * 32, 16));
  ASSERT_EQ(npcs.elms(), 0) << "out with its area";
  npcQuestAdd(1, 42, u"Forty-two");
  npcQuestProgress(43, 7, 1, u"Back to one");
  EXPECT_TRUE(npcQuestRemove(40));
  World.update(Here);
  ASSERT_EQ(npcs.elms(), 1);
  EXPECT_EQ(Quests(npcs.map[0]), "41:0 42:0 43:2");
  EXPECT_EQ(npcs.map[0].iconId, npc::ProgressIcon);
}

// The path: a board whose area went out and came back, at night.
// Its pose had no skeleton and the first point's look-up ended the program;
// now its six cones shine, and a second trip changes nothing.
TEST_F(StreamedObjects, ABoardBroughtBackLightsUpAtNight) {
  ObjectPtr t = Template("board", 3, {}, MeshId);
  ASSERT_TRUE(World.objCreate(*t, Matrix(MatrixIdentity.orn(), Vec(5, 0, 5))));
  for (Int trip = 0; trip < 2; trip++) {
    StreamOutAndIn();
    ASSERT_EQ(boards.elms(), 1) << trip;
    board& b = boards.map[0];
    ASSERT_TRUE(b.pose.skeleton) << trip;
    now->hour = 21;
    b.update();
    FrameLights.clear();
    b.drawPrepare();
    ASSERT_EQ(FrameLights.elms(), 6) << trip;
    EXPECT_NEAR(FrameLights[0].cone.pyramid.orn.pos.y, 2, 1e-3f) << "at the point, not the ground";
    FrameLights.clear();
  }
  EXPECT_EQ(Count(LogText(), "not found"), 0);
}

} // namespace

namespace {

using MissingContent = StreamedObjects;

// Content that lacks a piece is played round it, never to the program's
// end: a board without a mesh, one whose skeleton lacks two of its points,
// lamps without the point "light", a character without a mesh or its
// animations, and assets named by id that are not there (the portal's
// blend template, the spiral forms' and the boards' materials). Each piece
// is told once in the log, however many frames draw it.
TEST_F(MissingContent, ObjectsDrawAroundWhatTheirContentLacksAndTheLogSaysSoOnce) {
  // A skeleton with "light1", "light3", "light4" and "light6" only.
  Skeleton gaps;
  SampleBody(gaps);
  for (Int i : {0, 2, 3, 5}) AddPoint(gaps, LightPoints[i], 0, Vec(Flt(i) * 0.2f, 2, 0), Vec(0, 0, 1));
  const UID GapsSkel(0x5B, 0, 0, 1), GapsMesh(0x5B, 0, 0, 2);
  write(WorldTest::IdName(GapsSkel), SkelFile(gaps));
  Mesh m;
  m.create(1);
  m.parts[0].base.createBox(Box(Vec(-1, 0, -0.1f), Vec(1, 2, 0.1f)));
  Set(m.parts[0].name, "content");
  m.skeleton(Skeletons.require(WorldTest::IdName(GapsSkel)()));
  m.setBox();
  write(WorldTest::IdName(GapsMesh), [&](File& f) { ASSERT_TRUE(m.save(f, nullptr)); });
  // Materials and the portal's blend template are not written at all.
  for (const UID& id : spiralForm::Materials) std::remove(Str8(WorldTest::IdName(id))());
  std::remove(Str8(WorldTest::IdName(board::ContentMaterials[0]))());
  now->level = 0;  // content 0, whose material is gone

  struct Row {
    CChar8* what;
    ObjectPtr t;
    Vec at;
  } rows[] = {
      {"a board without a mesh", Template("bare board", 3, {}), Vec(2, 0, 2)},
      {"a board missing two points", Template("gaps board", 3, {}, GapsMesh), Vec(4, 0, 2)},
      {"a portal", Template("portal", 8, {}, BareMeshId, true), Vec(6, 1, 2)},
      {"a spiral form", Template("spiral", 25, {IntParam(u"type", 1)}, BareMeshId), Vec(8, 0, 2)},
      {"an npc without a mesh", Template("npc", 18, {IntParam(u"ID", 1)}), Vec(10, 0, 2)},
      {"an npc without a skeleton", Template("bare npc", 18, {IntParam(u"ID", 2)}, BareMeshId), Vec(12, 0, 2)},
  };
  for (const Row& r : rows) ASSERT_TRUE(World.objCreate(*r.t, Matrix(MatrixIdentity.orn(), r.at))) << r.what;
  for (Int type = 0; type <= 6; type++)
    ASSERT_TRUE(World.objCreate(*Template((std::string("bare lamp ") + char('0' + type)).c_str(), 13,
                                          {IntParam(u"type", type)}, BareMeshId),
                                Matrix(MatrixIdentity.orn(), Vec(2 + 2 * Flt(type), 0, 10))));
  now->level = 5;  // the portal shows
  now->hour = 22;
  now->hasPlayer = true;
  now->player = Vec(8, 1, 8);

  // Three frames, each object through every pass it asks for, and once
  // more after its area went out and came back.
  Int lights = 0;
  auto frames = [&] {
    for (Int frame = 0; frame < 3; frame++) {
      World.update(Here);
      FrameLights.clear();
      for (Game::ObjMap* map : {static_cast<Game::ObjMap*>(&boards), static_cast<Game::ObjMap*>(&portals),
                                static_cast<Game::ObjMap*>(&spiralForms), static_cast<Game::ObjMap*>(&npcs),
                                static_cast<Game::ObjMap*>(&lamps)})
        for (Int i = 0; i < map->elms(); i++) {
          Game::Obj& o = (*map)[i];
          UInt passes = o.drawPrepare();
          o.drawShadow();
          if (passes & 0x20) o.drawOverlay();
          if (passes & 0x40) o.drawOutline();
          if (passes & 0x200) o.drawBlend();
          if (passes & 0x4000) o.drawPalette();
        }
      lights = FrameLights.elms();
      FrameLights.clear();
    }
  };
  frames();
  // The gapped board's four cones and the lamps that need no point: the
  // blinking one while on and the pulsing one (its range may dip below 0).
  EXPECT_GE(lights, 4);
  EXPECT_LE(lights, 6);
  StreamOutAndIn();
  frames();

  // The board without a mesh lacks all six points (in a skeleton of no
  // name), the other two; the lamps share one text; each NPC lacks both
  // animations, in skeletons of no name alike.
  const std::string log = LogText();
  struct Told {
    CChar8* text;
    Int times;
  } told[] = {
      {"board: Point \"light1\" not found in skeleton \"\". Drawn without it.", 1},
      {"board: Point \"light2\" not found in skeleton \"", 2},
      {"board: Point \"light3\" not found in skeleton \"", 1},
      {"board: Point \"light5\" not found in skeleton \"", 2},
      {"board: Point \"", 8},
      {"lamp: Point \"light\" not found in skeleton \"\".", 1},
      {"board: Can't load Material \"", 1},
      {"portal: Can't load Object \"", 1},
      {"spiral form: Can't load Material \"", 1},
      {"\" has no Mesh. Not drawn.", 1},
      {"npc: SkelAnim \"", 2},
  };
  for (const Told& t : told) EXPECT_EQ(Count(log, t.text), t.times) << t.text << "\n" << log;
}

} // namespace
