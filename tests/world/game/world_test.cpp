// The streamed world: loading and its failures, the bands and re-centring,
// the rectangles and their limit, the seams it fills, the area transitions
// with the loader thread, objects that come and go with their areas, the
// update pass, and the keep lists.
#include "world/game/world_fixture.h"

#include <filesystem>

#include "app/application.h"
#include "app/net_world.h"
#include "core/fs.h"

namespace ZR::WorldTest {
namespace {

using Game::Area;

TEST_F(StreamedWorld, LoadsByNameAndFailsCleanly) {
  WriteWorld({});
  write(u"v2/Settings", [](File& f) { SaveWorldSettings(f, 2, 32, 65, 32); });
  write(u"v0/Settings", [](File& f) { SaveWorldSettings(f, 0, 16, 65, 8); });
  write(u"zero/Settings", [](File& f) { SaveWorldSettings(f, 0, 0, 65, 8); });
  struct Case {
    CChar* name;
    Bool loads;
    Flt area_size;
  } cases[] = {{u"w", true, 32}, {u"", true, 32}, {u"missing", false, 32}, {u"v2", false, 32},
               {u"v0", true, 16}, {u"zero", false, 32}};
  for (const Case& c : cases) {
    SCOPED_TRACE(Text(c.name));
    EXPECT_EQ(World.NewTry(c.name), c.loads);
    EXPECT_EQ(World.is(), c.loads && c.name[0]);
    EXPECT_EQ(World.settings.areaSize, c.area_size);
    EXPECT_FALSE(World.settings.environment);
  }
}

TEST_F(StreamedWorld, BandsAndTargetsOfOneCentre) {
  WriteWorld({IntVec2(7, 3)});
  ASSERT_TRUE(World.NewTry(u"w"));
  EXPECT_EQ(World.radius, 5);
  EXPECT_EQ(World.radiusActive2, 30);
  EXPECT_EQ(World.radiusCreated2, 48);
  EXPECT_EQ(World.radiusLoaded2, 63);
  World.update(Vec2(16, 16));  // area (0, 0)
  struct Case {
    IntVec2 key;
    Int state;
  } cases[] = {{{5, 2}, Game::AREA_ACTIVE}, {{6, 2}, Game::AREA_INACTIVE}, {{7, 3}, Game::AREA_LOADED},
               {{8, 0}, Game::AREA_UNLOADED}, {{0, 0}, Game::AREA_ACTIVE}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key.x << ", " << c.key.y);
    EXPECT_TRUE(WaitState(c.key, c.state)) << StateOf(c.key);
  }
  // The outer band was read by the loader thread, not by this one.
  MutexLocker locker(LoggedData::log_lock);
  ASSERT_EQ(LoggedData::reads.size(), 1u);
  EXPECT_EQ(LoggedData::reads[0].first, IntVec2(7, 3));
  EXPECT_NE(LoggedData::reads[0].second, GetThreadId());
}

TEST_F(StreamedWorld, RecentresOnlyPastOneAreaAndIntoAnotherKey) {
  WriteWorld({});
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(1, 1));
  struct Step {
    Vec2 to;
    Vec2 centre;
    IntVec2 area;
  } steps[] = {
      {{33, 1}, {1, 1}, {0, 0}},     // exactly one area size: no re-centre
      {{33.5f, 1}, {33.5f, 1}, {1, 0}},  // further, into another key
      {{66, 2}, {66, 2}, {2, 0}},
      {{66 + 32.5f, 31}, {98.5f, 31}, {3, 0}},
  };
  for (const Step& s : steps) {
    World.update(s.to);
    EXPECT_EQ(World.centre.x, s.centre.x);
    EXPECT_EQ(World.centreArea, s.area);
  }
  World.update(Vec2(98.5f - 20, 31));  // within one area of the stored centre
  EXPECT_EQ(World.centre.x, 98.5f);
}

TEST(StreamedWorldRects, CoverageLimit) {
  Game::World w;
  w.setRects(RectI(0, 0, 10, 0), RectI(-3, 0, 16380, 0));  // 16,383 wide
  EXPECT_EQ(w.loadedRect.max.x, 16380);
  EXPECT_EQ(w.rowSpans.elms(), 3);
  testing::FLAGS_gtest_death_test_style = "threadsafe";  // other tests may have started the loader thread
  EXPECT_DEATH(w.setRects(RectI(0, 0, 10, 0), RectI(-4, -1, 16380, 2)),
               "Loaded 'Game\\.Area' coverage exceeds allowed memory limits!\nLoaded Area coordinates:\n"
               "Min: -4, -1, Max: 16380, 2\nWidth: 16384, Height: 3\nTotal Areas: 49152");
}

