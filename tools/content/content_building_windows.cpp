// The building windows' content: the GUI object files of the ten DSP
// effect windows (the knobs of each type's list as Sliders with a caption
// below, the six LFO shape boxes), of the sound-ball window with its graph
// window, and of the building tool, and the images of the route and
// automation buttons and of the four tools, drawn here. Positions are
// screen units in each window's client coordinates (y up from the client
// area's top-left corner).

#include "tools/content/content_building_windows.h"

#include <cmath>

#include "game/windows/building_assets.h"
#include "game/windows/effect_layouts.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/gui_custom.h"
#include "gui/slider.h"
#include "gui/text.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/gui/gui_style.h"
#include "tools/gui/gui_writer.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;

constexpr Int MaxKnobs = 9, LfoBoxes = 6;
constexpr Int KnobsPerRow = 3;
// A label is a row of text tall; it spans the knob's step, centred under it.
constexpr Flt KnobSize = 0.22f, KnobStep = 0.32f, LabelHeight = GuiTool::GuiStyle::RowHeight, SettingsWidth = 1.08f;
constexpr Flt KnobRow = KnobSize + LabelHeight + 0.03f;  // a knob row's top to the next's

// A knob made by hand, like the check boxes: its create looks for the
// skin's images.
void KnobSlider(Slider& s, const Rect& r, Flt value = 0.5f) {
  s.type = GO_SLIDER;
  s._visible = true;
  s.rect(r);
  s.set(value, true);
}

// The caption under a knob: its name without "knob".
Str KnobCaption(const char16_t* name) {
  Str s(name);
  if (s.length() > 4) s = Str(s).clip(s.length() - 4);
  return s;
}

/******************************************************************************/
// The effect windows: the knobs in rows of three, the LFO boxes below. A
// settings window opens 1.55 left of the screen's right edge, beside the
// building tool (at most 0.46 wide): it is at most 1.1 wide, so that the
// tool's buttons stay in reach.

Bool AddEffectWindow(PakWriter& pak, Int type, Str8& error) {
  static const char16_t* const Titles[10] = {u"Ring modulator", u"Low pass",        u"High pass", u"Band pass",
                                             u"Sweep filter",   u"Granulator",      u"Phaser",    u"Delay",
                                             u"High-pass delay", u"Low-pass delay"};
  const char16_t* const* names = nullptr;
  Int count = effectLayouts::Knobs(type, names);
  Int rows = (count + KnobsPerRow - 1) / KnobsPerRow;
  Flt boxes_y = -0.05f - rows * KnobRow;
  Window window;
  window.create(At(0, 0, SettingsWidth, GuiTool::GuiStyle::WindowHeight(-boxes_y + LabelHeight)), Titles[type]);
  Slider knobs[MaxKnobs];
  Text labels[MaxKnobs];
  CheckBox boxes[LfoBoxes];
  Text box_labels[LfoBoxes];
  Text lfo;
  GuiFile file;
  Int w = file.add(u"window", window);
  for (Int i = 0; i < count; i++) {
    Flt x = 0.05f + KnobStep * (i % KnobsPerRow), y = -0.05f - (i / KnobsPerRow) * KnobRow;
    KnobSlider(knobs[i], At(x, y, KnobSize, KnobSize));
    Flt label_w = KnobStep - 0.01f;
    MakeText(labels[i], KnobCaption(names[i]), At(x + (KnobSize - label_w) / 2, y - KnobSize - 0.01f, label_w, LabelHeight));
    file.add(names[i], knobs[i], w);
    file.add(Str(names[i]) + u"Label", labels[i], w);
  }
  MakeText(lfo, u"LFO", At(0.05f, boxes_y, 0.14f, LabelHeight));
  file.add(u"lfoLabel", lfo, w);
  for (Int i = 0; i < LfoBoxes; i++) {
    Flt x = 0.19f + 0.13f * i;
    MakeCheck(boxes[i], At(x, boxes_y, 0.07f, 0.07f));
    // The digit between its box and the next (0.13 on).
    MakeText(box_labels[i], Str() + (i + 1), At(x + 0.075f, boxes_y, 0.05f, LabelHeight));
    file.add(Str(u"lfo") + (i + 1), boxes[i], w);
    file.add(Str(u"lfo") + (i + 1) + u"Label", box_labels[i], w);
  }
  return file.save(pak, buildingAssets::effectWindows[type], error);
}

/******************************************************************************/
// The sound-ball window and its graph window

