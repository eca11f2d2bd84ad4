#pragma once
// ComboBox: a button that opens a menu next to itself and shows the chosen
// element's text as its caption. The menu lies on the GUI's desktop (so it
// draws above everything) with the box as its owner. Applications give the
// menu elements (`Menu::create` from a tree) or their own columns over their
// records (`Menu::setColumns`, then the list's `setData`), set a function
// and read or set the chosen index, a visible row of the menu's list.
//
// The button part toggles: on opens the menu, off closes it; the box turns
// itself off when the menu was closed from elsewhere.
//
// A choice in the menu selects the top-level row that leads to it and shows
// the chosen element's name, taken from the menu's record of the choice and
// never by splitting the reported path, which may hold "/" or "\" inside a
// name ("HDMI/DP").
//
// A caption wider than its room (a device name may be any length) is drawn
// cut short with "…" at its end; `text` keeps the whole of it. The room is
// the button's text room less the arrow's width on both sides, since the
// caption is centred and must stay clear of the arrow.

#include "gui/button.h"
#include "gui/menu.h"

namespace ZR {

namespace ComboBoxFlag {
enum : Int {
  Wheel = 1,      // the mouse wheel steps the choice
  KeepText = 2,   // choosing does not change the caption
};
}

class ComboBox : public Button {
 public:
  Int flags = ComboBoxFlag::Wheel;
  Flt menuAlign = 1;        // of the opened menu: 1 left edges aligned, -1 right edges
  Menu menu;                // owner: the box
  Bool immediate = false;   // the user function runs at once instead of queued
  Int index = -1;           // chosen visible row of the menu's list, -1 none
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;  // called when the choice changes

  ComboBox() = default;
  ~ComboBox() override;

  // On an empty box the button is made too (shown, default size, toggling);
  // a loaded box keeps what its record gave.
  ComboBox& create();
  // An index outside the rows chooses -1. The same index again only
  // refreshes the caption.
  ComboBox& set(Int index, Bool quiet = false);
  // The last row whose first data column reads match (any case), shown as
  // shown.
  ComboBox& setByName(const Str& match, const Str& shown);
  ComboBox& func(void (*f)(Ptr user), Ptr user = nullptr, Bool immediate = false);
  ComboBox& clearData();
  // The next row in dir that is no disabled element and opens no sub-menu.
  void step(Int dir);
  // The width the caption may take, and the caption as drawn in it.
  Flt captionRoom() const;
  Str shownText() const;

  ComboBox& del() override;
  ComboBox& rect(const Rect& r) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;

 private:
  Str caption(Int row);
  void choose(Int row, const Str& shown);
  void changed();
  static void OpenOrClose(Ptr box);
  static void ChooseByPath(const Str& path, Ptr box);
};

} // namespace ZR
