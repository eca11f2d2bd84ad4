#pragma once
// What the input devices and the window ask of the GUI, filled in by the GUI
// once it exists. A null hook is an absent GUI: no object is under any
// point, nothing has the keyboard focus, nothing drags and nothing scrolls.

#include "core/types.h"

namespace ZR {

struct Vec2;
class GuiObj;

// GUI object types the input code tells apart.
enum : Byte {
  GO_BUTTON = 1,
  GO_CHECKBOX = 2,
  GO_COMBOBOX = 3,
  GO_REGION = 11,
  GO_SLIDEBAR = 12,
  GO_SLIDER = 13,
  GO_TABS = 14,
  GO_TEXTBOX = 16,
  GO_TEXTLINE = 17,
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
