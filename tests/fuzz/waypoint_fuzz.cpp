// Waypoint files after the magic: any bytes load or fail and leave the path
// empty; a loaded path answers positions in every loop mode, smoothed and
// not, and is written and loaded again.
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "tools/world/world_writer.h"
#include "world/waypoint.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  Waypoint w;
  if (!w.load(f)) {
    if (w.points.elms() || w.loopMode) __builtin_trap();
    return;
  }
  Vec out;
  Flt length = w.length();
  for (Flt d : {-1.0f, 0.0f, 0.5f, length * 0.3f, length * 0.7f, length, length * 1.5f, 1e30f})
    for (Bool smooth : {false, true}) w.pos(out, d, smooth);
  File saved;
  saved.writeMem();
  SaveWaypoint(saved, w);
  saved.pos(4);  // after the magic
  Waypoint back;
  if (!back.load(saved)) __builtin_trap();  // what was written must load
}

ZR_FUZZ_SEEDS(seeds) {
  for (Int mode = 0; mode <= 2; mode++) {
    Waypoint w;
    w.add(Vec(0, 0, 0)).add(Vec(10, 0, 0)).add(Vec(10, 5, 10)).add(Vec(0, 0, 12));
    w.loopMode = mode;
    File f;
    f.writeMem();
    SaveWaypoint(f, w);
    const char* names[3] = {"once", "loop", "ping-pong"};
    Memc<Byte> bytes;
    bytes.setNum(Int(f.size()) - 4);
    f.pos(4);
    f.get(bytes.data(), bytes.elms());
    seeds.add(names[mode], bytes);
  }
}