Bool AddSoundBallFile(PakWriter& pak, Str8& error) {
  Window window, graph_window;
  window.create(At(0, 0, SettingsWidth, 1.0f), u"Sound");
  graph_window.create(At(0, 0, 1.5f, 0.75f), u"Automation");
  Text name;
  MakeText(name, u"", At(0.05f, -0.03f, 0.98f, 0.07f));
  Slider pitch, volume, speed, rate;
  Text pitch_label, volume_label, speed_label, rate_label;
  KnobSlider(pitch, At(0.05f, -0.13f, KnobSize, KnobSize));
  KnobSlider(volume, At(0.35f, -0.13f, KnobSize, KnobSize));
  KnobSlider(speed, At(0.65f, -0.13f, KnobSize, KnobSize), 0);
  MakeText(pitch_label, u"pitch", At(0.03f, -0.36f, 0.26f, LabelHeight));
  MakeText(volume_label, u"volume", At(0.33f, -0.36f, 0.26f, LabelHeight));
  MakeText(speed_label, u"speed", At(0.63f, -0.36f, 0.26f, LabelHeight));
  Button pitch_auto, vol_auto, set_path;
  MakeButton(pitch_auto, u"", At(0.1f, -0.45f, 0.12f, 0.12f)).desc(u"Pitch automation");
  MakeButton(vol_auto, u"", At(0.4f, -0.45f, 0.12f, 0.12f)).desc(u"Volume automation");
  MakeButton(set_path, u"", At(0.88f, -0.15f, 0.15f, 0.15f)).desc(u"Edit the route");
  CheckBox modes[3];
  Text mode_labels[3];
  const char16_t* mode_names[3] = {u"modeforward", u"modefollow", u"modeloop"};
  const char16_t* mode_captions[3] = {u"forward", u"both ways", u"loop"};
  // A text is centred in its room: each caption's room a little wider than
  // the caption, so that all three start the same way from their boxes.
  const Flt caption_widths[3] = {0.25f, 0.33f, 0.15f};
  for (Int i = 0; i < 3; i++) {
    // forward and loop on one line, both ways under forward
    Flt x = i == 2 ? 0.55f : 0.05f, y = i == 1 ? -0.76f : -0.65f;
    MakeCheck(modes[i], At(x, y, 0.07f, 0.07f));
    MakeText(mode_labels[i], mode_captions[i], At(x + 0.09f, y, caption_widths[i], LabelHeight));
  }
  GuiCustom graph;
  graph.create();
  graph.rect(At(0.05f, -0.05f, 1.05f, 0.55f));
  KnobSlider(rate, At(1.18f, -0.1f, KnobSize, KnobSize));
  MakeText(rate_label, u"rate", At(1.16f, -0.33f, 0.26f, LabelHeight));

  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"soundname", name, w);
  file.add(u"pitchKnob", pitch, w);
  file.add(u"volumeknob", volume, w);
  file.add(u"routespeed", speed, w);
  file.add(u"pitchLabel", pitch_label, w);
  file.add(u"volumeLabel", volume_label, w);
  file.add(u"speedLabel", speed_label, w);
  file.add(u"pitchAuto", pitch_auto, w);
  file.add(u"volAuto", vol_auto, w);
  file.add(u"setPath", set_path, w);
  for (Int i = 0; i < 3; i++) {
    file.add(mode_names[i], modes[i], w);
    file.add(Str(mode_names[i]) + u"Label", mode_labels[i], w);
  }
  Int g = file.add(u"graphWindow", graph_window);
  file.add(u"graphregion", graph, g);
  file.add(u"speedKnob", rate, g);
  file.add(u"rateLabel", rate_label, g);
  return file.save(pak, buildingAssets::soundBallWindow, error);
}

/******************************************************************************/
// The building tool, 0.46 wide: two tool rows, delete under them. Items
// that do not turn show "config" where "rotate" sits for a block, and snap
// moves up into the place of "rotateSide".

Bool AddBuildToolFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(0, 0, 0.46f, GuiTool::GuiStyle::WindowHeight(0.4f)), u"Tool");
  Button move, vertical, rotate, side, snap, config, del;
  MakeButton(move, u"", At(0.02f, -0.03f, 0.2f, 0.11f)).desc(u"Move (R)");
  MakeButton(vertical, u"", At(0.23f, -0.03f, 0.2f, 0.11f)).desc(u"Up and down (T)");
  MakeButton(rotate, u"", At(0.02f, -0.16f, 0.2f, 0.11f)).desc(u"Rotate (F)");
  MakeButton(side, u"", At(0.23f, -0.16f, 0.2f, 0.11f)).desc(u"Rotate sideways (G)");
  // The captions drawn smaller, to fit the narrow buttons ("Delete" is the widest).
  MakeButton(snap, u"Snap", At(0.23f, -0.29f, 0.2f, 0.11f)).desc(u"Snap (hold Left Ctrl: off)");
  MakeButton(config, u"Edit", At(0.02f, -0.16f, 0.2f, 0.11f)).desc(u"Settings");
  MakeButton(del, u"Delete", At(0.02f, -0.29f, 0.2f, 0.11f));
  for (Button* b : {&snap, &config, &del}) b->textScale = 0.65f;
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"move", move, w);
  file.add(u"vertical", vertical, w);
  file.add(u"rotate", rotate, w);
  file.add(u"rotateSide", side, w);
  file.add(u"snap", snap, w);
  file.add(u"config", config, w);
  file.add(u"delete", del, w);
  return file.save(pak, buildingAssets::buildToolWindow, error);
}

