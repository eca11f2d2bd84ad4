#pragma once
// The GUI as a user meets it, for every GUI test that needs input: a real
// window on SDL's offscreen driver (the window's size is the render target's,
// so window pixels name target pixels), the input devices fed by SDL events
// the test pushes, a clock the test moves by hand, and the real display on
// the window's OpenGL context with the shader runtime's and the GUI's steps,
// so that the display's start creates the GUI. The GUI's data is the
// default set: the build's default font and text style copied into the
// test's folder and `zr_guidata` run there (`installData`; a harness on
// other content, such as the game's, puts its own in place).
//
// The GUI draws into a target of the window's size bound as the renderer's
// target. A frame (`frame`): the window's events pumped, the clock moved,
// the input devices updated, `GUI.update` and what the program's own update
// adds after it (`afterGuiUpdate`), the target cleared, what the program
// draws under the GUI (`drawUnderGui`) and `GUI.draw`, the devices cleared.
// The frame is not presented: nothing reads the window's own picture, and
// on the offscreen driver a present copied the unused back buffer onto the
// window and then slept out the rest of a 60 Hz period (the display is
// synced, as in the game), most of a window test's wall time and a third
// of a large window's frame. A wait whose end alone is looked at
// (`settleFrames`) draws only its last frame. Pixels are read
// back from the target (`at`, y down) and pictures saved under the build
// folder's screenshots/gui/ (`save`); `pxRect` places widgets in target
// pixels.

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/shell_fixture.h"
#include "build_paths.h"
#include "gui/gui.h"
#include "gui/gui_skin.h"
#include "gui_fixture.h"
#include "renderer/draw_fixture.h"
#include "tools/gui/gui_data.h"

namespace ZR::GuiTest {

class Harness : public DrawTest::Fixture {
 protected:
  Int W = 256, H = 256;  // the window's size; a test's fixture may set others before SetUp

  void SetUp() override {
    DrawTest::Fixture::SetUp();
    gui_hook_ = GuiHook;
    test::StartClock();
    if (HasFatalFailure()) return;
    AppCore.flags |= APPF_SOFTWARE_DEVICE;  // the tests' device is llvmpipe
    AppDisplay = &Display;
    Display.modeTry(W, H, 0);  // no device yet: the window's size to be
    test::StartWindow();
    if (HasFatalFailure()) return;

    installData();
    if (HasFatalFailure()) return;

    InstallGuiSteps();
    started_ = true;
    ASSERT_TRUE(start(W, H, background));  // the display on the window; it creates the GUI

    test::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    for (Int i = 0; i < 10; i++) frame();  // steady frames: the delta of a 60 Hz loop
    ASSERT_TRUE(Application.active);
  }

  void TearDown() override {
    if (started_) {
      GUI.del();
      Renderer.rtClear();  // pooled targets (a window's capture) go with this display
      GuiSkins.del();
      TextStyles.del();
      Fonts.del();
      Images.del();
    }
    DrawTest::Fixture::TearDown();
    GuiHook = gui_hook_;
    test::StopShell();
  }

  // The GUI's data, in the test's folder before the display starts: the
  // default set. A harness on other content puts its own in place.
  virtual void installData() {
    std::filesystem::create_directories("Gui");
    for (CChar8* f : {"Default.font", "Default.txds"})
      std::filesystem::copy_file(BuildPath("/Gui/") + f, std::string("Gui/") + f);
    ASSERT_EQ(std::system((GuidataProgram() + " . > /dev/null").c_str()), 0);
  }
  // What a program's own update does after the GUI's in a frame, and what
  // it draws under the GUI (nothing here).
  virtual void afterGuiUpdate() {}
  virtual void drawUnderGui() {}

  // One pass of the main loop with the GUI, ms milliseconds after the last;
  // drawn false: its update alone.
  void frame(Long ms = 16, Bool drawn = true) {
    Application.pump();
    test::Now += ms * 1000000;
    Time.update();
    InputDevices.update();
    GUI.update();
    afterGuiUpdate();
    if (drawn) drawFrame();
    InputDevices.clear();
  }
  // n frames, ms apart, of which only the last is drawn: a wait (a window's
  // fade, a slide) whose end alone is looked at. Drawing is most of a large
  // window's frame; what a frame draws leaves nothing that a later update
  // reads (a fixture's `drawUnderGui` only draws), so the GUI ends as after
  // n whole frames.
  void settleFrames(Int n, Long ms = 16) {
    for (Int i = 0; i < n; i++) frame(ms, i == n - 1);
  }
  // The frame's drawing.
  void drawFrame() {
    bind();
    clear(background);
    Display.alpha(AlphaMode::Blend);  // as the renderer's frame leaves it
    drawUnderGui();
    GUI.draw();
    Batcher.end();
    Display.clip(nullptr);
  }
  // Pointer and keys as SDL events, in target pixels; they arrive with the
  // next frame.
  static void move(Int x, Int y) { test::PushMotion(x, y, 1, 1); }
  static void button(Bool down, Int x, Int y, Uint8 b = SDL_BUTTON_LEFT) { test::PushButton(b, down, x, y); }
  static void key(Byte k, Bool down) { test::PushKey(k, down); }
  // Wheel notches (y up, x right) and typed text.
  static void wheel(Flt y, Flt x = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = test::WindowId();
    e.wheel.preciseX = x, e.wheel.preciseY = y;
    e.wheel.x = Int(x), e.wheel.y = Int(y);
    test::Push(e);
  }
  static void type(CChar8* utf8) { test::PushText(utf8); }
  // The pointer moved to (x, y), then a press and a release there, a frame each.
  void click(Int x, Int y) {
    move(x, y);
    frame();
    button(true, x, y);
    frame();
    button(false, x, y);
    frame();
  }

  // The screen rectangle of target pixels [x0, x1) x [y0, y1), y down.
  static Rect pxRect(Int x0, Int y0, Int x1, Int y1) { return screen(x0, y0, x1, y1); }
  void save(CChar8* name) const { EXPECT_TRUE(SaveScreenshot(target, "gui", name)); }

  Color background{0, 0, 0, 255};

 private:
  GuiHooks gui_hook_;
  Bool started_ = false;
};

} // namespace ZR::GuiTest
