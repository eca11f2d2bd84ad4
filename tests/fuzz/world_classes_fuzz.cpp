// The saved records of the game's own world object classes (the first byte
// picks the class: lamp, light, animal, kinematic, music player, world
// sound, character, board, portal, spiral form, static object), as an
// area's object file holds them, in a physics world, every asset they name
// resolving to a sample: any bytes load or fail; what loads saves and loads
// again.
#include <type_traits>

#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "game/items/world/world_classes.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"

using namespace ZR;
using namespace object::world;

namespace {

constexpr Int Classes = 11;
const char* const Names[Classes] = {"lamp", "light",  "animal", "kinematic", "music player",  "world sound",
                                    "npc",  "board",  "portal", "spiral",    "static object"};

template <typename T> void Run(File& f) {
  T o;
  if (!o.load(f)) return;
  o.memoryAddressChanged();
  File out;
  out.writeMem();
  if (!o.save(out)) __builtin_trap();
  out.pos(0);
  T back;
  if (!back.load(out)) __builtin_trap();  // what was saved must load
}

// What the class's create makes of the template, its record the seed.
template <typename T> void Seed(Object& t, File& seed) {
  T o;
  o.create(t);
  o.save(seed);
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
    default: f(staticObject()); break;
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

ZR_FUZZ_SEEDS(seeds) {
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  {
    Object t = *ObjectPtr().require(Fuzz::WorldSamples::SampleName(4));
    t.matrix.setScalePos(Vec(2, 3, 4), Vec(1, 2, 3));
    t.flags |= Object::OwnScale;
    for (Int kind = 0; kind < Classes; kind++) {
      File f;
      f.writeMem();
      f.putByte(Byte(kind));
      ForClass(kind, [&](auto&& k) { Seed<std::decay_t<decltype(k)>>(t, f); });
      seeds.add(Names[kind], f);
    }
  }
  Fuzz::WorldAssetsDrop();
}
