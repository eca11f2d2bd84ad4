#pragma once
// GuiImage: a widget that draws one image, stretched over its rectangle or
// fitted into it with its aspect kept, with an optional outline. It takes
// no input. A new one takes its outline colour from the GUI's default skin.

#include "graphics/display_state.h"
#include "gui/gui_obj.h"
#include "image/image.h"
#include "math/color.h"

namespace ZR {

class GuiImage : public GuiObj {
 public:
  Bool fit = false;                 // keep the image's aspect inside the rectangle
  Byte alphaMode = Byte(AlphaMode::Blend);  // blend mode while the image draws
  Color rectColor{0, 0, 0, 0};      // outline; none while its alpha is 0
  Color color{255, 255, 255, 255};  // multiplied into the image
  Color colorAdd{0, 0, 0, 0};       // added to the image
  ImagePtr image;

  GuiImage() = default;
  ~GuiImage() override;

  GuiImage& create(const ImagePtr& image = ImagePtr());
  GuiImage& set(const ImagePtr& image);

  GuiImage& del() override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
};

} // namespace ZR