TEST_F(StreamedWorld, TheNetWorldAndObjectsTakeTheAreaSizeOfTheSameSettings) {
  WriteWorld({}, 64);
  ASSERT_TRUE(World.NewTry(u"w"));
  Flt net = 0;
  ASSERT_TRUE(WorldSettingsHook.loadAreaSize(u"w/Settings", net));
  EXPECT_EQ(net, 64);
  EXPECT_EQ(World.settings.areaSize, 64);
  EXPECT_EQ(Game::ObjWorldSeam.size(), 64);
}

TEST_F(StreamedWorld, TheShutStepUnloadsAndReleasesWhatWasKept) {
  WriteWorld({});
  ASSERT_TRUE(World.NewTry(u"w"));
  ApplicationHooks saved = AppHook;
  InstallWorldSteps();
  ASSERT_TRUE(AppHook.delWorld);
  AppHook.delWorld();
  AppHook = saved;
  EXPECT_FALSE(World.is());
  EXPECT_EQ(World.keepMeshes.elms() + World.keepObjects.elms(), 0);
}

TEST_F(StreamedWorld, TransitionsCallTheDataInOrderAndListsFollowStates) {
  WriteWorld({IntVec2(0, 0)});
  LoggedData::modify = true;
  ASSERT_TRUE(World.NewTry(u"w"));
  auto listsMatch = [] {
    WorldLock locker(World.lock);  // the loader moves areas between the lists
    for (Area* a : World.activeAreas) EXPECT_EQ(a->state, Game::AREA_ACTIVE);
    for (Area* a : World.inactiveAreas) EXPECT_EQ(a->state, Game::AREA_INACTIVE);
    for (Area* a : World.loadedAreas) EXPECT_EQ(a->state, Game::AREA_LOADED);
  };
  World.update(Vec2(16, 16));  // (0, 0) active
  listsMatch();
  World.update(Vec2(16 + 6 * 32, 16));  // centre (6, 0): d2 36, inactive
  listsMatch();
  World.update(Vec2(16 + 7 * 32, 16 + 3 * 32));  // centre (7, 3): d2 58, loaded
  listsMatch();
  World.update(Vec2(16 + 20 * 32, 16));  // far: unloaded, written back
  listsMatch();
  EXPECT_EQ(LoggedData::Of(IntVec2(0, 0)),
            (std::vector<std::string>{"created", "activated", "deactivated", "unloading"}));
  EXPECT_EQ(StateOf(IntVec2(0, 0)), Game::AREA_UNLOADED);
  // The modified data was written over the old file, nothing left beside it.
  File f;
  ASSERT_TRUE(f.readTry(u"w/Area/0, 0"));
  LoggedData back;
  back.area = World.areas.find(IntVec2(0, 0))->value();
  EXPECT_TRUE(back.load(f));
  EXPECT_FALSE(std::filesystem::exists("w/Area/0, 0@new"));
}

TEST_F(StreamedWorld, ObjectsComeBackWithTheirIdsWhenTheirAreaReturns) {
  WriteWorld({});
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(16, 16));
  Object t = ProbeTemplate();
  UID kept(9, 9, 9, 9);
  Game::Obj* dropped = World.objCreate(t, At(40, 16), &kept);  // area (1, 0)
  ASSERT_TRUE(dropped);
  Game::Obj* mover = World.objCreate(t, At(20, 20));
  ASSERT_TRUE(mover);
  UID mover_id = mover->id;
  static_cast<Probe*>(mover)->at = Vec(16 + 20 * 32, 0, 16);  // into an unloaded area (20, 0)
  World.update(Vec2(16, 16));
  EXPECT_EQ(probes.elms(), 1);  // saved into (20, 0) and deleted

  World.update(Vec2(16 - 7 * 32, 16));  // (1, 0) drops: its object is saved and deleted
  EXPECT_EQ(probes.elms(), 0);
  World.update(Vec2(16, 16));
  ASSERT_EQ(probes.elms(), 1);
  EXPECT_EQ(probes.map[0].id, kept);
  EXPECT_EQ(probes.map[0].at.x, 40);
  EXPECT_EQ(probes.map[0].at.z, 16);
  World.update(Vec2(16 + 20 * 32, 16));
  ASSERT_TRUE(probes.map.find(mover_id));
  EXPECT_EQ(probes.map.find(mover_id)->at.x, 16 + 20 * 32);
}

