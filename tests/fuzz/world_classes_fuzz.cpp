// The saved records of the game's own world object classes (the first byte
// picks the class: lamp, light, animal, kinematic, music player, world
// sound, NPC, board, portal, spiral form, static object, cone light,
// particle emitter), as an area's object file holds them, in a physics
// world, every asset they name resolving to a sample: any bytes load or
// fail; what loads saves, and that record loads and saves to the same
// bytes. The seeds are the records of each class's create, with the
// template parameters that take each of its branches.
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "game/items/world/world_classes.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "tools/file_bytes.h"
#include "tools/world/template_params.h"

using namespace ZR;
using namespace object::world;

namespace {

constexpr Int Classes = 13;  // every row of the world's table (world_classes.h)

// The record an object saves.
template <typename T> Memc<Byte> Saved(T& o) {
  File out;
  out.writeMem();
  if (!o.save(out)) __builtin_trap();
  return FileBytes(out);
}

// The two saves hold the same values: byte for byte, but a float zero may
// come back with the other sign (the physics library keeps a pose or a
// velocity its own way, and -0 and 0 are the same number to it).
bool SameValues(const Memc<Byte>& a, const Memc<Byte>& b) {
  if (a.elms() != b.elms()) return false;
  for (Int i = 0; i < a.elms(); i++) {
    if (a[i] == b[i]) continue;
    bool zeros = i >= 3 && (a[i] ^ b[i]) == 0x80 && !(a[i] & 0x7F) && !a[i - 1] && !a[i - 2] && !a[i - 3] &&
                 !b[i - 1] && !b[i - 2] && !b[i - 3];
    if (!zeros) return false;
  }
  return true;
}

template <typename T> void Run(File& f) {
  T o;
  if (!o.load(f)) return;
  o.memoryAddressChanged();
  Memc<Byte> once = Saved(o);
  File in;
  in.readMem(once.data(), once.elms());
  T back;
  if (!back.load(in)) __builtin_trap();  // what was saved must load
  back.memoryAddressChanged();
  Memc<Byte> twice = Saved(back);
  // and be what was saved: nothing lost or drawn anew on the way
  if (!SameValues(once, twice)) __builtin_trap();
}

template <typename F> void ForClass(Int kind, F&& f) {
  switch (kind) {
    case 0: f(lamp()); break;
    case 1: f(light()); break;
    case 2: f(animal()); break;
    case 3: f(kinematic()); break;
    case 4: f(musicPlayer()); break;
    case 5: f(worldSound()); break;
    case 6: f(npc()); break;
    case 7: f(board()); break;
    case 8: f(portal()); break;
    case 9: f(spiralForm()); break;
    case 10: f(staticObject()); break;
    case 11: f(lightCone()); break;
    default: f(Game::ObjParticles()); break;
  }
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size < 1 || size > 0x7FFFFFFF) return;
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  File f(data + 1, Int(size - 1));
  ForClass(data[0] % Classes, [&](auto&& kind) { Run<std::decay_t<decltype(kind)>>(f); });
  DrawListsClear();
  FrameLights.clear();
  Fuzz::WorldAssetsDrop();
}

namespace {

// A seed: the class, the template's parameters (and, for the static
// object, its two light sub-objects) and, for the NPC, the quests the
// server gives it after create.
struct SeedRow {
  const char* name;
  Int kind;
  std::initializer_list<Param> params;
  Bool lights = false, quests = false;
};

const UID LightConeType(0x7E57, 14, 0, 0), LightPointType(0x7E57, 15, 0, 0);

// A light sub-object of the type, its range the x axis, at pos.
Object LightSub(const UID& type, const Vec& pos, Flt range) {
  Object o;
  o.flags = Object::OwnType | Object::OwnScale | Object::OwnAlign;
  o.type = type;
  o.align = 0;
  o.matrix = Matrix(Matrix3(Vec(range, 0, 0), Vec(0, range, 0), Vec(0, 0, range)), pos);
  return o;
}

// What the class's create makes of the template, its record the seed.
template <typename T> void Seed(Object& t, const SeedRow& row, File& seed) {
  T o;
  o.create(t);
  o.memoryAddressChanged();
  if constexpr (std::is_same_v<T, npc>) {
    if (row.quests) {
      o.addQuest(42, u"Forty-two", 0);
      o.addQuest(7, u"Seven", 2);
      o.sentTo = 3;
    }
  }
  o.save(seed);
}

} // namespace

ZR_FUZZ_SEEDS(seeds) {
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  // The static object tells its lights by the names of their types.
  Enum::Elm types[2] = {{"OBJ_LIGHT_CONE", LightConeType}, {"OBJ_LIGHT_POINT", LightPointType}};
  ObjType.create(u"OBJ_TYPE", types, 2);
  const SeedRow rows[] = {
      {"lamp type 0", 0, {IntParam(u"type", 0)}},
      {"lamp type 1", 0, {IntParam(u"type", 1)}},
      {"lamp type 2", 0, {IntParam(u"type", 2)}},
      {"lamp type 3", 0, {IntParam(u"type", 3)}},
      {"lamp type 4", 0, {IntParam(u"type", 4)}},
      {"lamp type 5", 0, {IntParam(u"type", 5)}},
      {"lamp type 6", 0, {IntParam(u"type", 6)}},
      {"light", 1, {}},
      {"light pulse", 1, {BoolParam(u"pulse", true)}},
      {"light flicker", 1, {IntParam(u"flickr", 5)}},
      {"animal", 2, {}},
      {"kinematic", 3, {}},
      {"kinematic flake", 3, {TextParam(u"type", u"flake")}},
      {"kinematic boulder", 3, {TextParam(u"type", u"boulder")}},
      {"music player", 4, {IntParam(u"ID", 2)}},
      {"world sound", 5, {IntParam(u"sound", 3)}},
      {"npc", 6, {IntParam(u"ID", 1)}},
      {"npc with quests", 6, {IntParam(u"ID", 1)}, false, true},
      {"board", 7, {}},
      {"board small", 7, {BoolParam(u"small", true)}},
      {"portal", 8, {TextParam(u"location", u"North")}},
      {"spiral", 9, {IntParam(u"type", 1)}},
      {"spiral type 5", 9, {IntParam(u"type", 5)}},
      {"static object", 10, {}},
      {"static object with lights", 10, {}, true},
      {"cone light", 11, {}},
      {"particles", 12, {IntParam(u"Elements", 5), RealParam(u"Life", 0.5f)}},
  };
  for (const SeedRow& row : rows) {
    Object t = *ObjectPtr().require(Fuzz::WorldSamples::SampleName(4));
    t.matrix.setScalePos(Vec(2, 3, 4), Vec(1, 2, 3));
    t.flags |= Object::OwnScale;
    for (const Param& p : row.params) t.params.New() = p;
    t.sortParams();
    if (row.lights) {
      t.subObjects.New() = LightSub(LightPointType, Vec(0, 2, 0), 4);
      t.subObjects.New() = LightSub(LightConeType, Vec(0, 3, 0), 6);
    }
    File f;
    f.writeMem();
    f.putByte(Byte(row.kind));
    ForClass(row.kind, [&](auto&& k) { Seed<std::decay_t<decltype(k)>>(t, row, f); });
    seeds.add(row.name, f);
  }
  ObjType.del();
  DrawListsClear();
  FrameLights.clear();
  Fuzz::WorldAssetsDrop();
}
