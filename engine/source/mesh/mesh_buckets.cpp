/*
 * Sorts item numbers into buckets by counting: the caller's per-bucket counts become start offsets
 * into one shared pool, then a second pass deals the items out.
 */
#include "mesh/mesh_buckets.h"

#include "core/mem_base.h"
#include "core/memory.h"

namespace ZR {

Buckets& Buckets::create(Int bucket_count, Int item_count) {
  del();
  buckets = Max(bucket_count, 0);
  items = Max(item_count, 0);
  bucket = static_cast<Bucket*>(AllocZero(MemBytes(UInt(buckets), sizeof(Bucket))));
  item_bucket = static_cast<Int*>(Alloc(MemBytes(UInt(items), sizeof(Int))));
  pool = static_cast<Int*>(Alloc(MemBytes(UInt(items), sizeof(Int))));
  return *this;
}

Buckets& Buckets::build(const Int* item_buckets) {
  if (!pool) {
    Long sum = 0;
    for (Int b = 0; b < buckets; ++b) sum += bucket[b].elms;
    pool = static_cast<Int*>(Alloc(MemBytes(ULong(sum), sizeof(Int))));
  }
  Int pos = 0;
  largest = 0;
  for (Int b = 0; b < buckets; ++b) {
    Bucket& k = bucket[b];
    largest = Max(largest, k.elms);
    // Counts 2, 0, 1 give starts 0, 2, 2, then placed 3 and largest 2.
    k.items = pool + pos;
    pos += k.elms;
    // Restarts as the fill cursor; the loop below counts it up again.
    k.elms = 0;
  }
  placed = pos;
  if (!item_buckets) item_buckets = item_bucket;
  // Needs placed entries that agree with the counts, or buckets overrun their ranges.
  if (item_buckets)
    for (Int i = 0; i < placed; ++i) {
      Bucket& k = bucket[item_buckets[i]];
      k.items[k.elms++] = i;
    }
  return *this;
}

Buckets& Buckets::del() {
  Free(bucket);
  Free(item_bucket);
  Free(pool);
  buckets = placed = largest = items = 0;
  return *this;
}

} // namespace ZR
