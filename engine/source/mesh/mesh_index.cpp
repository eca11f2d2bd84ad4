/*
 * Converts arrays of 32-bit indexes between forms: packed bytes in a file, renumbered values, and
 * a flat triangle list. Writer and reader share only the header byte and the count:
 * PackedIndexBytes picks the width when writing, and the reader takes it from the header alone.
 * SetRemap builds an old-to-new table of the kind RemapIndexes applies to index arrays.
 */
#include "mesh/mesh_index.h"

#include "core/file.h"

namespace ZR {

Int PackedIndexBytes(Int max) {
  if (max <= 0) return 4;
  // The limits count values, so the largest index is max - 1: 256 still fits one byte because it
  // means indexes 0 to 255.
  if (max <= 256) return 1;
  if (max <= 65536) return 2;
  if (max < 16777217) return 3;
  return 4;
}

Bool WritePackedIndexes(File& f, const Int* indexes, Int count, Int max) {
  Int size = PackedIndexBytes(max);
  f.putByte(Byte(size * 8));
  // The header goes out even for an empty array, which matches the reader: it consumes that byte
  // before it looks at count.
  if (count <= 0) return f.ok();
  if (size == 4) {
    f.put(indexes, count * 4);
    return f.ok();
  }
  // Narrowed a block at a time so that no copy of the whole array is needed.
  Byte buf[3 * 4096];
  for (Int done = 0; done < count;) {
    Int n = Min(count - done, 4096);
    switch (size) {
      case 1: Copy32To8(buf, indexes + done, n); break;
      case 2: Copy32To16(buf, indexes + done, n); break;
      default: Copy32To24(buf, indexes + done, n); break;
    }
    f.put(buf, n * size);
    done += n;
  }
  return f.ok();
}

Bool ReadPackedIndexes(File& f, Int* indexes, Int count) {
  Int size = f.getByte() >> 3;
  if (count <= 0) return f.ok() && size >= 1 && size <= 4;
  if (size == 4) {  // straight into place, in pieces that keep byte counts in range
    for (Int done = 0; done < count;) {
      Int n = Min(count - done, 1 << 20);
      if (!f.get(indexes + done, n * 4)) return false;
      done += n;
    }
    return f.ok();
  }
  if (size < 1 || size > 4) {
    // Read past what the header claims, as a reader of the right size would.
    for (Long left = Long(count) * size; left > 0 && f.ok();) {
      Int n = Int(Min(left, Long(1 << 20)));
      if (f.getUpTo(nullptr, n) != n) f.clearOk();
      left -= n;
    }
    return false;
  }
  Byte buf[3 * 4096];
  for (Int done = 0; done < count;) {
    Int n = Min(count - done, 4096);
    if (!f.get(buf, n * size)) return false;
    switch (size) {
      case 1: Copy8To32(indexes + done, buf, n); break;
      case 2: Copy16To32(indexes + done, buf, n); break;
      default: Copy24To32(indexes + done, buf, n); break;
    }
    done += n;
  }
  return f.ok();
}

void RemapIndexes(const Memp<Int>& remap, Int* values, Int count) {
  Int n = remap.elms();
  auto apply = [&](const auto& table) {
    for (Int i = 0; i < count; ++i) values[i] = InRange(values[i], n) ? table[values[i]] : -1;
  };
  switch (remap.kind()) {  // a table in one block is read directly
    case MempKind::Ptr: case MempKind::Mems: case MempKind::Memc: case MempKind::Memt:
      // The address of element 0 is asked for only when there is one; with an empty table every
      // value fails InRange and becomes -1.
      if (n > 0) apply(remap.addr(0));
      else apply(remap);
      break;
    default: apply(remap); break;
  }
}

void SetRemap(Memp<Int> remap, const Memp<Bool>& keep, Int count) {
  remap.setNum(Max(count, 0));
  Int n = Min(remap.elms(), keep.elms()), next = 0, i = 0;
  // keep 1, 0, 1 gives 0, -1, 1: next advances only on kept elements, so the new numbers have no
  // gaps.
  for (; i < n; ++i) remap[i] = keep[i] ? next++ : -1;
  for (; i < remap.elms(); ++i) remap[i] = -1;
}

void SetFaceIndexes(Ptr dest, const IntVec* tris, Int tri_count, const IntVec4* quads, Int quad_count, Bool bit16) {
  if (!dest) return;
  // One body serves both widths, with T taken from the pointer type; dest must hold 3 * tri_count
  // + 6 * quad_count indexes.
  auto write = [&](auto* d) {
    using T = std::remove_pointer_t<decltype(d)>;
    for (Int i = 0; i < tri_count; ++i) {
      const IntVec& t = tris[i];
      *d++ = T(t.x); *d++ = T(t.y); *d++ = T(t.z);
    }
    for (Int i = 0; i < quad_count; ++i) {
      const IntVec4& q = quads[i];
      *d++ = T(q.x); *d++ = T(q.y); *d++ = T(q.w);
      *d++ = T(q.w); *d++ = T(q.y); *d++ = T(q.z);
    }
  };
  if (!tris) tri_count = 0;
  if (!quads) quad_count = 0;
  if (bit16) write(static_cast<UShort*>(dest));
  else write(static_cast<UInt*>(dest));
}

} // namespace ZR
