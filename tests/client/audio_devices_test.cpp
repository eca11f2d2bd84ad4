// The tree of sound outputs: layouts offered by channel count, hosts and
// devices from the list, lookups, and the settings' device opened.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/str.h"
#include "game/client/audio_devices.h"
#include "game/client/config.h"
#include "platform/sound/brel.h"
#include "platform/sound/sound.h"

namespace ZR {
namespace {

std::string Text(const Str& s) { return std::string(Str8(s)()); }

TEST(AudioDevices, LayoutsFollowTheChannelCount) {
  struct Case { Int channels; std::vector<std::string> layouts; } cases[] = {
      {9, {"Stereo"}},
      {8, {"7.1 Surround", "6.1 Surround", "5.1 Surround (Rear)", "5.1 Surround (Side)", "Quad Surround", "Stereo", "Mono"}},
      {7, {"6.1 Surround", "5.1 Surround (Rear)", "5.1 Surround (Side)", "Quad Surround", "Stereo", "Mono"}},
      {6, {"5.1 Surround (Rear)", "5.1 Surround (Side)", "Quad Surround", "Stereo", "Mono"}},
      {5, {"Quad Surround", "Stereo", "Mono"}},
      {4, {"Quad Surround", "Stereo", "Mono"}},
      {3, {"Stereo", "Mono"}},
      {2, {"Stereo", "Mono"}},
      {1, {"Mono"}},
      {0, {}},
      {-1, {}},
  };
  for (const Case& c : cases) {
    audioDevice device;
    AddSpeakerLayouts(device, c.channels);
    std::vector<std::string> got;
    for (Int i = 0; i < device.layouts.elms(); i++) got.push_back(Text(device.layouts[i].name));
    EXPECT_EQ(got, c.layouts) << c.channels << " channels";
    if (device.layouts.elms()) {
      EXPECT_EQ(device.layouts.last().type == Brel::DEVICE::mono, c.channels <= 8);
    }
  }
  audioDevice eight;
  AddSpeakerLayouts(eight, 8);
  EXPECT_EQ(eight.layouts[0].type, Brel::DEVICE::surround71);
  EXPECT_EQ(eight.findLayout(Brel::DEVICE::stereo), 5);
  EXPECT_EQ(eight.findLayout(42), 0);  // not offered: the first
}

// A device list from a table.
struct TableSource final : audioDeviceSource {
  struct Device { const char16_t* name; const char16_t* host; Int channels; };
  std::vector<Device> devices;
  Str default_host, default_device;
  Int count() override { return Int(devices.size()); }
  Bool device(Int i, Str& name, Str& host, Int& channels) override {
    name = devices[size_t(i)].name;
    host = devices[size_t(i)].host;
    channels = devices[size_t(i)].channels;
    return true;
  }
  Str defaultHost() override { return default_host; }
  Str defaultDevice() override { return default_device; }
};

TEST(AudioDevices, HostsGatherTheirDevicesAndTheCatchAllIsSkipped) {
  TableSource source;
  source.devices = {{u"Primary Sound Driver", u"alsa", 2},
                    {u"Speakers", u"alsa", 8},
                    {u"Headset", u"PulseAudio", 2},
                    {u"primary sound driver", u"pulseaudio", 2},
                    {u"Speakers", u"pulseaudio", 6}};
  source.default_host = u"PULSEAUDIO";
  source.default_device = u"speakers";
  audioDeviceTree tree;
  tree.build(source);
  ASSERT_EQ(tree.hosts.elms(), 2);
  EXPECT_EQ(Text(tree.hostName(0)), "alsa");
  EXPECT_EQ(Text(tree.hostName(1)), "PulseAudio");
  EXPECT_FALSE(tree.hosts[0].isDefault);
  EXPECT_TRUE(tree.hosts[1].isDefault);
  const audioHost& pulse = tree.hosts[1];
  ASSERT_EQ(pulse.devices.elms(), 2);
  EXPECT_EQ(Text(pulse.deviceName(0)), "Headset");
  EXPECT_EQ(pulse.devices[0].index, 2);
  EXPECT_EQ(pulse.devices[1].index, 4);
  EXPECT_FALSE(pulse.devices[0].isDefault);
  EXPECT_TRUE(pulse.devices[1].isDefault);
  EXPECT_EQ(pulse.devices[1].layouts.elms(), 5);

  // Lookups: without case, from the last, 0 when nothing matches.
  EXPECT_EQ(tree.findHost(u"PULSEAUDIO"), 1);
  EXPECT_EQ(tree.findHost(u"jack"), 0);
  EXPECT_EQ(tree.defaultHost(), 1);
  EXPECT_EQ(pulse.findDevice(u"speakers"), 1);
  EXPECT_EQ(pulse.findDevice(u"gone"), 0);
  EXPECT_EQ(pulse.defaultDevice(), 1);
  EXPECT_EQ(tree.hosts[0].defaultDevice(), 0);
  EXPECT_FALSE(tree.hostName(2).is());
  EXPECT_FALSE(pulse.deviceName(-1).is());

  TableSource empty;
  tree.build(empty);  // an empty list empties the tree
  EXPECT_EQ(tree.hosts.elms(), 0);
}

// The settings' device through the sound engine on SDL's dummy driver: the
// "default" names choose the default host and device, Type 2 opens stereo,
// and the choice is written back into the settings.
TEST(AudioDevices, TheSettingsDeviceOpens) {
  ASSERT_TRUE(Brel::System().init());
  audioDeviceTree tree;
  tree.build();
  config.Driver = u"default";
  config.Output = u"default";
  config.Type = Brel::DEVICE::stereo;
  ASSERT_EQ(tree.hosts.elms(), 1);  // the dummy driver lists its one output
  tree.applyConfig();
  EXPECT_EQ(SoundOutput.deviceChannels(), 2);
  EXPECT_EQ(Text(config.Driver), Text(tree.hostName(0)));
  EXPECT_EQ(Text(config.Output), Text(tree.hosts[0].deviceName(0)));
  EXPECT_EQ(config.Type, Brel::DEVICE::stereo);

  // No such device: nothing opens, the settings stay.
  config.Driver = u"default";
  tree.select(1, 0, 0);
  EXPECT_EQ(Text(config.Driver), "default");
  Brel::System().close();
  config = configRecord();
}

} // namespace
} // namespace ZR
