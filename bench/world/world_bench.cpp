// The streamed world against plain containers in the same run, on a world
// folder written by tools/world (areas of 32 with a 33 x 33 height image
// each), loaded and centred once:
//   HmHeight    World.hmHeight at 4,096 points inside loadedRect, against
//               a std::unordered_map of area keys to the same data and the
//               same sample
//   UpdatePass  World.update over 10,000 objects of the active areas,
//               against the same slot calls (area link, stamp, updateBefore,
//               update) over a std::vector of the objects in the same order

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <random>
#include <unordered_map>
#include <vector>

#include "pair.h"
#include "tools/world/world_writer.h"
#include "world/game/world.h"

namespace {

using namespace ZR;
using Game::Area;

class Still : public Game::Obj {
 public:
  Vec at = Vec(0);
  Int updates = 0;
  void create(Object& t) override { at = t.matrix.pos; }
  void pos(const Vec& p) override { at = p; }
  Vec pos() override { return at; }
  void matrix(const Matrix& m) override { at = m.pos; }
  Matrix matrix() override { return Matrix(MatrixIdentity.orn(), at); }
  Bool update() override {
    updates++;
    return true;
  }
  UInt drawPrepare() override { return 0; }
};

// A world of 11 x 11 areas of terrain around (0, 0), loaded and centred.
struct TestWorld {
  std::filesystem::path folder;
  Game::ObjMapOf<Still> stills;
  TestWorld() {
    char name[] = "/tmp/zr_world_bench_XXXXXX";
    folder = mkdtemp(name);
    std::vector<Area::Data> data(121);
    std::vector<WorldFolderArea> areas;
    for (Int i = 0; i < 121; i++) {
      Image& h = data[i].heightImage;
      h.create(33, 33, 1, ImageType::F32, ImageMode::Soft, 1);
      for (Int y = 0; y < 33; y++)
        for (Int x = 0; x < 33; x++) h.floatColor(x, y, Vec4(std::sin(Flt(x + i)) + Flt(y) * 0.1f, 0, 0, 1));
      areas.push_back({IntVec2(i % 11 - 5, i / 11 - 5), &data[i]});
    }
    WriteWorldFolder(Str(folder.c_str()), 32, areas);
    Enum::Elm elms[1] = {{"OBJ_STILL", UID(0xBE, 0, 0, 1)}};
    ObjType.create(u"OBJ_TYPE", elms, 1);
    World.setObjType(stills, 0, typeid(Still));
    World.NewTry(Str(folder.c_str()));
    World.update(Vec2(16, 16));
  }
  ~TestWorld() {
    World.del(true);
    World.objClasses.del();
    ObjType.del();
    std::filesystem::remove_all(folder);
  }
};

void HmHeight(benchmark::State& state) {
  TestWorld world;
  std::unordered_map<Long, Area*> plain;
  for (Area* a : World.activeAreas) plain[(Long(a->key.x) << 32) ^ UInt(a->key.y)] = a;
  for (Area* a : World.inactiveAreas) plain[(Long(a->key.x) << 32) ^ UInt(a->key.y)] = a;
  std::mt19937 rng(3);
  std::uniform_real_distribution<Flt> along(-4 * 32, 5 * 32 - 0.01f);  // created areas: their data read here
  std::vector<Vec2> points(4096);
  for (Vec2& p : points) p.set(along(rng), along(rng));
  Flt ours = 0, peer = 0, size = World.settings.areaSize;
  auto our_side = [&] {
    ours = 0;
    for (const Vec2& p : points) ours += World.hmHeight(p, true);
  };
  auto peer_side = [&] {
    peer = 0;
    for (const Vec2& p : points) {
      Int x = Int(std::floor(p.x / size)), z = Int(std::floor(p.y / size));
      auto it = plain.find((Long(x) << 32) ^ UInt(z));
      peer += it == plain.end() ? 0 : it->second->hmHeight(p, size, true);
    }
  };
  Bench::Pair(state, Dbl(points.size()), our_side, peer_side, Bench::Timer::Thread);
  our_side();
  peer_side();
  if (ours != peer) state.SkipWithError("the heights differ");
  state.counters["hm_height"] = state.counters["ratio"];
}

void UpdatePass(benchmark::State& state) {
  constexpr Int Count = 10000;
  TestWorld world;
  Object t;
  t.flags = Object::OwnType;
  t.type = UID(0xBE, 0, 0, 1);
  std::vector<Game::Obj*> objects;
  std::mt19937 rng(4);
  std::uniform_real_distribution<Flt> along(-3 * 32, 4 * 32 - 0.01f);  // inside the active band
  // Made area by area, as a world makes them when an area comes in, so both
  // sides walk memory laid out the same way.
  std::vector<Vec> at(Count);
  for (Vec& p : at) p.set(along(rng), 0, along(rng));
  auto key = [](const Vec& p) { return std::pair(std::floor(p.z / 32), std::floor(p.x / 32)); };
  std::stable_sort(at.begin(), at.end(), [&](const Vec& a, const Vec& b) { return key(a) < key(b); });
  for (const Vec& p : at)
    if (Game::Obj* o = World.objCreate(t, Matrix(MatrixIdentity.orn(), p))) objects.push_back(o);
  if (Int(objects.size()) != Count) state.SkipWithError("objects were not made");
  // The peer visits them in the world's order (areas first to last, each
  // area's objects from the last): the same memory in the same order, so
  // the pair compares the bookkeeping, not the caches' luck.
  objects.clear();
  for (Area* a : World.activeAreas)
    for (Int i = a->objects.elms() - 1; i >= 0; i--) objects.push_back(a->objects[i]);
  std::vector<Byte> stamps(objects.size(), 0);  // the peer's own, apart from the world's
  Byte stamp = 0;
  Bench::Pair(
      state, Count, [&] { World.update(Vec2(16, 16)); },
      [&] {
        stamp++;
        for (size_t i = 0; i < objects.size(); i++) {
          Game::Obj* o = objects[i];
          if (!o->updateArea()) continue;
          if (stamps[i] == stamp) continue;
          stamps[i] = stamp;
          if (Game::Obj* dep = o->updateBefore()) dep->update();
          o->update();
        }
      },
      Bench::Timer::Thread);
  auto updates = [&] {
    Long n = 0;
    for (Int i = 0; i < world.stills.map.elms(); i++) n += world.stills.map[i].updates;
    return n;
  };
  Long before = updates();
  World.update(Vec2(16, 16));
  if (updates() - before != Count) state.SkipWithError("objects were skipped");
  state.counters["update_pass"] = state.counters["ratio"];
}

ZR_PAIR(HmHeight);
ZR_PAIR(UpdatePass);

} // namespace
