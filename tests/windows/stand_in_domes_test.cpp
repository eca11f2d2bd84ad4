// The domes scripts/run has the local world server place, as the program
// meets them: each stands where the client's own dome rule would let a
// player make it (a zone that takes domes, 26 units from every other dome,
// 17 from every zone's teleportation device), so that the rule the refusal
// teaches holds in the world a player first sees.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "game/client/dome_records.h"
#include "game/windows/dome_windows.h"
#include "tools/content/content_world.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;

// The --dome arguments of scripts/run ("owner,x,y,z,name"), in order.
std::vector<std::string> RunScriptDomes() {
  std::ifstream in(SourcePath("/scripts/run"));
  std::stringstream text;
  text << in.rdbuf();
  const std::string script = text.str();
  std::vector<std::string> out;
  const std::regex dome("--dome \"([^\"]+)\"");
  for (std::sregex_iterator i(script.begin(), script.end(), dome), end; i != end; ++i) out.push_back((*i)[1]);
  return out;
}

class StandInDomes : public GameTest::InWorld {};

TEST_F(StandInDomes, EveryDomeOfTheRunScriptPassesTheClientsDomeRule) {
  const std::vector<std::string> domes = RunScriptDomes();
  ASSERT_GE(domes.size(), 2u) << "scripts/run places Tester's dome and Bot1's";
  ServerOptions options;
  std::string accounts;
  for (const std::string& d : domes) {
    accounts += "account={name=" + d.substr(0, d.find(',')) + " password=pw}\n";
    options.dome(d);
  }
  enter(options.accounts(accounts + "account={name=Ann password=pw avatar=Ann level=12}"), u"Ann");
  if (HasFatalFailure()) return;
  ASSERT_TRUE(until([&] { return domeRecords.elms() == Int(domes.size()); }, 200)) << "the domes' records";

  Memc<Vec> teleporters;
  for (Int z = 0; z < zoneManager.zones.elms(); z++)
    if (zoneManager.zones[z].position != Vec(0, 0, 0)) teleporters.New() = zoneManager.zones[z].position;
  ASSERT_GT(teleporters.elms(), 10);
  for (Int i = 0; i < domeRecords.elms(); i++) {
    const domeRecord& d = domeRecords[i];
    Memc<Vec> others;
    for (Int k = 0; k < domeRecords.elms(); k++)
      if (k != i) others.New() = domeRecords[k].position;
    Flt nearest = 1e9f;
    for (const Vec& t : teleporters) nearest = Min(nearest, Dist(t, d.position));
    const Int zone = zoneManager.zoneAt(d.position.x, d.position.z);
    std::printf("%s at %.1f, %.1f in %s, %.1f units from the nearest teleportation device\n", Str8(d.name)(),
                d.position.x, d.position.z, Str8(gui::ZoneName(zone))(), nearest);
    EXPECT_EQ(gui::CheckDomeSite(zone, d.position, others.data(), others.elms(), teleporters.data(), teleporters.elms()),
              gui::DomeAllowed)
        << Str8(d.name)() << " at " << d.position.x << ", " << d.position.z << ": the nearest device " << nearest
        << " units away";
    EXPECT_GT(ContentTool::IslandGround(d.position.x, d.position.z), 0.6f) << Str8(d.name)() << " on land";
  }
}

} // namespace
} // namespace ZR
