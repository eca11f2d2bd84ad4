#include "game/windows/audio_options.h"

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "game/client/config.h"
#include "gui/gui.h"
#include "gui/list_column.h"
#include "platform/sound/brel.h"

using namespace ZR;

namespace gui {

// A login-screen window like the account windows, built in their place.
audioOptionsClass audioOptions ZR_GLOBAL(AccountWindows);

namespace {

Str HostText(CPtr record) { return static_cast<const audioHost*>(record)->name; }
Str DeviceText(CPtr record) { return static_cast<const audioDevice*>(record)->name; }
Str LayoutText(CPtr record) { return static_cast<const speakerLayout*>(record)->name; }

// The box shows the records of memb by their names, one column.
template <typename T> void ShowRecords(ComboBox& box, Str (*text)(CPtr), Memb<T>* memb) {
  ListColumn column(text, ListColumnWidth::Larger, u"Function");  // as wide as the box, or the longest name
  box.menu.setColumns(&column, 1, true);
  _List& list = box.menu.list;
  if (memb)
    list.setData(static_cast<_Memb&>(*memb));
  else
    list.setData(nullptr, 0, Int(sizeof(T)));
}

Bool IsDefault(const Str& name) { return !Compare(name(), u"default"); }

// A box with nothing to choose from says why in its caption (a machine
// with no sound card lists no output at all), instead of standing empty.
void SayWhyEmpty(ComboBox& box, Int choices, CChar* why) {
  if (!choices) box.text = why;
}

} // namespace

void audioOptionsClass::create() {
  if (!load(assetIds::audioOptions)) return;
  ok = &objs.get<Button>(u"ok", GO_BUTTON);
  apply = &objs.get<Button>(u"apply", GO_BUTTON);
  cancel = &objs.get<Button>(u"cancel", GO_BUTTON);
  driver = &objs.get<ComboBox>(u"driver", GO_COMBOBOX);
  output = &objs.get<ComboBox>(u"output", GO_COMBOBOX);
  setup = &objs.get<ComboBox>(u"setup", GO_COMBOBOX);
  volume = &objs.get<Slider>(u"volume", GO_SLIDER);
  audit = &objs.get<CheckBox>(u"audit", GO_CHECKBOX);
  window->flag = 0;  // neither moved nor resized
  // Drawn above the game's windows by its order among them: the sort
  // level of every widget would lift it over the menus too, and its own
  // drop-down lists would open under it.
  window->order(10);
  window->hide();
  ok->func([](Ptr) { audioOptions.onOk(); });
  apply->func([](Ptr) { audioOptions.onApply(); });
  cancel->func([](Ptr) { audioOptions.onCancel(); });
  driver->func([](Ptr) {
    audioOptions.fillDevices(u"default");
    audioOptions.fillSetups();
  });
  output->func([](Ptr) { audioOptions.fillSetups(); });
  volume->func([](Ptr) {
    config.Volume = audioOptions.volume->value;
    Brel::ChannelMaster().setVolume(config.Volume);
  });
  audit->func([](Ptr) { config.Audit = audioOptions.audit->on; });
  ShowRecords<audioHost>(*driver, HostText, nullptr);
  ShowRecords<audioDevice>(*output, DeviceText, nullptr);
  ShowRecords<speakerLayout>(*setup, LayoutText, nullptr);
  // Their actions run once after the first GUI update, changed or not: the
  // master channel takes the stored volume.
  volume->set(config.Volume, true);
  audit->set(config.Audit, true);
  GUI.addFuncCall(volume->_func, volume->funcUser);
  GUI.addFuncCall(audit->_func, audit->funcUser);
  addToDesktop();
}

void audioOptionsClass::release() {
  objs.del();
  window = nullptr;
  ok = apply = cancel = nullptr;
  driver = output = setup = nullptr;
  volume = nullptr;
  audit = nullptr;
  savedVolume = 1;
  savedAudit = true;
  source = nullptr;
}

Int audioOptionsClass::hostIndex() const {
  return driver && InRange(driver->index, audioDevices.hosts.elms()) ? driver->index : -1;
}
audioHost* audioOptionsClass::selectedHost() const {
  Int i = hostIndex();
  return i >= 0 ? &audioDevices.hosts[i] : nullptr;
}
Int audioOptionsClass::deviceIndex() const {
  audioHost* host = selectedHost();
  return host && output && InRange(output->index, host->devices.elms()) ? output->index : -1;
}
audioDevice* audioOptionsClass::selectedDevice() const {
  Int i = deviceIndex();
  return i >= 0 ? &selectedHost()->devices[i] : nullptr;
}
Int audioOptionsClass::setupIndex() const {
  audioDevice* device = selectedDevice();
  return device && setup && InRange(setup->index, device->layouts.elms()) ? setup->index : -1;
}

void audioOptionsClass::fillHosts(const Str& name, Bool quiet) {
  if (!driver) return;
  ShowRecords(*driver, HostText, &audioDevices.hosts);
  driver->set(IsDefault(name) ? audioDevices.defaultHost() : audioDevices.findHost(name), quiet);
  SayWhyEmpty(*driver, audioDevices.hosts.elms(), NoDeviceText);
}

void audioOptionsClass::fillDevices(const Str& name, Bool quiet) {
  if (!output) return;
  audioHost* host = selectedHost();
  ShowRecords<audioDevice>(*output, DeviceText, host ? &host->devices : nullptr);
  output->set(!host ? -1 : IsDefault(name) ? host->defaultDevice() : host->findDevice(name), quiet);
  SayWhyEmpty(*output, host ? host->devices.elms() : 0, host ? NoDeviceText : NoneText);
}

void audioOptionsClass::fillSetups(Bool quiet) {
  if (!setup) return;
  audioDevice* device = selectedDevice();
  ShowRecords<speakerLayout>(*setup, LayoutText, device ? &device->layouts : nullptr);
  setup->set(device ? device->findLayout(config.Type) : -1, quiet);
  SayWhyEmpty(*setup, device ? device->layouts.elms() : 0, NoneText);
}

void audioOptionsClass::open() {
  if (!window) return;
  show();
  // The boxes let go of the old tree before it is rebuilt.
  ShowRecords<audioHost>(*driver, HostText, nullptr);
  ShowRecords<audioDevice>(*output, DeviceText, nullptr);
  ShowRecords<speakerLayout>(*setup, LayoutText, nullptr);
  audioDevices.build(source ? *source : SoundEngineDevices());
  // Quiet: the boxes' own actions would refill the devices with the host's
  // default after the GUI update and lose the stored device.
  fillHosts(config.Driver, true);
  fillDevices(config.Output, true);
  fillSetups(true);
  savedAudit = config.Audit;
  audit->set(savedAudit, true);
  savedVolume = config.Volume;
  volume->set(savedVolume, true);
}

void audioOptionsClass::hide() {
  gameWindow::hide();
  saveSettings();
}

void audioOptionsClass::onOk() {
  gameWindow::hide();
  audioDevices.select(hostIndex(), deviceIndex(), setupIndex());
  saveSettings();
}

void audioOptionsClass::onApply() {
  audioDevices.select(hostIndex(), deviceIndex(), setupIndex());
  saveSettings();
}

void audioOptionsClass::onCancel() {
  gameWindow::hide();
  Brel::ChannelMaster().setVolume(savedVolume);
  config.Volume = savedVolume;
  config.Audit = savedAudit;
  saveSettings();
}

} // namespace gui