/******************************************************************************/
// Images: white marks on clear pictures, so that a button's colour tints them.

constexpr Int IconSize = 32;

// A line of the given thickness from (x0, y0) to (x1, y1), in pixels.
void Line(Picture& p, Flt x0, Flt y0, Flt x1, Flt y1, Flt thick, const Color& c) {
  Flt dx = x1 - x0, dy = y1 - y0, len2 = dx * dx + dy * dy;
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++) {
      Flt px = x + 0.5f - x0, py = y + 0.5f - y0;
      Flt t = len2 > 0 ? Min(Max((px * dx + py * dy) / len2, 0.0f), 1.0f) : 0;
      Flt ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= thick * thick * 0.25f) p.at(x, y) = c;
    }
}

// A ring of the given radius and thickness, from angle a0 to a1 (radians).
void Arc(Picture& p, Flt r, Flt thick, Flt a0, Flt a1, const Color& c) {
  Flt centre = p.w * 0.5f;
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++) {
      Flt dx = x + 0.5f - centre, dy = centre - (y + 0.5f);
      Flt d = std::hypot(dx, dy), a = std::atan2(dy, dx);
      if (a < 0) a += 6.2831853f;
      if (std::fabs(d - r) <= thick * 0.5f && a >= a0 && a <= a1) p.at(x, y) = c;
    }
}

Picture Clear() { return Picture(IconSize, IconSize, Color(255, 255, 255, 0)); }

Picture MoveIcon() {  // a cross: the horizontal plane
  Picture p = Clear();
  Color w(255, 255, 255, 255);
  Line(p, 4, 16, 28, 16, 3, w);
  Line(p, 16, 4, 16, 28, 3, w);
  return p;
}
Picture VerticalIcon() {  // an up and down arrow
  Picture p = Clear();
  Color w(255, 255, 255, 255);
  Line(p, 16, 3, 16, 29, 3, w);
  Line(p, 16, 3, 10, 10, 3, w), Line(p, 16, 3, 22, 10, 3, w);
  Line(p, 16, 29, 10, 22, 3, w), Line(p, 16, 29, 22, 22, 3, w);
  return p;
}
Picture RotateIcon(Bool side) {  // most of a ring; sideways a flat one
  Picture p = Clear();
  Color w(255, 255, 255, 255);
  if (side) {
    Line(p, 4, 12, 28, 12, 3, w), Line(p, 4, 20, 28, 20, 3, w);
    Line(p, 4, 12, 4, 20, 3, w), Line(p, 28, 12, 28, 20, 3, w);
  } else {
    Arc(p, 11, 3, 0.6f, 6.2f, w);
  }
  return p;
}
// A wave of automation: bright when on, grey when off.
Picture CurveIcon(const Color& c) {
  Picture p = Clear();
  for (Int x = 2; x < IconSize - 2; x++) {
    Flt y0 = 16 - 9 * std::sin((x - 2) * 0.35f), y1 = 16 - 9 * std::sin((x - 1) * 0.35f);
    Line(p, Flt(x), y0, Flt(x + 1), y1, 3, c);
  }
  return p;
}
// A route of three points joined by lines.
Picture RouteIcon(const Color& c) {
  Picture p = Clear();
  Line(p, 5, 26, 15, 8, 2.5f, c), Line(p, 15, 8, 27, 20, 2.5f, c);
  Arc(p, 3, 3, 0, 6.3f, c);
  return p;
}

} // namespace

Bool AddBuildingWindowContent(PakWriter& pak, Str8& error) {
  for (Int type = 0; type < 10; type++)
    if (!AddEffectWindow(pak, type, error)) return false;
  Color on(255, 190, 60, 255), off(140, 140, 150, 255);
  return AddSoundBallFile(pak, error) && AddBuildToolFile(pak, error) &&
         AddPicture(pak, buildingAssets::routeOn, RouteIcon(on), error) &&
         AddPicture(pak, buildingAssets::routeOff, RouteIcon(off), error) &&
         AddPicture(pak, buildingAssets::automationOn, CurveIcon(Color(80, 230, 120, 255)), error) &&
         AddPicture(pak, buildingAssets::automationOff, CurveIcon(off), error) &&
         AddPicture(pak, buildingAssets::toolImages[0], MoveIcon(), error) &&
         AddPicture(pak, buildingAssets::toolImages[1], VerticalIcon(), error) &&
         AddPicture(pak, buildingAssets::toolImages[2], RotateIcon(false), error) &&
         AddPicture(pak, buildingAssets::toolImages[3], RotateIcon(true), error);
}

} // namespace ZR::ContentTool
