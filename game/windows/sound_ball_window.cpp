/*
 * Ties knobs, radio boxes and one shared curve graph to the sound ball selected in
 * soundBallEditor. The selection is fetched afresh through Ball() and may be null, so the actions
 * test it first. Control callbacks reach the window through the global soundBallWindow, and curves
 * and route are edited in place inside the ball, with dirty flags raised on it. pitchGraphOpen and
 * volumeGraphOpen tell whose curve the graph and rate knob are showing; at most one of them is
 * true.
 */
#include "game/windows/sound_ball_window.h"

#include <initializer_list>

#include "core/global_order.h"
#include "game/items/item_editors.h"
#include "game/items/sound_ball.h"
#include "game/windows/building_assets.h"
#include "game/windows/hud.h"
#include "game/windows/notice.h"
#include "graphics/display.h"
#include "gui/slider.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui {

soundBallWindowClass soundBallWindow ZR_GLOBAL(BuildingWindows);

namespace {

object::soundBall* Ball() { return soundBallEditor.selected(); }

// A Slider of the file made a knob of the window it names.
void MakeKnob(GuiObjs& objs, parts::knob& k, CChar* name, Window& into) {
  Slider* slider = objs.find<Slider>(name, GO_SLIDER);
  // Without the slider the knob is never added to a window, but the member still exists, so code
  // that sets it needs no test.
  if (!slider) return;
  k.assign(*slider);
  // The knob passes its own address, by which onKnob recognises it; this works because the knobs
  // are members of the global window and do not move.
  k.func([](Ptr turned) { soundBallWindow.onKnob(static_cast<parts::knob*>(turned)); }, &k);
  slider->hide();
  into.add(k);
  k.showDots(true);
}

void ShowImage(Button* b, const UID& image) {
  if (b) FindAsset(b->image, image, "sound-ball window");
}

// Returned by reference, so callers change the ball's own curve.
automationGraph& Curve(object::soundBall& b, Bool pitch) { return pitch ? b.pitchCurve() : b.volumeCurve(); }
Bool& Dirty(object::soundBall& b, Bool pitch) { return pitch ? b.pitchDirty : b.volumeDirty; }

} // namespace

void soundBallWindowClass::create() {
  if (created) return;
  // The replacement must come before the load, so that the file's custom object is built as the
  // parts::graph that is looked up below.
  replaceClass<parts::graph>(objs, GO_CUSTOM);
  // created is set only at the end, so a failed load can be tried again by a later call.
  if (!gameWindow::load(buildingAssets::soundBallWindow)) return;
  graphWindow = &objs.get<Window>(u"graphWindow", GO_WINDOW);
  graphWindow->hide();
  MakeKnob(objs, pitchKnob, u"pitchKnob", *window);
  MakeKnob(objs, volumeKnob, u"volumeknob", *window);
  MakeKnob(objs, routeSpeedKnob, u"routespeed", *window);
  MakeKnob(objs, rateKnob, u"speedKnob", *graphWindow);
  soundName = objs.find<Text>(u"soundname", GO_TEXT);
  // Addresses of the members, so the loop can fill them in as well as set up the boxes.
  CheckBox** boxes[3] = {&modeForward, &modeFollow, &modeLoop};
  CChar* box_names[3] = {u"modeforward", u"modefollow", u"modeloop"};
  for (Int i = 0; i < 3; i++) {
    CheckBox* b = *boxes[i] = objs.find<CheckBox>(box_names[i], GO_CHECKBOX);
    if (!b) continue;
    b->func([](Ptr box) { soundBallWindow.onMode(static_cast<CheckBox*>(box)); }, b);
    b->set(i == 0, true);
  }
  if ((pitchAuto = objs.find<Button>(u"pitchAuto", GO_BUTTON)))
    pitchAuto->func([](Ptr) { soundBallWindow.onAutomation(true); });
  if ((volAuto = objs.find<Button>(u"volAuto", GO_BUTTON))) volAuto->func([](Ptr) { soundBallWindow.onAutomation(false); });
  if ((setPath = objs.find<Button>(u"setPath", GO_BUTTON))) setPath->func([](Ptr) { soundBallWindow.onSetPath(); });
  if ((graph = objs.find<parts::graph>(u"graphregion", GO_CUSTOM))) graph->showMarker = true;
  created = true;
  addToDesktop();
}

void soundBallWindowClass::release() {
  // The graph has to let go of the curve before objs deletes it and the members are cleared.
  if (graph) graph->setData(nullptr);
  // The knobs are members rather than objects of objs, so they are deleted separately, before the
  // windows they were added to.
  for (parts::knob* k : {&pitchKnob, &volumeKnob, &routeSpeedKnob, &rateKnob}) k->del();
  objs.del();
  window = graphWindow = nullptr;
  pitchAuto = volAuto = setPath = nullptr;
  modeForward = modeFollow = modeLoop = nullptr;
  graph = nullptr;
  route = nullptr;
  soundName = nullptr;
  curve = nullptr;
  created = rateChanged = pitchGraphOpen = volumeGraphOpen = false;
}

