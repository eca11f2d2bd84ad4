#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "core/map.h"
#include "core/str.h"

using namespace ZR;

namespace {

Int CompareInt(const Int& a, const Int& b) { return (a > b) - (a < b); }

struct Obj {
  Int value = -1;
  static Int live;
  Obj() { ++live; }
  ~Obj() { --live; }
};
Int Obj::live = 0;

Bool CreateObj(Obj& obj, const Int& key, Ptr user) {
  if (user) ++*static_cast<Int*>(user);
  obj.value = key * 10;
  return key >= 0;  // negative keys can not be created
}

// Short fixed-size text keys.
struct Name {
  char text[16];
};
Name N(const char* s) {
  Name n{};
  std::strncpy(n.text, s, sizeof(n.text) - 1);
  return n;
}
Int CompareName(const Name& a, const Name& b) { return std::strcmp(a.text, b.text); }

using IntMap = Map<Int, Obj>;

std::vector<Int> Keys(IntMap& map) {
  std::vector<Int> keys;
  for (Int i = 0; i < map.elms(); ++i) {
    keys.push_back(map.key(i));
    EXPECT_EQ(map[i].value, map.key(i) * 10);
  }
  return keys;
}

// Waits for cond, a sign of another thread; 30 s at most, for a busy
// machine that holds that thread back.
template <typename F> Bool WaitFor(F cond) {
  for (auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);;) {
    if (cond()) return true;
    if (std::chrono::steady_clock::now() > give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

} // namespace

TEST(Map, KeepsKeyOrderAndStableAddresses) {
  Map<Name, Int> map(CompareName, [](Int& data, const Name& key, Ptr) { data = Int(std::strlen(key.text)); return true; });
  Int* a = map.get(N("A"));
  Int* c = map.get(N("C"));
  Int* b = map.get(N("Bb"));
  ASSERT_EQ(map.elms(), 3);
  EXPECT_EQ(&map[0], a);
  EXPECT_EQ(&map[1], b);
  EXPECT_EQ(&map[2], c);
  EXPECT_STREQ(map.key(1).text, "Bb");
  EXPECT_EQ(*b, 2);
  for (Int i = 0; i < 500; ++i) map.get(N(std::to_string(i).c_str()));
  EXPECT_EQ(map.find(N("A")), a);
  EXPECT_EQ(map.find(N("Bb")), b);
  EXPECT_EQ(map.find(N("C")), c);
  EXPECT_EQ(map.find(N("missing")), nullptr);
  EXPECT_EQ(map.elms(), 503);
  for (Int i = 1; i < map.elms(); ++i) EXPECT_LT(CompareName(map.key(i - 1), map.key(i)), 0);
}

TEST(Map, StrKeysAreConstructedAndReleased) {
  Map<Str, Int> map([](const Str& a, const Str& b) { return Compare(a, b); });
  for (CChar* k : {u"delta", u"alpha", u"charlie", u"bravo"}) map(Str(k)) = 1;
  ASSERT_EQ(map.elms(), 4);
  EXPECT_EQ(Compare(map.key(0), u"alpha"), 0);
  EXPECT_EQ(Compare(map.key(3), u"delta"), 0);
  map.removeKey(Str(u"bravo"));
  EXPECT_EQ(Compare(map.key(1), u"charlie"), 0);
  EXPECT_TRUE(map.replaceKey(map.key(0), map.key(2)));  // keys of the map itself
  EXPECT_EQ(Compare(map.key(0), u"alpha"), 0);
  EXPECT_EQ(Compare(map.key(2), u"delta"), 0);
}

TEST(Map, FailedCreationLeavesNoTrace) {
  Int created = 0;
  IntMap map(CompareInt, CreateObj, &created);
  map.get(1);
  Int live = Obj::live;
  EXPECT_EQ(map.get(-5), nullptr);
  EXPECT_EQ(created, 2);
  EXPECT_EQ(map.elms(), 1);
  EXPECT_EQ(Obj::live, live);  // the half-built element was destructed
  EXPECT_EQ(map.find(-5), nullptr);
  EXPECT_NE(map.get(2), nullptr);
  EXPECT_EQ(Keys(map), (std::vector<Int>{1, 2}));
  EXPECT_EQ(map._Map::get(nullptr), nullptr);
  EXPECT_EQ(map._Map::find(nullptr), nullptr);
}

TEST(MapDeath, OperatorCallEndsTheProcessWhenCreationFails) {
  IntMap map(CompareInt, CreateObj);
  EXPECT_DEATH(map(-1), "Can't create object in 'Map' from key");
}

namespace {
struct Nested {
  IntMap* map;
  Obj* own = reinterpret_cast<Obj*>(1);
  Obj* other = nullptr;
  Bool contains_loading = true;
};
Bool CreateNested(Obj& obj, const Int& key, Ptr user) {
  Nested& n = *static_cast<Nested*>(user);
  obj.value = key * 10;
  if (key == 1) {
    n.own = n.map->get(1);  // the element being created: loading, so null
    n.contains_loading = n.map->containsData(&obj);
    n.other = n.map->get(2);
  }
  return true;
}
} // namespace

TEST(Map, CreateCallbackMayUseTheMapAgain) {
  Nested n;
  IntMap map(CompareInt, CreateNested, &n);
  n.map = &map;
  Obj* one = map.get(1);
  ASSERT_NE(one, nullptr);
  EXPECT_EQ(n.own, nullptr);
  EXPECT_FALSE(n.contains_loading);
  ASSERT_NE(n.other, nullptr);
  EXPECT_EQ(n.other->value, 20);
  EXPECT_EQ(map.find(2), n.other);
  EXPECT_TRUE(map.containsData(one));
  EXPECT_EQ(Keys(map), (std::vector<Int>{1, 2}));
}

// A create callback that removes its own element, or empties the whole map,
// leaves the key absent: get returns null and touches nothing that is gone
// (the Str keys make a use of a released key visible to the sanitizer).
TEST(Map, CreateCallbackMayRemoveItsOwnElement) {
  enum Action { RemoveKey, RemoveData, Clear, Del };
  struct Case {
    Action action;
    Bool result;
  } cases[] = {{RemoveKey, false}, {RemoveKey, true}, {RemoveData, false}, {RemoveData, true},
               {Clear, false},     {Clear, true},     {Del, false},        {Del, true}};
  using StrMap = Map<Str, Int>;
  struct Ctx {
    StrMap* map;
    Case c;
  };
  for (const Case& c : cases) {
    Ctx ctx{nullptr, c};
    StrMap map([](const Str& a, const Str& b) { return Compare(a, b); },
               [](Int& data, const Str& key, Ptr user) {
                 Ctx& ctx = *static_cast<Ctx*>(user);
                 data = 1;
                 if (Compare(key, u"gone") != 0) return true;
                 switch (ctx.c.action) {
                   case RemoveKey: ctx.map->removeKey(key); break;
                   case RemoveData: ctx.map->removeData(&data); break;
                   case Clear: ctx.map->clear(); break;
                   case Del: ctx.map->del(); break;
                 }
                 return ctx.c.result;
               },
               &ctx);
    ctx.map = &map;
    ASSERT_NE(map.get(Str(u"made")), nullptr);
    EXPECT_EQ(map.get(Str(u"gone")), nullptr) << Int(c.action) << c.result;
    EXPECT_EQ(map.find(Str(u"gone")), nullptr);
    EXPECT_EQ(map.elms(), (c.action == RemoveKey || c.action == RemoveData) ? 1 : 0);
    ASSERT_NE(map.get(Str(u"again")), nullptr);  // still in working order
    EXPECT_NE(map.find(Str(u"again")), nullptr);
  }
}

// A create callback that changes other elements of the map (removes one,
// adds many, or removes its own and adds another, which takes the freed
// slot) leaves its own element exactly as its result says, at its place in
// the key order, and every other element as the callback left it.
TEST(Map, CreateCallbackMayChangeOtherElements) {
  enum Action { RemoveOther, AddMany, RemoveOwnAddOther };
  struct Case {
    Action action;
    Bool result;
    std::vector<Int> keys;  // in order afterwards: 10 to 12 were there before, 50 is the one created
    Bool made;              // get(50) returned the element
  };
  std::vector<Int> many = {10, 11, 12};
  for (Int k = 100; k < 300; ++k) many.push_back(k);  // four blocks of the pool, and the order regrown
  std::vector<Int> many_and_own = many;
  many_and_own.insert(many_and_own.begin() + 3, 50);
  const Case cases[] = {
      {RemoveOther, true, {10, 12, 50}, true},      {RemoveOther, false, {10, 12}, false},
      {AddMany, true, many_and_own, true},          {AddMany, false, many, false},
      {RemoveOwnAddOther, true, {10, 11, 12, 60}, false},
      {RemoveOwnAddOther, false, {10, 11, 12, 60}, false},
  };
  struct Ctx {
    IntMap* map;
    const Case* c;
  };
  for (const Case& c : cases) {
    Ctx ctx{nullptr, &c};
    IntMap map(CompareInt, [](Obj& obj, const Int& key, Ptr user) {
      Ctx& ctx = *static_cast<Ctx*>(user);
      obj.value = key * 10;
      if (key != 50) return true;
      switch (ctx.c->action) {
        case RemoveOther: ctx.map->removeKey(11); break;
        case AddMany:
          for (Int k = 299; k >= 100; --k) ctx.map->get(k);  // each before the ones already there
          break;
        case RemoveOwnAddOther:
          ctx.map->removeKey(key);
          ctx.map->get(60);
          break;
      }
      return ctx.c->result;
    }, &ctx);
    ctx.map = &map;
    for (Int k : {12, 10, 11}) ASSERT_NE(map.get(k), nullptr);
    Int live = Obj::live;
    Obj* own = map.get(50);
    const std::string name = std::to_string(Int(c.action)) + (c.result ? " made" : " failed");
    EXPECT_EQ(own != nullptr, c.made) << name;
    EXPECT_EQ(Keys(map), c.keys) << name;
    EXPECT_EQ(Obj::live, live + Int(c.keys.size()) - 3) << name;  // nothing half-built left alive
    if (c.made) {
      EXPECT_EQ(map.find(50), own) << name;
      EXPECT_TRUE(map.containsData(own)) << name;
    } else {
      EXPECT_EQ(map.find(50), nullptr) << name;
    }
  }
}

TEST(Map, RemoveByIndexDataAndKey) {
  IntMap map(CompareInt, CreateObj);
  for (Int k : {5, 1, 4, 2, 3}) map.get(k);
  Obj* three = map.find(3);
  Obj outside;
  map.removeData(&outside);
  map.removeData(nullptr);
  map.remove(5);
  map.remove(-1);
  EXPECT_EQ(map.elms(), 5);
  map.removeData(three);
  EXPECT_FALSE(map.containsData(three));
  map.removeData(three);  // no longer an element
  map.remove(0);
  map.removeKey(5);
  map.removeKey(42);
  EXPECT_EQ(Keys(map), (std::vector<Int>{2, 4}));
  Int live = Obj::live;
  map.clear();
  EXPECT_EQ(map.elms(), 0);
  EXPECT_EQ(Obj::live, live - 2);
  EXPECT_NE(map.get(7), nullptr);
  map.del();
  EXPECT_EQ(map.elms(), 0);
  EXPECT_NE(map.get(8), nullptr);
}

TEST(Map, ReplaceKey) {
  struct Case {
    std::vector<Int> present;
    Int src, dest;
    Bool result;
    std::vector<Int> keys;     // keys in order afterwards
    std::vector<Int> values;   // values (original key * 10) in order afterwards
  } cases[] = {
      {{1, 3, 5}, 1, 4, true, {3, 4, 5}, {30, 10, 50}},    // only src: moves to dest's place
      {{1, 3, 5}, 5, 2, true, {1, 2, 3}, {10, 50, 30}},
      {{1, 3, 5}, 5, 9, true, {1, 3, 9}, {10, 30, 50}},
      {{1, 3, 5}, 1, 5, true, {1, 3, 5}, {50, 30, 10}},    // both: exchange keys and places
      {{1, 3, 5}, 4, 3, true, {1, 4, 5}, {10, 30, 50}},    // only dest: takes src's key
      {{1, 3, 5}, 0, 5, true, {0, 1, 3}, {50, 10, 30}},
      {{1, 3, 5}, 2, 4, false, {1, 3, 5}, {10, 30, 50}},   // neither
      {{1, 3, 5}, 3, 3, true, {1, 3, 5}, {10, 30, 50}},    // the same element
  };
  for (const Case& k : cases) {
    IntMap map(CompareInt, CreateObj);
    for (Int key : k.present) map.get(key);
    EXPECT_EQ(map.replaceKey(k.src, k.dest), k.result) << k.src << "->" << k.dest;
    std::vector<Int> keys, values;
    for (Int i = 0; i < map.elms(); ++i) {
      keys.push_back(map.key(i));
      values.push_back(map[i].value);
    }
    EXPECT_EQ(keys, k.keys) << k.src << "->" << k.dest;
    EXPECT_EQ(values, k.values) << k.src << "->" << k.dest;
  }
  IntMap map(CompareInt, CreateObj);
  EXPECT_FALSE(map._Map::replaceKey(nullptr, nullptr));
}

TEST(Map, ThreadsCreateEachKeyOnce) {
  std::atomic<Int> created{0};
  Map<Int, Int> map(CompareInt, [](Int& data, const Int& key, Ptr user) {
    ++*static_cast<std::atomic<Int>*>(user);
    data = key;
    return true;
  }, &created);
  std::vector<std::thread> threads;
  std::atomic<Int> wrong{0};
  for (Int t = 0; t < 4; ++t)
    threads.emplace_back([&, t] {
      for (Int i = 0; i < 2000; ++i) {
        Int key = (i * 7 + t * 13) % 500;
        Int* v = map.get(key);
        if (!v || *v != key) ++wrong;
      }
    });
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(created, 500);
  EXPECT_EQ(map.elms(), 500);
}

// A thread that holds the display lock, at any depth, and waits for a map
// that another thread holds does not keep the display lock while it waits,
// and has every level back when the map call returns.
TEST(Map, WaitingForAMapHandsTheDisplayLockOver) {
  IntMap map(CompareInt, CreateObj);
  std::atomic<Bool> holding{false}, display_was_free{false};
  std::thread other([&] {
    map.lock();
    holding = true;
    // The main thread now waits inside get: the display lock must be free.
    display_was_free = WaitFor([] {
      if (!DisplayLock.tryLock()) return false;
      DisplayLock.unlock();
      return true;
    });
    map.unlock();
  });
  DisplayLock.lock();
  DisplayLock.lock();
  ASSERT_TRUE(WaitFor([&] { return holding.load(); }));
  EXPECT_NE(map.get(3), nullptr);
  EXPECT_EQ(DisplayLock.lockCount(), 2);
  DisplayLock.unlock();
  DisplayLock.unlock();
  other.join();
  EXPECT_TRUE(display_was_free);
  EXPECT_FALSE(DisplayLock.owned());
}

// A create callback may take the display lock while a drawing thread that
// held it waits for the same map: no lock-order inversion.
TEST(Map, CreateCallbackMayTakeTheDisplayLock) {
  struct Shared {
    std::atomic<Bool> in_create{false}, drawer_has_display{false};
    Int drawer_levels = -1;
  } shared;
  IntMap map(CompareInt, [](Obj& obj, const Int& key, Ptr user) {
    Shared& s = *static_cast<Shared*>(user);
    if (key == 1) {
      s.in_create = true;
      DisplayLock.lock();  // waits until the drawer has handed it over
      DisplayLock.unlock();
    }
    obj.value = key * 10;
    return true;
  }, &shared);
  std::thread drawer([&] {
    DisplayLock.lock();
    shared.drawer_has_display = true;
    WaitFor([&] { return shared.in_create.load(); });
    Obj* two = map.get(2);
    shared.drawer_levels = DisplayLock.lockCount();
    EXPECT_NE(two, nullptr);
    DisplayLock.unlock();
  });
  ASSERT_TRUE(WaitFor([&] { return shared.drawer_has_display.load(); }));
  EXPECT_NE(map.get(1), nullptr);
  drawer.join();
  EXPECT_EQ(shared.drawer_levels, 1);
  EXPECT_EQ(map.elms(), 2);
}
