#pragma once
// Buckets: groups numbered items (vertexes) by a bucket number (a grid cell)
// in one pool. The user sets each item's bucket and counts the items of each
// bucket, then `build` points every bucket at its part of the pool and lists
// its items there in increasing order.
//
//   Buckets b; b.create(cells, vertexes);
//   for (i ...) { b.item_bucket[i] = cell; b.bucket[cell].elms++; }
//   b.build();

#include "core/types.h"

namespace ZR {

struct Buckets {
  struct Bucket {
    Int elms;    // items in this bucket
    Int* items;  // into the pool
  };

  Int buckets = 0;             // bucket count
  Int placed = 0;              // items placed by build (the sum of the counts)
  Int largest = 0;             // largest bucket count
  Int items = 0;               // item count
  Int* item_bucket = nullptr;  // bucket of each item, filled by the user
  Int* pool = nullptr;         // every bucket's items, one block
  Bucket* bucket = nullptr;    // bucket records, zeroed by create

  Buckets() = default;
  ~Buckets() { del(); }
  Buckets(const Buckets&) = delete;
  Buckets& operator=(const Buckets&) = delete;

  Buckets& create(Int buckets, Int items);
  // Lists the items, taking their buckets from item_buckets, or from
  // item_bucket when null (nothing when neither exists).
  Buckets& build(const Int* item_buckets = nullptr);
  Buckets& del();
};

} // namespace ZR
