#pragma once
// The sound outputs the player can choose from, as a tree: hosts (the sound
// engine's driver types), their output devices, and each device's speaker
// layouts, offered by how many output channels it names. The settings
// Driver, Output and Type name one leaf; `applyConfig` opens it at start-up
// and the audio options reopen another through `select`.
//
// Lookups by name compare without case and search from the last element to
// the first; every lookup answers 0 when nothing matches, so a device that
// went away falls back to the first one listed.

#include "core/mem_b.h"
#include "core/str.h"

// Strings and block arrays move as raw bytes, so the tree's records do too.
struct speakerLayout;
struct audioDevice;
struct audioHost;
template <> struct ZR::IsRelocatable<speakerLayout> : std::true_type {};
template <> struct ZR::IsRelocatable<audioDevice> : std::true_type {};
template <> struct ZR::IsRelocatable<audioHost> : std::true_type {};

struct speakerLayout {
  ZR::Str name;
  ZR::Int type = 0;  // Brel's speaker type, 1 mono .. 7 "7.1 Surround"
};

struct audioDevice {
  ZR::Memb<speakerLayout> layouts{32};
  ZR::Str name;
  ZR::Int index = 0;  // its number in the sound engine's device list
  ZR::Bool isDefault = false;

  ZR::Int findLayout(ZR::Int type) const;
};

struct audioHost {
  ZR::Memb<audioDevice> devices{32};
  ZR::Bool isDefault = false;
  ZR::Str name;

  ZR::Int findDevice(const ZR::Str& name) const;
  ZR::Int defaultDevice() const;  // the last one flagged default
  ZR::Str deviceName(ZR::Int i) const;
};

// The list the tree is built from: the sound engine's, or a test's table.
struct audioDeviceSource {
  virtual ~audioDeviceSource() = default;
  virtual ZR::Int count() = 0;  // asked again after each device
  // false when the device is gone since count was asked
  virtual ZR::Bool device(ZR::Int i, ZR::Str& name, ZR::Str& host, ZR::Int& output_channels) = 0;
  virtual ZR::Str defaultHost() = 0;
  virtual ZR::Str defaultDevice() = 0;
};
audioDeviceSource& SoundEngineDevices();

// The layouts a device naming this many output channels offers, best first.
void AddSpeakerLayouts(audioDevice& device, ZR::Int output_channels);

struct audioDeviceTree {
  ZR::Memb<audioHost> hosts{32};

  void build(audioDeviceSource& source = SoundEngineDevices());
  // The device of the settings Driver, Output and Type, opened.
  void applyConfig();
  // Opens that device with that layout and writes the choice into the
  // settings. With no device listed nothing opens and the settings stay.
  void select(ZR::Int host, ZR::Int device, ZR::Int layout);

  ZR::Int defaultHost() const;  // the last one flagged default
  ZR::Int findHost(const ZR::Str& name) const;
  ZR::Str hostName(ZR::Int i) const;
};

extern audioDeviceTree audioDevices;
