// Character records (the character's fields, its controller, pose and
// ragdoll records, its animation state and action) in a physics world,
// every asset they name resolving to a sample: any bytes load or fail; what
// loads runs a frame, saves, and loads again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/physics_fuzz.h"
#include "fuzz/world_fuzz.h"
#include "renderer/draw_queue.h"
#include "world/game/chr.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  {
    File f(data, Int(size));
    Game::Chr c;
    if (c.load(f)) {
      c.memoryAddressChanged();
      c.update();
      c.drawPrepare();
      DrawListsClear();  // what the draw queued belongs to a frame
      Fuzz::StepPhysics();
      File out;
      out.writeMem();
      if (!c.save(out)) __builtin_trap();
      out.pos(0);
      Game::Chr back;
      if (!back.load(out)) __builtin_trap();  // what was saved must load
    }
  }
  Fuzz::WorldAssetsDrop();
}

ZR_FUZZ_SEEDS(seeds) {
  Fuzz::NeedPhysics();
  Fuzz::WorldAssetsFromSamples();
  {
    // The sample template without its box body (a character's must be a
    // capsule), walking; in a hit reaction; in the full ragdoll; walking
    // in a direction; walking to a point.
    Object t = *ObjectPtr().require(Fuzz::WorldSamples::SampleName(4));
    t.phys.clear();
    t.matrix.setPos(Vec(1, 2, 3));
    Game::Chr walking, hit, ragdoll, direction, to_point;
    Game::Chr* all[] = {&walking, &hit, &ragdoll, &direction, &to_point};
    static const char* names[] = {"walking", "hit", "ragdoll", "direction", "to point"};
    for (Int i = 0; i < 5; ++i) {
      all[i]->create(t);
      all[i]->pos(Vec(Flt(i) * 3, 2, 0));
    }
    walking.inputForward = 1;
    walking.inputDodge = -1;
    walking.update();
    hit.update();
    hit.ragdollHit();
    ragdoll.update();
    ragdoll.ragdollOn();
    direction.action = Game::Chr::ActionMoveDir;
    direction.moveDir = Vec2(1, 1);
    direction.update();
    to_point.action = Game::Chr::ActionMoveTo;
    to_point.target = Vec(5, 0, 5);
    for (Int i = 0; i < 5; ++i) {
      File f;
      f.writeMem();
      all[i]->save(f);
      seeds.add(names[i], f);
    }
  }
  Fuzz::WorldAssetsDrop();
}
