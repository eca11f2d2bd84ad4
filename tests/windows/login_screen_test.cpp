// Every window of the login screen as one table: opened as a player opens
// it (the menu's buttons clicked, or a key where the game opens it
// itself), one frame read back shows it (pixels differ from the frame
// without it), a screenshot each, then closed by its own button where it
// has one.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>

#include "build_paths.h"
#include "game/client/config.h"
#include "game/windows/account_windows.h"
#include "game/windows/audio_options.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/loading_window.h"
#include "game/windows/login_menu.h"
#include "game/windows/popup.h"
#include "game/windows/video_options.h"
#include "game_harness.h"
#include "platform/sound/brel.h"

namespace ZR {
namespace {

using gui::loginMenu;
using M = gui::loginMenuClass;

constexpr Byte KeyOpen = 'O';

class LoginScreen : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    settings_.begin();
    ASSERT_TRUE(Brel::System().init());
    gui::popups::warning.create();
    gui::loginWindow.create();
    gui::registerWindow.create();
    gui::changePasswordWindow.create();
    gui::recoverWindow.create();
    gui::audioOptions.create();
    gui::videoOptions.create();
    gui::loadingWindow.create();
    gui::avatarCreationWindow.make();
    for (Int i = 0; i < 10; i++) frame();
  }
  // The renderer's pass shaders beside the test's "Main": the avatar
  // preview renders a lit scene.
  void installData() override {
    GameTest::Harness::installData();
    namespace fs = std::filesystem;
    fs::create_directories("Shader/4");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(BuildPath()) / "Shader/4"))
      if (e.path().filename() != "Main") fs::create_symlink(e.path(), fs::path("Shader/4") / e.path().filename());
  }
  void release() override {
    loginMenu.release();
    gui::loginWindow.release();
    gui::registerWindow.release();
    gui::changePasswordWindow.release();
    gui::recoverWindow.release();
    gui::audioOptions.release();
    gui::videoOptions.release();
    gui::loadingWindow.release();
    gui::avatarCreationWindow.release();
    Brel::System().close();
    settings_.end();
  }
  // The states' own openings (avatar creation, the loader) on a key.
  void afterGuiUpdate() override {
    if (Keyboard.pushed(KeyOpen) && open) open();
  }
  GameTest::FreshSettings settings_;

 public:
  // What the table's steps do.
  void frames(Int n = 20) { settleFrames(n); }
  void press(const GuiObj& obj) {
    clickOn(obj);
    frames();
  }
  void tap(Byte k) {
    key(k, true), frame(), key(k, false), frames();
  }
  std::function<void()> open;
};

TEST_F(LoginScreen, EveryWindowOpensShowsAndCloses) {
  struct Case {
    CChar8* name;
    std::function<void(LoginScreen&)> open;  // by clicks or keys
    std::function<GuiObj*()> shown;          // what shows once open
    std::function<GuiObj*()> close;          // its button that closes it; null: none
  } cases[] = {
      {"LoginMenu", [](LoginScreen&) { loginMenu.create(); }, [] { return &loginMenu.buttons[M::Login]; },
       [] { return nullptr; }},
      {"LoginScreen", [](LoginScreen& t) { t.press(loginMenu.buttons[M::Login]); },
       [] { return gui::loginWindow.window; }, [] { return nullptr; }},
      {"RegisterWindow",
       [](LoginScreen& t) {
         t.press(loginMenu.buttons[M::AccountOptions]);
         t.press(loginMenu.buttons[M::Register]);
       },
       [] { return gui::registerWindow.window; }, [] { return nullptr; }},
      {"ChangePasswordWindow", [](LoginScreen& t) { t.press(loginMenu.buttons[M::ChangePassword]); },
       [] { return gui::changePasswordWindow.window; }, [] { return nullptr; }},
      {"RecoverWindow", [](LoginScreen& t) { t.press(loginMenu.buttons[M::Recover]); },
       [] { return gui::recoverWindow.window; }, [] { return nullptr; }},
      {"AudioOptions",
       [](LoginScreen& t) {
         t.press(loginMenu.buttons[M::Back]);
         t.press(loginMenu.buttons[M::AudioOptions]);
       },
       [] { return gui::audioOptions.window; }, [] { return gui::audioOptions.cancel; }},
      {"VideoOptions", [](LoginScreen& t) { t.press(loginMenu.buttons[M::VideoOptions]); },
       [] { return gui::videoOptions.window; }, [] { return nullptr; }},
      {"AvatarCreationWindow",
       [](LoginScreen& t) {
         t.press(loginMenu.buttons[M::Login]);  // the other windows away
         loginMenu.hideAll();                   // as the login state's shut does
         gui::loginWindow.hideNow();
         t.open = [] { gui::avatarCreationWindow.show(); };
         t.tap(KeyOpen);
       },
       [] { return gui::avatarCreationWindow.window; }, [] { return nullptr; }},
      {"Loading",
       [](LoginScreen& t) {
         gui::avatarCreationWindow.hideNow();
         t.open = [] {
           gui::loadingWindow.open();
           gui::loadingWindow.setProgress(40);
         };
         t.tap(KeyOpen);
       },
       [] { return gui::loadingWindow.window; }, [] { return nullptr; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    frames();
    Memc<Color> before = pixels();
    c.open(*this);
    frames();
    GuiObj* shown = c.shown();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->visible());
    EXPECT_GT(differing(before, pixels()), 500);
    shot(c.name);
    if (GuiObj* button = c.close()) {
      press(*button);
      EXPECT_FALSE(shown->visible());
    }
  }
}

} // namespace
} // namespace ZR
