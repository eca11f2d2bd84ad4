#pragma once
// The audio options: the sound output chosen as a host (a driver family),
// one of its devices and one of the device's speaker layouts, the master
// volume and the "audit" setting. Opening rebuilds the output tree and
// reads the settings again; the volume acts on the master channel while it
// is dragged, and only Cancel puts back the values of the opening. OK and
// Apply open the chosen output; OK, Cancel and hide write the settings
// file.
//
// The three boxes show the tree's records directly (one text column each).
// Opening selects the stored host, device and layout quietly; afterwards a
// choice in a box runs its action after the GUI update, so a new host
// refills the devices with its default one, and a new device refills the
// layouts. A box with nothing to choose from says so in its caption: the
// hosts' (or a host's devices') "No sound card", the boxes after it
// "None".

#include "game/client/audio_devices.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/combo_box.h"
#include "gui/slider.h"

namespace gui {

struct audioOptionsClass : gameWindow {
  static constexpr const char16_t* NoDeviceText = u"No sound card";
  static constexpr const char16_t* NoneText = u"None";

  ZR::Button* ok = nullptr;
  ZR::Button* apply = nullptr;
  ZR::Button* cancel = nullptr;
  ZR::ComboBox* driver = nullptr;  // hosts
  ZR::ComboBox* output = nullptr;  // the selected host's devices
  ZR::ComboBox* setup = nullptr;   // the selected device's speaker layouts
  ZR::Slider* volume = nullptr;
  ZR::CheckBox* audit = nullptr;
  ZR::Flt savedVolume = 1;   // Volume when last opened
  ZR::Bool savedAudit = true;  // Audit when last opened
  // Where the outputs are listed from; null: the sound engine (tests give a
  // table).
  audioDeviceSource* source = nullptr;

  void create();
  void release();
  void open();
  void hide();  // faded out, the settings written

  // The boxes filled for a stored name ("default", any case: the default
  // entry). A selection that is not quiet runs its box's action when it
  // changes: a host's refills the devices with "default".
  void fillHosts(const ZR::Str& name, ZR::Bool quiet = false);
  void fillDevices(const ZR::Str& name, ZR::Bool quiet = false);
  void fillSetups(ZR::Bool quiet = false);

  ZR::Int hostIndex() const;    // the selected host, -1 none
  ZR::Int deviceIndex() const;  // of the selected host
  ZR::Int setupIndex() const;
  audioHost* selectedHost() const;
  audioDevice* selectedDevice() const;

  void onOk();
  void onApply();
  void onCancel();
};
extern audioOptionsClass audioOptions;

} // namespace gui
