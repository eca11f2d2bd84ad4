/*
 * Messages enter the queue through add or receive; the stack's update hands the front one to an
 * inactive window, which slides from showTop to restTop and turns a click into a call chosen by
 * kind. The `slots` array and each window's `slot` number hold the same order from two sides, and
 * close rewrites both, whether a button, a click or Escape led to it. Before create fills `slots`,
 * queued messages simply wait.
 */
#include "game/windows/notifications.h"

#include "core/global_order.h"
#include "app/mouse.h"
#include "core/time.h"
#include "game/client/game_hooks.h"
#include "game/windows/group_windows.h"
#include "game/windows/hud_assets.h"
#include "graphics/display.h"
#include "gui/gui.h"

using namespace ZR;

namespace gui {

NotificationHooks NotificationSeam;
notificationWindowClass notificationWindows[notificationsClass::Slots] ZR_GLOBAL(Notifications);
notificationsClass notifications ZR_GLOBAL(Notifications);
ZR_GLOBAL_MARK(Notifications);

/******************************************************************************/
// One window

void notificationWindowClass::create(Int at) {
  slot = at;
  load(hudAssets::notificationWindow);
  // It slides in by itself: the keys stay with the world (its close button
  // would take the Enter that opens the chat line).
  if (window) window->takesKeyboard = false;
  icon = objs.find<GuiImage>(u"icon", GO_IMAGE);
  title = objs.find<Text>(u"title", GO_TEXT);
  text = objs.find<Text>(u"text", GO_TEXT);
  close = objs.find<Button>(u"close", GO_BUTTON);
  // The slot is read when the button acts: the window may have moved in
  // the stack since it was shown.
  if (close) close->func([](Ptr user) { notifications.close(*static_cast<Int*>(user)); }, &slot);
  hideNow();
  addToDesktop();
}

// The pointers aim at objects held by `objs`, so they are cleared along with it. The slot number
// is left to notificationsClass::release.
void notificationWindowClass::release() {
  objs.del();
  window = nullptr;
  icon = nullptr;
  title = text = nullptr;
  close = nullptr;
  kind = 0;
  active = false;
  value = 0;
  dome = netID();
  shown = notificationRecord();
}

// For a window 0.2 high, slots 0, 1 and 2 rest with their tops at -0.206, 0 and 0.206.
Flt notificationWindowClass::restTop() const {
  Flt h = window ? window->_rect.h() : 0;
  return (slot - 1) * notificationsClass::SlotGap * h;
}

Flt notificationWindowClass::showTop() const {
  Flt h = window ? window->_rect.h() : 0;
  return slot == 0 ? 0 : (slot + 0.03f) * h;
}

void notificationWindowClass::show(const notificationRecord& n) {
  if (title) title->set(n.title);
  if (text) text->set(n.text);
  kind = n.kind;
  value = n.value;
  dome = n.dome;
  shown = n;
  // An icon number outside 0..2 leaves the image of the window's previous message in place.
  if (icon && n.icon >= 0 && n.icon < 3) {
    ImagePtr image;
    image = Images.get(hudAssets::notificationIcons[n.icon], nullptr, false);
    icon->set(image);
  }
  if (window) {
    // A window still above its starting place goes on down from where it is; one at or below it is
    // put at the start.
    Flt y = window->_rect.max.y, target = showTop();
    Flt top = y > target ? y - notificationsClass::SlideSpeed * Time.frameTime() : target;
    window->pos(Vec2(Display.w() - window->_rect.w(), top));
  }
  gameWindow::show();
  active = true;
}

void notificationWindowClass::update() {
  if (!active || !window) return;
  // Closed by other means (Escape through the window stack): the slot is freed as by its button.
  if (window->hiding()) {
    notifications.close(slot);
    return;
  }
  Flt rest = restTop(), y = window->_rect.max.y;
  // The last 0.01 is taken in one jump, and a step that went past the rest place is set back to it
  // on the next frame.
  Flt top = y - rest > 0.01f ? y - notificationsClass::SlideSpeed * Time.frameTime() : rest;
  window->pos(Vec2(Display.w() - window->_rect.w(), top));

  // A click on the window opens its subject; one on its close button only closes.
  if (!Mouse.pushed(0) || (close && GUI.msover == close)) return;
  const Rect& r = window->_rect;
  const Vec2& m = Mouse.position;
  if (m.x < r.min.x || m.x > r.max.x || m.y < r.min.y || m.y > r.max.y) return;
  if (kind >= notificationRecord::LevelFirst && kind <= notificationRecord::LevelLast) {
    GameCall(NotificationSeam.storyPage, kind);
    notifications.close(slot);
  } else if (kind == notificationRecord::GroupInvitation) {
    invitationWindow.openNotification(shown);
    notifications.close(slot);
  } else if (kind == notificationRecord::DomeNotice) {
    if (NotificationSeam.showDome) NotificationSeam.showDome(dome);
  } else if (kind == notificationRecord::Achievement) {
    GameCall(NotificationSeam.achievements);
    notifications.close(slot);
  }
}

/******************************************************************************/
// The stack

void notificationsClass::create() {
  for (Int i = 0; i < Slots; i++) {
    notificationWindows[i].create(i);
    slots[i] = &notificationWindows[i];
  }
}

// Closing reorders the stack, so the slots are renumbered here to match the array again.
void notificationsClass::release() {
  queue.clear();
  for (Int i = 0; i < Slots; i++) {
    notificationWindows[i].release();
    notificationWindows[i].slot = i;
    slots[i] = nullptr;
  }
}

void notificationsClass::add(const Str& title, const Str& text, Int icon, Int kind) {
  notificationRecord& n = queue.New();
  n.title = title;
  n.text = text;
  n.icon = icon;
  n.kind = kind;
}

void notificationsClass::receive(const notificationRecord& n) { queue.New() = n; }

void notificationsClass::update() {
  if (queue.elms())
    for (notificationWindowClass* w : slots)
      if (w && !w->active) {
        w->show(queue[0]);
        queue.remove(0, true);
        break;
      }
  // Goes through the fixed array, not `slots`: a window's update may call close, which shifts
  // `slots` and would make the loop skip a window.
  for (notificationWindowClass& w : notificationWindows) w.update();
}

// The closed window goes to the top of the stack for reuse: with A, B, C in slots 0 to 2, closing
// 0 gives B, C, A. B's restTop drops with its new number, and its own update slides it there.
// Clearing `active` keeps the hidden window's update from closing it a second time.
void notificationsClass::close(Int at) {
  if (at < 0 || at >= Slots || !slots[at]) return;
  notificationWindowClass* closed = slots[at];
  closed->hide();
  closed->active = false;
  for (Int i = at; i < Slots - 1; i++) slots[i] = slots[i + 1];  // the windows above move down one
  slots[Slots - 1] = closed;
  for (Int i = 0; i < Slots; i++)
    if (slots[i]) slots[i]->slot = i;
}

} // namespace gui
