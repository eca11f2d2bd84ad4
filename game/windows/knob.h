#pragma once
// A rotary knob: a `ZR::Slider` (value 0..1, its callback) drawn as a
// round face with a pointer and a ring of eleven value dots, and turned by
// dragging the mouse sideways: one screen unit of horizontal travel is the
// whole range, vertical travel does nothing. It takes no wheel and no keys
// (the Slider's update never runs), but keeps the Slider's hit test.
//
// Windows make knobs from the Sliders of their GUI object files
// (`assign`), add them to the window and hide the Slider.
//
// The pointer and the dots stand at the angle 2.44 + 4.54 (1 - v) radians
// (counter-clockwise, y up): lower left at 0, straight up at 0.5, lower
// right at 1.

#include "gui/slider.h"
#include "image/image.h"

namespace gui::parts {

class knob : public ZR::Slider {
 public:
  ZR::Bool grabbing = false;  // being dragged
  ZR::Flt lastMouseX = 0;     // mouse x at the last drag step
  ZR::Bool _showDots = true;  // draw the ring of value dots

  knob();
  ~knob() override;

  // A loaded Slider's state, skin, value and callback, without its parent;
  // an empty Slider deletes the knob.
  knob& assign(const ZR::Slider& slider);
  knob& showDots(ZR::Bool on);

  // The angle of the pointer or a dot at value v.
  static ZR::Flt Angle(ZR::Flt v) { return 2.44f + 4.54f * (1 - v); }

  // Lets go of the images the draws hold too: a knob lives as long as its
  // window's record, past the image cache's contents (the display's end
  // empties it), and a handle kept would later release whatever image took
  // its place there.
  knob& del() override;
  void update(const ZR::GuiParentContext& ctx) override;
  void draw(const ZR::GuiParentContext& ctx) override;
  // Starts a drag when the left button is pressed over the knob, ends it
  // when the button is up.
  virtual void grabTest(const ZR::GuiParentContext& ctx);

 private:
  ZR::ImagePtr face_, pointer_, dotLit_, dotUnlit_;  // required again every draw
};

} // namespace gui::parts
