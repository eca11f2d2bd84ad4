// The content behind the game's tables: every id the catalogue, the
// non-player characters' paths, the achievements and the world's surface
// name is in the archives the content tool writes, and loads through its
// own cache. A missing or broken asset fails by its name (the loads here
// never take the fatal path of a required asset).

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/sound_stream.h"
#include "content_paks.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/items/npc_tables.h"
#include "game/items/world/ambient_effects.h"
#include "game/items/world/lights.h"
#include "game/items/world_surface.h"
#include "mesh/material.h"
#include "screenshot.h"
#include "tools/content/content.h"
#include "world/environment.h"
#include "world/game/world.h"
#include "world/object.h"
#include "world/physics/physics.h"
#include "world/waypoint.h"

namespace ZR {
namespace {

std::string Named(CChar8* what, Int number) { return std::string(what) + " " + std::to_string(number); }

// The catalogue's assets need the device (icons, meshes); what they load
// goes with each test.
class ItemContent : public ContentOnDevice {
 protected:
  void TearDown() override {
    Objects.del();
    Meshes.del();
    PhysBodies.del();
    Materials.del();
    Waypoints.del();
    ContentOnDevice::TearDown();
  }
};

TEST_F(ItemContent, EveryCatalogueAssetLoads) {
  ASSERT_EQ(catalogue::count(), catalogue::Items);  // the content tool built the tables
  for (Int i = 0; i < catalogue::count(); i++) {
    const catalogueItem& item = catalogue::items[i];
    Int kind = catalogue::kind(i);
    if (kind == ItemMaterial) {
      EXPECT_TRUE(Materials.get(item.asset, nullptr, true)) << Named("paint of item", i);
    } else if (item.asset.valid()) {
      Object* o = Objects.get(item.asset, nullptr, true);
      ASSERT_TRUE(o) << Named("template of item", i);
      ASSERT_TRUE(o->mesh) << Named("mesh of item", i);
      EXPECT_TRUE(o->mesh->parts.elms() && o->mesh->parts[0].own.material) << Named("material of item", i);
      ASSERT_TRUE(o->phys) << Named("body of item", i);
      EXPECT_EQ(o->phys->parts.elms(), 1) << Named("body of item", i);
      const UID& type = kind == ItemSound    ? assetIds::objItemType
                        : kind == ItemShape  ? assetIds::objSoundBlockerType
                        : kind == ItemFilter ? assetIds::objDspType
                                             : assetIds::objBlueprintType;
      EXPECT_EQ(o->type, type) << Named("type of item", i);
    }
    if (item.sound.valid()) {
      SoundStream s;
      ASSERT_TRUE(s.open(item.sound.asFileName())) << Named("sound of item", i);
      EXPECT_NEAR(s.length(), 0.5f, 0.01f) << Named("sound of item", i);
      std::vector<Byte> pcm(size_t(s.size()));
      Int got = 0;
      for (Int n; got < Int(pcm.size()) && (n = s.read(pcm.data() + got, Int(pcm.size()) - got)) > 0;) got += n;
      EXPECT_EQ(got, s.size()) << Named("sound of item", i);
    }
    if (item.icon.valid()) {
      Image* icon = Images.get(item.icon, nullptr, true);
      ASSERT_TRUE(icon) << Named("icon of item", i);
      EXPECT_EQ(icon->w(), 48) << Named("icon of item", i);
      if (i == 0 || i == 205 || i == 601 || i == 654) {
        EXPECT_TRUE(SaveScreenshot(*icon, "content", ("icon_" + std::to_string(i)).c_str()));
      }
    }
  }
}

// Each sound item plays its own pitch, 120 + 6 x its id Hz: the strongest
// of the frequencies round it (Goertzel's power, mono 16-bit PCM).
TEST_F(ItemContent, SoundsPlayTheirItemsPitch) {
  auto power = [](const std::vector<Short>& pcm, Flt rate, Flt f) {
    Flt k = 2 * std::cos(6.2831853f * f / rate), s1 = 0, s2 = 0;
    for (Short v : pcm) {
      Flt s0 = v + k * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    return s1 * s1 + s2 * s2 - k * s1 * s2;
  };
  for (Int item : {0, 40, 72, 120, 150, 204}) {
    SoundStream s;
    ASSERT_TRUE(s.open(catalogue::items[item].sound.asFileName())) << Named("sound of item", item);
    ASSERT_EQ(s.channels(), 1);
    std::vector<Short> pcm(size_t(s.size() / 2));
    Int got = 0, bytes = Int(pcm.size() * 2);
    for (Int n; got < bytes && (n = s.read(reinterpret_cast<Byte*>(pcm.data()) + got, bytes - got)) > 0;) got += n;
    Flt pitch = Flt(120 + 6 * item), at = power(pcm, Flt(s.frequency()), pitch);
    for (Flt off : {-24.0f, -12.0f, 12.0f, 24.0f})
      EXPECT_GT(at, 4 * power(pcm, Flt(s.frequency()), pitch + off)) << Named("sound of item", item) << " at " << off;
  }
}

// The particle templates: every setting is found by its name (the lookup
// searches them in the order of their names, so one out of place is lost
// to the emitter), and the world's own emitters (the lamp's fire, the eight
// ambient systems) have their dot image and draw blended in its colour, not
// in the palette pass, whose palette would turn them all to its ramp.
TEST_F(ItemContent, ParticleTemplatesNameEachSettingWhereTheLookupFindsIt) {
  std::vector<std::pair<std::string, UID>> emitters = {{"lamp fire", object::world::lamp::FireParticles}};
  for (Int i = 0; i < ambientEffectsClass::Systems; i++)
    emitters.push_back({Named("ambient system", i), ambientEffectsClass::Templates[i]});
  std::vector<std::pair<std::string, UID>> all = emitters;
  all.push_back({"avatar bubbles", assetIds::avatarBubbles});
  all.push_back({"arrival", assetIds::arrivalParticles});
  for (const auto& [name, id] : all) {
    Object* o = Objects.get(id, nullptr, true);
    ASSERT_TRUE(o) << name;
    ASSERT_GE(o->params.elms(), 5) << name;
    for (Param& p : o->params) EXPECT_EQ(o->findParam(p.name), &p) << name << ": " << Str8(p.name)();
  }
  for (const auto& [name, id] : emitters) {
    Object* o = Objects.get(id, nullptr, true);
    const Param* image = o->findParam(u"Image");
    ASSERT_TRUE(image) << name;
    EXPECT_TRUE(Images.get(image->asID(), nullptr, true)) << name;
    const Param* palette = o->findParam(u"Palette Mode");
    ASSERT_TRUE(palette) << name;
    EXPECT_FALSE(palette->asBool()) << name;
  }
}

// Each walking NPC's path is a file of the world's "Waypoint/" folder.
TEST_F(ItemContent, EveryNpcPathLoadsFromTheWorld) {
  Int paths = 0;
  for (Int id = 0; id < npcTable::Named; id++) {
    const UID* path = npcWaypoints::map.find(id);
    if (!path || !path->valid()) continue;
    Str name = ContentTool::WorldName() + u"/Waypoint/" + path->asFileName();
    Waypoint* w = Waypoints.get(name(), nullptr, true);
    ASSERT_TRUE(w) << Named("path of NPC", id);
    EXPECT_GE(w->points.elms(), 2) << Named("path of NPC", id);
    paths++;
  }
  EXPECT_EQ(paths, npcWaypoints::Paths);
}

TEST_F(ItemContent, AchievementImageAndWaterLoad) {
  Image* image = Images.get(assetIds::achievementImage, nullptr, true);
  ASSERT_TRUE(image) << "the achievement image";
  EXPECT_TRUE(SaveScreenshot(*image, "content", "achievement"));
  EXPECT_TRUE(WaterMaterials.get(assetIds::waterMaterial, nullptr, true)) << "the water material";
}

// The patch east of the spawn is fast ground once the in-world start has
// marked the four materials; the plaza round it is not.
TEST_F(ItemContent, FastGroundLiesOnThePlaza) {
  ASSERT_TRUE(Physics.createTry());
  ASSERT_TRUE(World.NewTry(ContentTool::WorldName()));
  World.update(Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z));
  setFastGroundMaterials();
  const Vec2 quarters[4] = {Vec2(134, 132), Vec2(138, 132), Vec2(134, 136), Vec2(138, 136)};
  for (Int i = 0; i < 4; i++) {
    const MaterialPtr& m = World.hmMaterial(quarters[i]);
    ASSERT_TRUE(m) << Named("fast ground quarter", i);
    EXPECT_EQ(Materials.id(m()), assetIds::fastGroundMaterials[i]) << Named("fast ground quarter", i);
    EXPECT_EQ(m->user_type, fastGroundType);
    EXPECT_FLOAT_EQ(World.hmHeight(quarters[i], true), ContentTool::WorldSpawn.y);
  }
  EXPECT_FALSE(World.hmMaterial(Vec2(ContentTool::WorldSpawn.x, ContentTool::WorldSpawn.z)));
  World.del(true);
  Environments.del();
  Physics.del();
}

} // namespace
} // namespace ZR
