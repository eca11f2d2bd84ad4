// The login screen's menu, driven by clicks and keys: each button's window
// and highlight, the two pages, popups blocking every button but "Exit",
// Enter on the login window, and the column kept at the left edge when the
// screen size changes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/client/config.h"
#include "game/client/exit_request.h"
#include "game/windows/account_windows.h"
#include "game/windows/audio_options.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/login_menu.h"
#include "game/windows/popup.h"
#include "game/windows/video_options.h"
#include "game_harness.h"
#include "graphics/display.h"
#include "platform/sound/brel.h"

namespace ZR {
namespace {

using gui::loginMenu;
using M = gui::loginMenuClass;

std::vector<std::string> Logins;
Int Pictures = 0;

class LoginMenu : public GameTest::Harness {
 protected:
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    settings_.begin();
    ASSERT_TRUE(Brel::System().init());
    Logins.clear();
    Pictures = 0;
    gui::AccountHooks.login = [](const Str& n, const Str&) { Logins.push_back(std::string(Str8(n)())); };
    gui::AccountHooks.menuSelect = [](Int code) { loginMenu.select(code); };
    gui::LoginMenuHooks.pictureShow = [] { Pictures++; };
    gui::LoginMenuHooks.pictureHide = [] { Pictures = 0; };
    gui::popups::warning.create();
    gui::loginWindow.create();
    gui::registerWindow.create();
    gui::changePasswordWindow.create();
    gui::recoverWindow.create();
    gui::audioOptions.create();
    gui::videoOptions.create();
    loginMenu.create();
    frames();
  }
  void release() override {
    loginMenu.release();
    gui::loginWindow.release();
    gui::registerWindow.release();
    gui::changePasswordWindow.release();
    gui::recoverWindow.release();
    gui::audioOptions.release();
    gui::videoOptions.release();
    gui::AccountHooks = gui::accountHooks();
    gui::LoginMenuHooks = gui::loginMenuHooks();
    gui::GameMenuSeam = gui::GameMenuHook();
    Brel::System().close();
    settings_.end();
  }
  // The login state's Enter.
  void afterGuiUpdate() override {
    if (Keyboard.pushed(KB_ENTER)) loginMenu.onEnter();
  }
  // The login state's draw, once a test asks for the logo.
  void drawUnderGui() override {
    if (drawn_) loginMenu.drawLogo();
  }
  void frames(Int n = 20) { settleFrames(n); }
  void press(Int index) {
    clickOn(loginMenu.buttons[index]);
    frames();
  }
  // The indexes of the buttons that are on.
  static std::vector<Int> on() {
    std::vector<Int> r;
    for (Int i = 0; i < M::Count; i++)
      if (loginMenu.buttons[i].on) r.push_back(i);
    return r;
  }
  // Which of the windows the buttons drive show: login, register, change
  // password, recover, video, audio.
  static std::string shown() {
    std::string s;
    for (const gui::gameWindow* w :
         {static_cast<const gui::gameWindow*>(&gui::loginWindow), static_cast<const gui::gameWindow*>(&gui::registerWindow),
          static_cast<const gui::gameWindow*>(&gui::changePasswordWindow),
          static_cast<const gui::gameWindow*>(&gui::recoverWindow), static_cast<const gui::gameWindow*>(&gui::videoOptions),
          static_cast<const gui::gameWindow*>(&gui::audioOptions)})
      s += w->isVisible() ? '1' : '0';
    return s;
  }
  GameTest::FreshSettings settings_;
  Bool drawn_ = false;
};

TEST_F(LoginMenu, EachButtonOpensItsWindowAndStaysOnAlone) {
  struct Step {
    Int button;
    std::vector<Int> on;
    std::string shown;  // login, register, change, recover, video, audio
    Int page;
  } steps[] = {
      {M::Login, {M::Login}, "100000", 0},
      {M::VideoOptions, {M::VideoOptions}, "000010", 0},  // the login window fades out
      {M::AudioOptions, {M::AudioOptions}, "000001", 0},
      {M::Credits, {M::Credits}, "000000", 0},
      {M::Login, {M::Login}, "100000", 0},
      {M::AccountOptions, {M::Login}, "000000", 1},  // the on states as they were (the toggle's own aside)
      {M::Register, {M::Register}, "010000", 1},
      {M::ChangePassword, {M::ChangePassword}, "001000", 1},
      {M::Recover, {M::Recover}, "000100", 1},
      {M::Back, {M::Back}, "000000", 0},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(std::string(Str8(loginMenu.buttons[s.button].text)()));
    press(s.button);
    std::vector<Int> got = on();
    if (s.button == M::AccountOptions) std::erase(got, Int(M::AccountOptions));
    EXPECT_EQ(got, s.on);
    EXPECT_EQ(shown(), s.shown);
    EXPECT_EQ(loginMenu.page, s.page);
    if (s.button == M::Credits) {
      EXPECT_EQ(Pictures, 1);
    }
  }
}

TEST_F(LoginMenu, PagesShowTheirOwnButtons) {
  auto visible = [] {
    std::string s;
    for (const auto& b : loginMenu.buttons) s += b.visible() ? '1' : '0';
    return s;
  };
  EXPECT_EQ(visible(), "1111110000");
  press(M::AccountOptions);
  EXPECT_EQ(visible(), "0000001111");
  press(M::Back);
  EXPECT_EQ(visible(), "1111110000");
  loginMenu.hideAll();
  EXPECT_EQ(visible(), "0000000000");
}

TEST_F(LoginMenu, APopupBlocksEveryButtonButExit) {
  gui::popups::warning.showWarning(u"Your account is ready.");
  frames();
  for (Int b : {M::Login, M::AccountOptions, M::VideoOptions, M::AudioOptions, M::Credits}) {
    loginMenu.act(b);  // as the button's own action runs: the popup may keep clicks from it too
    press(b);
  }
  EXPECT_EQ(shown(), "000000");
  EXPECT_EQ(loginMenu.page, 0);
  EXPECT_EQ(Pictures, 0);
  EXPECT_FALSE(exitRequested);
  loginMenu.act(M::Exit);
  EXPECT_TRUE(exitRequested);
  EXPECT_EQ(on(), std::vector<Int>{M::Exit});
}

TEST_F(LoginMenu, ExitByClickRequestsTheEnd) {
  press(M::Exit);
  EXPECT_TRUE(exitRequested);
}

TEST_F(LoginMenu, EnterLogsInOnlyWhileTheLoginWindowShowsWithThePasswordFocused) {
  gui::loginWindow.textlineLogin->set(u"Player", true);
  gui::loginWindow.textlinePassword->set(u"Secret123", true);
  gui::loginWindow.textlinePassword->activate();
  frames(2);
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frames();  // window hidden: nothing
  EXPECT_TRUE(Logins.empty());
  press(M::Login);  // the name line takes the focus
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frames();
  EXPECT_TRUE(Logins.empty());
  clickOn(*gui::loginWindow.textlinePassword);
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frames();
  EXPECT_EQ(Logins, std::vector<std::string>{"Player"});
}

TEST_F(LoginMenu, AnAccountSuccessReleasesEveryButton) {
  press(M::AccountOptions);
  press(M::Register);
  gui::registerWindow.onResult(3);
  frames();
  EXPECT_TRUE(on().empty());
  EXPECT_TRUE(gui::loginWindow.isVisible());
}

TEST_F(LoginMenu, ButtonsStayAtTheLeftEdgeWhenTheScreenSizeChanges) {
  auto check = [] {
    for (Int i = 0; i < M::Count; i++) {
      Rect r = loginMenu.buttons[i]._rect;
      EXPECT_NEAR(r.min.x, M::ColumnLeft - Display.w(), 1e-5f) << i;
      EXPECT_NEAR(r.max.x, M::ColumnRight - Display.w(), 1e-5f) << i;
    }
  };
  check();
  EXPECT_NEAR(loginMenu.buttons[M::Login]._rect.max.y, -0.1f, 1e-6f);
  EXPECT_NEAR(loginMenu.buttons[M::Exit]._rect.min.y, -0.7f, 1e-6f);
  Flt w = Display.w();
  Display.mode(W * 2, H, -1);
  frames(2);
  ASSERT_NE(Display.w(), w);
  loginMenu.layout();  // as the game's screen-size hook does
  check();
  Display.mode(W, H, -1);
  frames(2);
}

// The menu's logo stands above its column of buttons, clear of every
// caption, and is drawn inside its rectangle only.
TEST_F(LoginMenu, DrawsTheLogoAboveTheButtons) {
  Rect logo = loginMenu.logoRect();
  ASSERT_GT(logo.w(), 0);
  EXPECT_GT(logo.min.y, loginMenu.buttons[M::Login]._rect.max.y);
  EXPECT_GE(logo.min.x, M::ColumnLeft - Display.w() - 1e-5f);
  EXPECT_LE(logo.max.x, M::ColumnRight - Display.w() + 1e-5f);
  frame();
  Memc<Color> without = pixels();
  drawn_ = true;
  frame();
  EXPECT_GT(differing(without, pixels()), 100);
  IntVec2 min = pixel(Vec2(logo.min.x, logo.max.y)), max = pixel(Vec2(logo.max.x, logo.min.y));
  Memc<Color> with = pixels();
  Int outside = 0;
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++)
      if ((x < min.x - 1 || x > max.x + 1 || y < min.y - 1 || y > max.y + 1) &&
          !GuiTest::Within(with[y * W + x], without[y * W + x], 8))
        outside++;
  EXPECT_EQ(outside, 0);
  drawn_ = false;
}

} // namespace
} // namespace ZR
