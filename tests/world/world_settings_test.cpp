// World settings: both versions, what a refused file leaves, and the net
// world taking its area size from them.

#include "app/net_world.h"
#include "tools/world/world_writer.h"
#include "world/world_settings.h"
#include "world_files.h"

using namespace ZR;
using namespace ZR::WorldTest;

namespace {

// Each test runs in the base class's fresh folder, so plain names such as u"day.env" are files
// that test wrote itself.
class WorldSettings_ : public Files {
 protected:
  // Loads from memory; path is the folder an environment's name is looked up in, and null leaves
  // the name as stored.
  static Bool Load(WorldSettings& s, const std::vector<Byte>& bytes, CChar* path = nullptr) {
    File f(bytes.data(), Int(bytes.size()));
    return s.load(f, path);
  }
  static Bool AtDefaults(const WorldSettings& s) {
    return !s.environment && s.areaSize == 32 && s.second == 65 && s.pathRes == 32;
  }
};

} // namespace

TEST_F(WorldSettings_, BothVersionsRead) {
  write(u"World/day.env", [](File& f) { SaveEnvironment(f, Environment()); });
  WorldSettings s;
  // The values differ from the defaults 32, 65 and 32, so a load that skipped a field would show.
  ASSERT_TRUE(Load(s, Written([](File& f) { SaveWorldSettings(f, 0, 16, 7, 64); })));
  EXPECT_EQ(s.areaSize, 16);
  EXPECT_EQ(s.second, 7);
  EXPECT_EQ(s.pathRes, 64);
  EXPECT_FALSE(s.environment);

  // The stored name is only "day.env"; it is found because path puts "World" in front of it.
  ASSERT_TRUE(Load(s, Written([](File& f) { SaveWorldSettings(f, 1, 8, 1, 2, u"day.env"); }), u"World"));
  EXPECT_EQ(s.areaSize, 8);
  ASSERT_TRUE(s.environment);
  EXPECT_EQ(s.environment, EnvironmentPtr().require(u"World/day.env"));
}

TEST_F(WorldSettings_, RefusedFilesResetToTheDefaults) {
  write(u"day.env", [](File& f) { SaveEnvironment(f, Environment()); });
  std::vector<Byte> v1 = Written([](File& f) { SaveWorldSettings(f, 1, 8, 1, 2, u"day.env"); });
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"version 2", Written([](File& f) { SaveWorldSettings(f, 2, 8, 1, 2); })},
      {"cut in the values", std::vector<Byte>(v1.begin(), v1.begin() + 10)},
      {"cut in the name", std::vector<Byte>(v1.begin(), v1.end() - 1)},
  };
  for (const Case& c : cases) {
    WorldSettings s;
    // A good load first gives area size 8 and an environment, so the defaults seen after the
    // refusal must come from a reset, not from construction.
    ASSERT_TRUE(Load(s, v1));
    EXPECT_FALSE(Load(s, c.bytes)) << c.what;
    EXPECT_TRUE(AtDefaults(s)) << c.what;
  }
  WorldSettings s;
  EXPECT_FALSE(s.load(u"absent", nullptr));
  EXPECT_TRUE(AtDefaults(s));
}

// The net world reads the folder's "Settings" through the seam this library fills.
TEST_F(WorldSettings_, ANetWorldTakesItsAreaSize) {
  write(u"Big/Settings", [](File& f) { SaveWorldSettings(f, 1, 64, 65, 32, u"day.env"); });
  write(u"Big/day.env", [](File& f) { SaveEnvironment(f, Environment()); });
  // Version 7 is refused, yet the folder still loads: 64 is written and 32 must be read, which
  // tells the default from the stored size.
  write(u"Small/Settings", [](File& f) { SaveWorldSettings(f, 7, 64, 65, 32); });
  Net::World big, small;
  ASSERT_TRUE(big.load(u"Big"));
  EXPECT_EQ(big.area_size, 64);
  ASSERT_TRUE(small.load(u"Small"));
  EXPECT_EQ(small.area_size, 32);  // refused: the default stays
  EXPECT_EQ(Environments.elms(), 0);  // released at once
}