void soundBallWindowClass::load() {
  if (object::soundBall* b = Ball()) {
    pitchKnob.set(b->pitch, true);
    volumeKnob.set(b->volume, true);
    Str name;
    if (soundName) soundName->set(soundBallEditor.soundName(name));
    routeSpeedKnob.set(b->route.speed(), true);
    route = &b->route;
    if (!route->path.points.elms()) route->resetTo(b->pos());  // the route starts where the ball stands
    // The index is the loop mode, an order unlike the one in create(): mode 2 switches on
    // modeFollow.
    CheckBox* boxes[3] = {modeForward, modeLoop, modeFollow};  // by loop mode 0, 1, 2
    for (CheckBox* box : boxes)
      if (box) box->set(false, true);
    Int mode = b->routeMode();
    // A mode outside 0..2 leaves all three boxes off.
    if (mode >= 0 && mode < 3 && boxes[mode]) boxes[mode]->set(true, true);
  } else {
    if (soundName) soundName->set(Str());
    pitchKnob.set(0, true);
    volumeKnob.set(0, true);
  }
  // Edit marks left from another ball would otherwise be charged to this one when a graph closes.
  if (graph) graph->changed = false;
  rateChanged = false;
}

void soundBallWindowClass::open() {
  if (!window) return;
  window->pos(Vec2(Display.w() - RightInset, Display.h()));
  show();
  // The graph window sits flush right, directly under the main one: with a screen top of 1.0 and a
  // main window 0.5 high, its top is at 0.5.
  graphWindow->pos(Vec2(Display.w() - graphWindow->_rect.w(), Display.h() - window->_rect.h()));
  refreshAutomation();
  if (object::soundBall* b = Ball()) {
    // Hidden at each opening, to agree with the "off" image given to the route button below.
    b->route.visible = false;
    Int mode = b->routeMode();
    if (modeLoop) modeLoop->set(mode == 1, true);
    if (modeFollow) modeFollow->set(mode == 2, true);
    if (modeForward) modeForward->set(mode == 0, true);
  }
  ShowImage(setPath, buildingAssets::routeOff);
  hud.showPart15(true);
}

void soundBallWindowClass::close() {
  if (!window) return;
  hide();
  object::soundBall* b = Ball();
  if (b && graph && (graph->changed || rateChanged)) {
    // The open flags decide which curve was edited, so this has to happen before they are cleared
    // further down.
    if (pitchGraphOpen) b->pitchDirty = true;
    else if (volumeGraphOpen) b->volumeDirty = true;
    graph->changed = false;
    rateChanged = false;
  }
  graphWindow->fadeOut();
  hud.showPart16(false);
  pitchGraphOpen = volumeGraphOpen = false;
  curve = nullptr;
  // The points belong to the ball, so the graph must not keep hold of them once the window is
  // closed.
  if (graph) graph->setData(nullptr);
  hud.showPart15(false);
}

void soundBallWindowClass::reset() {
  if (soundName) soundName->set(Str());
  pitchKnob.set(0, true);
  volumeKnob.set(0, true);
}

void soundBallWindowClass::updateMarker() {
  object::soundBall* b = Ball();
  if (!b || !graph) return;
  if (volumeGraphOpen) graph->marker = b->volumePhase;
  else if (pitchGraphOpen) graph->marker = b->pitchPhase;
}

void soundBallWindowClass::routeClick(const Vec& pos) {
  object::soundBall* b = Ball();
  // A window that is fading out may still count as visible, so clicks are refused during that time
  // as well.
  if (!b || !isVisible() || window->hiding()) return;
  soundRoute& r = b->route;
  // Removal is tried before the limit, so a full route can still be thinned out. With 10
  // positions, a click 0.4 from one leaves 9, while a click 3.0 from all of them is refused. The
  // first position within reach goes, not the nearest.
  for (Int i = 0; i < r.path.points.elms(); i++)
    if (Dist(r.path.points[i].pos, pos) < RouteReach) {
      r.removePoint(i);
      b->routePointsDirty = true;
      return;
    }
  if (r.path.points.elms() >= MaxRoutePoints) {
    notice.show(u"There is a maximum of 10 route positions!");
    return;
  }
  r.addPoint(pos);
  b->routePointsDirty = true;
}

