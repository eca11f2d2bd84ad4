#pragma once
// Progress: a value from 0 to 1 shown as a filled bar, horizontal or
// vertical by its shape (a vertical bar fills from the bottom), with an
// optional whole percentage or three-decimal number in its middle. It takes
// no input.

#include "gui/gui_obj.h"
#include "gui/gui_skin.h"

namespace ZR {

namespace ProgressMode {
enum : Byte { NoText, Percent, Number };  // any other value writes the number
}

class Progress : public GuiObj {
 public:
  Byte mode = ProgressMode::NoText;
  GuiSkinPtr skin;  // null: the GUI's default skin
  Flt value = 0;    // 0..1

  Progress() = default;
  ~Progress() override;

  Progress& set(Flt value);  // clamped to 0..1
  GuiSkin* skinUsed() const;
  Str text() const;  // what the bar writes in its mode (empty for NoText)

  Progress& del() override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
};

} // namespace ZR
