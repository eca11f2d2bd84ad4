#include "game/windows/video_options.h"

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "game/client/config.h"
#include "game/client/game_start.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/login_menu.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/list_column.h"
#include "renderer/renderer.h"

using namespace ZR;

namespace gui {

// A login-screen window like the account windows, built in their place.
videoOptionsClass videoOptions ZR_GLOBAL(AccountWindows);

namespace {

Str ModeText(CPtr record) {
  const IntVec2& mode = *static_cast<const IntVec2*>(record);
  return Str() + mode.x + u" x " + mode.y;
}

CChar* ProfileText(configProfile p) {
  switch (p) {
    case configProfile::Saved: return u"Settings: as saved";
    case configProfile::Software: return u"Settings: light profile for the software renderer";
    default: return u"Settings: defaults";
  }
}

// Both menus' buttons placed for the new screen size.
void LayOutMenus() {
  if (GameMenuSeam.layout) GameMenuSeam.layout();
  loginMenu.layout();
}

} // namespace

void videoOptionsClass::applyDetail(Flt v) {
  Display.grassDensity(v);
  Display.grassRange(Flt(Int(v * 40)));
  Display.maxLights(Byte(Int(v * 8 + 1)));
  Display.viewRange(v * 60 + 40);
}

void videoOptionsClass::create() {
  if (!load(assetIds::videoOptions)) return;
  fullscreen = &objs.get<CheckBox>(u"fullscreen", GO_CHECKBOX);
  resolution = &objs.get<ComboBox>(u"resolution", GO_COMBOBOX);
  brightness = &objs.get<Slider>(u"brightness", GO_SLIDER);
  contrast = &objs.get<Slider>(u"contrast", GO_SLIDER);
  shadows = &objs.get<CheckBox>(u"shadows", GO_CHECKBOX);
  bloom = &objs.get<Slider>(u"bloom", GO_SLIDER);
  detail = &objs.get<Slider>(u"detail", GO_SLIDER);
  invert = &objs.get<CheckBox>(u"invert", GO_CHECKBOX);
  render = &objs.get<CheckBox>(u"render", GO_CHECKBOX);
  headBob = &objs.get<CheckBox>(u"headBob", GO_CHECKBOX);
  demoMode = &objs.get<CheckBox>(u"demoMode", GO_CHECKBOX);
  profile = objs.find<Text>(u"profile", GO_TEXT);
  if (profile) profile->set(ProfileText(config.profile));
  window->hide();
  window->flag = 0;  // neither moved nor resized
  window->order(1);  // among the windows; menus stay above it

  // Unticked, the window takes the size the resolution box shows (not the
  // size a window had before, or the default one of a program that started
  // full screen); at the monitor's size it is as large a window as the
  // monitor lets one be.
  fullscreen->func([](Ptr) {
    videoOptionsClass& w = videoOptions;
    config.FullScreen = w.fullscreen->on;
    Int shown = w.resolution->index;
    if (config.FullScreen || !InRange(shown, w.modes.elms())) Display.full(config.FullScreen, false);
    else Display.mode(w.modes[shown].x, w.modes[shown].y, 0);
    LayOutMenus();
  });
  fullscreen->set(config.FullScreen, true);

  // The monitor's modes, and the size in use among them in its order: a
  // window's own size (800 x 600 on a larger monitor) is no monitor mode,
  // and the box shows the mode in use.
  modes.clear();
  for (Int i = 0; i < Display.modes.elms(); i++) modes.New() = Display.modes[i];
  if (Display.res.x > 0 && Display.res.y > 0) DisplayModesAdd(modes, &Display.res, 1);
  modeIndex = 0;
  for (Int i = 0; i < modes.elms(); i++)
    if (modes[i] == Display.res) modeIndex = i;
  ListColumn column(ModeText, ListColumnWidth::Larger, u"Function");  // as wide as the box, or the longest mode
  resolution->menu.setColumns(&column, 1, true);
  static_cast<_List&>(resolution->menu.list).setData(modes.data(), modes.elms(), Int(sizeof(IntVec2)));
  resolution->func([](Ptr) {
    videoOptionsClass& w = videoOptions;
    Int i = w.resolution->index;
    if (i == w.modeIndex || !InRange(i, w.modes.elms())) return;
    w.modeIndex = i;
    config.ResolutionX = w.modes[i].x;
    config.ResolutionY = w.modes[i].y;
    Display.mode(config.ResolutionX, config.ResolutionY, -1);
    LayOutMenus();
  });
  resolution->set(modeIndex, true);

  brightness->func([](Ptr) {
    config.Brightness = 2 * videoOptions.brightness->value;
    Display.hdrExposure(config.Brightness);
  });
  contrast->func([](Ptr) {
    config.Contrast = 2 * videoOptions.contrast->value;
    Display.hdrContrast(config.Contrast);
  });
  bloom->func([](Ptr) {
    config.Bloom = 2 * videoOptions.bloom->value;
    Display.bloomScale(config.Bloom);
    ApplySoftwareForms();
  });
  brightness->set(config.Brightness / 2, true);
  contrast->set(config.Contrast / 2, true);
  bloom->set(config.Bloom / 2, true);

  detail->func([](Ptr) {
    config.Detail = videoOptions.detail->value;
    applyDetail(config.Detail);
    ApplySoftwareForms();
  });
  // The stored level applies after the first GUI update, changed or not.
  detail->set(config.Detail, true);
  GUI.addFuncCall(detail->_func, detail->funcUser);

  shadows->func([](Ptr) {
    config.Shadows = videoOptions.shadows->on;
    Display.shadowMode(config.Shadows ? 1 : 0);
  });
  invert->func([](Ptr) { config.MouseInvert = videoOptions.invert->on; });
  render->func([](Ptr) {
    config.DeferredRendering = videoOptions.render->on;
    Renderer.setType(config.DeferredRendering ? RT_DEFERRED : RT_SIMPLE);
  });
  headBob->func([](Ptr) { config.headBob = videoOptions.headBob->on; });
  demoMode->func([](Ptr) { config.DemoMode = videoOptions.demoMode->on; });
  shadows->set(config.Shadows, true);
  invert->set(config.MouseInvert, true);
  render->set(config.DeferredRendering, true);
  headBob->set(config.headBob, true);
  demoMode->set(config.DemoMode, true);
  addToDesktop();
}

void videoOptionsClass::release() {
  objs.del();
  window = nullptr;
  fullscreen = shadows = invert = render = headBob = demoMode = nullptr;
  resolution = nullptr;
  brightness = contrast = bloom = detail = nullptr;
  profile = nullptr;
  modes.clear();
  modeIndex = 0;
}

void videoOptionsClass::hide() {
  saveSettings();
  gameWindow::hide();
}

} // namespace gui
