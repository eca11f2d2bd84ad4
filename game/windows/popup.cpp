/*
 * Loads message popups from one GUI object file, fits them to their text, finds them an
 * unobstructed place and gives their buttons actions. A create call loads the objects and fills in
 * captions; show then sets the text, fits the window and opens it, which places, fades in and
 * raises it. A null window marks a popup that is not loaded, and hide, place, fit, open and show
 * do nothing on it. The button actions capture nothing, so they reach their popup through the
 * globals in popups.
 */
#include "game/windows/popup.h"
#include "core/global_order.h"

#include "core/log.h"
#include "game/client/asset_ids.h"
#include "game/client/exit_request.h"
#include "game/client/net_client.h"
#include "game/windows/game_window.h"
#include "game/windows/stack_window.h"
#include "graphics/display.h"
#include "gui/gui.h"

using namespace ZR;

namespace gui {

popupHooks PopupSeam;

namespace popups {
errorPopup error ZR_GLOBAL(Popups);
warningPopup warning ZR_GLOBAL(Popups);
okCancelPopup okCancel ZR_GLOBAL(Popups);
yesNoPopup yesNo ZR_GLOBAL(Popups);
ZR_GLOBAL_MARK(Popups);
popup* const all[4] = {&error, &yesNo, &warning, &okCancel};

} // namespace popups

void popup::hide() {
  if (window) window->fadeOut();
}

Bool popup::load(const UID& file) {
  useStackWindows(objs);
  // Cleared before the load, so that after a failure the other methods still see the popup as not
  // loaded.
  window = nullptr;
  if (!objs.load(file)) return false;
  layOutWindows(objs);
  left = &objs.get<Button>(u"left", GO_BUTTON);
  right = &objs.get<Button>(u"right", GO_BUTTON);
  message = &objs.get<Text>(u"message", GO_TEXT);
  header = &objs.get<Text>(u"header", GO_TEXT);
  auto& w = objs.get<parts::stackWindow>(u"window", GO_WINDOW);
  window = &w;
  w.hide();
  w.order(Level);
  w.keepOnEscape = true;
  w.flag = 0;  // neither moved nor resized
  fileWindow = w._rect, fileMessage = message->_rect, fileLeft = left->_rect, fileRight = right->_rect;
  if (GUI.desktop) GUI.desktop->addObjs(objs);
  return true;
}

// Takes the centre when it is free, else scans a grid of window centres from the bottom left and
// keeps the free one with the smallest squared distance from (0, 0). Of two equally near places
// the first scanned wins. A window larger than the screen gets no grid places and stays centred.
Vec2 PlaceClear(const Vec2& size) {
  constexpr Flt Gap = 0.02f;    // kept between the window and what it avoids
  constexpr Flt Step = 0.025f;  // between the places tried
  Vec2 half = size / 2;
  Flt w = Display.w(), h = Display.h();
  std::vector<Rect> taken;
  if (PopupSeam.keepClear) PopupSeam.keepClear(taken);
  auto free = [&](const Vec2& c) {
    Rect r(c.x - half.x - Gap, c.y - half.y - Gap, c.x + half.x + Gap, c.y + half.y + Gap);
    for (const Rect& t : taken)
      if (Overlaps(r, t)) return false;
    return true;
  };
  Vec2 best(0, 0);
  if (!free(best)) {
    Flt best_d = -1;
    for (Flt y = -h + half.y; y <= h - half.y; y += Step)
      for (Flt x = -w + half.x; x <= w - half.x; x += Step) {
        Flt d = x * x + y * y;
        if ((best_d < 0 || d < best_d) && free(Vec2(x, y))) best = Vec2(x, y), best_d = d;
      }
  }
  // From centre to top-left corner, y up: a 0.6 by 0.4 window centred on (0, 0) gets (-0.3, 0.2).
  return Vec2(best.x - half.x, best.y + half.y);
}

void popup::place() {
  if (window) window->pos(PlaceClear(window->_rect.size()));
}

void popup::open() {
  if (!window) return;
  place();
  window->fadeIn();
  window->toFront();
}

// Starts from the saved file rectangles, not the current ones, so repeated calls do not add up.
// With a file height of 0.1 and four lines of 0.05 at spacing 1, extra is 0.2 - 0.1 = 0.1: the
// window and message grow down by 0.1 and the buttons move down by 0.1.
void popup::fit() {
  if (!window) return;
  Flt extra = 0;
  if (const TextStyle* style = message->textStyle()) {
    Int lines = style->textLines(message->text(), fileMessage.w(), message->autoLine);
    extra = Max(0.0f, lines * style->size.y * style->lineSpacing - fileMessage.h());
  }
  auto lower = [extra](Rect r, Bool whole) {
    r.min.y -= extra;
    if (whole) r.max.y -= extra;
    return r;
  };
  // Kept because the file rectangle set next would also move the window back to the file's place.
  Vec2 top_left(window->_rect.min.x, window->_rect.max.y);
  window->rect(lower(fileWindow, false));
  window->pos(top_left);
  message->rect(lower(fileMessage, false));
  left->rect(lower(fileLeft, true));
  right->rect(lower(fileRight, true));
}

void popup::show(const Str& text) {
  if (!window) return;
  message->set(text);
  // Fitted before opening, since open picks the place from the window's size.
  fit();
  open();
}

void popup::show(const Str& text, const Str& title) {
  if (!window) return;
  header->set(title);
  show(text);
}

void popup::showWarning(const Str& text) { show(text, u"Warning"); }

// The pointers lead into objs, so they are dropped with it; the null window then makes the popup
// count as not loaded.
void popup::release() {
  objs.del();
  window = nullptr;
  left = right = nullptr;
  message = header = nullptr;
}

void okCancelPopup::release() {
  popup::release();
  onOk = onCancel = nullptr;
}

Bool popup::anyOpen() {
  for (const popup* p : popups::all)
    if (p->window && p->window->visible()) return true;
  return false;
}

/******************************************************************************/
// The four kinds: their buttons' captions, actions and headers

namespace {

// A button of a loaded popup: its caption and its action, run from the
// GUI's deferred calls.
void Action(Button& b, CChar* caption, void (*action)(Ptr)) {
  b.text = caption;
  b.func(action);
}

} // namespace

void errorPopup::create() {
  if (!load(assetIds::popupWindow)) return;
  Action(*right, u"Exit", [](Ptr) {
    exitRequested = true;
    popups::error.hide();
  });
  left->hide();
}

void errorPopup::show(const Str& text) {
  if (!window) return;
  // An earlier showUnreachable may have left Retry visible.
  left->hide();
  popup::show(text);
}

void errorPopup::showUnreachable(const Str& address) {
  if (!window) return;
  Action(*left, u"Retry", [](Ptr) {
    popups::error.hide();
    netClient.start();
  });
  // The base show is called below because this class's own show would hide the button again.
  left->show();
  // The popup holds two lines: where the server is set goes to the log.
  popup::show(Str(u"Sorv-K can't connect to the world server at ") + address + '.');
  LogLine(u"The world server is set in save/configfile: customServer=`host:port` with defaultServer=0.");
}

void warningPopup::create() {
  if (!load(assetIds::popupWindow)) return;
  Action(*right, u"Ok", [](Ptr) { popups::warning.hide(); });
  left->hide();
  header->set(u"Warning");
}

void okCancelPopup::create() {
  if (!load(assetIds::popupWindow)) return;
  Action(*right, u"Ok", [](Ptr) {
    // Hidden before the callback runs, so a callback that asks the next question is not closed by
    // this hide.
    popups::okCancel.hide();
    if (popups::okCancel.onOk) popups::okCancel.onOk();
  });
  Action(*left, u"Cancel", [](Ptr) {
    popups::okCancel.hide();
    if (popups::okCancel.onCancel) popups::okCancel.onCancel();
  });
  header->set(u"Uhm...");
}

void okCancelPopup::ask(const Str& text, void (*on_ok)(), void (*on_cancel)()) {
  onOk = onCancel = nullptr;
  show(text);
  onOk = on_ok;
  onCancel = on_cancel;
}

void yesNoPopup::create() {
  if (!load(assetIds::popupWindow)) return;
  Action(*right, u"Yes", [](Ptr) { popups::yesNo.hide(); });
  Action(*left, u"No", [](Ptr) { popups::yesNo.hide(); });
  header->set(u"Hey...");
}

} // namespace gui
