/*
 * Lets the player choose a tattoo and companions, keeping three things in step: the buttons and
 * boxes, the local avatar and the look stored in netClient.character. The stored look is the
 * source when the window opens; each press writes to it and to the avatar at once. Nothing goes to
 * the server until sendAndClose writes the whole look as one message.
 */
#include "game/windows/tattoo_window.h"

#include "core/global_order.h"
#include "game/client/avatar_player.h"
#include "game/client/net_client.h"
#include "game/client/net_ids.h"
#include "game/client/player_statistics.h"
#include "game/windows/world_screen_assets.h"

using namespace ZR;

namespace gui {

tattooHooks TattooHooks;
tattooWindowClass tattooWindow ZR_GLOBAL(WorldScreenWindows);

namespace {

netChar& Look() { return netClient.character; }

// Returns a reference so that show can read and onBox can write through the same mapping. Indexes
// other than 0 to 2 mean the bunny, so callers check the range first.
Bool& BoxFlag(Int box) {
  netChar& c = Look();
  switch (box) {
    case 0: return c.butterfly1;
    case 1: return c.butterfly2;
    case 2: return c.butterfly3;
    default: return c.bunny;
  }
}

// Without a local avatar this does nothing; the callers store the choice in the record themselves.
void ShowOnAvatar(Int tattoo) {
  if (avatar::player* p = avatar::localPlayer()) p->setTattoo(tattoo);
}

} // namespace

void tattooWindowClass::create() {
  if (!load(assetIds::tattooWindow, false)) return;
  for (Int i = 0; i < Tattoos; i++) {
    Str name = Str(u"tat") + i;
    tattoos[i] = objs.find<Button>(name, GO_BUTTON);
    if (!tattoos[i]) continue;
    tattoos[i]->mode = ButtonMode::Toggle;
    // The button passes itself, and onTattooButton finds its number by comparing pointers.
    tattoos[i]->func([](Ptr b) { tattooWindow.onTattooButton(*static_cast<Button*>(b)); }, tattoos[i]);
  }
  // The order must match BoxFlag, BoxAchievement and the switch in onBox, since all of them go by
  // this index.
  CChar* names[4] = {u"but1", u"but2", u"but3", u"comp"};
  for (Int i = 0; i < 4; i++) {
    boxes[i] = objs.find<CheckBox>(names[i], GO_CHECKBOX);
    if (boxes[i]) boxes[i]->func([](Ptr box) { tattooWindow.onBox(Int(intptr_t(box))); }, Ptr(intptr_t(i)));
  }
  addToDesktop();
}

void tattooWindowClass::release() {
  objs.del();
  window = nullptr;
  for (Button*& b : tattoos) b = nullptr;
  for (CheckBox*& b : boxes) b = nullptr;
}

void tattooWindowClass::show() {
  if (!window || isVisible()) return;
  // The achievement table starts at the second button: entry 0 (achievement 9) enables tat1 and
  // entry 7 (achievement 36) enables tat8.
  for (Int i = 0; i < 8; i++)
    if (Button* b = tattoos[i + 1]) b->enabled(playerStatistics.isAchieved(TattooAchievement[i]));
  for (Int i = 0; i < 4; i++)
    if (boxes[i]) {
      boxes[i]->enabled(playerStatistics.isAchieved(BoxAchievement[i]));
      boxes[i]->set(BoxFlag(i), true);
    }
  // Goes through setTattoo so that the button and the avatar both follow the stored number.
  setTattoo(Look().tattoo);
  window->fadeIn();
}

void tattooWindowClass::setTattoo(Int tattoo) {
  for (Button* b : tattoos)
    if (b) b->set(false, true);
  // The range check protects the array index; a button the window's file lacks is passed over.
  if (InRange(tattoo, Tattoos) && tattoos[tattoo]) tattoos[tattoo]->set(true, true);
  ShowOnAvatar(tattoo);
  Look().tattoo = tattoo;
}

// All buttons are switched off before the pressed one is switched on, which keeps a single choice.
// A button that is not in the array leaves number at -1, and neither the avatar nor the record
// changes.
void tattooWindowClass::onTattooButton(Button& pressed) {
  Int number = -1;
  for (Int i = 0; i < Tattoos; i++) {
    if (tattoos[i]) tattoos[i]->set(false, true);
    if (tattoos[i] == &pressed) number = i;
  }
  pressed.set(true, true);  // pressing the chosen one keeps it chosen
  if (number < 0) return;
  ShowOnAvatar(number);
  Look().tattoo = number;
}

void tattooWindowClass::onBox(Int box) {
  if (!InRange(box, 4) || !boxes[box]) return;
  Bool on = boxes[box]->on;
  // Stored before the avatar is looked for, so the choice is kept even when there is none to show
  // it on.
  BoxFlag(box) = on;
  avatar::player* p = avatar::localPlayer();
  if (!p) return;
  switch (box) {
    case 0: p->setButterfly1(on); break;
    case 1: p->setButterfly2(on); break;
    case 2: p->setButterfly3(on); break;
    default: p->setBunny(on); break;
  }
}

// Not again while it fades out: every page change of the menu asks, and
// the server would hear the same look twice.
void tattooWindowClass::sendAndClose() {
  if (!window || window->hiding()) return;
  File f;
  f.writeMem();
  f.putByte(msgAppearance);
  Look().writeAppearance(f);
  // Writing leaves the position at the end; back at 0, the message is read from its type byte on.
  f.pos(0);
  // The hook returns void, so the result of the other branch is cast to void to give both the same
  // type.
  TattooHooks.send ? TattooHooks.send(f) : void(netClient.send(f));
  window->fadeOut();
}

} // namespace gui
