#pragma once
// The GUI manager: the one global `GUI` (class `GUIClass`).
//
// It owns the desktops and keeps, in one place, the pointers that say who
// has the keyboard (`kb`), who takes the mouse (`ms`: the widget under the
// pointer while no button is held, else the one the press started on), what
// lies under the pointer this frame (`msover`, found by one hit test a
// frame), which window is active and which menu is open. Widgets ask it;
// they keep no copies. Hiding or deleting a widget clears every pointer that
// reaches it (`GuiObj::deactivate`).
//
// Once a frame `update` finds the widget under the mouse, activates what was
// pressed, steps the focus on Tab, lets the current desktop update its tree
// and then runs the widget callbacks queued during that update (never from
// inside the tree's walk), opens the message boxes other threads asked for
// and tracks tooltips; `draw` draws the current desktop with the tooltip and
// the input method's composition on top.
//
// The display creates the manager once its device exists and deletes it at
// its shut (`InstallGuiSteps`). Main thread only, but `msgBox`, which any
// thread may call (lock order: the GUI lock, then the request lock).

#include "core/deferred.h"
#include "core/mem_x.h"
#include "core/thread.h"
#include "core/uid.h"
#include "gui/desktop.h"
#include "gui/gui_skin.h"
#include "image/image.h"
#include "math/color.h"
#include "renderer/text_style.h"

namespace ZR {

class Window;

// A message box asked for by any thread, opened by the next update.
struct MsgBoxRequest {
  Str title, text;
  TextStylePtr style;
};
template <> struct IsRelocatable<MsgBoxRequest> : std::true_type {};

class GUIClass {
 public:
  // Settings.
  Bool windowFade = true;         // windows fade in and out
  Bool msgBoxFade = false;        // message boxes open hidden and fade in
  Flt windowFadeInSpeed = 9;      // fade progress per second
  Flt windowFadeOutSpeed = 6;
  Flt windowFadeScale = 0.85f;    // scale of a window drawn at fade 0
  Flt descDelay = 0.3f;           // seconds a pointer rests on a widget before its tooltip shows
  Flt clickVolume = 1;
  UID clickSound;                 // zero plays nothing

  // Shared images ("Gui/..."), each optional.
  ImagePtr imageShadow, imageDrag;  // drag: loaded, drawn by nothing (the GUI has no drag and drop)
  ImagePtr imageResizeX, imageResizeY, imageResizeLB, imageResizeLT, imageResizeRT, imageResizeRB;
  ImagePtr imageResizeColumn;

  GuiSkinPtr skin;  // the default skin: every widget without its own uses it
  UID skinId;       // its id; the game may change it before the display starts

  // Drawers the game may replace.
  void (*drawKeyboardHighlight)(GuiObj& obj, const Rect& rect, GuiSkin* skin);
  void (*drawDesc)(GuiObj* obj, const Vec2& pos, CChar* text, Bool mouse);
  void (*drawIMM)(GuiObj* obj);
  Char passwordChar = u'*';

  // The manager's pointers into the tree.
  GuiObj* kb = nullptr;       // keyboard focus
  GuiObj* ms = nullptr;       // mouse focus: follows msover only while no mouse button is held
  GuiObj* msover = nullptr;   // under the mouse this frame
  GuiObj* wheel = nullptr;    // takes the mouse wheel this frame
  Desktop* desktop = nullptr; // current desktop: the only one updated and drawn
  Window* window = nullptr;   // the window around the keyboard focus
  Window* windowOver = nullptr;     // the window around msover
  Window* menuBarWindow = nullptr;  // the nearest window around the focus with a menu bar
  GuiObj* menu = nullptr;     // innermost open menu
  GuiObj* descObj = nullptr;  // tooltip pending or shown, for the mouse
  GuiObj* touchDescObj = nullptr;  // and for a hovering touch
  Flt descTime = 0, touchDescTime = 0;  // application time the pointer came to rest
  Flt updateTime = 0;         // seconds the last update took
  Flt lightStep = 0;          // 14 x the frame's delta: highlights fall from 1 to 0 in 1/14 s
  Str passwordText;           // scratch of password text lines
  // Opens the message box of a request unless an equal one is open (the
  // dialogs fill it); without it requests stay queued.
  void (*msgBoxOpen)(const MsgBoxRequest& request) = nullptr;

  Mutex lock;                 // held by update and draw
  DeferredCallQueue calls{lock};
  Memx<Desktop> desktops{4};

  GUIClass();

  void create();  // the default skin, the shared images, the first desktop
  void del();     // message boxes (open or asked for), desktops and queued calls
  void update();
  void draw();

  // Widget callbacks run after the whole tree was updated, in the order queued.
  static void addFuncCall(void (*func)(Ptr user), Ptr user);
  static void addFuncCall(void (*func)());
  GuiObj* objAt(const Vec2& pos);     // the current desktop's hit test
  GuiObj* objectAt(const Vec2& pos) { return objAt(pos); }
  void playClickSound();
  // After a change of screen size: every desktop covers the new screen.
  void screenResized(Flt old_w, Flt old_h);
  Color borderColor() const;
  // Any thread.
  static void msgBox(const Str& title, const Str& text, const TextStylePtr& style);
  Bool kbTab();             // one Tab-key step of the keyboard focus
  void updateKbWindows();   // the active and menu-bar windows from the focus

  // Hook into tooltip drawing: the tooltip of obj at pos, shown once the
  // pointer rested since time (the default drawers' common step).
  void showDesc(GuiObj* obj, const Vec2& pos, Flt time, Bool mouse);
};
extern GUIClass GUI;

// The queue of message-box requests from any thread, and its lock.
extern Memc<MsgBoxRequest> MsgBoxRequests;
extern Mutex MsgBoxRequestLock;

// Puts the GUI into the display's start-up and shut (create, del, screen
// size changes) and fills the input's `GuiHook`.
void InstallGuiSteps();

} // namespace ZR
