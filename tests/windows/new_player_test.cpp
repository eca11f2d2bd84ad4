// A new player's way into the world, with the whole client against the
// local world server, everything typed and clicked as SDL events: an
// account registered in the register window; a wrong password answered by
// the warning; the password reset through both recover steps with the code
// the server "mailed" (its outbox); the log-in with no avatar opens avatar
// creation; a taken name is refused with the server's warning, a free one
// makes the avatar; the loading window shows the progress and the player
// stands in the world. A player who takes longer in the avatar window than
// the server gives a log-in keeps its link and what it chose.

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>

#include "game/windows/account_windows.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/loading_window.h"
#include "game/windows/login_menu.h"
#include "tools/world_server/raw_client.h"
#include "world_harness.h"

namespace ZR {
namespace {

using ZR::Test::ServerOptions;
using gui::loginMenu;
using gui::loginWindow;
using gui::recoverWindow;
using gui::registerWindow;
using M = gui::loginMenuClass;
std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

// The number of the session whose log line says what (0: none does).
Int SessionOf(const std::string& log, const std::string& what) {
  size_t at = log.find("] " + what);
  if (at == std::string::npos) return 0;
  size_t open = log.rfind('[', at);
  return open == std::string::npos ? 0 : Int(std::atoi(log.c_str() + open + 1));
}

class NewPlayer : public GameTest::InWorld {
 protected:
  // The password store: a double that keeps what it is given.
  static inline Str stored;
  void SetUp() override {
    InWorld::SetUp();
    if (HasFatalFailure()) return;
    settings_.begin();
    stored.clear();
    ConfigPasswordSeam.save = [](const Str&, const Str& password) {
      stored = password;
      return true;
    };
  }
  void release() override {
    gui::avatarCreationWindow.release();
    InWorld::release();
    settings_.end();
  }
  void settle(Int n = 20) {
    for (Int i = 0; i < n; i++) frame();
  }
  // The client started against the server, at the log-in screen.
  void toTheLoginScreen(const ZR::Test::WorldServerProcess& s) {
    config.defaultServer = false;
    config.customServer = Str("127.0.0.1:") + s.port();
    GameCall(GameNet.start);
    loginState.setNoFade();
    ASSERT_TRUE(until([] { return netClient.state() == netClientClass::AwaitLogin && CurrentState == &loginState; }));
    settle();
  }
  // Logged in through the log-in window to an account with no avatar yet.
  void logInToTheAvatarWindow(const char* name, const char* password) {
    clickOn(loginMenu.buttons[M::Login]);
    settle();
    ASSERT_TRUE(loginWindow.isVisible());
    fill(loginWindow.textlineLogin, name);
    fill(loginWindow.textlinePassword, password);
    press(KB_ENTER);
    ASSERT_TRUE(until([] { return CurrentState == &avatarCreationState; }, 300));
    settle();
  }
  // The world loaded and the own avatar standing in it.
  static Bool inTheWorld() {
    return CurrentState == &gameState && initialSettingsLoaded && !backgroundLoader.thread.created() &&
           !backgroundLoader.phase && avatar::localPlayer();
  }
  // The line clicked, emptied by Backspace and typed into.
  void fill(TextLine* line, CChar8* text) {
    ASSERT_TRUE(line);
    clickOn(*line);
    key(KB_END, true), frame(), key(KB_END, false), frame();
    for (Int i = line->text.length(); i > 0; i--) key(KB_BACK, true), frame(), key(KB_BACK, false), frame();
    type(text);
    frame();
    EXPECT_EQ(Utf8(line->text), text);
  }
  // The warning popup's text once it shows; its button closes it.
  std::string warning() {
    gui::popup& w = gui::popups::warning;
    if (!until([&] { return w.window && w.window->visible(); }, 200)) return "(no warning)";
    std::string text = Utf8(w.header->text) + ": " + Utf8(w.message->text);
    settle();
    clickOn(*w.right);
    settle();
    return text;
  }
  static Bool Enabled(const Button* b) { return b && !b->_disabled; }
  GameTest::FreshSettings settings_;
  // The security code the server wrote for an address.
  std::string code(const std::string& address) {
    std::istringstream lines(server().outbox());
    std::string a, c, last;
    while (lines >> a >> c)
      if (a == address) last = c;
    return last;
  }
};

TEST_F(NewPlayer, RegistersRecoversLogsInMakesItsAvatarAndEntersTheWorld) {
  ZR::Test::WorldServerProcess& s = startServer(ServerOptions().accounts("account={name=Bea password=Bea12345 avatar=Bea}"));
  ASSERT_NO_FATAL_FAILURE(toTheLoginScreen(s));

  // Registered through the account page.
  clickOn(loginMenu.buttons[M::AccountOptions]);
  settle();
  clickOn(loginMenu.buttons[M::Register]);
  settle();
  ASSERT_TRUE(registerWindow.isVisible());
  fill(registerWindow.createLogin, "Cleo");
  fill(registerWindow.createEmail, "cleo@example.net");
  fill(registerWindow.createPassword1, "First123");
  fill(registerWindow.createPassword2, "First123");
  ASSERT_TRUE(Enabled(registerWindow.buttonRegister));
  clickOn(*registerWindow.buttonRegister);
  EXPECT_EQ(warning(), "Success: Your account is ready.");
  settle();
  EXPECT_FALSE(registerWindow.isVisible());
  ASSERT_TRUE(loginWindow.isVisible());
  EXPECT_EQ(Utf8(loginWindow.textlineLogin->text), "Cleo");  // the name just registered

  // A wrong password: the warning, and the login window again.
  fill(loginWindow.textlinePassword, "Wrong1234");
  press(KB_ENTER);  // the password line has the focus: logs in
  EXPECT_EQ(warning(), "Error: " + Utf8(WrongPasswordText));
  ASSERT_TRUE(until([] { return loginWindow.isVisible(); }, 100));

  // Recovered: the code to the address, then the code with a new password.
  clickOn(loginMenu.buttons[M::AccountOptions]);
  settle();
  clickOn(loginMenu.buttons[M::Recover]);
  settle();
  ASSERT_TRUE(recoverWindow.isVisible());
  fill(recoverWindow.mail, "cleo@example.net");
  clickOn(*recoverWindow.recover);
  EXPECT_EQ(warning(), "Email Sent: Do not close this application while retrieving your security code.");
  ASSERT_TRUE(recoverWindow.secondStep());
  std::string sent = code("cleo@example.net");
  ASSERT_EQ(sent.size(), 5u) << server().outbox();
  // A wrong code first: the server's answer, the second step again.
  fill(recoverWindow.code, sent == "10000" ? "10001" : "10000");
  fill(recoverWindow.login, "Cleo");
  fill(recoverWindow.pw1, "Second123");
  fill(recoverWindow.pw2, "Second123");
  ASSERT_TRUE(Enabled(recoverWindow.change));
  clickOn(*recoverWindow.change);
  ASSERT_TRUE(until([] { return gui::popups::warning.window && gui::popups::warning.window->visible(); }, 200));
  settle();
  shot("new_player_wrong_security_code");
  EXPECT_EQ(warning(), "Error: The Security code is not correct.");
  ASSERT_TRUE(recoverWindow.isVisible() && recoverWindow.secondStep());
  fill(recoverWindow.code, sent.c_str());
  ASSERT_TRUE(Enabled(recoverWindow.change));
  clickOn(*recoverWindow.change);
  EXPECT_EQ(warning(), "Success: Your password is changed.");
  EXPECT_FALSE(recoverWindow.isVisible());

  // The new password logs in; with no avatar yet, avatar creation opens.
  ASSERT_NO_FATAL_FAILURE(logInToTheAvatarWindow("Cleo", "Second123"));
  gui::avatarCreationWindowClass& a = gui::avatarCreationWindow;
  ASSERT_TRUE(a.isVisible());

  // A name another avatar has: the server's warning, the window again.
  fill(a.name, "bea");
  clickOn(*a.create);
  EXPECT_EQ(warning(), "Try again!: Aww... your name is already taken.");
  ASSERT_TRUE(until([&] { return a.isVisible(); }, 100));
  EXPECT_EQ(CurrentState, &avatarCreationState);

  // A free one: the avatar made, the loading window's progress, the world.
  fill(a.name, "Cleo");
  clickOn(*a.create);
  Int most = -1;
  Bool loading_seen = false;
  ASSERT_TRUE(until([&] {
    if (gui::loadingWindow.isVisible()) {
      loading_seen = true;
      most = Max(most, Int(gui::loadingWindow.progress->value * 100 + 0.5f));
    }
    return inTheWorld();
  }, 1500));
  EXPECT_TRUE(loading_seen);
  EXPECT_GT(most, 0);
  EXPECT_EQ(Utf8(netClient.character.name), "Cleo");
  // The password only in the store: not in the server's log, the link's
  // log or the settings file.
  EXPECT_EQ(Utf8(stored), "Second123");
  EXPECT_EQ(s.log().find("Second123"), std::string::npos);
  for (const std::string& line : GameTest::LinkLog) EXPECT_EQ(line.find("Second123"), std::string::npos) << line;
  std::ifstream file("save/configfile", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_FALSE(bytes.empty());
  EXPECT_EQ(bytes.find("Second123"), std::string::npos);
}

// The server's log-in deadline set low: a new player who chooses its look
// for longer than that is still connected, its avatar is made and it
// enters the world.
TEST_F(NewPlayer, TakesLongerThanTheLogInDeadlineInTheAvatarWindowAndStillEnters) {
  ZR::Test::WorldServerProcess& s =
      startServer(ServerOptions().accounts("account={name=Dana password=Dana1234}").limit("--login-timeout", 1500));
  ASSERT_NO_FATAL_FAILURE(toTheLoginScreen(s));
  ASSERT_NO_FATAL_FAILURE(logInToTheAvatarWindow("Dana", "Dana1234"));
  gui::avatarCreationWindowClass& a = gui::avatarCreationWindow;
  ASSERT_TRUE(a.isVisible());
  fill(a.name, "Dana");

  // The client's link is the session that logged in (one taken at the
  // start may have been closed at the deadline while the name was typed,
  // and the client connected again).
  const Int player = SessionOf(s.log(), "log-in \"Dana\": result 6");
  ASSERT_GT(player, 0) << s.log();
  const std::string mark = "[" + std::to_string(player) + "] ";

  // A connection taken now that stops before its log-in is closed at the
  // log-in deadline: by then the player has been in the window longer.
  ZR::Test::RawClient witness;
  ASSERT_EQ(witness.open(s.port()).size(), 38u);
  ASSERT_TRUE(witness.version());
  ASSERT_TRUE(witness.session());
  const std::string closed = "[" + std::to_string(player + 1) + "] closed: not in the world within 1500 ms";
  ASSERT_TRUE(until([&] { return s.log().find(closed) != std::string::npos; })) << s.log();
  settle();
  EXPECT_EQ(s.log().find(mark + "closed"), std::string::npos) << s.log();
  EXPECT_TRUE(netClient.isConnected());
  EXPECT_EQ(CurrentState, &avatarCreationState);
  ASSERT_TRUE(a.isVisible());
  EXPECT_EQ(Utf8(a.name->text), "Dana") << "what the player chose is still there";
  shot("new_player_avatar_window_past_the_log_in_deadline");

  clickOn(*a.create);
  ASSERT_TRUE(until([&] { return inTheWorld(); }, 1500)) << s.log();
  EXPECT_EQ(Utf8(netClient.character.name), "Dana");
  EXPECT_TRUE(s.waitLog(mark + "entered the world as \"Dana\"")) << s.log();
}

} // namespace
} // namespace ZR
