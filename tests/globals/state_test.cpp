// Every built global in its state after construction, before anything of
// the program ran.

#include <gtest/gtest.h>

#include <string>

#include "app/net_world.h"
#include "app/playlist.h"
#include "app/sound_stream.h"
#include "core/enum.h"
#include "core/fs.h"
#include "core/time.h"
#include "globals/globals_start.h"
#include "graphics/shader.h"
#include "gui/gui_skin.h"
#include "gui/image_atlas.h"
#include "gui/panel.h"
#include "gui/panel_image.h"
#include "image/image.h"
#include "math/matrix.h"
#include "math/random.h"
#include "mesh/animation.h"
#include "mesh/cloth_mesh.h"
#include "mesh/material.h"
#include "mesh/mesh.h"
#include "mesh/particles.h"
#include "mesh/skeleton.h"
#include "platform/sound/sound.h"
#include "renderer/font.h"
#include "renderer/shader_matrix.h"
#include "renderer/text_style.h"
#include "renderer/water_material.h"
#include "world/environment.h"
#include "world/object.h"
#include "world/physics/phys_body.h"
#include "world/physics/physics_material.h"
#include "world/waypoint.h"

namespace ZR {
namespace {

// The values come from the record main takes before InitGoogleTest. Asking for them here would be
// too late, since GoogleTest and earlier tests have run by then.
TEST(GlobalsAtStart, ConstructionCreatedNothing) {
  // ThreadCount returns -1 when it finds no "Threads:" line, so expecting exactly 1 also fails on
  // a count that could not be read.
  EXPECT_EQ(AtStart.threads, 1);
  EXPECT_EQ(AtStart.sdl, 0u);
  EXPECT_FALSE(AtStart.display);
  EXPECT_FALSE(AtStart.gl_context);
  // Also false when there is no log.txt. A log left by an earlier run passes, because its change
  // time is before this process's start.
  EXPECT_FALSE(AtStart.log_written);
}

// The 23 caches: type name, elements per block, position in the frame's
// update (-1: not updated per frame).
struct CacheRow {
  _Cache* cache;
  const char* type_name;
  Int block_elms;
  // Index into CacheFrameUpdates, or -1.
  Int frame_slot;
};
// Row order does not matter, as each row carries its own slot. A cache newly given a frame slot
// needs a row here, or the slot count at the end of the test below falls short.
const CacheRow Caches[] = {
    {&Enums, "Enum", 64, -1},
    {&Objects, "Object", 64, Int(CacheFrameSlot::Objects)},
    {&Materials, "Material", 64, Int(CacheFrameSlot::Materials)},
    {&Skeletons, "Skeleton", 64, -1},
    {&Animations, "Animation", 64, -1},
    {&TextStyles, "Text Style", 64, Int(CacheFrameSlot::TextStyles)},
    {&Meshes, "Mesh", 64, Int(CacheFrameSlot::Meshes)},
    {&ParticlesCache, "Particles", 64, -1},
    {&Images, "Image", 64, Int(CacheFrameSlot::Images)},
    {&Waypoints, "Waypoint", 64, -1},
    {&Environments, "Environment", 64, Int(CacheFrameSlot::Environments)},
    {&WaterMaterials, "Water Material", 64, Int(CacheFrameSlot::WaterMaterials)},
    {&PhysBodies, "PhysBody", 64, Int(CacheFrameSlot::PhysBodies)},
    {&GuiSkins, "Gui Skin", 64, Int(CacheFrameSlot::GuiSkins)},
    {&Fonts, "Font", 2, Int(CacheFrameSlot::Fonts)},
    {&Worlds, "World", 64, -1},
    {&Sounds, "Sound", 64, -1},
    {&ImageAtlases, "ImageAtlas", 64, Int(CacheFrameSlot::ImageAtlases)},
    {&PanelImages, "Panel Image", 64, Int(CacheFrameSlot::PanelImages)},
    {&Panels, "Panel", 64, Int(CacheFrameSlot::Panels)},
    {&PhysicsMaterials, "Physics Material", 64, -1},
    {&Shaders, "Shader", 64, -1},
    {&ClothMeshes, "Cloth Mesh", 64, -1},
};

// Reads the live caches, not the start record, so a test that runs earlier in the same process has
// to release its elements and restore CacheFrameUpdates.
TEST(GlobalsAtStart, EveryCacheIsEmptyWithItsNameBlockAndFrameSlot) {
  Int slots = 0;
  for (const CacheRow& row : Caches) {
    SCOPED_TRACE(row.type_name);
    EXPECT_EQ(std::string(row.cache->typeName()), row.type_name);
    EXPECT_EQ(row.cache->blockElms(), row.block_elms);
    row.cache->lock();
    EXPECT_EQ(row.cache->elms(), 0);
    row.cache->unlock();
    EXPECT_EQ(row.cache->delayRemoveTime(), 0);
    if (row.frame_slot >= 0) {
      EXPECT_EQ(CacheFrameUpdates[row.frame_slot], row.cache);
      slots++;
    }
  }
  // Two different caches cannot both match one slot, so reaching Num matches means every slot is
  // held by a cache of the table.
  EXPECT_EQ(slots, Int(CacheFrameSlot::Num));
}

TEST(GlobalsAtStart, RandomIsSeededAndNeverAllZero) {
  // One half may be zero; only both at once fail.
  EXPECT_TRUE(Random.s0 || Random.s1);
  Randomizer from_zero(UID{});
  EXPECT_EQ(from_zero.s0, 1u);  // the first byte set to 1
  EXPECT_EQ(from_zero.s1, 0u);
  // The four 32-bit parts fill s0 and then s1, low half first: 5 lands in the low half of s0, and
  // 7 in the high half of s1, giving 7 * 2^32 = 30064771072.
  Randomizer from_id(UID(5, 0, 0, 7));
  EXPECT_EQ(from_id.s0, 5u);
  EXPECT_EQ(from_id.s1, ULong(7) << 32);
}

TEST(GlobalsAtStart, TimeMatricesAndEmptyNames) {
  EXPECT_EQ(Time.frame(), 0);
  EXPECT_EQ(Time.d(), 0);
  EXPECT_EQ(Time.appTimeD(), 0);
  EXPECT_EQ(Time.speed(), 1);
  // The cast only adds const: the braced list needs one pointer type for both matrices.
  for (const Matrix* m : {&MatrixIdentity, const_cast<const Matrix*>(&ObjMatrix)}) {

    EXPECT_EQ(m->x, Vec(1, 0, 0));
    EXPECT_EQ(m->y, Vec(0, 1, 0));
    EXPECT_EQ(m->z, Vec(0, 0, 1));
    EXPECT_EQ(m->pos, Vec(0, 0, 0));
  }
  EXPECT_EQ(ObjType.elms(), 0);
  EXPECT_FALSE(DataPath().is());
  EXPECT_FALSE(EmptyText.is());
}

TEST(GlobalsAtStart, PlaylistPlayersAndListener) {
  struct {
    const PlaylistPlayer* player;
    Int group;
  } players[] = {{&Music, 1}, {&Ambient, 2}};
  for (auto& p : players) {
    SCOPED_TRACE(p.group);
    EXPECT_TRUE(p.player->shuffle);
    // 0.5, 3 and 10 are exact in binary floating point, so plain equality is enough here.
    EXPECT_EQ(p.player->fade_in, 0.5f);
    EXPECT_EQ(p.player->fade_out, 3.0f);
    EXPECT_EQ(p.player->resume_limit, 10.0f);
    EXPECT_EQ(p.player->previous_song, -1);
    EXPECT_EQ(p.player->current_song, -1);
    EXPECT_EQ(p.player->volume_group, p.group);
    EXPECT_EQ(p.player->playlist, nullptr);
  }
  EXPECT_EQ(SoundDevice.listener_pos, Vec(0, 0, 0));
  EXPECT_EQ(SoundDevice.listener_vel, Vec(0, 0, 0));
  // Front is +z and up is +y, the same directions as the z and y axes of the identity matrix.
  EXPECT_EQ(SoundDevice.listener_front, Vec(0, 0, 1));
  EXPECT_EQ(SoundDevice.listener_up, Vec(0, 1, 0));
}

} // namespace
} // namespace ZR
