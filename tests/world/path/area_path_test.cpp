// AreaPath: the "AreaPath" chunk body of both versions and its checks.

#include "world/path/area_path.h"

#include <functional>

#include "core/file.h"
#include "core/memory.h"
#include "tests/world/path/path_fixtures.h"

namespace ZR {
namespace {

// 32 x 32 cells: walkable but for a wall along column 12 with a gap at
// rows 20..23, and a blocked square at columns 24..27, rows 4..7.
NavAreaPath Sample() {
  Byte walkable[32 * 32];
  for (Int y = 0; y < 32; ++y)
    for (Int x = 0; x < 32; ++x)
      walkable[y * 32 + x] = !((x == 12 && (y < 20 || y > 23)) || (x >= 24 && x < 28 && y >= 4 && y < 8));
  NavAreaPath p;
  // EXPECT and not ASSERT, since a fatal check cannot be used in a function that returns a value.
  // After a failure the tests go on with whatever the path holds.
  EXPECT_TRUE(NavAreaRegions(walkable, 32, 8, p));
  return p;
}

Bool Load(AreaPath& path, const Memc<Byte>& body) {
  File f(body.data(), body.elms());
  return path.load(f);
}

TEST(AreaPath, BodiesOfBothVersionsLoadAndVersionOneIsWritten) {
  const NavAreaPath sample = Sample();
  // Makes sure that the sample has enough regions and links for the comparisons to mean something;
  // the damage cases also index into its first links.
  ASSERT_GT(sample.regionCount, 16);
  ASSERT_GT(sample.links.elms(), 16);
  for (Int version : {0, 1}) {
    AreaPath path;
    // Set beforehand so that the load has to clear it.
    path.recompute = true;
    ASSERT_TRUE(Load(path, NavAreaPathBody(sample, version))) << version;
    EXPECT_FALSE(path.recompute);
    EXPECT_EQ(path.regionCount, sample.regionCount);
    AreaPathCells cells = path.cells(32);
    ASSERT_NE(cells.data, nullptr) << version;
    EXPECT_EQ(path.grid.mip_maps, 1);
    for (Int y = 0; y < 32; ++y)
      for (Int x = 0; x < 32; ++x) EXPECT_EQ(cells(x, y), sample.cells[y * 32 + x]) << x << " " << y;
    ASSERT_EQ(path.links.elms(), sample.links.elms());
    // A link takes three bytes, hence the length.
    EXPECT_TRUE(EqualMem(path.links.data(), sample.links.data(), path.links.elms() * 3));
    EXPECT_EQ(path.cells(16).data, nullptr);  // another world's grid size: no cells

    // Whichever version was read, saving writes version 1, byte for byte as the helper does.
    Memc<Byte> ours = Saved(path), theirs = NavAreaPathBody(sample, 1);
    EXPECT_TRUE(ours.elms() == theirs.elms() && EqualMem(ours.data(), theirs.data(), ours.elms())) << version;
  }
}

// The damage is done to the sample before its body is built, and the cut to the finished bytes.
struct BodyDamage {
  const char* what;
  Int version;
  std::function<void(NavAreaPath&)> damage;
  Int cut = 0;  // bytes dropped from the end
};

TEST(AreaPath, DamagedBodiesFailAndLeaveItEmpty) {
  // Regions count from 0, so regionCount is the first number that is out of range. The short image
  // clears the links first: the body then ends in a link count of four bytes, and a cut of 10
  // takes that and 6 bytes of the image.
  const BodyDamage cases[] = {
      {"a cell past the regions, version 0", 0, [](NavAreaPath& p) { p.cells[40] = p.regionCount; }},
      {"a cell past the regions, version 1", 1, [](NavAreaPath& p) { p.cells[1023] = 254; }},
      {"a link past the regions", 1, [](NavAreaPath& p) { p.links[2].b = p.regionCount; }},
      {"a region linked to itself", 1, [](NavAreaPath& p) { p.links[0].b = p.links[0].a; }},
      {"short links", 1, [](NavAreaPath&) {}, 1},
      {"short grid", 0, [](NavAreaPath&) {}, 1000},
      {"short image", 1, [](NavAreaPath& p) { p.links.clear(); }, 10},
  };
  for (const BodyDamage& c : cases) {
    NavAreaPath p = Sample();
    c.damage(p);
    Memc<Byte> body = NavAreaPathBody(p, c.version);
    body.setNum(body.elms() - c.cut);
    AreaPath path;
    // A good body is loaded first, so that the failed load has cells and links to throw away.
    ASSERT_TRUE(Load(path, NavAreaPathBody(Sample(), 1)));
    path.recompute = true;
    EXPECT_FALSE(Load(path, body)) << c.what;
    EXPECT_FALSE(path.recompute || path.regionCount || path.grid.is() || path.links.elms()) << c.what;
  }

  // An unknown version, and link counts that the bytes do not hold.
  NavAreaPath p = Sample();
  Memc<Byte> body = NavAreaPathBody(p, 1);
  // The first byte is the version.
  body[0] = 2;
  AreaPath path;
  EXPECT_FALSE(Load(path, body));
  for (Int count : {-1, p.links.elms() + 1}) {
    body = NavAreaPathBody(p, 1);
    // The body ends with the link count and then three bytes for each link, so the count lies
    // links * 3 + 4 bytes before the end. Both a negative count and one link too many must fail.
    Copy(body.data() + body.elms() - p.links.elms() * 3 - 4, &count, 4);
    EXPECT_FALSE(Load(path, body)) << count;
  }
}

} // namespace
} // namespace ZR
