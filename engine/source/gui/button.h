#pragma once
// Button: the clickable widget, and the building block of tabs, slide bars,
// region corners, window title bars, list columns and combo boxes. It draws
// a panel image of its skin record with an optional caption and image, and
// runs its user function when it acts.
//
// Two bytes say what the embedding widget wants: the mode (when it acts)
// and the skin kind (which skin record draws it; only kind 0 clicks).
//
//   mode        acts                                  on
//   Default     released over it, or a push request   held over it
//   Continuous  every frame held, or a push request   held
//   Toggle      pressed, or a push request            flips each time it acts
//   Immediate   pressed, or a push request            held, pressed or requested
//   other       never (inert)                         unchanged
//
// One routine (`update`) gathers the pointer state of the mouse, the Enter
// key and touches into held, pressed and released bits and a hover flag, and
// every mode reads only that; drawing reads only `on` and `lit`. The user
// function is queued on the GUI (run after the whole tree was updated)
// unless it is marked immediate.

#include "gui/gui_obj.h"
#include "gui/gui_skin.h"
#include "image/image.h"
#include "math/color.h"

namespace ZR {

namespace ButtonMode {
enum : Byte { Default, Continuous, Toggle, Immediate };
}

// The skin record that draws a button (kinds 7 to 16 are the ten tab records).
namespace ButtonSkinKind {
enum : Byte {
  Button,
  ComboBox,
  ListColumn,
  RegionCorner,
  SlideBarDecrease,
  SlideBarCenter,
  SlideBarIncrease,
  Tab,
  WindowBar1 = 17,
  WindowBar2,
  WindowClose,
};
}

class Button : public GuiObj {
 public:
  Byte mode = ButtonMode::Default;
  Bool sound = true;             // the click sound when acting
  Color imageColor{255, 255, 255, 255};
  Flt textAlign = 0;             // horizontal alignment of the caption (0 centred)
  Flt textScale = 1;             // factor on the skin record's text size
  Str text;
  ImagePtr image;
  GuiSkinPtr skin;               // null: the GUI's default skin
  Bool pushRequest = false;      // consumed by the next update
  Bool on = false;               // pressed look; the state in Toggle mode
  Bool vertical = false;         // panel and image turned a quarter turn
  Bool _kbFocus = true;          // may hold the keyboard focus
  Bool pixelAlign = true;
  Bool immediate = false;        // the user function runs at once instead of queued
  Byte skinKind = ButtonSkinKind::Button;
  Flt lit = 0;                   // highlight 0..1
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;

  Button() = default;
  Button& operator=(const Button& src);  // an empty source deletes this button
  ~Button() override;

  Button& create(const Str& text = Str());
  Button& func(void (*f)(Ptr user), Ptr user = nullptr, Bool immediate = false);
  Button& set(Bool on, Bool quiet = false);  // Toggle mode only
  Button& push() { pushRequest = true; return *this; }
  Button& kbFocus(Bool on);
  void call();  // the action: the click sound (kind 0, not Continuous), then the function

  // The skin that draws it: its own, else the GUI's default one (may be null).
  GuiSkin* skinUsed() const;
  // The caption's style and metrics for the button's height (or *height):
  // size = record text size x textScale x h, inset = record padding x h.
  // Null (size and inset untouched) without a skin.
  TextStyle* textStyle(Flt& size, Flt& inset, const Flt* height = nullptr) const;
  Flt textWidth(const Flt* height = nullptr) const;

  Button& del() override;
  Button& enabled(Bool on) override;
  Button& disabled(Bool on) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
};

// The skin record of a button kind; with *image the record's image part
// when the kind uses one (kinds 1, 3 to 6 and 17 to 19), else null.
const GuiSkin::Button& ButtonRecord(const GuiSkin& skin, Byte kind, const GuiSkin::ButtonImage** image = nullptr);

} // namespace ZR
