#pragma once
// The tattoo and companion window: twelve toggle buttons pick the avatar's
// tattoo (exactly one is on) and four boxes switch the companions (three
// butterflies and a bunny). Achievements open the choices: each of
// "tat1".."tat8" and the four boxes is enabled only once its achievement is
// reached, checked at each opening; "tat0" and "tat9".."tat11" keep what
// their file says. A choice shows on the local avatar at once and is kept
// in the own avatar's network record; the world server hears of it
// (message 47: tattoo, butterflies 1 to 3, bunny) only when the in-game
// menu closes the window through `sendAndClose`.
//
// Its window is a plain one, outside the window stack: Escape leaves it to
// the in-game menu.

#include "core/file.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/check_box.h"

namespace gui {

struct tattooHooks {
  // The appearance message to the world server; null: the game's link.
  void (*send)(ZR::File& message) = nullptr;
};
extern tattooHooks TattooHooks;

struct tattooWindowClass : gameWindow {
  static constexpr ZR::Int Tattoos = 12;
  // The achievement that enables each of "tat1".."tat8", and the boxes
  // "but1".."but3" and "comp".
  static constexpr ZR::Int TattooAchievement[8] = {9, 12, 21, 25, 28, 30, 35, 36};
  static constexpr ZR::Int BoxAchievement[4] = {17, 18, 19, 33};

  ZR::Button* tattoos[Tattoos] = {};
  ZR::CheckBox* boxes[4] = {};  // butterflies 1, 2, 3, then the bunny

  void create();
  void release();
  void show();  // only when hidden: choices enabled, boxes and tattoo set, faded in
  void setTattoo(ZR::Int tattoo);
  void onTattooButton(ZR::Button& pressed);
  void onBox(ZR::Int box);  // 0..2 a butterfly, 3 the bunny
  void sendAndClose();      // only while visible
};
extern tattooWindowClass tattooWindow;

} // namespace gui