TEST_F(StreamedWorld, CreatingNeedsACreatedAreaAndGivesNewIds) {
  WriteWorld({});
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(16, 16));
  Object t = ProbeTemplate();
  EXPECT_FALSE(World.objCreate(t, At(16 + 7 * 32, 16 + 3 * 32)));  // loaded only
  EXPECT_FALSE(World.objCreate(t, At(16 + 30 * 32, 16)));          // unloaded
  EXPECT_EQ(probes.elms(), 0);
  Game::Obj* a = World.objCreate(t, At(1, 1));
  Game::Obj* b = World.objCreate(t, At(2, 2));
  ASSERT_TRUE(a && b);
  EXPECT_NE(a->id, b->id);
  Game::Obj* inactive = World.objCreate(t, At(16 + 6 * 32, 16 + 2 * 32));
  ASSERT_TRUE(inactive);
  EXPECT_EQ(static_cast<Probe*>(inactive)->disables, 1);
  EXPECT_EQ(static_cast<Probe*>(a)->enables, 1);
}

TEST_F(StreamedWorld, UpdatePassOrderDependenciesAndRemovals) {
  WriteWorld({});
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(16, 16));
  Object t = ProbeTemplate();
  auto make = [&](Flt x, Flt z) { return static_cast<Probe*>(World.objCreate(t, At(x, z))); };
  Probe* a = make(1, 1);
  Probe* b = make(2, 2);
  Probe* c = make(3, 3);
  Probe* far = make(16 + 6 * 32, 16 + 2 * 32);  // inactive area
  ASSERT_TRUE(a && b && c && far);
  a->before = b;  // b and a rely on each other
  b->before = a;
  c->before = far;  // not waited for: its area is inactive
  UID ida = a->id, idb = b->id, idc = c->id;
  World.update(Vec2(16, 16));
  EXPECT_EQ(a->updates, 1);
  EXPECT_EQ(b->updates, 1);
  EXPECT_EQ(c->updates, 1);
  EXPECT_EQ(far->updates, 0);
  // One that asks to go is removed in the pass; the others are all updated.
  b->keep = false;
  a->before = b->before = nullptr;
  Probe::order.clear();
  World.update(Vec2(16, 16));
  EXPECT_FALSE(probes.map.find(idb));
  ASSERT_TRUE(probes.map.find(ida) && probes.map.find(idc));
  EXPECT_EQ(probes.map.find(ida)->updates, 2);
  EXPECT_EQ(probes.map.find(idc)->updates, 2);
  EXPECT_EQ(Probe::order.size(), 3u);
}

TEST_F(StreamedWorld, KeptResourcesSurviveAChangeOfWorldOnce) {
  ObjectPtr shared = BoxTemplate(UID(4, 0, 0, 0), Vec(0.5f));
  ObjectPtr other = BoxTemplate(UID(5, 0, 0, 0), Vec(0.25f));
  {
    // "w" places both templates in area (0, 0), "w2" only the shared one.
    Area::Data both, one;
    for (Area::Data* d : {&both, &one})
      for (const ObjectPtr& base : {shared, other}) {
        if (d == &one && base == other) continue;
        Game::AreaRecord& r = d->objects.New();
        r.object.setBase(base);
        r.object.flags |= Object::OwnPlacement;
        r.object.placement = Placement::AreaObject;
      }
    ASSERT_TRUE(WriteWorldFolder(u"w", 32, {{IntVec2(0, 0), &both}}));
    ASSERT_TRUE(WriteWorldFolder(u"w2", 32, {{IntVec2(0, 0), &one}}));
  }
  shared.clear();
  other.clear();
  ASSERT_TRUE(World.NewTry(u"w"));
  World.update(Vec2(16, 16));
  Area* first = World.areas.find(IntVec2(0, 0))->value();
  ASSERT_TRUE(first->data && first->data->singles.elms() == 2);
  Object* shared_t = first->data->singles[0].base();
  Mesh* mesh = shared_t->mesh();
  ASSERT_TRUE(World.NewTry(u"w2"));  // the unload keeps what it releases
  EXPECT_EQ(World.keepObjects.elms(), 2);
  World.update(Vec2(16, 16));  // the new world takes the shared one; the pass releases the rest
  EXPECT_EQ(World.keepObjects.elms(), 0);
  Area* area = World.areas.find(IntVec2(0, 0))->value();
  ASSERT_TRUE(area->data && area->data->singles.elms() == 1);
  EXPECT_EQ(area->data->singles[0].base(), shared_t);  // not loaded again
  EXPECT_EQ(area->data->singles[0].base->mesh(), mesh);
  EXPECT_FALSE(Objects.getExisting(IdName(UID(5, 0, 0, 0))(), nullptr, false));
}

} // namespace
} // namespace ZR::WorldTest
