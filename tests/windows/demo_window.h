#pragma once
// The demo windows of the generated content as a game window of the
// tests' own: created the way every game window is (the set's Windows as
// stack windows, its GuiCustom objects as graphs), its Slider "knob"
// replaced by a knob, its graph showing a curve of its own, its "close"
// button hiding it.

#include <gtest/gtest.h>

#include "game/windows/game_window.h"
#include "game/windows/graph.h"
#include "game/windows/knob.h"
#include "gui/button.h"
#include "gui/gui_objs.h"
#include "gui/slider.h"

namespace ZR::GameTest {

struct DemoWindow : gui::gameWindow {
  Button* close = nullptr;
  gui::parts::knob knob;
  gui::parts::graph* graph = nullptr;
  gui::parts::graphPoints points;
  gui::parts::graphPoints* curve = &points;

  // False when the file did not load.
  Bool create(const UID& file) {
    gui::replaceClass<gui::parts::graph>(objs, GO_CUSTOM);
    if (!load(file)) return false;
    close = &objs.get<Button>(u"close", GO_BUTTON);
    close->func([](Ptr self) { static_cast<DemoWindow*>(self)->hide(); }, this);
    if (Slider* slider = objs.find<Slider>(u"knob", GO_SLIDER)) {
      knob.assign(*slider);
      window->add(knob);
      slider->hide();
    }
    if ((graph = objs.find<gui::parts::graph>(u"graph", GO_CUSTOM))) {
      points.New() = Vec2(0, 0.2f);
      points.New() = Vec2(0.4f, 0.9f);
      graph->setData(&curve);
    }
    addToDesktop();
    return true;
  }
};

} // namespace ZR::GameTest
