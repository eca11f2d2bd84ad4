#pragma once
// McIlroy's adversary for quicksort, shared by the tests of everything that
// sorts data it did not choose the order of.
//
// Values are fixed only when the sort compares them, always so that the
// pivot candidate turns out smallest. A median-of-three quicksort without a
// depth bound needs about n²/4 compares against it; the elements are the
// indexes 0..n-1 into its values. With every value set beforehand it is a
// plain comparison that counts its calls.

#include <algorithm>
#include <cstring>
#include <numeric>
#include <vector>

#include "core/sort.h"

namespace ZR {

struct Adversary {
  std::vector<Int> value;
  Int gas, solid = 0, candidate = 0;
  Long compares = 0;
  // Against a sort that orders three samples and then works on a range that
  // split without an exchange (tries an insertion sort there, or checks it
  // for order), the candidate rule may lose: those compares freeze the
  // values in order. Fixing
  // the second element of a compare instead (the pivot, the key being
  // inserted) makes the samples put the two smallest values at the range's
  // start, and every insertion move an element from the top to the bottom.
  Bool fix_second = false;
  explicit Adversary(Int n, Bool fix_second = false) : value(size_t(n), n), gas(n), fix_second(fix_second) {}
  Int compare(Int x, Int y) {
    ++compares;
    if (value[x] == gas && value[y] == gas) value[(fix_second || x != candidate) ? y : x] = solid++;
    if (value[x] == gas) candidate = x;
    else if (value[y] == gas) candidate = y;
    return (value[x] > value[y]) - (value[x] < value[y]);
  }
};

// The order the adversary makes against the typed Sort: rank[i] is the place
// of element i once sorted (0..n-1, each once). Every typed Sort with the
// same small-range threshold makes the same compares on data in this order,
// so it is the worst order for loaders that sort records by a key. The
// threshold of the float sort gives the worst order for it.
inline std::vector<Int> AdversarialRanks(Int n, Int threshold = 16) {
  Adversary adversary(n, true);
  auto compare = [&adversary](const Int& a, const Int& b) { return adversary.compare(a, b); };
  std::vector<Int> order(static_cast<size_t>(n));
  std::iota(order.begin(), order.end(), 0);
  SortAlgorithm::IntroSort(SortAlgorithm::TypedAccessor<Int, decltype(compare)>{order.data(), &compare}, n, threshold);
  std::vector<Int> rank(static_cast<size_t>(n));
  for (Int place = 0; place < n; ++place) rank[size_t(order[size_t(place)])] = place;
  return rank;
}

// A copy of data whose records (record bytes each, from table on, one per
// rank) stand in the order rank gives: record p of the copy is record
// rank[p] of data. Puts a file's sorted table into an order made against
// the sort.
inline std::vector<Byte> Reordered(const std::vector<Byte>& data, size_t table, size_t record, const std::vector<Int>& rank) {
  std::vector<Byte> out = data;
  for (size_t p = 0; p < rank.size(); p++)
    std::memcpy(out.data() + table + p * record, data.data() + table + size_t(rank[p]) * record, record);
  return out;
}

} // namespace ZR
