#pragma once
// The streamed world over a world folder of the test's own (tools/world's
// builder): an object class that records what the world calls, area data
// that records its transitions and the thread that read it, and helpers
// that load the world and wait for the area loader.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/chunk.h"
#include "core/thread.h"
#include "tools/world/world_writer.h"
#include "world/game/game_fixture.h"
#include "world/game/point_obj.h"
#include "world/game/world.h"

namespace ZR::WorldTest {

// An object with a position that counts its updates and may ask for another
// object first or ask to be removed.
class Probe : public PointObj {
 public:
  Int updates = 0, enables = 0, disables = 0;
  Bool keep = true;                  // update's answer
  Game::Obj* before = nullptr;       // updateBefore's answer
  static inline std::vector<UID> order;  // ids in update order

  void create(Object& t) override { at = t.matrixFinal().pos; }
  Game::Obj* updateBefore() override { return before; }
  Bool update() override {
    updates++;
    order.push_back(id);
    return keep;
  }
  void enable() override {
    Obj::enable();
    enables++;
  }
  void disable() override { disables++; }
  Bool save(File& f) override {
    Obj::save(f);
    f.putByte(0);
    f.put(at);
    return f.ok();
  }
  Bool load(File& f) override {
    if (!Obj::load(f) || f.getByte() != 0) return false;
    f.get(at);
    return f.ok();
  }
};

// Area data that logs its transitions ("created 1, 2" ...), may report
// itself modified, and notes the thread that read it.
class LoggedData : public Game::Area::Data {
 public:
  static inline Mutex log_lock;
  static inline std::vector<std::string> log;
  static inline std::vector<std::pair<IntVec2, UInt>> reads;  // key, thread
  static inline Bool modify = false;

  static Game::Area::Data* Make() { return new LoggedData; }
  static void Note(const char* what, const Game::Area::Data& d) {
    MutexLocker locker(log_lock);
    log.push_back(std::string(what) + " " + std::to_string(d.area->key.x) + ", " + std::to_string(d.area->key.y));
  }
  // The log entries of one area.
  static std::vector<std::string> Of(const IntVec2& key) {
    MutexLocker locker(log_lock);
    std::string tail = " " + std::to_string(key.x) + ", " + std::to_string(key.y);
    std::vector<std::string> out;
    for (const std::string& s : log)
      if (s.size() > tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0)
        out.push_back(s.substr(0, s.size() - tail.size()));
    return out;
  }
  void loadCustom(File&, CChar*, UInt) override {
    MutexLocker locker(log_lock);
    reads.emplace_back(area->key, GetThreadId());
  }
  Bool saveCustom(ChunkedFileWriter& w) override {
    w.beginChunk(u"Marker", 0)->putByte(1);
    return true;
  }
  void unloading() override { Note("unloading", *this); }
  void created() override { Note("created", *this); }
  void deactivated() override { Note("deactivated", *this); }
  void activated() override { Note("activated", *this); }
  Bool modified() override { return modify; }
};

class StreamedWorld : public GameObjects {
 protected:
  Game::ObjMapOf<Probe> probes;
  UID probe_type{0x51, 0, 0, 1};

  void SetUp() override {
    GameObjects::SetUp();
    Enum::Elm elms[2] = {{"OBJ_OTHER", UID(0x51, 0, 0, 0)}, {"OBJ_PROBE", probe_type}};
    ObjType.create(u"OBJ_TYPE", elms, 2);
    World.setObjType(probes, 1, typeid(Probe));
    World.newData = &LoggedData::Make;
    LoggedData::log.clear();
    LoggedData::reads.clear();
    LoggedData::modify = false;
    Probe::order.clear();
  }
  void TearDown() override {
    World.del(true);
    World.objClasses.del();
    World.newData = nullptr;
    GameGoBack();
  }
  void GameGoBack() { GameObjects::TearDown(); }

  // A world folder "w" of area size 32 whose listed areas hold a custom
  // chunk (so that reading them is logged).
  static void WriteWorld(std::initializer_list<IntVec2> keys, Flt area_size = 32) {
    std::vector<LoggedData> data(keys.size());
    std::vector<WorldFolderArea> areas;
    Int i = 0;
    for (const IntVec2& k : keys) areas.push_back({k, &data[i++]});
    ASSERT_TRUE(WriteWorldFolder(u"w", area_size, areas));
  }
  // An area's state; an area the world never asked for is unloaded.
  static Int StateOf(const IntVec2& key) {
    WorldLock locker(World.lock);
    auto* cell = World.areas.find(key);
    return (cell && cell->value()) ? cell->value()->state : Game::AREA_UNLOADED;
  }
  // Polls until the area reaches the state (the loader runs apart); a
  // minute at most, for a busy machine.
  static Bool WaitState(const IntVec2& key, Int state) {
    for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);;) {
      if (StateOf(key) == state) return true;
      if (std::chrono::steady_clock::now() > give_up) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // A template of the probe's type, placed as a world object.
  Object ProbeTemplate() const {
    Object t;
    t.flags = Object::OwnType | Object::OwnPlacement;
    t.type = probe_type;
    t.placement = Placement::WorldObject;
    return t;
  }
  static Matrix At(Flt x, Flt z) { return Matrix(MatrixIdentity.orn(), Vec(x, 0, z)); }
};

} // namespace ZR::WorldTest
