#pragma once
// GuiCustom: the base of widgets the application draws and updates itself
// (it overrides `update` and `draw`, which do nothing here). Its record
// says whether it may take the keyboard focus.

#include "gui/gui_obj.h"

namespace ZR {

class GuiCustom : public GuiObj {
 public:
  Bool kbFocus = false;  // may hold the keyboard focus

  GuiCustom() = default;
  ~GuiCustom() override;

  GuiCustom& create(Ptr user = nullptr);  // visible, type 5
  GuiCustom& del() override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
};

} // namespace ZR
