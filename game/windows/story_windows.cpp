/*
 * Builds and shows three picture windows: the story index, the page it opens and a separate single
 * picture. Each create loads the window's file and puts it on the desktop, release drops the
 * objects and clears the pointers into them, and show does nothing while there is no window. An
 * index button hands its page number to storyPageWindow, which swaps the picture before fading in.
 */
#include "game/windows/story_windows.h"

#include "core/global_order.h"
#include "game/client/player_statistics.h"
#include "game/windows/world_screen_assets.h"
#include "graphics/display.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui {

storyWindowClass storyWindow ZR_GLOBAL(WorldScreenWindows);
storyPageWindowClass storyPageWindow ZR_GLOBAL(WorldScreenWindows);
pictureWindowClass pictureWindow ZR_GLOBAL(WorldScreenWindows);

void storyWindowClass::create() {
  if (!load(assetIds::storyWindow, false)) return;
  for (Int i = 0; i < Pages; i++) {
    pages[i] = objs.find<Button>(Str() + (i + 1), GO_BUTTON);
    // The page number travels inside the user pointer: the button named 1 sits at index 0 and
    // passes 1, so nothing has to be allocated or freed for it.
    if (pages[i]) pages[i]->func([](Ptr n) { storyPageWindow.show(Int(intptr_t(n))); }, Ptr(intptr_t(i + 1)));
  }
  addToDesktop();
}

void storyWindowClass::release() {
  objs.del();
  window = nullptr;
  for (Button*& b : pages) b = nullptr;
}

// Levels are read only here, so a page unlocked while the index is open becomes enabled at the
// next show.
void storyWindowClass::show() {
  if (!window) return;
  window->fadeIn();
  for (Int i = 0; i < Pages; i++)
    if (pages[i]) pages[i]->enabled(playerStatistics.hasLevel(i + 1));
}

void storyPageWindowClass::create() {
  if (!load(assetIds::storyPageWindow)) return;
  image = objs.find<GuiImage>(u"image", GO_IMAGE);
  addToDesktop();
}

void storyPageWindowClass::release() {
  objs.del();
  window = nullptr;
  image = nullptr;
  page = 0;
}

// The position is the top-left corner with y pointing up: a window 1.0 by 0.8 goes to (-0.5, 0.4),
// which puts its middle at the origin.
void storyPageWindowClass::show(Int n) {
  if (!window) return;
  if (n >= 1 && n <= storyWindowClass::Pages && image) {
    ImagePtr picture;
    FindAsset(picture, assetIds::storyPage(n), "story");
    image->set(picture);
    page = n;
  }
  Flt w = window->_rect.w(), h = window->_rect.h();
  window->pos(Vec2(-w / 2, h / 2));
  window->fadeIn();
}

void pictureWindowClass::create() {
  if (!load(assetIds::pictureWindow, false)) return;
  addToDesktop();
}

void pictureWindowClass::release() {
  objs.del();
  window = nullptr;
}

// With Display.w() at 1.6 and a window 1.0 wide, x is the smaller of -0.2 and 0.55, so -0.2. At
// 1.0 it is the smaller of 0.4 and -0.05, which leaves 0.05 free on the right.
void pictureWindowClass::show() {
  if (!window) return;
  // 1.4 from the screen's left edge, right of the login screen's menu,
  // pulled in from the right edge on a narrow screen.
  window->pos(Vec2(Min(1.4f - Display.w(), Display.w() - 0.05f - window->_rect.w()), 0.1f));
  window->fadeIn();
}

} // namespace gui
