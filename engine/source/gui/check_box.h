#pragma once
// CheckBox: a two-state switch with a third, mixed look that only its file
// record (or the program) sets. It toggles when pressed (not on release),
// tapped, or by the space key while it holds the keyboard focus, plays the
// click sound and runs its user function, queued on the GUI unless marked
// immediate. Toggling and `set` clear the mixed look.

#include "gui/gui_obj.h"
#include "gui/gui_skin.h"

namespace ZR {

class CheckBox : public GuiObj {
 public:
  GuiSkinPtr skin;          // null: the GUI's default skin
  Bool on = false;
  Bool mixed = false;       // drawn in the mixed look
  Bool immediate = false;   // the user function runs at once instead of queued
  Bool kbFocus = false;     // may hold the keyboard focus
  Flt lit = 0;              // highlight 0..1
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;

  CheckBox() = default;
  ~CheckBox() override;

  CheckBox& func(void (*f)(Ptr user), Ptr user = nullptr, Bool immediate = false);
  // Quiet: no click sound and no function. Setting the value it has while
  // mixed still clears the mixed look (and notifies).
  CheckBox& set(Bool on, Bool quiet = false);
  GuiSkin* skinUsed() const;

  CheckBox& del() override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;

 private:
  void toggle();
  void notify();
};

} // namespace ZR
