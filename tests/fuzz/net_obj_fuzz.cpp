// A net object's record as the server sends it: the net world's name and a
// position. The world named is taken (and kept) in the `Worlds` cache; the
// object then enters it at that position, so that any position the wire
// holds (NaN, far beyond the area grid) meets the grid too.
#include "fuzz/fuzz.h"

#include "app/net_world.h"
#include "core/file.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  {
    Net::Obj a, b;
    if (a.load(f) && a.world()) {
      a.setWorld(a.world(), a.pos());
      b.setWorld(a.world(), Vec(0, 0, 0));
      a.pos(a.pos() + Vec(4, 0, 4));
    }
    a.setWorld(nullptr, Vec(0, 0, 0));
    b.setWorld(nullptr, Vec(0, 0, 0));
  }
  Worlds.del();  // one process runs millions of inputs
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  f.putStr(u"Worlds\\Island");
  f.put(Vec(12.5f, 3, -40));
  seeds.add("world_and_position", f);
}
