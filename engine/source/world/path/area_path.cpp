// AreaPath: the chunk body and the cells the graph reads.

#include "world/path/area_path.h"

#include "core/file.h"
#include "core/memory.h"

namespace ZR {

// Reads and writes an area's region grid and link list, and lends the grid out as raw cells.
// Loading clears the object, fills it in the order the stored version dictates, then keeps the
// result only if the region numbers in the links and readable cells fit regionCount; any failure
// clears it again.
void AreaPath::del() {
  recompute = false;
  regionCount = 0;
  grid.del();
  links.del();
}

AreaPathCells AreaPath::cells(Int res) const {
  AreaPathCells c;
  if (grid.soft() && grid.hw_type == ImageType::I8 && grid.w() == res && grid.h() == res && grid.d() == 1 && res > 0)
    c.data = grid.data, c.pitch = grid.pitch;
  return c;
}

static Bool LoadLinks(File& f, Memc<AreaPathLink>& links) {
  Int count = 0;
  f.get(count);
  return MemFile::LoadRaw(links, f, UInt(count), sizeof(AreaPathLink), [&] {
    f.get(links.data(), links.elms() * Int(sizeof(AreaPathLink)));
  });
}

// No cell or link names a region at or past the count, and no link joins a
// region to itself.
static Bool RegionsFit(const AreaPath& p) {
  for (const AreaPathLink& l : p.links)
    if (l.a >= p.regionCount || l.b >= p.regionCount || l.a == l.b) return false;
  // Passing the grid's own width makes the accessor demand a square. A 32 x 16 grid therefore
  // yields no cells, skips the cell check and still loads, but later gives the graph nothing
  // either.
  AreaPathCells c = p.cells(p.grid.w());
  if (c.data)
    for (Int y = 0; y < p.grid.h(); ++y)
      for (Int x = 0; x < p.grid.w(); ++x)
        if (c(x, y) != AreaPathBlocked && c(x, y) >= p.regionCount) return false;
  return true;
}

Bool AreaPath::load(File& f) {
  del();
  Bool ok = false;
  switch (f.getVarUInt()) {
    case 0: {
      constexpr Int Side = 32;
      Byte bytes[Side * Side];
      ok = f.get(bytes, Int(sizeof(bytes))) && f.getByte(regionCount) && LoadLinks(f, links) &&
           grid.createTry(Side, Side, 1, ImageType::I8, ImageMode::Soft, 1);
      // Rows are copied singly because the image's pitch need not be 32: row 2 comes from byte 64
      // but lands at 2 * pitch.
      for (Int y = 0; ok && y < Side; ++y) Copy(grid.data + y * grid.pitch, bytes + y * Side, Side);
    } break;
    case 1: ok = f.getByte(regionCount) && grid.load(f) && LoadLinks(f, links); break;
    default: break;
  }
  ok = ok && f.ok() && RegionsFit(*this);
  if (!ok) del();
  return ok;
}

Bool AreaPath::save(File& f) const {
  f.putVarUInt(1);
  f.putByte(regionCount);
  if (!grid.save(f)) return false;
  f.put(Int(links.elms()));
  f.put(links.data(), links.elms() * Int(sizeof(AreaPathLink)));
  return f.ok();
}

} // namespace ZR
