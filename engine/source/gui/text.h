#pragma once
// Text: a label that draws its text with a text style, optionally with
// colour and shadow spans stored in its GUI object file. It takes no input.
// Its style is its own, else the `text` style of its skin or of the GUI's
// default skin; without any it draws nothing. Every change of the text
// through `set` or `clear` drops the spans, so a relabelled widget draws in
// the style's own colours.

#include "gui/gui_obj.h"
#include "gui/gui_skin.h"
#include "renderer/text_codes.h"
#include "renderer/text_style.h"

namespace ZR {

class Text : public GuiObj {
 public:
  Byte autoLine = 0;        // line breaking (AutoLine) handed to the style
  TextStylePtr style;       // own text style
  GuiSkinPtr skin;          // own skin, only to find a style when style is null
  Str text;
  Memc<TextCodeSpan> spans; // over text, sorted by position

  Text() = default;
  ~Text() override;

  Text& create(const Str& text, const TextStylePtr& style = TextStylePtr());
  Text& set(const Str& text);
  Text& clear();
  Int spanCount() const { return spans.elms(); }
  TextStyle* textStyle() const;

  Text& del() override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
};

} // namespace ZR
