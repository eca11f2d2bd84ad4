// The compact heightfield record, its container and the check of its indexes.

#include "world/path/path_heightfield.h"

#include <cmath>
#include <initializer_list>

#include "core/compress.h"
#include "core/file.h"

namespace ZR {

// Stores a tile's compact heightfield as a flat record and wraps that record in a compressed
// container. Both directions pass through an in-memory file: compress saves then packs, decompress
// unpacks then loads. Loading bounds the sizes before it allocates, and checks the span indexes
// once the arrays are filled, so a failure at either stage leaves the field empty.
void PathHeightfield::del() {
  width = height = spanCount = walkableHeight = walkableClimb = borderSize = 0;
  maxDistance = maxRegions = 0;
  bmin = bmax = Vec(0);
  cs = ch = 0;
  cells.del();
  spans.del();
  dist.del();
  areas.del();
}

Bool PathHeightfield::save(File& f) const {
  f.putVarUInt(0);
  for (Int v : {width, height, spanCount, walkableHeight, walkableClimb, borderSize}) f.putVarUInt(UInt(v));
  f.putVarUInt(maxDistance).putVarUInt(maxRegions);
  f.put(bmin), f.put(bmax), f.put(cs), f.put(ch);
  f.put(cells.data(), cells.elms() * Int(sizeof(PathCell)));
  f.put(spans.data(), spans.elms() * Int(sizeof(PathSpan)));
  f.put(areas.data(), areas.elms());
  f.putByte(dist.elms() ? 1 : 0);
  f.put(dist.data(), dist.elms() * Int(sizeof(UShort)));
  return f.ok();
}

// Neighbour offsets of Recast's directions 0..3.
static const Int DirX[4] = {-1, 0, 1, 0}, DirY[4] = {0, 1, 0, -1};

static Bool IndexesFit(const PathHeightfield& chf) {
  for (Int y = 0; y < chf.height; ++y)
    for (Int x = 0; x < chf.width; ++x) {
      const PathCell& c = chf.cells[x + y * chf.width];
      if (Long(c.index) + c.count > chf.spanCount) return false;
      for (UInt i = c.index, end = c.index + c.count; i < end; ++i) {
        const PathSpan& s = chf.spans[Int(i)];
        for (Int dir = 0; dir < 4; ++dir) {
          // Each direction takes 6 bits, lowest first: con 0xFC1 gives 1 for direction 0 and 63,
          // no connection, for direction 1.
          UInt con = (s.con >> (dir * 6)) & 0x3F;
          if (con == PathNotConnected) continue;
          Int nx = x + DirX[dir], ny = y + DirY[dir];
          // The bounds tests must come first, as the cell lookup after them would otherwise index
          // outside the field. A connection counts from the start of the neighbour's column, so a
          // column of 3 spans accepts 0 to 2.
          if (nx < 0 || ny < 0 || nx >= chf.width || ny >= chf.height ||
              con >= chf.cells[nx + ny * chf.width].count)
            return false;
        }
      }
    }
  return true;
}

Bool PathHeightfield::load(File& f) {
  del();
  UInt v[8];  // the six sizes, then maxDistance and maxRegions
  Bool ok = f.getVarUInt() == 0;
  for (UInt& x : v) x = f.getVarUInt();
  f.get(bmin), f.get(bmax), f.get(cs), f.get(ch);
  // Multiplied in 64 bits, since 65536 x 65536 would wrap to 0 in 32 bits and pass as an empty
  // field.
  ULong cell_count = ULong(v[0]) * v[1];
  // The sizes must be covered by the bytes left before any array is allocated from them: 4 per
  // cell, 9 per span (8 and its area byte) and 1 for the distance flag. A 10 x 10 field with 200
  // spans needs 400 + 1800 + 1 = 2201.
  ok = ok && f.ok() && v[0] <= 0x7FFFFFFF && v[1] <= 0x7FFFFFFF && v[2] <= 0x7FFFFFFF && v[6] <= 0xFFFF &&
       v[7] <= 0xFFFF && std::isfinite(cs) && cs > 0 && std::isfinite(ch) && ch > 0 &&
       cell_count * sizeof(PathCell) + ULong(v[2]) * (sizeof(PathSpan) + 1) + 1 <= ULong(Max<Long>(f.left(), 0));
  if (ok) {
    width = Int(v[0]), height = Int(v[1]), spanCount = Int(v[2]);
    walkableHeight = Int(v[3]), walkableClimb = Int(v[4]), borderSize = Int(v[5]);
    maxDistance = UShort(v[6]), maxRegions = UShort(v[7]);
    cells.setNum(Int(cell_count));
    spans.setNum(spanCount);
    areas.setNum(spanCount);
    f.get(cells.data(), cells.elms() * Int(sizeof(PathCell)));
    f.get(spans.data(), spans.elms() * Int(sizeof(PathSpan)));
    f.get(areas.data(), areas.elms());
    if (f.getByte()) {
      // The earlier sum covers only the flag, so the optional distances need their own size check.
      ok = MemFile::CountFits(f, UInt(spanCount), sizeof(UShort));
      if (ok) f.get(dist.setNum(spanCount).data(), spanCount * Int(sizeof(UShort)));
    }
    // The index check comes last because it walks the filled cells and spans; a short read stops
    // before it.
    ok = ok && f.ok() && IndexesFit(*this);
  }
  if (!ok) del();
  return ok;
}

Bool PathHeightfield::compress(Mems<Byte>& out) const {
  out.del();
  File raw, packed;
  raw.writeMem();
  packed.writeMem();
  if (!save(raw) || !raw.pos(0) || !Compress(raw, packed, COMPRESS_LZMA, 4, false)) return false;
  out.setNum(Int(packed.size()));
  packed.pos(0);
  return packed.get(out.data(), out.elms());
}

Bool PathHeightfield::decompress(const Mems<Byte>& in) {
  del();
  File packed(in.data(), in.elms()), raw;
  if (!Decompress(packed, raw, true) || !raw.pos(0)) return false;
  return load(raw);
}

} // namespace ZR
