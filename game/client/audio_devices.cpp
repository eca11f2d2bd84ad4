/*
 * Groups the sound engine's flat device list into hosts, devices and speaker layouts, and opens
 * one chosen leaf. build must run before applyConfig, which turns the saved settings into three
 * indices and passes them to select. select opens the device and writes the choice back as names
 * and a type, because positions in the tree can change when it is built again.
 */
#include "game/client/audio_devices.h"
#include "core/global_order.h"

#include "game/client/config.h"
#include "platform/sound/brel.h"

using namespace ZR;

// Every layout a device may offer, largest first: a device naming n output
// channels offers those from the first that fits in n down to "Mono".
static const speakerLayout Layouts[] ZR_GLOBAL(SpeakerLayouts) = {
    {u"7.1 Surround", Brel::DEVICE::surround71},
    {u"6.1 Surround", Brel::DEVICE::surround61},
    {u"5.1 Surround (Rear)", Brel::DEVICE::surround51Rear},
    {u"5.1 Surround (Side)", Brel::DEVICE::surround51Side},
    {u"Quad Surround", Brel::DEVICE::quad},
    {u"Stereo", Brel::DEVICE::stereo},
    {u"Mono", Brel::DEVICE::mono},
};
ZR_GLOBAL_MARK(SpeakerLayouts);

void AddSpeakerLayouts(audioDevice& device, Int n) {
  auto add = [&](const speakerLayout& l) {
    speakerLayout& added = device.layouts.New();
    added.name = l.name;
    added.type = l.type;
  };
  if (n > 8) return add(Layouts[5]);  // a device naming more than 8 is offered only stereo
  // The numbers are positions in Layouts, so reordering that table means changing them too. Six
  // channels start at 2 and get both 5.1 layouts, quad, stereo and mono; five start at 4, with
  // quad. Zero channels give 7, past the end, so nothing is added.
  Int first = n == 8 ? 0 : n == 7 ? 1 : n == 6 ? 2 : n >= 4 ? 4 : n >= 2 ? 5 : n == 1 ? 6 : 7;
  for (Int i = first; i < Int(sizeof(Layouts) / sizeof(Layouts[0])); i++) add(Layouts[i]);
}

// Searches from the last element to the first; 0 when nothing matches.
template <typename Elms, typename Test> static Int FindLast(const Elms& elms, Test test) {
  for (Int i = elms.elms() - 1; i >= 0; i--)
    if (test(elms[i])) return i;
  // 0 can also mean a match on the first element or an empty array, so callers check the range
  // before they index.
  return 0;
}

Int audioDevice::findLayout(Int type) const {
  return FindLast(layouts, [&](const speakerLayout& l) { return l.type == type; });
}

Int audioHost::findDevice(const Str& name) const {
  // Compare gives 0 for equal names, hence the negation.
  return FindLast(devices, [&](const audioDevice& d) { return !Compare(d.name(), name()); });
}
Int audioHost::defaultDevice() const {
  return FindLast(devices, [](const audioDevice& d) { return d.isDefault; });
}
Str audioHost::deviceName(Int i) const { return InRange(i, devices.elms()) ? devices[i].name : Str(); }

Int audioDeviceTree::findHost(const Str& name) const {
  return FindLast(hosts, [&](const audioHost& h) { return !Compare(h.name(), name()); });
}
Int audioDeviceTree::defaultHost() const {
  return FindLast(hosts, [](const audioHost& h) { return h.isDefault; });
}
Str audioDeviceTree::hostName(Int i) const { return InRange(i, hosts.elms()) ? hosts[i].name : Str(); }

// Hosts and devices keep the order in which the source first names them. The old tree is dropped
// first, so indices taken from it no longer hold.
void audioDeviceTree::build(audioDeviceSource& source) {
  hosts.clear();
  Str default_host = source.defaultHost(), default_device = source.defaultDevice();
  Str name, host_name;
  for (Int i = 0; i < source.count(); i++) {
    Int channels = 0;
    if (!source.device(i, name, host_name, channels)) continue;
    // The system's catch-all entry names no output of its own.
    if (!Compare(name(), u"Primary Sound Driver")) continue;
    audioHost* host = nullptr;
    for (Int h = 0; h < hosts.elms() && !host; h++)
      if (!Compare(hosts[h].name(), host_name())) host = &hosts[h];
    // A host is made only when a device is about to join it, so none is left empty.
    if (!host) {
      host = &hosts.New();
      host->name = host_name;
      host->isDefault = !Compare(host_name(), default_host());
    }
    audioDevice& device = host->devices.New();
    device.name = name;
    // The source's number, not the position in the tree: if entry 0 is skipped, entry 1 becomes
    // the first device but keeps index 1.
    device.index = i;
    // Only the name is compared, so a device listed under several hosts is flagged in each of
    // them.
    device.isDefault = !Compare(name(), default_device());
    AddSpeakerLayouts(device, channels);
  }
}

void audioDeviceTree::applyConfig() {
  // A nonzero Compare means the setting names a driver; otherwise it says "default" and the
  // flagged host is taken.
  Int host = Compare(config.Driver(), u"default") ? findHost(config.Driver) : defaultHost();
  Int device = 0, layout = 0;
  if (InRange(host, hosts.elms())) {
    const audioHost& h = hosts[host];
    device = Compare(config.Output(), u"default") ? h.findDevice(config.Output) : h.defaultDevice();
    // A type the device lacks falls back to its first layout: with 7.1 saved and a two-channel
    // device, layout 0 is stereo.
    if (InRange(device, h.devices.elms())) layout = h.devices[device].findLayout(config.Type);
  }
  select(host, device, layout);
}

void audioDeviceTree::select(Int host, Int device, Int layout) {
  // The host is checked first because the second test indexes with it.
  if (!InRange(host, hosts.elms()) || !InRange(device, hosts[host].devices.elms())) return;
  const audioDevice& d = hosts[host].devices[device];
  // A device that offers no layout (it names no channel) opens in stereo.
  Int type = InRange(layout, d.layouts.elms()) ? d.layouts[layout].type : Int(Brel::DEVICE::stereo);
  Brel::DEVICE::setupObject setup;
  setup.setOutput(d.index);
  Brel::System().closeCurrentDevice();
  Brel::System().openDevice(setup, type);
  // The real names replace a "default" setting here, so the next applyConfig looks for this very
  // host and device.
  config.Driver = hostName(host);
  config.Output = hosts[host].deviceName(device);
  config.Type = type;
}

// The sound engine's list.
namespace {
struct BrelDevices final : audioDeviceSource {
  Int count() override { return Brel::System().getNumDevices(); }
  Bool device(Int i, Str& name, Str& host, Int& channels) override {
    Brel::DEVICE::interfaceObject* d = Brel::System().getDevice(i);
    // On false the output arguments are untouched, and build skips the entry before reading them.
    if (!d) return false;
    name = d->getName();
    host = d->getTypeName();
    channels = d->getNumOutputChannelNames();
    return true;
  }
  Str defaultHost() override { return Str(Brel::System().getDefaultHost()); }
  Str defaultDevice() override { return Str(Brel::System().getDefaultDevice()); }
};
} // namespace

audioDeviceSource& SoundEngineDevices() {
  // Built on the first call and kept until the program ends, so the reference stays valid for
  // callers.
  static BrelDevices devices;
  return devices;
}
