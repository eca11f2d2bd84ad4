#pragma once
// The global Display on the headless device (EGL on llvmpipe), with every
// hook and seam emptied for the test and everything restored afterwards:
// the display's settings, its state cache, the hooks and the application's
// flags and window fields.

#include <gtest/gtest.h>

#include "app/application.h"
#include "core/exit.h"
#include "graphics/display.h"
#include "graphics/renderer_hook.h"
#include "graphics/vr.h"

namespace ZR::DisplayTest {

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override {
    flags_ = AppCore.flags;
    language_ = AppCore.language;
    AppCore.flags |= APPF_SOFTWARE_DEVICE;  // the tests' device is llvmpipe
    hook_ = DisplayHook;
    renderer_ = RendererSeam;
    DisplayHook = DisplayHooks();
    RendererSeam = RendererHook();
    window_pos_ = Application.window_pos;
    window_size_ = Application.window_size;
    desktop_size_ = Application.desktop_size;
    work_area_ = Application.work_area;
    maximized_ = Application.maximized;
    active_ = Application.active;
  }
  void TearDown() override {
    Display.del();
    static_cast<DisplayState&>(Display) = DisplayState();
    Display.modeTry(0, 0, 0);  // without a device these only store
    Display.res.set(0, 0);
    Display.sync(true);
    Display.gamma(0);
    Display.densityByte(127);
    Display.samples(1);
    Display.maxTexSize = 0;
    Display.refreshWanted = 0;
    Display.modes.clear();
    Display.lostCallback = Display.resetCallback = nullptr;
    Display.adapterName.clear();
    DisplayHook = hook_;
    RendererSeam = renderer_;
    Application.window_pos = window_pos_;
    Application.window_size = window_size_;
    Application.desktop_size = desktop_size_;
    Application.work_area = work_area_;
    Application.maximized = maximized_;
    Application.active = active_;
    AppCore.flags = flags_;
    AppCore.language = language_;
  }
  // Starts the display; false (with the test failed) when it did not.
  Bool start() {
    EXPECT_TRUE(Display.create());
    return Display.created();
  }

 private:
  UInt flags_ = 0;
  Int language_ = 0;
  DisplayHooks hook_;
  RendererHook renderer_;
  IntVec2 window_pos_, window_size_, desktop_size_;
  RectI work_area_;
  Bool maximized_ = false, active_ = false;
};

} // namespace ZR::DisplayTest
