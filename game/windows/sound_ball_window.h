#pragma once
// The sound-ball window: while the player edits a sound ball, its pitch,
// volume and route speed as knobs, the route's loop mode as three radio
// boxes, the route button (the route shown, and editable by clicks in the
// world, or not), and the two automation buttons, which open the pitch or
// the volume curve in a second window ("graphWindow") with a graph and a
// rate knob.
//
// Knob changes reach the ball at once (the sound-ball editor sends pitch
// and volume); route and curve edits set the ball's dirty flags, from which
// the ball sends them. A curve of fewer than two points is deleted when its
// graph closes, and its knob works again; one of two or more plays on the
// ball and disables its knob. A route keeps at most 10 positions: a click
// within 1.0 of one removes it, an eleventh is refused with the notice.
//
// The heads-up display shows its sound-ball part while the window is open
// and its graph part while a graph is. Main thread only.

#include "game/windows/game_window.h"
#include "game/windows/graph.h"
#include "game/windows/knob.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/text.h"
#include "math/vec.h"

class soundRoute;

namespace gui {

struct soundBallWindowClass : gameWindow {
  static constexpr ZR::Flt RightInset = 1.55f;     // the window's left edge from the screen's right edge
  static constexpr ZR::Int MaxRoutePoints = 10;
  static constexpr ZR::Flt RouteReach = 1.0f;      // a click this near a route position removes it

  parts::knob pitchKnob;
  parts::knob volumeKnob;
  ZR::Button* pitchAuto = nullptr;
  ZR::Button* volAuto = nullptr;
  ZR::CheckBox* modeForward = nullptr;
  ZR::CheckBox* modeFollow = nullptr;
  ZR::CheckBox* modeLoop = nullptr;
  ZR::Button* setPath = nullptr;
  parts::graph* graph = nullptr;
  parts::knob routeSpeedKnob;
  soundRoute* route = nullptr;          // the selected ball's, not owned
  ZR::Text* soundName = nullptr;
  ZR::Bool created = false;
  ZR::Window* graphWindow = nullptr;
  parts::knob rateKnob;
  ZR::Bool rateChanged = false;         // the rate knob moved while a graph was open
  ZR::Bool pitchGraphOpen = false;
  ZR::Bool volumeGraphOpen = false;
  parts::graphPoints* curve = nullptr;  // what the graph edits (the graph holds its address)

  void create();   // once; nothing when the file does not load
  void release();  // back as the program starts
  void load();     // the controls from the selected ball
  void open();     // for the selected ball, at the screen's top right
  void close();    // the open curve marked dirty when it was edited
  void reset();    // name cleared, knobs at 0
  void updateMarker();  // once a frame: the graph's play position
  void routeClick(const ZR::Vec& pos);
  void refreshAutomation();
  ZR::Bool isOpen() const { return isVisible(); }

  // The controls' actions.
  void onKnob(parts::knob* turned);
  void onPitch();
  void onVolume();
  void onRouteSpeed();
  void onRate();
  void onMode(ZR::CheckBox* clicked);
  void onSetPath();
  void onAutomation(ZR::Bool pitch);  // "pitchAuto" (true) or "volAuto"
};
extern soundBallWindowClass soundBallWindow;

} // namespace gui
