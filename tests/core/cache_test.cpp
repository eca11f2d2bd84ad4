#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "core/cache.h"
#include "core/exit.h"
#include "core/fs.h"
#include "core/thread.h"
#include "core/uid.h"

namespace ZR {
namespace {

std::u16string S(CChar* t) { return t ? std::u16string(t) : std::u16string(u"<null>"); }

struct Res {
  Str name;
  Int loads = 0;
  static Int live;
  Res() { live++; }
  ~Res() { live--; }
};
Int Res::live = 0;

Int Loads = 0;
// Names containing "missing" fail; "nested" looks itself up while loading.
Bool NestedResult = true;
Bool LoadRes(Res& r, const Str& file);

Cache<Res> Resources("Res", 4, LoadRes);
GlobalAliveKeeper ResourcesAlive(AliveOf<Resources>);  // what a global cache's place keeps
using ResPtr = CachePtr<Res, Resources>;

Bool LoadRes(Res& r, const Str& file) {
  Loads++;
  std::u16string f = file();
  if (f.find(u"missing") != std::u16string::npos) return false;
  if (f.find(u"nested") != std::u16string::npos) NestedResult = Resources.get(file()) == nullptr;
  r.name = file;
  return true;
}

struct CacheTest : ::testing::Test {
  void SetUp() override {
    Loads = 0;
    Resources.can_remove = nullptr;
  }
  void TearDown() override {
    Resources.del();
    DataPath().del();
    EXPECT_EQ(Res::live, 0);
  }
};

TEST_F(CacheTest, NamesFindOneElementAndReleasesUnloadIt) {
  EXPECT_EQ(Resources.get(nullptr), nullptr);
  EXPECT_EQ(Resources.get(u""), nullptr);
  EXPECT_EQ(Resources.get(UIDZero), nullptr);
  EXPECT_EQ(Resources.require(UIDZero), nullptr);
  EXPECT_EQ(Resources.require(u""), nullptr);

  Res* a = Resources.get(u"Gui\\Button.img");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Resources.get(u"gui/BUTTON.IMG"), a);
  EXPECT_EQ(Resources.getExisting(u"GUI/button.img"), a);
  EXPECT_EQ(Resources.getExisting(u"other"), nullptr);
  EXPECT_EQ(Loads, 1);
  EXPECT_TRUE(Resources.contains(a));
  EXPECT_EQ(S(Resources.name(a)), u"Gui\\Button.img");
  EXPECT_EQ(S(Resources.name(a, u"Gui")), u"Button.img");
  EXPECT_EQ(S(Resources.name(a, u"Other")), u"Gui\\Button.img");

  Res foreign;
  Resources.decRef(&foreign);  // not an element: ignored
  Resources.incRef(&foreign);
  Resources.decRef(nullptr);
  EXPECT_FALSE(Resources.contains(&foreign));
  EXPECT_EQ(Resources.name(&foreign), nullptr);

