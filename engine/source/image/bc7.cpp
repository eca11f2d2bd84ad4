// BC7 decoding and the banded, pooled encoding of surfaces (see bc7.h; the
// block encoder is in bc7_encode.cpp).

#include "image/bc7.h"
#include "core/global_order.h"

#include "core/process.h"
#include "image/bc7_format.h"

namespace ZR {

using namespace BC7;

/******************************************************************************/
// Decoding.

// The 16 pixels of a block as bytes, row order.
static void DecodeBlock(const Byte* block, Color out[16]) {
  BitReader bits(block);
  // The mode is the number of zero bits before the first set bit, so a low byte of 0x40 is mode 6.
  // A zero byte names no mode; it decodes to transparent black and must be caught here, since
  // counting the trailing zeros of 0 is undefined.
  ULong low = bits.low() & 0xFF;
  if (!low) {
    for (Int i = 0; i < 16; i++) out[i] = Color(0, 0, 0, 0);
    return;
  }
  Int mode = __builtin_ctzll(low);
  const Mode& m = Modes[mode];
  // Skips the mode's zeros and its set bit. From here on, the fields are read strictly in stored
  // order, so these reads cannot be rearranged.
  bits.read(mode + 1);
  Int partition = bits.read(m.partition_bits);
  Int rotation = bits.read(m.rotation_bits);
  Int isb = bits.read(m.isb_bits);

  // Endpoints: all reds, then greens, blues and alphas, subset by subset.
  Int ep[3][2][4];
  for (Int c = 0; c < 4; c++) {
    Int field = (c < 3) ? m.color_bits : m.alpha_bits;
    for (Int s = 0; s < m.subsets; s++)
      for (Int e = 0; e < 2; e++) ep[s][e][c] = bits.read(field);
  }
  Int color_bits = m.color_bits, alpha_bits = m.alpha_bits;
  // A p-bit becomes the lowest bit of every channel of its endpoint: a 7-bit 100 with p-bit 1
  // becomes 201 in 8 bits. Modes with shared bits store one per subset, used by both endpoints.
  // The widths grow by one to match before expansion.
  if (m.endpoint_pbits || m.shared_pbits) {
    Int p[3][2];
    for (Int s = 0; s < m.subsets; s++) {
      if (m.endpoint_pbits) {
        p[s][0] = bits.read(1);
        p[s][1] = bits.read(1);
      } else {
        p[s][0] = p[s][1] = bits.read(1);
      }
    }
    for (Int s = 0; s < m.subsets; s++)
      for (Int e = 0; e < 2; e++)
        for (Int c = 0; c < 4; c++) ep[s][e][c] = (ep[s][e][c] << 1) | p[s][e];
    color_bits++;
    if (alpha_bits) alpha_bits++;
  }
  for (Int s = 0; s < m.subsets; s++)
    for (Int e = 0; e < 2; e++) {
      for (Int c = 0; c < 3; c++) ep[s][e][c] = Expand(ep[s][e][c], color_bits);
      // Modes without stored alpha are opaque; this also overwrites whatever the p-bit step left
      // in the alpha slot.
      ep[s][e][3] = alpha_bits ? Expand(ep[s][e][3], alpha_bits) : 255;
    }

  // Indices: each subset's anchor pixel drops its top bit (always 0).
  Int index[16], index2[16];
  for (Int i = 0; i < 16; i++) {
    Int s = Subset(m.subsets, partition, i);
    index[i] = bits.read(m.index_bits - (i == Anchor(m.subsets, partition, s)));
  }
  // The second index set follows the whole first set, and only pixel 0 is its anchor.
  if (m.index2_bits)
    for (Int i = 0; i < 16; i++) index2[i] = bits.read(m.index2_bits - (i == 0));

  const Byte* w1 = WeightsFor(m.index_bits);
  for (Int i = 0; i < 16; i++) {
    Int s = Subset(m.subsets, partition, i), v[4];
    // With two index sets, colour and alpha are interpolated separately. Normally the first set
    // drives colour and the second alpha; `isb` exchanges them, each set keeping the weight table
    // of its own width.
    if (m.index2_bits) {
      const Byte* w2 = WeightsFor(m.index2_bits);
      Int wc = isb ? w2[index2[i]] : w1[index[i]], wa = isb ? w1[index[i]] : w2[index2[i]];
      for (Int c = 0; c < 3; c++) v[c] = Interpolate(ep[s][0][c], ep[s][1][c], wc);
      v[3] = Interpolate(ep[s][0][3], ep[s][1][3], wa);
    } else {
      for (Int c = 0; c < 4; c++) v[c] = Interpolate(ep[s][0][c], ep[s][1][c], w1[index[i]]);
    }
    // Undone after interpolation, because the endpoints are stored with the channels exchanged: 1,
    // 2 and 3 swap alpha with red, green and blue.
    if (rotation) Swap(v[3], v[rotation - 1]);
    out[i] = Color(Byte(v[0]), Byte(v[1]), Byte(v[2]), Byte(v[3]));
  }
}

void DecompressBlockBC7(const Byte* block, Vec4 dest[16]) {
  Color pixels[16];
  DecodeBlock(block, pixels);
  for (Int i = 0; i < 16; i++)
    dest[i] = Vec4(pixels[i].r / 255.0f, pixels[i].g / 255.0f, pixels[i].b / 255.0f, pixels[i].a / 255.0f);
}

void DecompressBlockBC7(const Byte* block, Color* dest, Int pitch) {
  Color pixels[16];
  DecodeBlock(block, pixels);
  for (Int y = 0; y < 4; y++) {
    Color* row = reinterpret_cast<Color*>(reinterpret_cast<Byte*>(dest) + IntPtr(y) * pitch);
    for (Int x = 0; x < 4; x++) row[x] = pixels[y * 4 + x];
  }
}

// Decodes all 16 pixels to return one, so loops over a block should use a block decoder.
void DecompressPixelBC7(Color& out, const Byte* block, Int x, Int y) {
  Vec4 colors[16];
  DecompressBlockBC7(block, colors);
  out = Color(colors[y * 4 + x]);
}

/******************************************************************************/
// Surfaces on the pool.

BC7PoolClass BC7Pool ZR_GLOBAL(BC7Pool);
ZR_GLOBAL_MARK(BC7Pool);

// Double-checked creation. A thread that loses the race waits for the lock, finds the flag set and
// returns. The flag is stored last, with release order, so that a thread seeing it on the
// lock-free path also sees the finished pool.
void BC7PoolClass::create() {
  if (created.load(std::memory_order_acquire)) return;
  MutexLocker guard(lock);
  if (created.load(std::memory_order_relaxed)) return;
  pool.create(CPU.cores());
  created.store(true, std::memory_order_release);
}

// Covers whole blocks only and writes them without gaps between block rows. A destination pitch
// passed with several block rows must therefore equal width / 4 blocks.
void CompressBC7Surface(const BC7Surface& surface, Byte* dest) {
  Color pixels[16];
  for (Int by = 0; by < surface.height / 4; by++)
    for (Int bx = 0; bx < surface.width / 4; bx++, dest += BC7_BLOCK_SIZE) {
      for (Int y = 0; y < 4; y++) {
        const Color* row = reinterpret_cast<const Color*>(surface.ptr + IntPtr(by * 4 + y) * surface.stride) + bx * 4;
        for (Int x = 0; x < 4; x++) pixels[y * 4 + x] = row[x];
      }
      CompressBlockBC7(dest, pixels);
    }
}

BC7Job::BC7Job(const Byte* src, Int width, Int height, Int src_pitch, Byte* dest, Int dest_pitch)
    : src(src), src_pitch(src_pitch), width(width), height(height), dest(dest), dest_pitch(dest_pitch) {
  // Needs the pool to exist already, as the job count comes from its threads. There are never more
  // jobs than block rows, yet at least one, which keeps the division defined; 10 block rows on 4
  // threads give 2 rows per job, rounded down.
  block_rows = height / 4;
  jobs = Max(1, Min(BC7Pool.pool.threads(), block_rows));
  rows_per_job = block_rows / jobs;
}

void BC7Job::compress(Int job, Ptr job_record, Int thread_index) {
  const BC7Job& j = *static_cast<const BC7Job*>(job_record);
  // `first` counts block rows, so it advances the source by four pixel rows each but the
  // destination by one pitch. The record is shared by the jobs and only read.
  Int first = j.firstRow(job);
  BC7Surface surface{j.src + IntPtr(first) * 4 * j.src_pitch, j.width, j.rows(job) * 4, j.src_pitch};
  CompressBC7Surface(surface, j.dest + IntPtr(first) * j.dest_pitch);
}

void CompressBC7Data(const Byte* rgba, Int width, Int height, Int pitch, Byte* dest, Int dest_pitch) {
  // A side under 4 holds no whole block, so nothing is written.
  if (width < 4 || height < 4) return;
  BC7Pool.create();
  BC7Job job(rgba, width, height, pitch, dest, dest_pitch);
  BC7Pool.pool.process(job.jobs, BC7Job::compress, &job);
}

} // namespace ZR
