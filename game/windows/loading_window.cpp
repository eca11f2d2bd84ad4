/*
 * Prepares a hidden loading window with one randomly picked tip, then lets callers open it and
 * feed it progress and a picture. The widgets are looked up once in create and cleared in release,
 * and the setters skip one that is null.
 */
#include "game/windows/loading_window.h"

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "math/random.h"

using namespace ZR;

namespace gui {

loadingWindowClass loadingWindow ZR_GLOBAL(LoadingWindow);
ZR_GLOBAL_MARK(LoadingWindow);

// Content: shown as written, in this order; a tip is picked by its index.
static CChar* const Tips[] = {
    u"You can move around by using the arrow- or WASD-keys on your keyboard.",
    u"While holding the right mouse button, you can rotate your avatar and the camera.",
    u"A neat way to move around is holding left and right mouse button down. This way you can move the mouse to "
    u"change direction while running.",
    u"You can deselect an object by pressing Escape.",
    u"Escape gives you access to the game menu, if nothing else is selected.",
    u"A transparent object means that someone else has selected it.",
    u"Search for billboards across to world to learn what you can do.",
    u"If your avatar is below water level, sound will behave differently.",
    u"Blueprints for new item types can be found all over the world.",
    u"Don't play Sorv-K if you've recently voted for a nationalist party!",
    u"There is no god.",
};

void loadingWindowClass::create() {
  load(assetIds::loadingWindow, false);
  loadingText = objs.find<Text>(u"loadingText", GO_TEXT);
  progress = objs.find<Progress>(u"Progress", GO_PROGRESS);
  tip = objs.find<Text>(u"tip", GO_TEXT);
  image = objs.find<GuiImage>(u"image", GO_IMAGE);
  // Emptied first so that a repeated create does not list the tips twice.
  tips.clear();
  for (CChar* t : Tips) tips.New() = t;
  // The limit comes from the filled list, 11 entries here, so a tip can be added without touching
  // this line.
  Int pick = Int(Random(UInt(tips.elms())));
  if (tip) tip->set(tips[pick]);
  addToDesktop();
  if (window) window->hide();
}

void loadingWindowClass::release() {
  objs.del();
  window = nullptr;
  loadingText = tip = nullptr;
  progress = nullptr;
  image = nullptr;
  tips.clear();
}

void loadingWindowClass::setProgress(Int percent) {
  // The bar takes a fraction and the text the percentage: 50 gives 0.5 and "Loading at 50%".
  if (progress) progress->set(percent * 0.01f);
  if (loadingText) loadingText->set(Str(u"Loading at ") + percent + u"%");
}

void loadingWindowClass::setImage(ImagePtr picture) {
  if (image) image->set(picture);
}

void loadingWindowClass::open() {
  if (!window) return;
  Flt w = window->_rect.w(), h = window->_rect.h();
  // Half the size left and up from the origin centres it: a 2 by 1 window goes to (-1, 0.5).
  window->pos(Vec2(-w / 2, h / 2));
  window->show();
}

} // namespace gui
