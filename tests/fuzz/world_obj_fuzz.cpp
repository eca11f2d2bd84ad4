// The saved records of the world object classes (the first byte picks the
// class: static, kinematic, item, animatable, point light, cone light), in a
// physics world, every asset they name resolving to a sample: any bytes
// load or fail; what loads updates through a frame, saves and loads again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "renderer/draw_queue.h"
#include "renderer/light.h"
#include "world/game/animatable.h"
#include "world/game/item.h"
#include "world/game/kinematic.h"
#include "world/game/obj_light.h"
#include "world/game/static.h"

using namespace ZR;

namespace {

constexpr Int Classes = 6;

// One object of the class at 'kind' through its record and a frame.
template <typename T> void Run(File& f) {
  T o;
  if (!o.load(f)) return;
  o.memoryAddressChanged();
  o.update();
  o.pos(o.pos());
  o.matrix(o.matrix());
  o.drawPrepare();
  // What the draw queued or lit belongs to a frame, and its end empties it:
  // one process runs millions of inputs.
  DrawListsClear();
  FrameLights.clear();
  Fuzz::StepPhysics();
  File out;
  out.writeMem();
  if (!o.save(out)) __builtin_trap();
  out.pos(0);
  T back;
  if (!back.load(out)) __builtin_trap();  // what was saved must load
}

void Run(Int kind, File& f) {
  switch (kind) {
    case 0: Run<Game::Static>(f); break;
    case 1: Run<Game::Kinematic>(f); break;
    case 2: Run<Game::Item>(f); break;
    case 3: Run<Game::Animatable>(f); break;
    case 4: Run<Game::ObjLightPoint>(f); break;
    default: Run<Game::ObjLightCone>(f); break;
  }
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size < 1 || size > 0x7FFFFFFF) return;
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  File f(data + 1, Int(size - 1));
  Run(data[0] % Classes, f);
  Fuzz::WorldAssetsDrop();
}

ZR_FUZZ_SEEDS(seeds) {
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  {
    // Each class made from the sample template and a parameter or two.
    Object t = *ObjectPtr().require(Fuzz::WorldSamples::SampleName(4));
    t.matrix.setScalePos(Vec(2, 3, 4), Vec(1, 2, 3));
    t.flags |= Object::OwnScale;
    Param& anim = t.params.New();
    anim.type = ParamType::Text;
    anim.name = "animation";
    anim.text = "UID(1, 2, 3, 4)";
    Param& angle = t.params.New();
    angle.type = ParamType::Real;
    angle.name = "angle";
    angle.value.f = 0.5f;
    t.sortParams();
    Game::Static s;
    Game::Kinematic k;
    Game::Item i;
    Game::Animatable a;
    Game::ObjLightPoint p;
    Game::ObjLightCone c;
    Game::Obj* all[Classes] = {&s, &k, &i, &a, &p, &c};
    static const char* names[Classes] = {"static", "kinematic", "item", "animatable", "point light", "cone light"};
    for (Int kind = 0; kind < Classes; kind++) {
      all[kind]->create(t);
      File f;
      f.writeMem();
      f.putByte(Byte(kind));
      all[kind]->save(f);
      seeds.add(names[kind], f);
    }
  }
  Fuzz::WorldAssetsDrop();
}
