#pragma once
// Notifications: short messages for the player (a new achievement, an item
// collected, a progress level reached, a group invitation, news of a dome)
// in up to three windows stacked at the screen's right edge. Messages wait
// in a queue; while a window is free, one is shown per frame, in the lowest
// free slot, sliding down one slot height into place. Clicking a window
// opens what it is about; its close button dismisses it, and the windows
// above it slide down.
//
// A click opens, by kind: 1..12 that progress level's story page, 13 the
// group invitation, 14 the dome (the notification stays), 15 the
// achievements; any other kind nothing. What lies in windows built
// elsewhere goes through `NotificationSeam`; unset, the click opens
// nothing (but still closes the notification where it would).
//
// Three window globals in one array, created hidden at start-up; main
// thread only.

#include "core/mem_c.h"
#include "game/client/net_records.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "gui/text.h"

// A notification holds texts and numbers only: the queue may move it as bytes.
namespace ZR {
template <> struct IsRelocatable<notificationRecord> : std::true_type {};
} // namespace ZR

namespace gui {

struct NotificationHooks {
  void (*storyPage)(ZR::Int page) = nullptr;           // kinds 1..12
  void (*showDome)(const netID& dome) = nullptr;       // kind 14: the dome manager on that dome, opened
  void (*achievements)() = nullptr;                    // kind 15: the in-game menu on its achievements page
};
extern NotificationHooks NotificationSeam;

class notificationWindowClass : public gameWindow {
 public:
  ZR::GuiImage* icon = nullptr;
  ZR::Text* title = nullptr;
  ZR::Text* text = nullptr;
  ZR::Button* close = nullptr;
  ZR::Int slot = 0;       // 0 lowest, 1 middle, 2 highest
  ZR::Int kind = 0;
  ZR::Bool active = false;
  ZR::UInt value = 0;
  netID dome;
  notificationRecord shown;  // what the window shows (its click hands it on)

  void create(ZR::Int slot);
  void show(const notificationRecord& n);
  void update();  // while active: slides, answers a click
  // The top edge's place while the window shows (rest) and where it
  // starts, one slot height above it.
  ZR::Flt restTop() const;
  ZR::Flt showTop() const;
  void release();
};

class notificationsClass {
 public:
  static constexpr ZR::Int Slots = 3;
  static constexpr ZR::Flt SlideSpeed = 0.5f;  // screen units per second
  static constexpr ZR::Flt SlotGap = 1.03f;    // slot heights between two rest places

  ZR::Memc<notificationRecord> queue;
  notificationWindowClass* slots[Slots] = {};  // slots[i] is the window whose slot is i

  void create();
  void add(const ZR::Str& title, const ZR::Str& text, ZR::Int icon, ZR::Int kind);
  void receive(const notificationRecord& n);  // one from the server
  void update();
  void close(ZR::Int slot);
  void release();  // as the program starts: empty, the windows unloaded
};
extern notificationsClass notifications;
extern notificationWindowClass notificationWindows[notificationsClass::Slots];

} // namespace gui