  Resources.decRef(a);
  Resources.decRef(a);
  EXPECT_TRUE(Resources.contains(a));
  Resources.decRef(a);  // the third reference was the last
  EXPECT_EQ(Res::live, 1);  // only `foreign`
  EXPECT_EQ(Resources.elms(), 0);
}

TEST_F(CacheTest, FailedLoadsLeaveNothingAndRequireEndsTheProgram) {
  EXPECT_EQ(Resources.get(u"missing.img"), nullptr);
  EXPECT_EQ(Resources.elms(), 0);
  EXPECT_EQ(Res::live, 0);
  EXPECT_EXIT(Resources.require(u"a_missing", u"b"), testing::ExitedWithCode(255),
              "Can't load Res \"a_missing\"\nAdditional path \"b\"");
  EXPECT_EXIT(Resources.require(u"missing"), testing::ExitedWithCode(255), "Can't load Res \"missing\"");
  EXPECT_EXIT(
      {
        AppCore.language = LANG_POLISH;
        Resources.require(u"a_missing", u"b");
      },
      testing::ExitedWithCode(255), "Nie mo\xC5\xBCna wczyta\xC4\x87 \"a_missing\"\nDodatkowa \xC5\x9B" "cie\xC5\xBCka \"b\"");
}

TEST_F(CacheTest, ALookupOfTheElementBeingLoadedFindsNothing) {
  NestedResult = false;
  Res* r = Resources.get(u"nested");
  ASSERT_NE(r, nullptr);
  EXPECT_TRUE(NestedResult);
  EXPECT_EQ(Loads, 1);
  Resources.decRef(r);
}

TEST_F(CacheTest, PathsAndTheDataFolder) {
  // With a path the element is stored under the merged name when it loads from there.
  Res* a = Resources.get(u"a.img", u"Gui");
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(S(Resources.name(a)), u"Gui\\a.img");
  EXPECT_EQ(Resources.get(u"a.img", u"gui/"), a);
  // Otherwise under the plain name.
  Res* b = Resources.get(u"b.img", u"missing");
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(S(Resources.name(b)), u"b.img");
  EXPECT_EQ(Loads, 3);

  DataPath() = Str(u"Data");
  Res* c = Resources.get(u"Data\\Sound\\c.ogg");
  ASSERT_NE(c, nullptr);
  EXPECT_EQ(S(Resources.name(c)), u"Sound\\c.ogg");
  EXPECT_EQ(Resources.get(u"Sound/c.ogg"), c);
  EXPECT_EQ(Resources.get(u"data/sound/c.ogg"), c);
}

TEST_F(CacheTest, UncountedElementsArePermanent) {
  Res* p = Resources.get(u"perm", nullptr, false);
  ASSERT_NE(p, nullptr);
  Resources.get(u"perm");
  Resources.decRef(p);
  Resources.decRef(p);
  EXPECT_TRUE(Resources.contains(p));
  Resources.processDelayed(true);
  EXPECT_TRUE(Resources.contains(p));
}

TEST_F(CacheTest, IdsComeFromTheLastNameComponent) {
  UID id(0x11111111, 0x22222222, 0x33333333, 0x44444444);
  Char name[25];
  EncodeFileName(id, name);
  Res* r = Resources.get(id, u"Folder");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(S(Resources.name(r)), u"Folder\\" + S(name));
  EXPECT_EQ(Resources.id(r), id);
  Res* other = Resources.get(u"Folder\\short_name");
  EXPECT_EQ(Resources.id(other), UIDZero);
  EXPECT_EQ(Resources.id(nullptr), UIDZero);
  Resources.decRef(r);
  Resources.decRef(other);
}

TEST_F(CacheTest, DelayedRemovalQueuesUntilTheCounterReturnsToZero) {
  Res* a = Resources.get(u"a");
  Res* b = Resources.get(u"b");
  Resources.delayRemoveInc();
  Resources.decRef(a);
  Resources.decRef(b);
  EXPECT_TRUE(Resources.contains(a));
  EXPECT_TRUE(Resources.contains(b));
  Resources.update();  // nothing while the counter is up
  EXPECT_TRUE(Resources.contains(a));

  EXPECT_EQ(Resources.get(u"b"), b);  // taken again while queued
  Resources.delayRemoveDec();          // processes the queue at once
  EXPECT_FALSE(Resources.contains(a));
  EXPECT_TRUE(Resources.contains(b));
  EXPECT_EQ(Res::live, 1);

  Resources.decRef(b);  // no longer queued: goes at once
  EXPECT_EQ(Res::live, 0);
}

TEST_F(CacheTest, AVetoQueuesOnlyUntilTheNextProcessing) {
  static Bool refuse = true;
  Resources.can_remove = [](CPtr) { return !refuse; };
  Res* m = Resources.get(u"material");
  Resources.decRef(m);
  EXPECT_TRUE(Resources.contains(m));
  Resources.update();  // due now, and the veto is not asked again
  EXPECT_FALSE(Resources.contains(m));
}

TEST_F(CacheTest, KeepListsHoldWhatThisThreadReleases) {
  Res* a = Resources.get(u"a");
  Resources.get(u"a");  // two references
  Res* b = Resources.get(u"b");
  Res* c = Resources.get(u"c");
  Memc<Res*> keep;
  Resources.setKeepList(&keep);
  Resources.decRef(a);
  Resources.decRef(a);  // kept once only: this release is a real one
  std::thread other([&] { Resources.decRef(c); });  // another thread releases normally
  other.join();
  EXPECT_FALSE(Resources.contains(c));
  ASSERT_EQ(keep.elms(), 1);
  EXPECT_EQ(keep[0], a);
  EXPECT_TRUE(Resources.contains(a));

  Resources.setKeepList(nullptr);
  Resources.decRef(b);
  EXPECT_FALSE(Resources.contains(b));
  for (Res* r : keep) Resources.decRef(r);  // the list's owner lets go
  EXPECT_FALSE(Resources.contains(a));
}

TEST_F(CacheTest, HandlesCountReferences) {
  {
    ResPtr p;
    p.require(Str(u"h"));
    ASSERT_TRUE(p);
    ResPtr q = p;
    ResPtr r;
    r = q;
    EXPECT_EQ(r(), p());
    p.require(Str(u"H"));  // the same resource: never unloaded in between
    EXPECT_EQ(Loads, 1);
    q.clear();
    EXPECT_TRUE(Resources.contains(r()));
  }
  EXPECT_EQ(Resources.elms(), 0);
}

// A loader thread inside the cache waits for the display lock that this
// thread holds; this thread then enters the cache. Without the hand-over
// the two would wait for each other for ever.
TEST_F(CacheTest, DisplayLockIsHandedOverToALoaderThread) {
  std::atomic<Bool> loading{false};
  Cache<Res> slow("Slow", 4);
  slow.setLoadUser([](Res& r, const Str& file, Ptr user) {
    *static_cast<std::atomic<Bool>*>(user) = true;
    DisplayLock.lock();
    r.name = file;
    DisplayLock.unlock();
    return true;
  }, &loading);
  DisplayLock.lock();
  DisplayLock.lock();
  std::thread loader([&slow] { slow.decRef(slow.get(u"first")); });
  while (!loading) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  Res* second = slow.get(u"second");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(DisplayLock.lockCount(), 2);  // taken back with both levels
  loader.join();

  slow.lock();
  EXPECT_FALSE(DisplayLock.owned());
  slow.lock();
  slow.unlock();
  EXPECT_FALSE(DisplayLock.owned());  // still inside the outer lock
  slow.unlock();
  EXPECT_EQ(DisplayLock.lockCount(), 2);
  DisplayLock.unlock();
  DisplayLock.unlock();
  slow.del();
}

} // namespace
} // namespace ZR
