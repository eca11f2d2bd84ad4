// Loaders that sort records they did not choose the order of (an enum's
// names, a pak's entries), on the order the quicksort adversary makes
// against the typed sort, beside the same load of the same records
// shuffled. The peer is the same code: the ratio is what that order costs,
// which the sort's depth bound keeps near 1 (without it the load grows with
// the square of the records). Their results are checked by the core tests.

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "core/enum.h"
#include "core/file.h"
#include "core/pak.h"
#include "pair.h"
#include "tests/core/sort_adversary.h"
#include "tools/enum/enum_writer.h"
#include "tools/pak/pak_writer.h"

namespace ZR::Bench {
namespace {

// The ranks made against the sort, and the same ranks shuffled.
struct Orders {
  std::vector<Int> against, shuffled;
  explicit Orders(Int n) : against(AdversarialRanks(n)), shuffled(against) {
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(5));
  }
};

std::vector<Byte> Bytes(File& f) {
  std::vector<Byte> data(size_t(f.size()));
  f.pos(0);
  f.get(data.data(), Int(data.size()));
  return data;
}

// An "ENUM" file whose i-th name sorts at rank[i].
std::vector<Byte> EnumFileInOrder(const std::vector<Int>& rank) {
  std::vector<std::string> names;
  for (Int r : rank) {
    char name[16];
    std::snprintf(name, sizeof(name), "N%06d", r);
    names.push_back(name);
  }
  std::vector<EnumFileItem> items;
  for (size_t i = 0; i < names.size(); i++) items.push_back({names[i].c_str(), UID(UInt(i * 2654435761u), 1, 2, UInt(i + 1))});
  File f;
  f.writeMem();
  WriteEnumFile(f, 2, "E", items.data(), Int(items.size()));
  return Bytes(f);
}

void EnumLoadAgainstTheSort(benchmark::State& state) {
  const Orders orders(Int(state.range(0)));
  const std::vector<Byte> against = EnumFileInOrder(orders.against), shuffled = EnumFileInOrder(orders.shuffled);
  auto load = [](const std::vector<Byte>& data) {
    Enum e;
    File f;
    f.readMem(data.data(), Int(data.size()));
    if (!e.load(f)) std::abort();
    benchmark::DoNotOptimize(e.elms());
  };
  Pair(state, double(state.range(0)), [&] { load(against); }, [&] { load(shuffled); });
}
ZR_PAIR(EnumLoadAgainstTheSort)->Arg(40000);

// A pak whose entry table holds the sorted entries in the order rank gives
// (the format leaves a folder's order to the writer).
void PakMergeAgainstTheSort(benchmark::State& state) {
  const Int n = Int(state.range(0));
  PakWriter w;
  for (Int i = 0; i < n; i++) {
    char name[16];
    std::snprintf(name, sizeof(name), "N%06d", i);
    const std::u16string path(name, name + 7);
    w.addFile(path.c_str(), name, 7);
  }
  Memc<Byte> saved;
  if (!w.save(saved, 3)) std::abort();
  const std::vector<Byte> sorted(saved.data(), saved.data() + saved.elms());
  const size_t table = size_t(w.entryTableOffset()), record = size_t(w.recordSize(3));
  const Orders orders(n);
  const std::vector<Byte> against = Reordered(sorted, table, record, orders.against),
                          shuffled = Reordered(sorted, table, record, orders.shuffled);
  auto merge = [](const std::vector<Byte>& pak) {
    PakSet set;
    if (!set.addMemTry(pak.data(), Int(pak.size()))) std::abort();
  };
  Pair(state, double(n), [&] { merge(against); }, [&] { merge(shuffled); });
}
ZR_PAIR(PakMergeAgainstTheSort)->Arg(40000);

} // namespace
} // namespace ZR::Bench
