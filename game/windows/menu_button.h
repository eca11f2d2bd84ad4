#pragma once
// A text-only button of the in-game menu and the toolbars: no panel and no
// image, only its caption in the game's menu font, growing while the
// pointer is over it (the button's highlight) and coloured by its on
// state. It clicks as any `ZR::Button`.

#include "gui/button.h"
#include "renderer/text_style.h"

namespace gui::parts {

class menuButton : public ZR::Button {
 public:
  static constexpr ZR::Color OnColor{0, 113, 188, 255}, OffColor{82, 39, 36, 255};
  static constexpr ZR::Byte Shadow = 69;
  static constexpr ZR::Flt LitGrowth = 0.02f;  // added to the size at full highlight
  // The login screen's and the in-game menu's columns of these run along
  // the screen's left edge, this far from it, wide enough for the longest
  // caption: the windows the menus open stand right of them.
  static constexpr ZR::Flt ColumnLeft = 0.05f, ColumnRight = 0.95f;

  ZR::TextStyle style;         // the plain default style until drawn, then the menu font's
  ZR::Flt baseSize = 0.1f;     // text size without highlight

  menuButton();
  menuButton& del() override;  // also lets go of the font
  void draw(const ZR::GuiParentContext& ctx) override;
};

} // namespace gui::parts
