#pragma once
// The DSP effect windows: while the player edits a DSP object with its
// settings shown, the window of the object's effect type shows the
// object's settings as knobs: its range, the effect's parameters and the
// rate of its LFO, with six check boxes "lfo1".."lfo6" for the LFO's shape.
// The ten windows (one per effect type) are one family: they differ only
// in their GUI object file and their list of parameter knobs, so one type
// driven by a table of knob layouts serves them all:
//
//   type  window            parameter knobs (parm1, parm2, ...)
//   0     ring modulator    frequencyknob
//   1     low pass          frequencyknob
//   2     high pass         frequencyknob
//   3     band pass         frequencyknob qknob
//   4     sweep filter      frequencyknob speedknob depthknob
//   5     granulator        frequencyknob lengthknob pitchknob gainknob
//   6     phaser            frequencyknob widthknob
//   7     delay             freq1knob freq2knob freq3knob gain1knob gain2knob gain3knob
//   8     high-pass delay   as 7, then frequencyknob (parm7)
//   9     low-pass delay    as 7, then frequencyknob (parm7)
//
// Every list begins with "rangeknob" and ends with "lfoknob". The range
// knob shows range - 0.1 and writes the range directly (sent when the
// object is deselected); every other knob and the boxes go through the DSP
// editor's setters, which mark the edit as changed. Opening sets the
// controls quietly: it sends and marks nothing.
//
// The boxes act as radio buttons: "lfo1" is shape 2, "lfo2" shape 1,
// "lfo3".."lfo6" shapes 3..6; a shape outside 1..6 shows all six off.
// Main thread only.

#include "game/windows/game_window.h"
#include "game/windows/knob.h"
#include "gui/check_box.h"

namespace gui {

struct effectWindow : gameWindow {
  static constexpr ZR::Int MaxKnobs = 9;  // range, seven parameters, LFO rate
  static constexpr ZR::Int Boxes = 6;
  // The top-left corner sits this far left of the screen's right edge.
  static constexpr ZR::Flt RightInset = 1.55f;

  ZR::Int effectType = -1;               // 0..9 once created
  ZR::Int knobCount = 0;                 // of the layout: range, parameters, LFO rate
  parts::knob knobs[MaxKnobs];           // in the order of the layout
  ZR::CheckBox* lfo[Boxes] = {};         // "lfo1".."lfo6"

  void create(ZR::Int effect_type);  // nothing when the file does not load
  void release();
  void open();   // at the screen's top right; the selected object's values set quietly
  void close() { hide(); }

  // The LFO shape of box i (0..5) and the box of a shape (-1: none).
  static ZR::Int ShapeOfBox(ZR::Int box) { return box == 0 ? 2 : box == 1 ? 1 : box + 1; }
  static ZR::Int BoxOfShape(ZR::Int shape) { return shape == 1 ? 1 : shape == 2 ? 0 : shape >= 3 && shape <= 6 ? shape - 1 : -1; }

  void onKnob(ZR::Int index);         // index into knobs
  void onBox(ZR::CheckBox* clicked);  // the radio behaviour, then the shape
};

// The window of each effect type, 0..9.
extern effectWindow effectWindows[10];
// The window of an effect type; null outside 0..9.
effectWindow* effectWindowOf(ZR::Int effect_type);

} // namespace gui
