// Path meshes: the stored forms, the checks of damaged tiles and
// heightfields, and the build against plain Recast and Detour.

#include "world/path/path_mesh.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>

#include <recastnavigation/DetourNavMesh.h>

#include "core/compress.h"
#include "core/memory.h"
#include "tests/world/path/path_fixtures.h"
#include "world/path/path_tile.h"

namespace ZR {
namespace {

// The level fixtures are shared by the whole test process, so a test that alters tile bytes works
// on a copy made here.
Memc<Byte> Copied(const Memc<Byte>& src) {
  Memc<Byte> out;
  out.setNum(src.elms());
  Copy(out.data(), src.data(), src.elms());
  return out;
}

// The lengths are compared first, so the memory comparison does not read past the shorter buffer.
// The second parameter is a Mems because that is how the mesh holds its tile data.
Bool Equal(const Memc<Byte>& a, const Mems<Byte>& b) {
  return a.elms() == b.elms() && EqualMem(a.data(), b.data(), a.elms());
}

// The held tile with its user id set, as registration and load leave it.
Memc<Byte> WithUserId(const Memc<Byte>& held, UInt id) {
  // Only the user id field is written. A comparison against the result still checks every other
  // byte of the tile.
  Memc<Byte> out = Copied(held);
  reinterpret_cast<dtMeshHeader*>(out.data())->userId = id;
  return out;
}

// The state a mesh must be in after a failed load or an empty one: coordinates back at 0 and no
// compressed heightfield left over. Most callers load a good tile first, so anything the load
// forgets to clear shows up here.
void ExpectEmpty(const PathMesh& mesh, const char* why) {
  EXPECT_TRUE(mesh.empty()) << why;
  EXPECT_EQ(mesh.x(), 0) << why;
  EXPECT_EQ(mesh.y(), 0) << why;
  EXPECT_EQ(mesh.tile().chfCompressed.elms(), 0) << why;
}

// Reads the start of a save by hand, then loads the same bytes and saves them again, before and
// after registration. Tile 1 is used because its x of 1 tells a coordinate that was really read
// from a default 0.
TEST(PathMesh, SaveDataHoldsTheStoredTileAndSavesBackUnchanged) {
  const NavTile& t = TwoTiles().tiles[1];
  const dtMeshHeader& h = *reinterpret_cast<const dtMeshHeader*>(t.held.data());
  File f(t.saved.data(), t.saved.elms());
  EXPECT_EQ(f.getVarUInt(), 0u);
  // Stored: a 104-byte header with an 8-byte user id, 16-byte links.
  UInt size = f.getT<UInt>();
  // Detour's header in memory has 100 bytes with a 4-byte user id, and its links have 12 bytes.
  // The stored header therefore adds 4 bytes and each link slot another 4: a tile of 10 slots
  // grows by 44 bytes.
  EXPECT_EQ(Int(size), t.held.elms() + 4 + h.maxLinkCount * 4);
  PathTileHeader stored;
  f.get(stored);
  EXPECT_EQ(stored.magic, PathTileMagic);
  EXPECT_EQ(stored.version, PathTileVersion);
  EXPECT_EQ(stored.x, 1);
  // Both halves of the 8-byte user id must be 0, since the id belongs to the record in memory. The
  // loaded tile gets its own id, compared further down.
  EXPECT_EQ(stored.user_id[0] | stored.user_id[1], 0u);
  EXPECT_EQ(stored.poly_count, h.polyCount);
  EXPECT_EQ(stored.bv_quant_factor, h.bvQuantFactor);

  PathMesh mesh;
  ASSERT_TRUE(LoadMesh(mesh, t.saved));
  EXPECT_EQ(mesh.x(), 1);
  EXPECT_EQ(mesh.y(), 0);
  // Narrowing the stored header and links again must give back the held tile byte for byte, apart
  // from the user id. That id has to lead from the tile data back to its record through Find.
  EXPECT_TRUE(Equal(WithUserId(t.held, mesh.tile().id), mesh.tile().data));
  EXPECT_EQ(PathMesh::Tile::Find(mesh.tile().id), &mesh.tile());
  // The box follows from the coordinates and the tile size of 32: x = 1 spans 32 to 64, and y = 0
  // spans 0 to 32 along z.
  Box box = mesh.box();
  EXPECT_EQ(box.min.x, 32);
  EXPECT_EQ(box.max.x, 64);
  EXPECT_EQ(box.min.z, 0);
  EXPECT_EQ(box.max.z, 32);
  // Saving has to put the user id back to 0 and widen the links again, or these bytes would differ
  // from the file that was loaded.
  Memc<Byte> saved = Saved(mesh);
  EXPECT_TRUE(saved.elms() == t.saved.elms() && EqualMem(saved.data(), t.saved.data(), saved.elms()));

  // Registered, Detour has written its links into the tile; they do not reach the file.
  PathWorld world;
  ASSERT_TRUE(world.create(32));
  ASSERT_TRUE(world.set(&mesh, IntVec2(1, 0)));
  saved = Saved(mesh);
  EXPECT_TRUE(saved.elms() == t.saved.elms() && EqualMem(saved.data(), t.saved.data(), saved.elms()));
}

TEST(PathMesh, EmptySaveHoldsOnlyItsSizeAndRegistersNothing) {
  PathHeightfield none;
  Memc<Byte> empty = NavPathMesh(Memc<Byte>(), none);
  // One byte for the leading variable-length 0 and four for a tile size of 0. No heightfield
  // container follows.
  ASSERT_EQ(empty.elms(), 5);
  PathMesh mesh;
  // The mesh holds a real tile before the empty save is loaded, so the checks show that loading
  // replaces old content and does not merely leave a new mesh alone.
  ASSERT_TRUE(LoadMesh(mesh, TwoTiles().tiles[0].saved));
  ASSERT_TRUE(LoadMesh(mesh, empty));
  ExpectEmpty(mesh, "empty");
  EXPECT_EQ(mesh.box().max, Vec(0));
  PathWorld world;
  ASSERT_TRUE(world.create(32));
  // Setting an empty mesh succeeds without registering anything: the tile count stays 0 and the
  // mesh gets no world.
  EXPECT_TRUE(world.set(&mesh, IntVec2(0, 0)));
  EXPECT_EQ(world.tiles(), 0);
  EXPECT_EQ(mesh.world(), nullptr);
  Memc<Byte> saved = Saved(mesh);
  EXPECT_TRUE(saved.elms() == 5 && EqualMem(saved.data(), empty.data(), 5));
}

/******************************************************************************/
// Damaged tiles

struct HeldTile {
  // A view of a tile's bytes in Detour's order: header, vertexes, polygons, links, detail meshes,
  // detail vertexes, detail triangles, bounding-volume nodes, off-mesh connections. Each offset is
  // worked out from the header's counts at the time of the call, so changing a count moves every
  // section behind it. The view refers to the container and not to its memory, so it stays valid
  // when a case grows or shrinks the bytes.
  Memc<Byte>& bytes;
  dtMeshHeader& h() { return *reinterpret_cast<dtMeshHeader*>(bytes.data()); }
  Byte* at(ULong offset) { return bytes.data() + offset; }
  // A vertex is three 4-byte floats, hence 12 bytes; a detail triangle in bv() is 4 bytes, three
  // vertex indexes and one byte of edge flags.
  ULong polys() { return sizeof(dtMeshHeader) + ULong(h().vertCount) * 12; }
  ULong links() { return polys() + ULong(h().polyCount) * sizeof(dtPoly); }
  ULong details() { return links() + ULong(h().maxLinkCount) * sizeof(dtLink); }
  ULong tris() { return details() + ULong(h().detailMeshCount) * sizeof(dtPolyDetail) + ULong(h().detailVertCount) * 12; }
  ULong bv() { return tris() + ULong(h().detailTriCount) * 4; }
  ULong off_mesh() { return bv() + ULong(h().bvNodeCount) * sizeof(dtBVNode); }
  dtPoly& poly(Int i) { return reinterpret_cast<dtPoly*>(at(polys()))[i]; }
  dtPolyDetail& detail(Int i) { return reinterpret_cast<dtPolyDetail*>(at(details()))[i]; }
  dtBVNode& node(Int i) { return reinterpret_cast<dtBVNode*>(at(bv()))[i]; }
  dtOffMeshConnection& con(Int i) { return reinterpret_cast<dtOffMeshConnection*>(at(off_mesh()))[i]; }
  // Closes the gap by moving the tail down, then shortens the data: erasing 10 bytes at offset 40
  // of 100 moves 50 bytes. The header's counts are left to the caller, who lowers them afterwards
  // because the offset and size passed in depend on the old values.
  void erase(ULong offset, ULong size) {
    std::memmove(at(offset), at(offset + size), size_t(ULong(bytes.elms()) - offset - size));
    bytes.setNum(bytes.elms() - Int(size));
  }
};

// One way to break a tile that is otherwise whole. The function edits a private copy, so the cases
// do not affect each other.
struct TileDamage {
  const char* what;
  Bool off_mesh;  // on the tile of two triangles joined by an off-mesh connection
  std::function<void(HeldTile&)> damage;
};

TEST(PathMesh, DamagedTilesFailTheLoadAndEmptyTheMesh) {
  Memc<Byte> level_tile = Copied(TwoTiles().tiles[0].held), off_mesh_tile;
  // Polygons 0 and 1 are the triangles and polygon 2 is the off-mesh connection, which the cases
  // below rely on.
  ASSERT_TRUE(NavTriangleTile(2, IntVec2(0, 0), 32, off_mesh_tile, true));
  ASSERT_EQ(reinterpret_cast<const dtMeshHeader*>(off_mesh_tile.data())->offMeshConCount, 1);
  PathHeightfield none;
  PathMesh whole;
  // The unbroken off-mesh tile must load and register, so that a later refusal can be put down to
  // the damage alone.
  ASSERT_TRUE(LoadMesh(whole, NavPathMesh(off_mesh_tile, none)));
  PathWorld world;
  ASSERT_TRUE(world.create(32));
  EXPECT_TRUE(world.set(&whole, IntVec2(0, 0)));

  // Many cases store a count where an index belongs, since the last valid index is the count less
  // 1. A neighbour needs the polygon count plus 1, because Detour stores neighbours as index plus
  // 1 and keeps 0 for a border edge.
  const TileDamage cases[] = {
      {"magic", false, [](HeldTile& t) { t.h().magic ^= 1; }},
      {"version", false, [](HeldTile& t) { t.h().version = 6; }},
      {"layer", false, [](HeldTile& t) { t.h().layer = 1; }},
      {"negative count", false, [](HeldTile& t) { t.h().bvNodeCount = -1; }},
      {"size past the counts", false, [](HeldTile& t) { t.bytes.New() = 0, t.bytes.New() = 0, t.bytes.New() = 0, t.bytes.New() = 0; }},
      {"no link slot", false,
       [](HeldTile& t) {
         // The link bytes go together with their count, so the size still agrees with the header
         // and the case is not just another size mismatch.
         t.erase(t.links(), ULong(t.h().maxLinkCount) * sizeof(dtLink));
         t.h().maxLinkCount = 0;
       }},
      {"vertex past the vertexes", false, [](HeldTile& t) { t.poly(3).verts[1] = UShort(t.h().vertCount); }},
      {"seven vertexes", false, [](HeldTile& t) { t.poly(0).vertCount = 7; }},
      {"ground polygon of two vertexes", false, [](HeldTile& t) { t.poly(0).vertCount = 2; }},
      {"neighbour past the polygons", false, [](HeldTile& t) { t.poly(0).neis[0] = UShort(t.h().polyCount + 1); }},
      {"detail triangle past its vertexes", false, [](HeldTile& t) { t.at(t.tris())[1] = 200; }},
      {"detail triangles past the count", false, [](HeldTile& t) { t.detail(0).triBase = UInt(t.h().detailTriCount); }},
      {"detail vertexes past the count", false, [](HeldTile& t) { t.detail(0).vertCount = 1; }},
      {"ground polygon without a detail triangle", false, [](HeldTile& t) { t.detail(0).triCount = 0; }},
      {"ground polygon without a boundary edge", false,
       [](HeldTile& t) {
         // The fourth byte of a detail triangle holds its edge flags; 0 in all triangles of
         // polygon 1 leaves it no edge marked as boundary.
         for (UInt i = 0; i < t.detail(1).triCount; ++i) t.at(t.tris())[(t.detail(1).triBase + i) * 4 + 3] = 0;
       }},
      {"vertex not a number", false, [](HeldTile& t) { reinterpret_cast<Flt*>(t.at(sizeof(dtMeshHeader)))[4] = std::nanf(""); }},
      {"vertex past the largest coordinate", false,
       [](HeldTile& t) { reinterpret_cast<Flt*>(t.at(sizeof(dtMeshHeader)))[0] = -2e18f; }},
      {"detail meshes fewer than the polygons", false,
       [](HeldTile& t) {
         // The last detail mesh is cut out before the count drops, since the offset is taken from
         // the old count. Sizes and counts agree afterwards.
         t.erase(t.details() + (t.h().detailMeshCount - 1) * sizeof(dtPolyDetail), sizeof(dtPolyDetail));
         t.h().detailMeshCount--;
       }},
      {"bounding-volume leaf past the polygons", false,
       [](HeldTile& t) {
         // A node's i is a polygon index in a leaf and a negative escape offset in an inner node.
         // The loop breaks the first leaf it meets and stops there.
         for (Int i = 0; i < t.h().bvNodeCount; ++i)
           if (t.node(i).i >= 0) return void(t.node(i).i = t.h().polyCount);
       }},
      {"bounding-volume escape past the tree", false,
       [](HeldTile& t) { t.node(0).i = std::numeric_limits<Int>::min(); }},
      {"off-mesh connection of a polygon past the polygons", true, [](HeldTile& t) { t.con(0).poly = UShort(t.h().polyCount); }},
      {"off-mesh polygon outside the connections", true, [](HeldTile& t) { t.h().offMeshBase = 0; }},
      {"off-mesh connections past the polygons", true, [](HeldTile& t) { t.h().offMeshBase = t.h().polyCount; }},
      {"off-mesh polygon of three vertexes", true, [](HeldTile& t) { t.poly(2).vertCount = 3; }},
      {"off-mesh end infinite", true, [](HeldTile& t) { t.con(0).pos[3] = std::numeric_limits<Flt>::infinity(); }},
  };
  // An intact heightfield accompanies every damaged tile, so a failed load cannot be blamed on the
  // field.
  const Memc<Byte> field = NavHeightfieldContainer(TwoTiles().tiles[0].chf);
  for (const TileDamage& c : cases) {
    Memc<Byte> held = Copied(c.off_mesh ? off_mesh_tile : level_tile);
    HeldTile view{held};
    c.damage(view);
    // The checker is asked directly first, then through a load into a mesh that already holds a
    // good tile. A refusal must also drop that old tile.
    EXPECT_FALSE(PathTileCheck(held.data(), held.elms())) << c.what;
    PathMesh mesh;
    ASSERT_TRUE(LoadMesh(mesh, TwoTiles().tiles[0].saved));
    EXPECT_FALSE(LoadMesh(mesh, NavPathMesh(held, field))) << c.what;
    ExpectEmpty(mesh, c.what);
  }

  // Short data: the tile, then the heightfield's container.
  const Memc<Byte>& saved = TwoTiles().tiles[0].saved;
  // A save of 1000 bytes would be tried with 500 and with 999, the second lacking only its final
  // byte.
  for (Int cut : {saved.elms() / 2, saved.elms() - 1}) {
    Memc<Byte> part = Copied(saved);
    part.setNum(cut);
    PathMesh mesh;
    EXPECT_FALSE(LoadMesh(mesh, part)) << cut;
    ExpectEmpty(mesh, "short");
  }
}

/******************************************************************************/
// Heightfields

Bool Pack(const Memc<Byte>& record, Mems<Byte>& container, Byte type = COMPRESS_NONE) {
  // Wraps a raw heightfield record in a compressed container. Records that are damaged or cut
  // short thus arrive in a well-formed container, and decompress has to find the fault in the
  // record itself.
  File src(record.data(), record.elms()), dest;
  dest.writeMem();
  if (!Compress(src, dest, type, 4, false)) return false;
  container.setNum(Int(dest.size()));
  dest.pos(0);
  return dest.get(container.data(), container.elms());
}

// A span of the field that is connected in direction dir; its cell in x, y.
Int ConnectedSpan(const PathHeightfield& chf, Int dir, Int& x, Int& y) {
  // Each direction takes six bits of con, so direction 2 sits in bits 12 to 17. The search runs
  // through the cells row by row and leaves x and y at the cell of the span it returns; without a
  // match the result is -1.
  for (y = 0; y < chf.height; ++y)
    for (x = 0; x < chf.width; ++x) {
      const PathCell& c = chf.cells[x + y * chf.width];
      for (UInt i = c.index; i < UInt(c.index + c.count); ++i)
        if (((chf.spans[Int(i)].con >> (dir * 6)) & 0x3F) != PathNotConnected) return Int(i);
    }
  return -1;
}

// Unlike the tile cases, these edit the unpacked heightfield, which is then written out as a
// record again.
struct FieldDamage {
  const char* what;
  std::function<void(PathHeightfield&)> damage;
};

TEST(PathHeightfield, RecordRoundTripsAndDamagedIndexesFail) {
  const PathHeightfield& src = TwoTiles().tiles[0].chf;
  Mems<Byte> container;
  ASSERT_TRUE(src.compress(container));
  PathHeightfield back;
  ASSERT_TRUE(back.decompress(container));
  EXPECT_EQ(back.width, src.width);
  EXPECT_EQ(back.spanCount, src.spanCount);
  EXPECT_EQ(back.bmax, src.bmax);
  // Spans take 8 bytes each and cells 4, which gives the byte counts in the two memory comparisons
  // here.
  EXPECT_TRUE(EqualMem(back.spans.data(), src.spans.data(), src.spans.elms() * 8));
  Memc<Byte> theirs = NavHeightfieldRecord(src);  // our writer's record reads the same
  Mems<Byte> packed;
  ASSERT_TRUE(Pack(theirs, packed));
  ASSERT_TRUE(back.decompress(packed));
  EXPECT_TRUE(EqualMem(back.cells.data(), src.cells.data(), src.cells.elms() * 4));

  const FieldDamage cases[] = {
      {"cell spans past the count", [](PathHeightfield& f) { f.cells[f.cells.elms() - 1] = PathCell{UInt(f.spanCount), 1}; }},
      {"connection out of the field",
       [](PathHeightfield& f) {
         // Clearing the six bits of direction 0 does not disconnect the span: 0 is a real
         // connection, to the first span of the neighbouring cell. Giving cell (0, 0) a span first
         // makes sure there is one at the field's border.
         f.cells[0] = PathCell{0, 1};          // cell (0, 0) holds span 0,
         f.spans[0].con = f.spans[0].con & ~0x3Fu;  // connected towards x - 1
       }},
      {"connection past the neighbour's spans",
       [](PathHeightfield& f) {
         Int x, y, s = ConnectedSpan(f, 2, x, y);
         // Bits 12 to 17 are cleared and then set to 62, the highest span index that is still a
         // connection, as 63 is Recast's mark for none. The neighbouring cell has far fewer spans.
         f.spans[s].con = (f.spans[s].con & ~(0x3Fu << 12)) | (62u << 12);
       }},
      {"cell size 0", [](PathHeightfield& f) { f.cs = 0; }},
      {"cell height not a number", [](PathHeightfield& f) { f.ch = std::numeric_limits<Flt>::quiet_NaN(); }},
      {"cell size infinite", [](PathHeightfield& f) { f.cs = std::numeric_limits<Flt>::infinity(); }},
  };
  for (const FieldDamage& c : cases) {
    PathHeightfield field;
    // Every case starts again from the intact container, so only one thing is wrong at a time.
    ASSERT_TRUE(field.decompress(container));
    c.damage(field);
    ASSERT_TRUE(Pack(NavHeightfieldRecord(field), packed));
    PathHeightfield loaded;
    EXPECT_FALSE(loaded.decompress(packed)) << c.what;
    // A refused record must not leave a half-filled heightfield behind.
    EXPECT_FALSE(loaded.is()) << c.what;
  }
  // A short record, and a container of an unknown coder.
  Memc<Byte> record = NavHeightfieldRecord(src);
  // The byte is dropped before packing: the container unpacks in full and only the record inside
  // ends early.
  record.setNum(record.elms() - 1);
  ASSERT_TRUE(Pack(record, packed));
  EXPECT_FALSE(back.decompress(packed));
  Mems<Byte> unknown;
  ASSERT_TRUE(src.compress(unknown));
  unknown[1] = 0xEE;
  EXPECT_FALSE(back.decompress(unknown));
}

/******************************************************************************/
// Building

TEST(PathMesh, BuildMatchesThePlainRecastAndDetourCalls) {
  const NavLevel& level = TwoTiles();
  const NavTile& t = level.tiles[1];
  const NavAgent& agent = level.settings.agent;
  PathMesh mesh;
  // This mesh is put together by hand and not loaded, so its x has to be set to match the (1, 0)
  // passed to the plain build; y stays 0.
  mesh.tile().x = 1;
  ASSERT_TRUE(NavHeightfieldContainer(t.chf).elms() > 0);
  Mems<Byte> container;
  ASSERT_TRUE(t.chf.compress(container));
  ASSERT_TRUE(mesh.tile().chf.decompress(container));

  ASSERT_TRUE(mesh.build(nullptr, 0, agent.radius, agent.height, agent.climb));
  Memc<Byte> plain;
  // The plain build receives the mesh's own id, because the user id is part of the header and the
  // tiles are compared byte for byte.
  ASSERT_TRUE(NavBuildTile(t.chf, agent, t.xy, mesh.tile().id, plain));
  EXPECT_TRUE(Equal(plain, mesh.tile().data));

  // One box: the build marks it widened by the agent, as plain Recast does.
  const Box box(Vec(40, -1, 10), Vec(44, 3, 14));
  Shape obstacle(box);
  // A build with obstacles writes its result to obstacleData and leaves the clean tile in data as
  // it was.
  ASSERT_TRUE(mesh.build(&obstacle, 1, agent.radius, agent.height, agent.climb));
  ASSERT_TRUE(NavBuildTile(t.chf, agent, t.xy, mesh.tile().id, plain, [&](rcContext& ctx, rcCompactHeightfield& chf) {
    // The box grows by the radius on all four sides and downwards by the agent's height, so ground
    // is also marked where only the agent's head would touch the box. The top stays. With radius
    // 0.5 and height 2 it becomes (39.5, -3, 9.5) to (44.5, 3, 14.5).
    Vec lo = box.min - Vec(agent.radius, agent.height, agent.radius), hi = box.max + Vec(agent.radius, 0, agent.radius);
    rcMarkBoxArea(&ctx, &lo.x, &hi.x, PathAreaObstacle, chf);
  }));
  EXPECT_TRUE(Equal(plain, mesh.tile().obstacleData));
  // The plain tile now includes the box, so this shows both that the box changed the polygons and
  // that data was not overwritten.
  EXPECT_FALSE(Equal(plain, mesh.tile().data));

  // Saved without its compressed copy, the heightfield is compressed on the spot.
  Memc<Byte> saved = Saved(mesh);
  PathMesh back;
  ASSERT_TRUE(LoadMesh(back, saved));
  // The test unpacks the loaded copy itself, to prove that the container written by save is
  // complete.
  ASSERT_TRUE(back.tile().chf.decompress(back.tile().chfCompressed));
  EXPECT_EQ(back.tile().chf.spanCount, t.chf.spanCount);
}

// Ground with nothing walkable leaves Recast no spans and no arrays to copy:
// the heightfield comes back with its cells and nothing in them.
TEST(PathMesh, GroundWithNothingWalkableRasterisesToNoSpans) {
  Memc<NavTriangle> lake_bed;
  // The quad covers all of tile (0, 0) at height -4. Triangles are there to rasterise, so the
  // empty result comes from their not being walkable and not from missing input.
  NavAddQuad(lake_bed, Vec(0, -4, 0), Vec(0, -4, 32), Vec(32, -4, 32), Vec(32, -4, 0), 0);
  PathHeightfield chf;
  ASSERT_TRUE(NavRasterise(lake_bed, NavSettings(), IntVec2(0, 0), chf));
  // is() holds for a field that has cells but no spans, so callers cannot take it to mean that
  // there is ground to walk on.
  EXPECT_TRUE(chf.is());
  EXPECT_EQ(chf.spanCount, 0);
  EXPECT_EQ(chf.spans.elms(), 0);
  EXPECT_EQ(chf.areas.elms(), 0);
}

TEST(PathMesh, PolygonMeshOf65536VertexesFitsAndOneMoreDoesNot) {
  // Recast keeps vertex indexes in 16 bits: 65536 vertexes use 0 to 65535, while one more would
  // need index 65536, which wraps to 0.
  EXPECT_TRUE(PathPolyMeshFits(65536));
  EXPECT_FALSE(PathPolyMeshFits(65537));
}

} // namespace
} // namespace ZR
