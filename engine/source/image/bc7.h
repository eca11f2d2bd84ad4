#pragma once
// BC7 blocks: 4x4 pixels in 16 bytes, in one of eight modes (the position of
// the block's lowest set bit) that trade subsets (partitions of the block),
// endpoint precision, index precision and a separate alpha channel against
// each other. A block without a mode bit in its first byte decodes to
// transparent black, as the format defines.
//
// Encoding is our own: every block is tried in the modes that suit it (the
// one-subset RGBA mode first, then two-subset partitions for opaque blocks
// or the separate-alpha and partitioned-alpha modes for translucent ones)
// and the least squared error wins. Whole surfaces are encoded in bands of
// block rows spread over `BC7Pool`, one band per worker, the calling thread
// taking a band too.

#include "core/thread.h"
#include "math/color.h"

namespace ZR {

constexpr Int BC7_BLOCK_SIZE = 16;

/******************************************************************************/
// Decoding.

void DecompressBlockBC7(const Byte* block, Vec4 dest[16]);               // channels as byte / 255
void DecompressBlockBC7(const Byte* block, Color* dest, Int pitch);      // 4 rows `pitch` bytes apart, the same bytes
void DecompressPixelBC7(Color& out, const Byte* block, Int x, Int y);    // x, y in 0..3

/******************************************************************************/
// Encoding.

void CompressBlockBC7(Byte* block, const Color pixels[16]);  // pixels in row order

// An R8G8B8A8 surface whose sides are multiples of 4, encoded block row
// after block row into consecutive 16-byte blocks with no gap between rows.
struct BC7Surface {
  const Byte* ptr;
  Int width, height, stride;  // stride: bytes from one pixel row to the next
};
void CompressBC7Surface(const BC7Surface& surface, Byte* dest);

// The workers of every BC7 compression, created on the first one (as many
// as the processor has threads). `created` is tested before and again after
// taking `lock`, so threads compressing at once create the workers once.
struct BC7PoolClass {
  WorkerPool pool;
  std::atomic<Bool> created{false};
  Mutex lock;

  void create();
};
extern BC7PoolClass BC7Pool;

// One compression split into bands of whole block rows: `jobs` bands of
// `rows_per_job` block rows, the last band taking the rest. Filled for the
// pool's current worker count (at least one job, never more than rows).
struct BC7Job {
  const Byte* src;  // R8G8B8A8, sides multiples of 4
  Int src_pitch, width, height;
  Byte* dest;
  Int dest_pitch;  // bytes of one row of blocks
  Int block_rows, rows_per_job, jobs;

  BC7Job(const Byte* src, Int width, Int height, Int src_pitch, Byte* dest, Int dest_pitch);

  Int firstRow(Int job) const { return job * rows_per_job; }  // in block rows
  Int rows(Int job) const { return (job == jobs - 1) ? block_rows - firstRow(job) : rows_per_job; }

  static void compress(Int job, Ptr job_record, Int thread_index);  // worker body: one band
};

// Encodes the surface on the pool (creating it first when needed) and
// returns when every band is written. Sides must be multiples of 4.
void CompressBC7Data(const Byte* rgba, Int width, Int height, Int pitch, Byte* dest, Int dest_pitch);

} // namespace ZR
