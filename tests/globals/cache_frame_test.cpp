// The frame's cache update: the caches with a frame position are updated in
// that order, and a queued element leaves at the first update once due.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "app/state.h"
#include "core/cache.h"
#include "core/text_number.h"

namespace ZR {
namespace {

std::vector<Int> Marks;  // slots of the released elements, in release order

struct Marked {
  Int slot = -1;
  ~Marked() {
    if (slot >= 0) Marks.push_back(slot);
  }
};
Bool LoadMarked(Marked& m, const Str& file) {
  m.slot = TextInt(file());
  return true;
}

TEST(CacheFrameUpdate, TheFramesHookUpdatesTheCaches) { EXPECT_EQ(StateHook.updateCaches, &UpdateCaches); }

// One test cache in each slot, each holding one released element its veto
// queued; the update releases them in the slots' order.
TEST(CacheFrameUpdate, QueuedElementsLeaveAtTheNextUpdateInSlotOrder) {
  constexpr Int N = Int(CacheFrameSlot::Num);
  _Cache* saved[N];
  std::copy(std::begin(CacheFrameUpdates), std::end(CacheFrameUpdates), saved);
  std::vector<std::unique_ptr<Cache<Marked>>> caches;
  Marks.clear();
  // Filled from the last slot to the first, so that an order by filling
  // would show.
  for (Int slot = N - 1; slot >= 0; slot--) {
    auto cache = std::make_unique<Cache<Marked>>("Marked", 4, LoadMarked);
    cache->can_remove = [](CPtr) { return false; };
    Marked* m = cache->get(TextDec(slot)());
    ASSERT_NE(m, nullptr);
    cache->decRef(m);  // queued: the veto keeps it
    CacheFrameUpdates[slot] = cache.get();
    caches.push_back(std::move(cache));
  }
  EXPECT_TRUE(Marks.empty());
  UpdateCaches();
  std::copy(saved, saved + N, CacheFrameUpdates);
  std::vector<Int> expected;
  for (Int slot = 0; slot < N; slot++) expected.push_back(slot);
  EXPECT_EQ(Marks, expected);
  for (auto& cache : caches) {
    cache->lock();
    EXPECT_EQ(cache->elms(), 0);
    cache->unlock();
  }
}

} // namespace
} // namespace ZR
