#include "game/windows/game_menu.h"

#include "core/global_order.h"
#include "game/client/exit_request.h"
#include "game/client/player_statistics.h"
#include "game/client/zone_manager.h"
#include "game/windows/achievements_window.h"
#include "game/windows/audio_options.h"
#include "game/windows/controls_window.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/popup.h"
#include "game/windows/story_windows.h"
#include "game/windows/tattoo_window.h"
#include "game/windows/video_options.h"
#include "game/windows/world_screen_assets.h"
#include "game/windows/world_screen_seams.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/gui_skin.h"
#include "renderer/camera.h"

using namespace ZR;

namespace gui {

gameMenuClass gameMenu ZR_GLOBAL(WorldScreenWindows);
ZR_GLOBAL_MARK(WorldScreenWindows);

namespace {

using Action = void (*)(Ptr);

struct ButtonInfo {
  CChar* text;
  Action action;
};

// By button: the main page's texts and actions, then the configuration
// page's (four buttons; the others hide there).
const ButtonInfo Main[gameMenuClass::Buttons] = {
    {u"Return to Game", [](Ptr) { gameMenu.showPage(9); }},
    {u"Credits", [](Ptr) { gameMenu.showPage(pictureWindow.isVisible() ? 0 : 2); }},
    {u"Configuration", [](Ptr) { gameMenu.showPage(1); }},
    {u"Go to safe spot", [](Ptr) { gameMenu.goToSafeSpot(); }},
    {u"Exit Game", [](Ptr) { gameMenu.exitGame(); }},
    {u"Tutorials", [](Ptr) { gameMenu.showPage(storyWindow.isVisible() ? 0 : 6); }},
    {u"Achievements", [](Ptr) { gameMenu.showPage(achievementsWindow.isVisible() ? 0 : 7); }},
    {u"Tattoos", [](Ptr) { gameMenu.showPage(tattooWindow.isVisible() ? 0 : 8); }},
};
const ButtonInfo Configuration[4] = {
    {u"Back", [](Ptr) { gameMenu.showPage(0); }},
    {u"Keyboard", [](Ptr) { gameMenu.showPage(controlsWindow.isVisible() ? 1 : 5); }},
    {u"Audio", [](Ptr) { gameMenu.showPage(audioOptions.isVisible() ? 1 : 3); }},
    {u"Video", [](Ptr) { gameMenu.showPage(videoOptions.isVisible() ? 1 : 4); }},
};

// The page whose button is lit, by button (-1: none): Credits and
// Keyboard share button 1.
Bool Lit(Int button, Int page) {
  switch (button) {
    case 1: return page == 2 || page == 5;
    case 2: return page == 3;
    case 3: return page == 4;
    case 5: return page == 6;
    case 6: return page == 7;
    case 7: return page == 8;
    default: return false;
  }
}

// A page's window pulled in from the screen's right edge (its frame's
// shadow included) on a narrow screen; where its file or its own show puts
// it further in, it stays.
void PullIn(Window* w) {
  constexpr Flt Margin = 0.05f;
  if (!w) return;
  Flt over = w->_rect.max.x - (Display.w() - Margin);
  if (over > 0) w->move(Vec2(-over, 0));
}

void Fill(parts::menuButton& b, const ButtonInfo& info, Bool on) {
  b.text = info.text;
  b.func(info.action);
  b.mode = ButtonMode::Toggle;
  b.set(on, true);
  b.show();
}

} // namespace

void gameMenuClass::create() {
  Flt w = Display.w(), h = Display.h();
  window.create(Rect(-w, -h, w, h), Str()).barVisible(false);
  window.flag = 0;
  window.skin = HeldAsset<GuiSkinPtr>(GuiSkins, assetIds::menuWindowSkin());
  for (Int i = 0; i < Buttons; i++) {
    buttons[i].create(i < 5 ? u"test" : u"");
    window.add(buttons[i]);
  }
  if (GUI.desktop) GUI.desktop->add(window);
  GameMenuSeam.visible = [] { return gameMenu.isVisible(); };
  GameMenuSeam.layout = [] { gameMenu.layout(); };
  layout();
  closeSubWindows();
  // Hidden at once: a fade would leave it "visible" for its first frames,
  // and the game ignores world input while the menu is visible.
  window.hide();
  page = 9;
}

void gameMenuClass::release() {
  for (parts::menuButton& b : buttons) b.del();
  window.del();
  page = 9;
  GameMenuSeam = GameMenuHook();
}

// Button 0 lowest, 0.3 above the screen's bottom; a gap of 0.05 before
// buttons 1 and 4, and of 0.2 before button 5. The column runs along the
// screen's left edge (the window spans the screen: its client area starts
// there), as wide as the login screen's, which holds the longest caption;
// the windows its pages open stand right of it.
void gameMenuClass::layout() {
  if (!window.type) return;
  Flt w = Display.w(), h = Display.h();
  window.rect(Rect(-w, -h, w, h));
  constexpr Flt left = parts::menuButton::ColumnLeft, right = parts::menuButton::ColumnRight;
  Flt c = 0.3f - 2 * h;
  for (Int i = 0; i < 5; i++) {
    if (i == 1 || i == 4) c += 0.05f;
    buttons[i].rect(Rect(left, c, right, c + 0.1f));
    c += 0.1f;
  }
  for (Int i = 5; i < Buttons; i++) {
    Flt low = c + 0.3f + 0.1f * (i - 5);
    buttons[i].rect(Rect(left, low, right, low + 0.1f));
  }
}

void gameMenuClass::closeSubWindows() {
  pictureWindow.hide();
  audioOptions.hide();
  videoOptions.hide();
  controlsWindow.hide();
  storyWindow.hide();
  achievementsWindow.hide();
  tattooWindow.sendAndClose();
}

void gameMenuClass::showPage(Int p) {
  layout();
  closeSubWindows();
  page = p;
  if (p == 9) {
    window.fadeOut();
    return;
  }
  Bool main = p == 0 || p == 2 || p == 6 || p == 7 || p == 8;
  if (main) {
    for (Int i = 0; i < Buttons; i++) Fill(buttons[i], Main[i], Lit(i, p));
  } else {
    for (Int i = 0; i < 4; i++) Fill(buttons[i], Configuration[i], Lit(i, p));
    for (Int i = 4; i < Buttons; i++) buttons[i].hide();
  }
  switch (p) {
    case 2: pictureWindow.show(); break;
    case 3: audioOptions.open(); break;
    case 4: videoOptions.show(); break;
    case 5: controlsWindow.show(); break;
    case 6: storyWindow.show(); break;
    case 7: achievementsWindow.open(); break;
    case 8: tattooWindow.show(); break;
    default: break;
  }
  for (Window* w : {audioOptions.window, videoOptions.window, storyWindow.window, achievementsWindow.window,
                    tattooWindow.window})
    if (w && w->visible() && !w->hiding()) PullIn(w);
  window.fadeIn();
}

void gameMenuClass::back() {
  if (pictureWindow.isVisible())
    showPage(0);
  else if (audioOptions.isVisible() || videoOptions.isVisible() || controlsWindow.isVisible())
    showPage(1);
  else if (storyWindow.isVisible() || achievementsWindow.isVisible())
    showPage(0);
  else
    showPage(9);
}

// The nearest zone's safe spot within range of the camera; the first zone
// found wins a tie, and with none in range the player stays.
void gameMenuClass::goToSafeSpot() {
  Vec spot(0, 0, 0);
  Bool found = zoneManager.nearestSafeSpot(ActiveCamera.matrix.pos, SafeSpotRange, spot);
  back();
  if (!found) return;
  Teleport(spot);
  playerStatistics.addSafeSpot();
}

void gameMenuClass::exitGame() {
  Bool unsaved = QuestEditorSeam.needsSaving && QuestEditorSeam.needsSaving();
  if (unsaved && !(QuestEditorSeam.save && QuestEditorSeam.save())) {
    popups::okCancel.ask(
        u"You have an unsaved quest which cannot be saved because it doesn't have a unique name. \n Continue anyway?",
        [] { exitRequested = true; }, nullptr);
    return;
  }
  exitRequested = true;
}

} // namespace gui
