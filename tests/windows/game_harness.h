#pragma once
// The game as a player meets its windows, for every game-window and item
// test: the GUI harness of the GUI's tests (tests/gui/gui_harness.h: a real
// window on SDL's offscreen driver, input from pushed SDL events, a driven
// clock, the display on OpenGL 4.5 over llvmpipe) started on the game's
// content. The archives `zr_content` wrote into the build folder are copied
// into the test's temporary folder and layered into the pak set as the game
// adds them, and the GUI starts with the game's skin id, so windows load
// from the generated GUI object files by their asset ids.
//
// One frame (`frame`): the pushed SDL events taken in, the clock moved, the
// input devices and the GUI updated, the game's per-frame work
// (`afterGuiUpdate`), the target cleared and drawn, presented, read back by
// `at`. `shot` saves the frame as screenshots/<folder>/<name>.png in the
// build folder (tests of items pass "items"). `startServer` starts the
// local world server as a process of its own, on free ports on the
// loopback, for tests that talk to it.
//
// The game's windows are globals that outlive a test: the harness's end
// puts every set a test registered with `own` back to empty, and the global
// state of the windows (the popups, the notice, the window stack, the exit request)
// back as the program starts.

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "build_paths.h"
#include "core/pak.h"
#include "game/client/config.h"
#include "game/client/asset_ids.h"
#include "game/client/exit_request.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"
#include "game/windows/window_stack.h"
#include "gui/gui_objs.h"
#include "gui/gui_harness.h"
#include "screenshot.h"
#include "tools/world_server/world_server_process.h"

namespace ZR::GameTest {

// Settings a test starts from and leaves behind: the defaults, with a
// password store that keeps nothing (`begin`); the default record again and
// the store the test found (`end`).
struct FreshSettings {
  ConfigPasswordHook saved;
  void begin() {
    saved = ConfigPasswordSeam;
    ConfigPasswordSeam.save = [](const Str&, const Str&) { return true; };
    ConfigPasswordSeam.load = [](const Str&) { return Str(); };
    config = configRecord();
  }
  void end() {
    config = configRecord();
    ConfigPasswordSeam = saved;
  }
};

class Harness : public GuiTest::Harness {
 protected:
  Harness() { W = 512, H = 384; }  // a fixture may set others in its constructor

  void SetUp() override {
    exitRequested = false;
    GuiTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    // SDL's offscreen screen is 1024 x 768: a window at least as large takes
    // the whole screen, keeps the screen's 4:3 and stretches it over the
    // window. The game is looked at as on a monitor of the window's shape.
    if (Display.full()) Display.aspectRatio(Flt(W) / H);
  }

  void TearDown() override {
    for (GuiObjs* set : owned_) set->del();  // before the GUI and the caches they refer to
    owned_.clear();
    release();
    ResetPopups();
    gui::notice = gui::noticeClass();
    // Every window a test made is gone, and with it its place in the stack.
    EXPECT_EQ(gui::windowStack::list(gui::windowStack::MainList).elms(), 0);
    EXPECT_EQ(gui::windowStack::list(gui::windowStack::DialogueList).elms(), 0);
    gui::windowStack::switchList(gui::windowStack::MainList);
    server_.reset();
    if (Display.aspectRatioWanted() != 0) Display.aspectRatio(0);
    GuiTest::Harness::TearDown();
    Paks.del();
    GUI.skinId = skin_id_;
    exitRequested = false;
  }

  // The content as the game finds it beside the program.
  void installData() override {
    std::filesystem::create_directories("Bin");
    for (CChar8* pak : {"Bin/Engine.pak", "Bin/Project.pak"}) {
      std::filesystem::copy_file(BuildPath("/") + pak, pak);
      ASSERT_TRUE(Paks.addTry(Str(Str8(pak))())) << pak;
    }
    skin_id_ = GUI.skinId;
    GUI.skinId = assetIds::guiSkin;
  }

  // The renderer's pass shaders the build wrote, beside the GUI harness's
  // "Main": meshes and materials choose their techniques as they load.
  static void linkPassShaders() {
    namespace fs = std::filesystem;
    fs::create_directories("Shader/4");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(BuildPath()) / "Shader/4"))
      if (e.path().filename() != "Main") fs::create_symlink(e.path(), fs::path("Shader/4") / e.path().filename());
  }

  // Sets emptied at the test's end (they must live until then: the
  // globals' and the fixture's); what else the test's globals need
  // (`release`, run after them).
  void own(GuiObjs& set) { owned_.push_back(&set); }
  virtual void release() {}

  void shot(CChar8* name, CChar8* folder = "game") const { EXPECT_TRUE(SaveOpaqueScreenshot(target, folder, name)); }

  // The world stands at noon unless the test gives another hour: what a
  // test reads off the world (its colours, its light, the sun's place) must
  // not depend on the hour of the day it runs at, which the server would
  // take from the clock.
  ZR::Test::WorldServerProcess& startServer(const ZR::Test::ServerOptions& options = ZR::Test::ServerOptions()) {
    ZR::Test::ServerOptions at = options;
    if (at.hour_of_day < 0) at.hour(12);
    at.clockAhead();  // the fixture's frames pass 50 ms of game time in a few real ones
    server_ = std::make_unique<ZR::Test::WorldServerProcess>(at);
    return *server_;
  }

  ZR::Test::WorldServerProcess* serverProcess() const { return server_.get(); }

  // The target pixel at a screen position, and a click (pointer moved
  // there, pressed, released, a frame each) at the centre of a widget.
  IntVec2 pixel(const Vec2& screen) const {
    return IntVec2(Int((screen.x + Display.w()) / (2 * Display.w()) * W),
                   Int((Display.h() - screen.y) / (2 * Display.h()) * H));
  }
  void clickOn(const GuiObj& obj) {
    IntVec2 p = pixel(obj.screenRect().center());
    click(p.x, p.y);
  }

  // The four popups back as the program starts: nothing loaded.
  static void ResetPopups() {
    for (gui::popup* p : gui::popups::all) p->release();
  }

  // Pixels of the frame that differ from another frame's by more than
  // tolerance in some channel.
  Int differing(const Memc<Color>& a, const Memc<Color>& b, Int tolerance = 8) const {
    Int n = 0;
    for (Int i = 0; i < Min(a.elms(), b.elms()); i++) n += !GuiTest::Within(a[i], b[i], tolerance);
    return n;
  }

 private:
  std::vector<GuiObjs*> owned_;
  std::unique_ptr<ZR::Test::WorldServerProcess> server_;
  UID skin_id_;
};

} // namespace ZR::GameTest
