/*
 * Runs the ten effect windows from one body of code, with the layout table deciding which knobs
 * each one has. create loads a window's file and ties its widgets to the window, and open then
 * copies the selected object's values into them. After that a turned knob arrives in onKnob and a
 * clicked box in onBox, which pass the value to the selected object or to dspEditor. release
 * returns the window to its state before create.
 */
#include "game/windows/effect_windows.h"

#include "core/global_order.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_editors.h"
#include "game/windows/building_assets.h"
#include "game/windows/effect_layouts.h"
#include "graphics/display.h"
#include "gui/slider.h"

using namespace ZR;

namespace gui {

effectWindow effectWindows[10] ZR_GLOBAL(BuildingWindows);

namespace {

dspWorldObject* Selected() { return dspEditor.selected(); }

} // namespace

effectWindow* effectWindowOf(Int effect_type) {
  return effect_type >= 0 && effect_type < 10 ? &effectWindows[effect_type] : nullptr;
}

// Each knob and box carries its window in its user pointer, so one
// callback serves all ten windows.
void effectWindow::create(Int effect_type) {
  const char16_t* const* names = nullptr;
  Int count = effectLayouts::Knobs(effect_type, names);
  // The count is tested first: it is 0 for a type outside 0..9, so such a type never indexes the
  // asset array.
  if (!count || !load(buildingAssets::effectWindows[effect_type])) return;
  effectType = effect_type;
  knobCount = count;
  for (Int i = 0; i < count; i++) {
    Slider* slider = objs.find<Slider>(names[i], GO_SLIDER);
    // A name missing from the file leaves its knob unassigned but keeps its index, so the later
    // knobs still match their parameters.
    if (!slider) continue;
    parts::knob& k = knobs[i];
    k.assign(*slider);
    k.user = this;
    k.func([](Ptr knob) {
      parts::knob* turned = static_cast<parts::knob*>(knob);
      effectWindow* w = static_cast<effectWindow*>(turned->user);
      // The index is the knob's distance from the start of the array, so only elements of knobs
      // may use this callback.
      w->onKnob(Int(turned - w->knobs));
    }, &k);
    window->add(k);
    slider->hide();
    k.showDots(true);
  }
  for (Int i = 0; i < Boxes; i++) {
    lfo[i] = objs.find<CheckBox>(Str(u"lfo") + (i + 1), GO_CHECKBOX);
    if (!lfo[i]) continue;
    lfo[i]->user = this;
    lfo[i]->func([](Ptr box) {
      CheckBox* clicked = static_cast<CheckBox*>(box);
      static_cast<effectWindow*>(clicked->user)->onBox(clicked);
    }, lfo[i]);
  }
  addToDesktop();
}

void effectWindow::release() {
  // The knobs are members that were added to a window belonging to objs, so they go before the set
  // does.
  for (parts::knob& k : knobs) k.del();
  objs.del();
  window = nullptr;
  for (CheckBox*& b : lfo) b = nullptr;
  effectType = -1;
  knobCount = 0;
}

void effectWindow::open() {
  if (!window) return;
  window->pos(Vec2(Display.w() - RightInset, Display.h()));
  if (dspWorldObject* o = Selected()) {
    knobs[0].set(o->range - 0.1f, true);
    // With nine knobs, i runs 1..7 and reads parameters[0..6], leaving knobs[8] for the frequency.
    for (Int i = 1; i < knobCount - 1; i++) knobs[i].set(o->parameters[i - 1], true);
    knobs[knobCount - 1].set(o->frequency, true);
    for (CheckBox* b : lfo)
      if (b) b->set(false, true);
    Int box = BoxOfShape(o->type);
    if (box >= 0 && lfo[box]) lfo[box]->set(true, true);
  }
  show();
}

void effectWindow::onKnob(Int index) {
  if (index < 0 || index >= knobCount) return;
  Flt v = knobs[index].value;
  if (index == 0) {
    // Written directly: the range goes out when the object is deselected.
    if (dspWorldObject* o = Selected()) o->range = v + 0.1f;
  } else if (index == knobCount - 1) {
    dspEditor.setFreq(v);
  } else {
    dspEditor.setParm(index - 1, v);
  }
}

void effectWindow::onBox(CheckBox* clicked) {
  Int at = -1;
  for (Int i = 0; i < Boxes; i++) {
    if (lfo[i]) lfo[i]->set(false, true);
    if (lfo[i] == clicked) at = i;
  }
  if (at < 0) return;
  // The loop cleared this box too, so clicking the lit box leaves it lit.
  clicked->set(true, true);
  dspEditor.setType(ShapeOfBox(at));
}

} // namespace gui
