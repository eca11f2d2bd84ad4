#pragma once
// What the input devices and the window ask of the GUI, filled in by the GUI
// once it exists. A null hook is an absent GUI: no object is under any
// point, nothing has the keyboard focus, nothing drags and nothing scrolls.

#include "core/types.h"

namespace ZR {

struct Vec2;
class GuiObj;

// The type code of every GUI object (one byte; 0 is an empty object that
// belongs to no tree). The input code tells some of them apart; the GUI
// dispatches every container question on them.
enum GuiObjType : Byte {
  GO_NONE = 0,
  GO_BUTTON = 1,
  GO_CHECKBOX = 2,
  GO_COMBOBOX = 3,
  GO_MENU = 4,
  GO_CUSTOM = 5,
  GO_DESKTOP = 6,
  GO_IMAGE = 7,
  GO_LIST = 8,
  GO_MENU_BAR = 9,
  GO_PROGRESS = 10,
  GO_REGION = 11,
  GO_SLIDEBAR = 12,
  GO_SLIDER = 13,
  GO_TABS = 14,
  GO_TEXT = 15,
  GO_TEXTBOX = 16,
  GO_TEXTLINE = 17,
  GO_VIEWPORT = 18,
  GO_WINDOW = 19,
  GO_TAB = 20,
  GO_NUM = 21,
};

struct GuiHooks {
  GuiObj* (*objectAt)(const Vec2& position) = nullptr;  // the object under a screen position
  Byte (*focusType)() = nullptr;                        // type of the keyboard focus; 0 when none
  Int (*dragTouch)() = nullptr;                         // engine id of the touch the GUI drags an element with; 0 when none
  Byte (*type)(GuiObj* obj) = nullptr;                  // the object's type byte
  // From obj up through its parents, the first region with an active
  // horizontal or vertical slide bar; null when none.
  GuiObj* (*scrollRegion)(GuiObj* obj) = nullptr;
  // A region's slide bar on an axis (0 horizontal, 1 vertical), from the
  // pair it uses (its own, or one stored outside it); null when it has none.
  GuiObj* (*slideBar)(GuiObj* region, Int axis) = nullptr;
  GuiObj* (*regionView)(GuiObj* region) = nullptr;
  // obj is inner or one of inner's ancestors (parents, and the owner of a menu).
  Bool (*contains)(GuiObj* obj, GuiObj* inner) = nullptr;
  // Immediate: moves the bar's offset by delta at once; otherwise starts or
  // extends a smooth scroll.
  void (*scroll)(GuiObj* slide_bar, Flt delta, Bool immediate) = nullptr;
};
extern GuiHooks GuiHook;

GuiObj* ScrollRegionOf(GuiObj* obj);
// The region's horizontal (x) or vertical (y) slide bar scrolls by delta.
void RegionScrollX(GuiObj* region, Flt delta, Bool immediate);
void RegionScrollY(GuiObj* region, Flt delta, Bool immediate);

} // namespace ZR