void soundBallWindowClass::refreshAutomation() {
  object::soundBall* b = Ball();
  if (!b) return;
  struct {
    Button* button;
    parts::knob& knob;
    automationGraph& curve;
  } rows[2] = {{pitchAuto, pitchKnob, b->pitchCurve()}, {volAuto, volumeKnob, b->volumeCurve()}};
  for (auto& row : rows) {
    // One point is enough to disable the knob, so it is also locked while a newly opened graph
    // holds just its starting point.
    Bool on = row.curve.points.elms() > 0;
    ShowImage(row.button, on ? buildingAssets::automationOn : buildingAssets::automationOff);
    row.knob.disabled(on);
  }
}

/******************************************************************************/
// Actions

void soundBallWindowClass::onKnob(parts::knob* turned) {
  if (turned == &pitchKnob) onPitch();
  else if (turned == &volumeKnob) onVolume();
  else if (turned == &routeSpeedKnob) onRouteSpeed();
  else if (turned == &rateKnob) onRate();
}

void soundBallWindowClass::onPitch() {
  if (object::soundBall* b = Ball()) b->setPitch(pitchKnob.value);
}

void soundBallWindowClass::onVolume() {
  if (object::soundBall* b = Ball()) b->setVolume(volumeKnob.value);
}

void soundBallWindowClass::onRouteSpeed() {
  if (object::soundBall* b = Ball()) b->setRouteSpeed(routeSpeedKnob.value);
}

void soundBallWindowClass::onRate() {
  object::soundBall* b = Ball();
  if (!b || !(pitchGraphOpen || volumeGraphOpen)) return;
  // One of the two graphs is open here, so a false pitchGraphOpen means the volume curve.
  Curve(*b, pitchGraphOpen).base = rateKnob.value;
  rateChanged = true;
}

void soundBallWindowClass::onMode(CheckBox* clicked) {
  if (!clicked) return;
  // The box has already changed its state when this runs: off means the active one was clicked,
  // and it is switched back on.
  if (!clicked->on) {  // radio buttons: the one that is on stays on
    clicked->set(true, true);
    return;
  }
  CheckBox* boxes[3] = {modeForward, modeLoop, modeFollow};  // loop modes 0, 1, 2
  // Stays -1 when the box is none of the three, and the ball's mode is then left alone.
  Int mode = -1;
  for (Int i = 0; i < 3; i++) {
    if (boxes[i] == clicked) mode = i;
    else if (boxes[i]) boxes[i]->set(false, true);
  }
  if (object::soundBall* b = Ball(); b && mode >= 0) b->setRouteMode(mode);
}

void soundBallWindowClass::onSetPath() {
  object::soundBall* b = Ball();
  if (!b) return;
  b->route.visible = !b->route.visible;
  ShowImage(setPath, b->route.visible ? buildingAssets::routeOn : buildingAssets::routeOff);
}

void soundBallWindowClass::onAutomation(Bool pitch) {
  object::soundBall* b = Ball();
  if (!b || !graphWindow) return;
  Bool& this_open = pitch ? pitchGraphOpen : volumeGraphOpen;
  Bool& other_open = pitch ? volumeGraphOpen : pitchGraphOpen;
  automationGraph& mine = Curve(*b, pitch);
  automationGraph& other = Curve(*b, !pitch);
  // Read before either branch resets the marks. They belong to the graph open at this moment,
  // which may be the other one.
  Bool edited = graph && (graph->changed || rateChanged);
  auto clearEdited = [&] {
    if (graph) graph->changed = false;
    rateChanged = false;
  };
  if (this_open) {
    graphWindow->fadeOut();
    hud.showPart16(false);
    this_open = false;
    curve = nullptr;
    if (graph) graph->setData(nullptr);
    // Opening a graph adds a starting point; if no second one was placed, the curve is emptied
    // here and refreshAutomation enables the knob again.
    if (mine.points.elms() < 2) mine.points.clear();
    if (edited) {
      Dirty(*b, pitch) = true;
      clearEdited();
    }
  } else {
    if (other_open && other.points.elms() < 2) other.points.clear();
    if (edited) {
      // Switching graphs credits the edits to the one being left: pressing "pitchAuto" over an
      // edited volume graph sets volumeDirty.
      Dirty(*b, !pitch) = true;
      clearEdited();
    }
    graphWindow->fadeIn();
    hud.showPart16(true);
    this_open = true;
    other_open = false;
    rateKnob.set(mine.base, true);
    // An empty curve starts with one point at x 0 holding the current value, so the graph has
    // something to show and edit.
    if (!mine.points.elms()) mine.points.New() = Vec2(0, pitch ? pitchKnob.value : b->volume);
    curve = &mine.points;
    if (graph) graph->setData(&curve);
  }
  // Runs last, since both curves may have gained or lost points above.
  refreshAutomation();
}

} // namespace gui
