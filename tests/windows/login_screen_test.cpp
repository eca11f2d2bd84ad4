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
#include "game/client/game_hooks.h"
#include "game/windows/account_windows.h"
#include "game/windows/audio_options.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/loading_window.h"
#include "game/windows/login_menu.h"
#include "game/windows/popup.h"
#include "game/windows/story_windows.h"
#include "game/windows/video_options.h"
#include "game/windows/windows_wiring.h"
#include "gui/combo_box.h"
#include "gui/dialog.h"
#include "gui/gui.h"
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

// The login screen as the game wires it, with the login state's keys:
// Escape closes what stands in front first (a drop-down list, a message
// box, a popup), then the window a menu button opened, whose button goes
// off; with nothing open it does nothing.
class LoginScreenKeys : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    settings_.begin();
    ASSERT_TRUE(Brel::System().init());
    WireGameWindows();
    GameCall(GameWindows.createAll);
    GameCall(GameWindows.loginShow);
    frames();
  }
  void release() override {
    GameCall(GameWindows.deleteAll);
    UnwireGameWindows();
    Brel::System().close();
    settings_.end();
  }
  // As the login state's step hands the keys on, after the GUI's update.
  void afterGuiUpdate() override {
    if (Keyboard.pushed(KB_ENTER)) GameCall(GameWindows.loginEnter);
    if (Keyboard.pushed(KB_ESC)) GameCall(GameWindows.loginEscape);
  }
  void frames(Int n = 30) { settleFrames(n); }
  void escape() { key(KB_ESC, true), frame(), key(KB_ESC, false), frames(); }
  static Bool open(const gui::gameWindow& w) { return w.window && w.window->visible() && !w.window->hiding(); }
  static Int buttonsOn() {
    Int n = 0;
    for (const gui::parts::menuButton& b : loginMenu.buttons) n += b.on;
    return n;
  }
  GameTest::FreshSettings settings_;
};

TEST_F(LoginScreenKeys, EscapeClosesTheNewestPopupOrListThenTheWindow) {
  gui::videoOptionsClass& video = gui::videoOptions;
  // The resolution list open over Video options: the list goes first.
  clickOn(loginMenu.buttons[M::VideoOptions]);
  frames();
  ASSERT_TRUE(open(video));
  clickOn(*video.resolution);
  frames();
  ASSERT_TRUE(video.resolution->menu.visible()) << "the resolution list opens";
  shot("VideoOptionsResolutionList");
  escape();
  EXPECT_FALSE(video.resolution->menu.visible());
  EXPECT_TRUE(open(video)) << "the list's Escape leaves the window";
  EXPECT_TRUE(loginMenu.buttons[M::VideoOptions].on);
  escape();
  EXPECT_FALSE(video.isVisible());
  EXPECT_EQ(buttonsOn(), 0);

  // A popup over the window, then a message box over both: the newest in
  // front goes first, one a press.
  clickOn(loginMenu.buttons[M::VideoOptions]);
  frames();
  ASSERT_TRUE(open(video));
  gui::popups::warning.showWarning(u"Read this.");
  GUI.msgBox(u"Error", u"Invalid User Name.", TextStylePtr());
  frames();
  auto boxes = [] {
    Int n = 0;
    for (Int i = 0; i < MsgBoxes.elms(); i++) n += MsgBoxes[i].type && MsgBoxes[i].visible();
    return n;
  };
  ASSERT_EQ(boxes(), 1);
  ASSERT_TRUE(gui::popups::warning.window->visible());
  escape();
  EXPECT_EQ(boxes(), 0);
  EXPECT_TRUE(gui::popups::warning.window->visible());
  EXPECT_TRUE(open(video));
  escape();
  EXPECT_FALSE(gui::popups::warning.window->visible());
  EXPECT_TRUE(open(video));
  escape();
  EXPECT_FALSE(video.isVisible());

  // Each other window the menu opens closes the same way, its button off.
  struct Case {
    Int page;  // the page the button stands on
    Int button;
    gui::gameWindow* window;
  } cases[] = {{0, M::Login, &gui::loginWindow},
               {0, M::AudioOptions, &gui::audioOptions},
               {0, M::Credits, &gui::pictureWindow},
               {1, M::Register, &gui::registerWindow},
               {1, M::ChangePassword, &gui::changePasswordWindow},
               {1, M::Recover, &gui::recoverWindow}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(Str8(loginMenu.buttons[c.button].text)()));
    if (c.page != loginMenu.page) clickOn(loginMenu.buttons[c.page ? M::AccountOptions : M::Back]), frames();
    clickOn(loginMenu.buttons[c.button]);
    frames();
    ASSERT_TRUE(open(*c.window));
    escape();
    EXPECT_FALSE(c.window->isVisible());
    EXPECT_EQ(buttonsOn(), 0);
    EXPECT_EQ(loginMenu.page, c.page) << "the page stays";
  }
  // Nothing left to close: the screen stays as it is.
  escape();
  EXPECT_EQ(loginMenu.page, 1);
  EXPECT_TRUE(loginMenu.buttons[M::Register].visible());
}

} // namespace
} // namespace ZR
