// A handle built before its cache, and therefore destroyed after it: its
// reference before the cache exists and its release after the cache is gone
// both leave the cache alone (the cache's alive flag is down).

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "core/cache.h"

namespace ZR {
namespace {

struct Res {
  Int value = 0;
};
Bool LoadRes(Res& r, const Str& file) { return file.is(); }

extern Cache<Res> EarlyCache;
using ResPtr = CachePtr<Res, EarlyCache>;

Res Outside;  // no element of the cache
Bool ReportAtExit = false;

// Built first: its reference is taken while the cache does not exist yet.
struct EarlyHandle {
  ResPtr handle;
  Bool cache_alive_when_built;
  EarlyHandle() : cache_alive_when_built(AliveOf<EarlyCache>()) { handle = &Outside; }
  ~EarlyHandle() {
    Bool cache_alive = AliveOf<EarlyCache>();
    handle.clear();  // after the cache is gone: ignored
    if (ReportAtExit) std::fprintf(stderr, "released after its cache: %s\n", cache_alive ? "cache alive" : "cache gone");
  }
};
EarlyHandle Early __attribute__((init_priority(GlobalFirstPriority - 3)));
Cache<Res> EarlyCache __attribute__((init_priority(GlobalFirstPriority - 2)))("Early", 4, LoadRes);
GlobalAliveKeeper EarlyCacheAlive __attribute__((init_priority(GlobalFirstPriority - 2)))(AliveOf<EarlyCache>);

TEST(HandleBeforeCache, ReferenceBeforeTheCacheExistsIsIgnored) {
  EXPECT_FALSE(Early.cache_alive_when_built);
  EXPECT_EQ(Early.handle(), &Outside);  // held, uncounted
  EXPECT_TRUE(AliveOf<EarlyCache>());
  EarlyCache.lock();
  EXPECT_EQ(EarlyCache.elms(), 0);
  EarlyCache.unlock();
}

// The child ends normally: a release into the destroyed cache would be a
// use after its lifetime, which the sanitizers report and fail the exit.
TEST(HandleBeforeCache, ReleaseAfterTheCacheIsGoneIsIgnored) {
  EXPECT_EXIT(
      {
        ReportAtExit = true;
        ResPtr counted;
        counted = EarlyCache.get(u"a");  // a live element the cache deletes itself at exit
        Early.handle = counted;
        std::exit(0);
      },
      testing::ExitedWithCode(0), "released after its cache: cache gone");
}

} // namespace
} // namespace ZR
