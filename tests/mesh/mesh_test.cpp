/*
 * Exercises meshes as sets of parts with levels, variations, draw groups and bone links. Most
 * tests build small box parts in memory through BoxPart and name bones through Skel, then change
 * one thing and read the parts back. The MeshOnDevice test starts a display, because it follows
 * bone numbers into vertex buffers and out again. Two tests change shared state, the current draw
 * variation and the level-of-detail view, and put it back before they end.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>

#include "core/enum.h"
#include "graphics/display_fixture.h"
#include "graphics/renderer_hook.h"
#include "math/matrix.h"
#include "math/random.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

namespace {

// A part of box geometry (no buffers), its four vertexes' first bone index
// set to bone + 1 when bone >= 0.
void BoxPart(MeshPart& p, const Box& box, Int bone = -1) {
  p.base.createBox(box);
  // The bone arrays must exist before the loop writes to them; without a bone the part keeps none.
  if (bone >= 0) p.base.include(COMP_BONE_INDICES | COMP_BONE_WEIGHTS);
  if (bone >= 0)
    for (Int i = 0; i < p.base.vtx.elms(); i++) {
      // Stored indices are one above the bone's number, so bone 2 is written as 3. The tests below
      // compare against these raised values.
      p.base.vtx.bone[i] = ByteVec4(Byte(bone + 1), 0, 0, 0);
      // The first bone takes the full weight of 255, so the other three slots have no influence.
      p.base.vtx.weight[i] = ByteVec4(255, 0, 0, 0);
    }
}

// Bones are added in the order of names, so a bone's number is its place in the list. The binding
// tests depend on that.
void Skel(Skeleton& s, std::initializer_list<CChar8*> names) {
  for (CChar8* n : names) AddBone(s, n, 0xFF, Vec(0, 0, 0));
}

TEST(MeshPart, DrawGroupsGiveMasksAndIds) {
  // One element more than a 32-bit mask has bits, so that index 32 exists in the enum and yet has
  // no bit.
  Enum::Elm elms[33] = {};
  for (Int i = 0; i < 33; i++) {
    std::snprintf(elms[i].name, sizeof(elms[i].name), "G%d", i);
    elms[i].id = UID(1, 2, 3, UInt(100 + i));
  }
  Enum groups;
  groups.create(u"Groups", elms, 33);
  MeshPart p;
  // Group 31 is the top bit of the mask, and the stored id is the last part of the element's UID:
  // 100 + 31 = 131.
  p.setDrawGroup(31, &groups);
  EXPECT_EQ(p.drawMask, 0x80000000u);
  EXPECT_EQ(p.drawGroupId, 131u);
  p.setDrawGroup(32, &groups);
  EXPECT_EQ(p.drawMask, 0u);  // never drawn
  EXPECT_EQ(p.drawGroupId, 0u);
  p.setDrawGroup(-1, &groups);
  EXPECT_EQ(p.drawMask, 0u);
  // Without an enum the index still gives a mask, 1 << 3 = 8, but there is no element to take an
  // id from.
  p.setDrawGroup(3, nullptr);
  EXPECT_EQ(p.drawMask, 8u);
  EXPECT_EQ(p.drawGroupId, 0u);

  // The enum of a mesh maps the stored ids back to masks.
  Mesh m;
  m.create(2);
  m.parts[0].setDrawGroup(5, &groups);
  m.parts[1].drawMask = 4;  // id 0: no group
  // Clearing the mask leaves the stored id, 105, as the one source from which the next call can
  // restore 1 << 5.
  m.parts[0].drawMask = 0;
  m.setDrawGroupEnum(&groups, false);
  EXPECT_EQ(m.parts[0].drawMask, 1u << 5);
  EXPECT_EQ(m.parts[1].drawMask, 4u);
  // A null enum with false leaves the masks alone. With true it puts both parts back to the first
  // group, mask 1, including the one that never had an id.
  m.setDrawGroupEnum(nullptr, false);
  EXPECT_EQ(m.parts[0].drawMask, 1u << 5);
  m.setDrawGroupEnum(nullptr, true);
  EXPECT_EQ(m.parts[0].drawMask, 1u);
  EXPECT_EQ(m.parts[1].drawMask, 1u);
}

TEST(Mesh, VariationsByIdAndByDrawVariation) {
  Mesh m;
  m.create(2);
  // Variations count from 1 and 0 is the default, so the entry at position 2 is variation 3. The
  // id 7 appears twice on purpose. Unknown ids are found as -1, while a variation past the end has
  // id 0.
  const Int ids[] = {7, 9, 7};
  CChar8* const names[] = {"Red", "Blue", "Red again"};
  m.variationsSet(ids, names, 3);
  EXPECT_EQ(m.variationFind(0), 0);
  EXPECT_EQ(m.variationFind(7), 3);  // the last entry with the id
  EXPECT_EQ(m.variationFind(9), 2);
  EXPECT_EQ(m.variationFind(8), -1);
  EXPECT_EQ(m.variationID(0), 0);
  EXPECT_EQ(m.variationID(2), 9);
  EXPECT_EQ(m.variationID(4), 0);
  EXPECT_STREQ(m.variationName(3), "Red again");
  EXPECT_EQ(m.variationName(-1), nullptr);

  // Part 0 has two variations, part 1 none.
  MeshPart& p = m.parts[0];
  p.variations.setNum(2);
  p.variations[1].tech[0] = reinterpret_cast<ShaderTech*>(&p);  // a mark, never used as a technique
  // Shared with the renderer, so it is put back below. The checks in between are EXPECTs, which
  // carry on after a failure, so the restoring line is reached.
  Int saved = RendererSeam.draw_variation;
  struct Case {
    Int draw;  // the stored value: variation less one
    // Stored value 1 means variation 2, which is variations[1]. Value 2 is past this part's list
    // and falls back to own, as it does for the part that has no list.
    const MeshVariation *part0, *part1;
  } cases[] = {{-1, &p.own, &m.parts[1].own}, {1, &p.variations[1], &m.parts[1].own}, {2, &p.own, &m.parts[1].own}};
  for (const Case& c : cases) {
    RendererSeam.draw_variation = c.draw;
    EXPECT_EQ(&p.variation(), c.part0) << c.draw;
    EXPECT_EQ(&m.parts[1].variation(), c.part1) << c.draw;
  }
  RendererSeam.draw_variation = saved;

  // Variation 2 becomes the part's own and the lists are emptied. The mark set in variations[1]
  // shows that the right entry moved.
  m.keepVariation(2);
  EXPECT_EQ(m.variations(), 0);
  EXPECT_EQ(p.variations.elms(), 0);
  EXPECT_EQ(p.own.tech[0], reinterpret_cast<ShaderTech*>(&p));
}

// Levels at 100 and 400: the level-of-detail value (the factor over the
// squared scale, times the squared camera distance unless orthographic)
// picks the last level it reaches.
TEST(Mesh, DrawLevelFollowsTheLevelOfDetailValue) {
  Mesh m;
  m.create(1);
  m.center = Vec(0, 0, 0);
  // Shared state, copied whole because the cases change its position, factor and projection.
  LodView saved = LodCurrent;
  LodCurrent.pos = Vec(0, 0, 1);  // squared distance 1
  LodCurrent.orthographic = false;
  LodCurrent.factor = 250;
  Matrix at = MatrixIdentity;
  // With no further levels the mesh itself is the answer, whatever the value.
  EXPECT_EQ(&m.getDrawLod(at), static_cast<MeshLevel*>(&m));  // one level
  m.lods.setNum(2);
  m.lods[0].distance = 100;
  m.lods[1].distance = 400;
  // The value is 250 in the first case, between 100 and 400, so level 1. Exactly 400 already
  // reaches level 2. Distance 2 gives 250 * 4 = 1000, and scale 2 gives 250 / 4 = 62.5, below the
  // first level. The orthographic case ignores its distance of 3, which would otherwise give 2250
  // and level 2.
  struct Case {
    Flt factor, scale, distance;
    Bool ortho;
    Int level;
  } cases[] = {{250, 1, 1, false, 1}, {50, 1, 1, false, 0}, {400, 1, 1, false, 2}, {250, 1, 2, false, 2},
               {250, 2, 1, false, 0}, {250, 1, 3, true, 1}};
  for (const Case& c : cases) {
    LodCurrent.factor = c.factor;
    LodCurrent.orthographic = c.ortho;
    LodCurrent.pos = Vec(0, 0, c.distance);
    Matrix scaled = MatrixIdentity;
    // Stretching the x axis alone is enough for the full squared scale to count.
    scaled.x *= c.scale;
    EXPECT_EQ(&m.getDrawLod(scaled), &m.level(c.level)) << c.factor << " " << c.scale << " " << c.distance;
  }
  LodCurrent = saved;
}

TEST(MeshLevel, VertexCountSaturatesInsteadOfWrapping) {
  // Buffers claiming these counts (no GPU buffer behind them).
  struct Case {
    Int a, b, c, sum;
  } cases[] = {
      {1000, 2000, 400, 3400},
      {INT_MAX - 500, 400, 100, INT_MAX},
      {INT_MAX - 500, 400, 101, INT_MAX},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},
  };
  for (const Case& c : cases) {
    MeshLevel l;
    l.create(3);
    l.parts[0].render.vb.reinterpret(1, c.a);
    l.parts[1].render.vb.reinterpret(1, c.b);
    l.parts[2].render.vb.reinterpret(1, c.c);
    EXPECT_EQ(l.vtxs(), c.sum) << c.a << ' ' << c.b << ' ' << c.c;
    // Takes the claimed counts away again before the level is destroyed at the end of the
    // iteration.
    for (MeshPart& p : l.parts) p.render.vb.reinterpret(0, 0);
  }
}

TEST(Mesh, SkeletonBindingRenumbersBonesByName) {
  Skeleton stored, same, reordered;
  Skel(stored, {"Root", "Arm", "Leg"});
  Skel(same, {"root", "arm", "leg"});
  Skel(reordered, {"Leg", "Root", "Arm"});
  Mesh m;
  m.create(1);
  BoxPart(m.parts[0], Box(Vec(0, 0, 0), Vec(1, 1, 1)), 2);  // "Leg"
  m.lods.setNum(1);
  m.lods[0].create(1);
  BoxPart(m.lods[0].parts[0], Box(Vec(0, 0, 0), Vec(1, 1, 1)), 1);  // "Arm"
  // The map holds the names that the stored indices refer to. Binding looks each name up in the
  // new skeleton to find its new number.
  m.boneMap.create(stored);

  // Names match without regard to case, so "root" counts as "Root" and the order is the same.
  m.skeleton(&same);  // equal names: nothing changes
  EXPECT_EQ(m.skeleton(), &same);
  EXPECT_EQ(m.parts[0].base.vtx.bone[0].x, 3);
  m.skeleton(&reordered);
  EXPECT_EQ(m.parts[0].base.vtx.bone[0].x, 1);  // "Leg" is bone 0 now
  // "Arm" was bone 1, stored as 2, and is bone 2 now, stored as 3. The further levels are
  // renumbered along with the base.
  EXPECT_EQ(m.lods[0].parts[0].base.vtx.bone[5].x, 3);
  // The map has to follow the renumbering, or the next binding would translate from the old order.
  EXPECT_TRUE(m.boneMap.same(reordered));
  m.skeleton(nullptr);
  EXPECT_EQ(m.skeleton(), nullptr);
}

// Parts with buffers get them rebuilt from the renumbered geometry; a part
// with buffers alone reads its geometry back for that and drops it again.
class MeshOnDevice : public DisplayTest::Fixture {};

TEST_F(MeshOnDevice, SkeletonBindingRenumbersBonesInBuffers) {
  ASSERT_TRUE(start());
  Skeleton stored, reordered;
  Skel(stored, {"Root", "Arm", "Leg"});
  Skel(reordered, {"Leg", "Root", "Arm"});
  Mesh m;
  m.create(2);
  BoxPart(m.parts[0], Box(Vec(0, 0, 0), Vec(1, 1, 1)), 2);  // "Leg"
  BoxPart(m.parts[1], Box(Vec(0, 0, 0), Vec(1, 1, 1)), 1);  // "Arm"
  // The buffers are made after the bone indices are written and before the binding, so they start
  // out with the old numbers.
  for (MeshPart& p : m.parts) ASSERT_TRUE(p.render.create(p.base, COMP_ALL, true, true));
  // Part 1 is left with its buffers alone, the case where the geometry has to be read back.
  m.parts[1].base.del();
  m.boneMap.create(stored);
  m.skeleton(&reordered);
  EXPECT_EQ(m.parts[0].base.vtx.bone[0].x, 1);
  EXPECT_EQ(m.parts[1].base.vtx.elms(), 0);
  const Byte expected[2] = {1, 3};  // "Leg" is bone 0 now, "Arm" bone 2
  for (Int i = 0; i < 2; i++) {
    MeshBase back;
    // Reads the geometry out of the buffers, since the part's own copy would not show whether they
    // were rebuilt.
    back.create(m.parts[i].render);
    ASSERT_EQ(back.vtx.elms(), 24) << i;
    ASSERT_NE(back.vtx.bone, nullptr) << i;
    for (Int v = 0; v < back.vtx.elms(); v++) EXPECT_EQ(back.vtx.bone[v].x, expected[i]) << i << " " << v;
  }
}

TEST(Mesh, MergeKeepsBaseLevelsAndTheFirstMeshsLinks) {
  Skeleton a_bones, b_bones;
  Skel(a_bones, {"A"});
  Skel(b_bones, {"B", "C"});
  Mesh meshes[2];
  meshes[0].create(2);
  BoxPart(meshes[0].parts[0], Box(Vec(0, 0, 0), Vec(1, 1, 1)));
  meshes[0].parts[1].setName("empty");
  // A further level on the first mesh, which the merge must leave out: the result has one level.
  meshes[0].lods.setNum(1);
  meshes[0].boneMap.create(a_bones);
  meshes[0].setBox();
  meshes[1].create(1);
  BoxPart(meshes[1].parts[0], Box(Vec(2, 0, 0), Vec(4, 1, 1)));
  meshes[1].parts[0].setName("second");
  meshes[1].boneMap.create(b_bones);
  meshes[1].setBox();
  const Int ids[] = {5};
  CChar8* const names[] = {"Five"};
  meshes[0].variationsSet(ids, names, 1);

  Mesh merged;
  // Parts are appended in mesh order, 2 + 1 = 3, with the empty one kept. Bone map and variations
  // come from the first mesh, and the box covers both: x from 0 to 4, so the centre is at 2.
  merged.create(meshes, 2);
  EXPECT_EQ(merged.levels(), 1);
  ASSERT_EQ(merged.parts.elms(), 3);
  EXPECT_STREQ(merged.parts[1].name, "empty");
  EXPECT_STREQ(merged.parts[2].name, "second");
  EXPECT_EQ(merged.parts[2].base.vtx.elms(), 24);
  EXPECT_TRUE(merged.boneMap.same(a_bones));
  EXPECT_EQ(merged.variationFind(5), 1);
  EXPECT_EQ(merged.box.min, Vec(0, 0, 0));
  EXPECT_EQ(merged.box.max, Vec(4, 1, 1));
  EXPECT_EQ(merged.center, Vec(2, 0.5f, 0.5f));

  merged.create(meshes + 1, 1);  // one mesh keeps its own centre
  EXPECT_EQ(merged.center, meshes[1].center);
  // A null array empties the target, whatever count comes with it.
  merged.create(nullptr, 2);
  EXPECT_EQ(merged.parts.elms(), 0);

  MeshBase all;
  all.create(meshes[0]);
  EXPECT_EQ(all.vtx.elms(), 24);
}

TEST(Mesh, RandomPointsLieOnTheFaces) {
  Mesh m;
  m.create(2);
  BoxPart(m.parts[0], Box(Vec(0, 0, 0), Vec(1, 2, 3)));
  BoxPart(m.parts[1], Box(Vec(5, 5, 5), Vec(6, 6, 6)));
  MeshRandomSource source(m);
  // A fixed seed makes the 200 points the same on each run.
  Randomizer rnd(UID(1, 2, 3, 4));
  for (Int i = 0; i < 200; i++) {
    Vec p = rnd.point(source, nullptr);
    // The boxes are far apart in x, so x < 4 tells which one a point belongs to.
    const Box& b = p.x < 4 ? Box(Vec(0, 0, 0), Vec(1, 2, 3)) : Box(Vec(5, 5, 5), Vec(6, 6, 6));
    Flt e = 1e-4f;
    Bool inside = p.x >= b.min.x - e && p.y >= b.min.y - e && p.z >= b.min.z - e && p.x <= b.max.x + e &&
                  p.y <= b.max.y + e && p.z <= b.max.z + e;
    Bool on_face = std::fabs(p.x - b.min.x) < e || std::fabs(p.x - b.max.x) < e || std::fabs(p.y - b.min.y) < e ||
                   std::fabs(p.y - b.max.y) < e || std::fabs(p.z - b.min.z) < e || std::fabs(p.z - b.max.z) < e;
    // Both conditions are needed: a point inside may be off the surface, and a point near the
    // plane of a face may lie outside the box.
    EXPECT_TRUE(inside && on_face) << p.x << " " << p.y << " " << p.z;
  }
}

} // namespace
