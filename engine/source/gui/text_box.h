#pragma once
// TextBox: a placeholder box, drawn white with a black outline whatever
// its skin. It has no text, no input and no file record of its own (it
// saves and loads as a plain widget).

#include "gui/gui_obj.h"
#include "gui/gui_skin.h"

namespace ZR {

class TextBox : public GuiObj {
 public:
  GuiSkinPtr skin;  // kept, never read

  TextBox() = default;
  ~TextBox() override;

  TextBox& del() override;
  void draw(const GuiParentContext& ctx) override;
  Bool load(File& f, const Str& path) override;  // the base record, then type 16
};

} // namespace ZR
