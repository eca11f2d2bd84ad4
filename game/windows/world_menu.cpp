/*
 * Switches the play mode from three toggle buttons and offers the in-game menu and the exit.
 * Button presses and outside callers meet in select, which sets the buttons, stores the mode, then
 * tells the item editors and the heads-up display. create has to load the window first; until then
 * select and refresh do nothing.
 */
#include "game/windows/world_menu.h"

#include "core/global_order.h"
#include "game/client/exit_request.h"
#include "game/client/game_hooks.h"
#include "game/client/player_statistics.h"
#include "game/windows/game_menu.h"
#include "game/windows/stack_window.h"
#include "game/windows/world_screen_assets.h"
#include "graphics/display.h"

using namespace ZR;

namespace gui {

worldMenuHooks WorldMenuHooks;
worldMenuClass worldMenu ZR_GLOBAL(WorldScreenWindows);

void worldMenuClass::create() {
  if (!load(assetIds::worldMenu)) return;
  static_cast<parts::stackWindow*>(window)->keepOnEscape = true;
  window->pos(Vec2(-Display.w(), Display.h()));
  createButton = &objs.get<Button>(u"createButton", GO_BUTTON);
  storyButton = &objs.get<Button>(u"storyButton", GO_BUTTON);
  exploreButton = &objs.get<Button>(u"exploreButton", GO_BUTTON);
  configButton = &objs.get<Button>(u"configButton", GO_BUTTON);
  closeButton = &objs.get<Button>(u"closeButton", GO_BUTTON);
  f1 = objs.find<Text>(u"f1", GO_TEXT);
  f2 = objs.find<Text>(u"f2", GO_TEXT);
  for (Button* b : {createButton, exploreButton, storyButton}) b->mode = ButtonMode::Toggle;
  createButton->func([](Ptr) { worldMenu.selectCreate(); });
  exploreButton->func([](Ptr) { worldMenu.selectExplore(); });
  storyButton->func([](Ptr) { worldMenu.selectStory(); });
  configButton->func([](Ptr) { gameMenu.open(); });
  closeButton->func([](Ptr) { exitRequested = true; });
  storyButton->hide();
  // Set quietly, as in select, so the start state does not run the button functions and the
  // display hook is not called here.
  createButton->set(false, true);
  exploreButton->set(true, true);
  storyButton->set(false, true);
  mode = Explore;
  GameCall(GameItems.deselectEditors);
  addToDesktop();
}

void worldMenuClass::release() {
  objs.del();
  window = nullptr;
  createButton = storyButton = exploreButton = configButton = closeButton = nullptr;
  f1 = f2 = nullptr;
  mode = Explore;
}

// The chosen button on and the other two off, quietly; the mode again
// even when it is the active one.
void worldMenuClass::select(Int chosen) {
  if (!window) return;
  // The order has to match the Mode enum, since the index is compared with the chosen mode: Create
  // is 1 and turns on buttons[1].
  Button* buttons[3] = {exploreButton, createButton, storyButton};
  for (Int i = 0; i < 3; i++) buttons[i]->set(i == chosen, true);
  mode = chosen;
  if (chosen != Create) GameCall(GameItems.deselectEditors);
  GameCall(WorldMenuHooks.hudMode, chosen);
}

void worldMenuClass::selectCreate() { select(Create); }
void worldMenuClass::selectExplore() { select(Explore); }
void worldMenuClass::selectStory() { select(Story); }

void worldMenuClass::refresh() {
  if (!window) return;
  Bool shown = playerStatistics.hasLevel(ModesLevel);
  // The hints come from find and may be null, hence the check. The story button is left out, so it
  // stays hidden as create set it.
  for (GuiObj* o : {static_cast<GuiObj*>(createButton), static_cast<GuiObj*>(exploreButton), static_cast<GuiObj*>(f1),
                    static_cast<GuiObj*>(f2)})
    if (o) shown ? o->show() : o->hide();
}

void worldMenuClass::show() {
  refresh();
  gameWindow::show();
}

} // namespace gui
