// The counted allocator against malloc/free, in pairs (bench/pair.h): one
// block at a time, many blocks alive at once (this thread's CPU time), and
// four threads at once (wall clock).

#include <cstdlib>

#include "core/memory.h"
#include "pair.h"

using namespace ZR;
using namespace ZR::Bench;

namespace {

// Keeps a value alive through the read-only form: the read-write form of
// DoNotOptimize is miscompiled by some GCC versions for pointer lvalues.
template <typename T> inline void Keep(const T& value) { benchmark::DoNotOptimize(value); }

constexpr int Batch = 4096;

// One allocation and its release, Batch times.
void AllocFree(benchmark::State& state) {
  const Int size = Int(state.range(0));
  Pair(state, Batch,
       [&] {
         for (int i = 0; i < Batch; i++) {
           Ptr p = Alloc(size);
           Keep(p);
           Free(p);
         }
       },
       [&] {
         for (int i = 0; i < Batch; i++) {
           void* p = std::malloc(size_t(size));
           Keep(p);
           std::free(p);
         }
       }, Timer::Thread);
}
ZR_PAIR(AllocFree)->Arg(16)->Arg(64)->Arg(256)->Arg(4096);

// 256 blocks of mixed sizes alive at once, released in order: closer to a
// container's life.
void AllocFreeMany(benchmark::State& state) {
  void* blocks[256];
  Pair(state, 256,
       [&] {
         for (Int i = 0; i < 256; i++) blocks[i] = Alloc(16 + (i & 63) * 8);
         Keep(blocks[255]);
         benchmark::ClobberMemory();
         for (Int i = 0; i < 256; i++) Free(blocks[i]);
       },
       [&] {
         for (Int i = 0; i < 256; i++) blocks[i] = std::malloc(size_t(16 + (i & 63) * 8));
         Keep(blocks[255]);
         benchmark::ClobberMemory();
         for (Int i = 0; i < 256; i++) std::free(blocks[i]);
       }, Timer::Thread);
}
ZR_PAIR(AllocFreeMany);

// Four threads allocate and free 64-byte blocks at the same moment; the time
// is the wall time of the whole team's batch.
void AllocFreeThreads(benchmark::State& state) {
  const int threads = int(state.range(0));
  Team team(threads);
  Pair(state, double(Batch) * threads,
       [&] {
         return team.run([](int) {
           for (int i = 0; i < Batch; i++) {
             Ptr p = Alloc(64);
             Keep(p);
             Free(p);
           }
         });
       },
       [&] {
         return team.run([](int) {
           for (int i = 0; i < Batch; i++) {
             void* p = std::malloc(64);
             Keep(p);
             std::free(p);
           }
         });
       });
}
ZR_PAIR(AllocFreeThreads)->Arg(4);

// new and delete of a small object, which every engine object takes.
void NewDelete(benchmark::State& state) {
  struct Object {
    Int a[6];
  };
  Pair(state, Batch,
       [&] {
         for (int i = 0; i < Batch; i++) {
           Object* o = new Object;
           Keep(o);
           delete o;
         }
       },
       [&] {
         for (int i = 0; i < Batch; i++) {
           void* p = std::malloc(sizeof(Object));
           Keep(p);
           std::free(p);
         }
       }, Timer::Thread);
}
ZR_PAIR(NewDelete);

} // namespace
