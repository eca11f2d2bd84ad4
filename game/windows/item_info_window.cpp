/*
 * Fills one window with a catalogue item's details and drives a sound preview from three check
 * boxes. The box callbacks change the preview and pass the new state to selectBox, whose disabled
 * Play box then tells update that playback is expected. create must run before showItem can do
 * anything, and release returns the preview and clears the pointers into objs.
 */
#include "game/windows/item_info_window.h"
#include "core/global_order.h"

#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/client/sound_start.h"

using namespace ZR;

namespace gui {

itemInfoWindowClass itemInfoWindow ZR_GLOBAL(ItemInfoWindow);
ZR_GLOBAL_MARK(ItemInfoWindow);

void itemInfoWindowClass::create() {
  if (!load(assetIds::itemInfoWindow)) return;
  title = &objs.get<Text>(u"title", GO_TEXT);
  type = &objs.get<Text>(u"type", GO_TEXT);
  category = &objs.get<Text>(u"category", GO_TEXT);
  okButton = &objs.get<Button>(u"okButton", GO_BUTTON);
  image = &objs.get<GuiImage>(u"image", GO_IMAGE);
  controlRegion = &objs.get<Region>(u"controlRegion", GO_REGION);
  controlText = &objs.get<Text>(u"controlText", GO_TEXT);
  controlPlay = &objs.get<CheckBox>(u"controlPlay", GO_CHECKBOX);
  controlPause = &objs.get<CheckBox>(u"controlPause", GO_CHECKBOX);
  controlStop = &objs.get<CheckBox>(u"controlStop", GO_CHECKBOX);
  // The callbacks capture nothing, so they reach the window through its global.
  okButton->func([](Ptr) { itemInfoWindow.close(); });
  // A collected blueprint opens it by itself: its Ok would take the Enter
  // that opens the chat line.
  window->takesKeyboard = false;
  controlPlay->func([](Ptr) { itemInfoWindow.onPlay(); });
  controlPause->func([](Ptr) { itemInfoWindow.onPause(); });
  controlStop->func([](Ptr) { itemInfoWindow.onStop(); });
  addToDesktop();
}

void itemInfoWindowClass::close() { hide(); }

void itemInfoWindowClass::release() {
  // Deleting a null preview does nothing, so this also holds when no sound item was ever shown.
  delete preview;
  preview = nullptr;
  objs.del();
  window = nullptr;
  title = type = category = controlText = nullptr;
  okButton = nullptr;
  image = nullptr;
  controlRegion = nullptr;
  controlPlay = controlPause = controlStop = nullptr;
  item = -1;
  countdown = 0;
}

void itemInfoWindowClass::showItem(Int shown) {
  if (!window) return;
  // Without this, a sound still playing would carry on after its controls are reset or hidden for
  // the new item.
  if (preview) preview->stop();
  for (CheckBox* box : {controlPlay, controlPause, controlStop}) box->set(false, true);
  item = shown;
  Str text;
  title->set(catalogue::name(text, shown));
  switch (catalogue::kind(shown)) {
    case ItemSound: {
      type->set(u"Sound");
      controlRegion->show();
      // The window owns one preview at a time, so the old one goes before its pointer is
      // overwritten.
      delete preview;
      preview = new Brel::SOUND::interfaceObject;
      UID sound;
      preview->create(soundName(catalogue::soundID(sound, shown))(), &Brel::ChannelMaster(), false, 1.0f, false);
      preview->set2D(true);
    } break;
    case ItemShape:
      type->set(u"Structure");
      controlRegion->hide();
      break;
    case ItemMaterial:
      type->set(u"Material");
      controlRegion->hide();
      break;
    case ItemFilter:  // effects have no preview of their own
      type->set(u"Filter");
      controlRegion->hide();
      break;
    default: break;
  }
  category->set(catalogue::categoryName(text, shown));
  ImagePtr icon;
  image->set(catalogue::icon(icon, shown));
  show();
}

void itemInfoWindowClass::selectBox(CheckBox* current) {
  for (CheckBox* box : {controlPlay, controlPause, controlStop}) {
    if (!box) continue;
    if (box == current) {
      // Disabling the current box also records the state: update reads a disabled Play box as
      // "playing".
      box->disabled(true);
    } else {
      box->enabled(true);
      box->set(false, true);
    }
  }
}

void itemInfoWindowClass::onPlay() {
  if (preview) preview->play().setVolume(1.0f);
  selectBox(controlPlay);
  // Holds off the end-of-sound test in update; with steps of 0.4 it runs 1, 0.6, 0.2, -0.2, so the
  // third update is the first that may reset the boxes.
  countdown = 1;
}

void itemInfoWindowClass::onPause() {
  if (preview) preview->pause();
  selectBox(controlPause);
}

void itemInfoWindowClass::onStop() {
  if (preview) preview->stop();
  selectBox(controlStop);
}

void itemInfoWindowClass::update() {
  // A preview can outlive its sound item, so the hidden control region is what stops the work for
  // other kinds.
  if (!isVisible() || !controlRegion->visible() || !preview) return;
  if (countdown >= 0) countdown -= Time.scaledFrameTime();
  // The preview was playing (Play is the disabled box) and has ended.
  if (countdown < 0 && preview->isStopped() && controlPlay->_disabled) selectBox(controlStop);
  Str time;
  // Both figures are cut to whole numbers: a time of 100000 and a length of 441000 read "2/10s".
  time += Int(preview->getTime() / 44100);
  time += '/';
  time += Int(preview->getLength() / 44100);
  time += 's';
  controlText->set(time);
}

} // namespace gui
