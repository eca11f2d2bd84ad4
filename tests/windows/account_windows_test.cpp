// The account windows: field checks as tables of typed texts and the send
// button's state, the server's result codes per window, the recover
// window's two steps, and the login window's button, Enter and "remember".

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/client/asset_ids.h"
#include "game/client/config.h"
#include "game/windows/account_rules.h"
#include "game/windows/account_windows.h"
#include "game/windows/login_menu.h"
#include "game_harness.h"
#include "gui/gui_skin.h"

namespace ZR {
namespace {

using gui::changePasswordWindow;
using gui::loginWindow;
using gui::recoverWindow;
using gui::registerWindow;

std::vector<std::string> Sent;  // the requests the windows made, as text
std::vector<Int> MenuSelects;
std::string Utf8(const Str& s) { return std::string(Str8(s)()); }

Str StoredFor, StoredPassword;  // the secret store double

Bool Inside(const Rect& inner, const Rect& outer) {
  return inner.min.x >= outer.min.x - 0.002f && inner.max.x <= outer.max.x + 0.002f &&
         inner.min.y >= outer.min.y - 0.002f && inner.max.y <= outer.max.y + 0.002f;
}

class AccountWindows : public GameTest::Harness {
 protected:
  // Enter goes to the login screen's menu, as the login state hands it on.
  void afterGuiUpdate() override {
    if (Keyboard.pushed(KB_ENTER)) gui::loginMenu.onEnter();
  }
  void frames(Int n) { settleFrames(n); }
  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    Sent.clear();
    MenuSelects.clear();
    gui::AccountHooks.login = [](const Str& n, const Str& p) { Sent.push_back("login " + Utf8(n) + " " + Utf8(p)); };
    gui::AccountHooks.registerAccount = [](const Str& l, const Str& e, const Str& p) {
      Sent.push_back("register " + Utf8(l) + " " + Utf8(e) + " " + Utf8(p));
    };
    gui::AccountHooks.changePassword = [](const Str& l, const Str& o, const Str& p) {
      Sent.push_back("change " + Utf8(l) + " " + Utf8(o) + " " + Utf8(p));
    };
    gui::AccountHooks.requestCode = [](const Str& e) { Sent.push_back("code " + Utf8(e)); };
    gui::AccountHooks.resetPassword = [](const Str& l, const Str& c, const Str& p) {
      Sent.push_back("reset " + Utf8(l) + " " + Utf8(c) + " " + Utf8(p));
    };
    gui::AccountHooks.menuSelect = [](Int b) { MenuSelects.push_back(b); };
    saved_seam_ = ConfigPasswordSeam;
    ConfigPasswordSeam.save = [](const Str& account, const Str& password) {
      StoredFor = account;
      StoredPassword = password;
      return true;
    };
    ConfigPasswordSeam.load = [](const Str&) { return StoredPassword; };
    saved_config_name_ = config.AccountName;
    config.SaveCredentials = true;
    config.AccountName.del();
    config.AccountPassword.del();
    loginWindow.create();
    registerWindow.create();
    changePasswordWindow.create();
    recoverWindow.create();
    ASSERT_NE(loginWindow.window, nullptr);
    ASSERT_NE(registerWindow.window, nullptr);
    ASSERT_NE(changePasswordWindow.window, nullptr);
    ASSERT_NE(recoverWindow.window, nullptr);
  }
  void release() override {
    loginWindow.release();
    registerWindow.release();
    changePasswordWindow.release();
    recoverWindow.release();
    gui::AccountHooks = gui::accountHooks();
    ConfigPasswordSeam = saved_seam_;
    config.AccountName = saved_config_name_;
    config.AccountPassword.del();
    config.SaveCredentials = true;
    config.passwordRefused = false;
  }

  // A text set as typing sets it: its check runs from the GUI's deferred
  // calls in the next frame.
  void enter(TextLine* line, CChar* text) {
    line->set(text);
    frame();
  }
  static Bool enabled(const GuiObj* obj) { return obj->enabledFull(); }
  static Bool hasSkin(const TextLine* line, const UID& id) {
    return line->skin() && line->skin() == GuiSkins.get(id, nullptr, false);
  }

 private:
  ConfigPasswordHook saved_seam_;
  Str saved_config_name_;
};

TEST_F(AccountWindows, RegisterButtonFollowsEveryField) {
  struct Row {
    CChar *login, *email, *pw1, *pw2;
    Bool enabled;
  } rows[] = {
      {u"Player_1", u"a@b.c", u"Secret123", u"Secret123", true},
      {u"two words", u"a@b.c", u"Secret123", u"Secret123", false},
      {u"Player_1", u"not mail", u"Secret123", u"Secret123", false},
      {u"Player_1", u"a@b.c", u"secret123", u"secret123", false},
      {u"Player_1", u"a@b.c", u"Secret123", u"Secret124", false},
      {u"Player_1", u"a@b.c", u"Secret123", u"secret123", false},  // case-sensitive match
  };
  for (const Row& r : rows) {
    enter(registerWindow.createLogin, r.login);
    enter(registerWindow.createEmail, r.email);
    enter(registerWindow.createPassword1, r.pw1);
    enter(registerWindow.createPassword2, r.pw2);
    EXPECT_EQ(enabled(registerWindow.buttonRegister), r.enabled) << Utf8(r.login) << " " << Utf8(r.email);
  }
}

TEST_F(AccountWindows, FieldSkinShowsTheCheck) {
  enter(registerWindow.createLogin, u"two words");
  EXPECT_TRUE(hasSkin(registerWindow.createLogin, assetIds::invalidSkin));
  enter(registerWindow.createLogin, u"Player");
  EXPECT_TRUE(hasSkin(registerWindow.createLogin, assetIds::validSkin));
}

// The repetition is checked again when the password changes after it: two
// passwords that differ never leave the button enabled.
TEST_F(AccountWindows, TheRepetitionIsCheckedAgainWhenThePasswordChanges) {
  enter(registerWindow.createLogin, u"Player");
  enter(registerWindow.createEmail, u"a@b.c");
  enter(registerWindow.createPassword1, u"Secret123");
  enter(registerWindow.createPassword2, u"Secret123");
  EXPECT_TRUE(enabled(registerWindow.buttonRegister));
  enter(registerWindow.createPassword1, u"Secret456");
  EXPECT_FALSE(registerWindow.passwordsMatch);
  EXPECT_FALSE(enabled(registerWindow.buttonRegister));
  enter(registerWindow.createPassword2, u"Secret456");
  EXPECT_TRUE(registerWindow.passwordsMatch);
  EXPECT_TRUE(enabled(registerWindow.buttonRegister));
}

TEST_F(AccountWindows, RegisterSendsOnceAndTakesTheResult) {
  enter(registerWindow.createLogin, u"Player");
  enter(registerWindow.createEmail, u"a@b.c");
  enter(registerWindow.createPassword1, u"Secret123");
  enter(registerWindow.createPassword2, u"Secret123");
  registerWindow.buttonRegister->push();
  frame();
  frame();
  ASSERT_EQ(Sent, std::vector<std::string>{"register Player a@b.c Secret123"});
  EXPECT_TRUE(registerWindow.pending);
  EXPECT_FALSE(enabled(registerWindow.buttonRegister));

  registerWindow.onResult(1);  // the login is taken
  EXPECT_FALSE(registerWindow.pending);
  EXPECT_FALSE(registerWindow.loginValid);
  EXPECT_TRUE(hasSkin(registerWindow.createLogin, assetIds::rejectedSkin));
  EXPECT_FALSE(enabled(registerWindow.buttonRegister));
  enter(registerWindow.createLogin, u"Player2");
  EXPECT_TRUE(enabled(registerWindow.buttonRegister));

  registerWindow.pending = true;
  registerWindow.onResult(4);  // unknown error: try again
  EXPECT_TRUE(enabled(registerWindow.buttonRegister));

  registerWindow.onResult(3);  // ready: the login window takes the name
  EXPECT_EQ(Utf8(loginWindow.textlineLogin->text), "Player2");
  EXPECT_FALSE(registerWindow.createLogin->text.is());
  EXPECT_EQ(MenuSelects, std::vector<Int>{0});
  EXPECT_TRUE(loginWindow.window->visible());
}

// A name remembered from an earlier start gives way to the account just
// registered: the login window shows the new name, with the password line
// empty (the remembered password is the other account's) and holding the
// keyboard; opened again before a log-in it still does. Enter, once the
// password is typed, logs into the new account, which the settings then
// remember.
TEST_F(AccountWindows, ARegistrationPutsTheNewAccountInTheLoginWindow) {
  config.AccountName = u"Tester";
  config.AccountPassword = u"Tester123";
  loginWindow.open();
  frames(20);
  ASSERT_EQ(Utf8(loginWindow.textlineLogin->text), "Tester");
  loginWindow.hideNow();  // as Account Options leaves the screen to the form
  registerWindow.show();
  enter(registerWindow.createLogin, u"Walker7");
  enter(registerWindow.createEmail, u"newbie7@example.org");
  enter(registerWindow.createPassword1, u"Walker123");
  enter(registerWindow.createPassword2, u"Walker123");
  registerWindow.buttonRegister->push();
  frames(2);
  ASSERT_EQ(Sent, std::vector<std::string>{"register Walker7 newbie7@example.org Walker123"});
  registerWindow.onResult(3);
  frames(20);
  for (Int again = 0; again < 2; again++) {
    SCOPED_TRACE(again ? "opened again" : "after the registration");
    EXPECT_TRUE(loginWindow.window->visible());
    EXPECT_EQ(Utf8(loginWindow.textlineLogin->text), "Walker7");
    EXPECT_FALSE(loginWindow.textlinePassword->text.is());
    EXPECT_EQ(GUI.kb, loginWindow.textlinePassword);
    loginWindow.hideNow();
    loginWindow.open();
    frames(20);
  }
  type("Walker123");
  frame();
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frames(2);
  EXPECT_EQ(Sent.back(), "login Walker7 Walker123");
  EXPECT_EQ(Utf8(config.AccountName), "Walker7");
  // The next opening (a refused log-in brings the window back) shows what
  // is remembered now.
  loginWindow.open();
  frames(20);
  EXPECT_EQ(Utf8(loginWindow.textlineLogin->text), "Walker7");
  EXPECT_EQ(Utf8(loginWindow.textlinePassword->text), "Walker123");
}

TEST_F(AccountWindows, ChangePasswordResults) {
  enter(changePasswordWindow.login, u"Player");
  enter(changePasswordWindow.oldPW, u"Secret123");
  enter(changePasswordWindow.password1, u"Better123");
  enter(changePasswordWindow.password2, u"Better123");
  ASSERT_TRUE(enabled(changePasswordWindow.buttonChange));
  struct Row {
    Int code;
    TextLine* rejected;
    Bool enabled_after;
  } rows[] = {{8, nullptr, true}, {7, changePasswordWindow.oldPW, false}, {6, changePasswordWindow.login, false}};
  for (const Row& r : rows) {
    changePasswordWindow.pending = true;
    changePasswordWindow.onResult(r.code);
    EXPECT_FALSE(changePasswordWindow.pending);
    if (r.rejected) {
      EXPECT_TRUE(hasSkin(r.rejected, assetIds::rejectedSkin)) << r.code;
    }
    EXPECT_EQ(enabled(changePasswordWindow.buttonChange), r.enabled_after) << r.code;
  }
  changePasswordWindow.onResult(9);
  frame();
  EXPECT_FALSE(changePasswordWindow.login->text.is());
  EXPECT_FALSE(changePasswordWindow.loginValid);  // the clear ran the check again
  EXPECT_EQ(MenuSelects, std::vector<Int>{0});
}

TEST_F(AccountWindows, RecoverCodeRange) {
  recoverWindow.onResult(11);
  struct Row {
    CChar* text;
    Bool valid;
  } rows[] = {{u"10000", true}, {u"99999", true}, {u"9999", false}, {u"100000", false}, {u"word", false}};
  for (const Row& r : rows) {
    enter(recoverWindow.code, r.text);
    EXPECT_EQ(recoverWindow.codeValid, r.valid) << Utf8(r.text);
  }
}

TEST_F(AccountWindows, RecoverFirstStepOpensAgainAfterAFailure) {
  EXPECT_FALSE(recoverWindow.code->visible());
  EXPECT_FALSE(enabled(recoverWindow.recover));
  enter(recoverWindow.mail, u"me@here.net");
  ASSERT_TRUE(enabled(recoverWindow.recover));

  struct Row {
    Int code;
    Bool recover_enabled;  // the same address may be sent again unless refused
  } rows[] = {{16, true}, {13, true}, {99, true}, {12, false}};
  for (const Row& r : rows) {
    enter(recoverWindow.mail, u"me@here.net");
    recoverWindow.recover->push();
    frame();
    frame();
    ASSERT_FALSE(enabled(recoverWindow.mail));
    recoverWindow.onResult(r.code);
    EXPECT_FALSE(recoverWindow.pending);
    EXPECT_TRUE(enabled(recoverWindow.mail)) << r.code;
    EXPECT_EQ(enabled(recoverWindow.recover), r.recover_enabled) << r.code;
    EXPECT_FALSE(recoverWindow.secondStep());
  }
  EXPECT_TRUE(hasSkin(recoverWindow.mail, assetIds::rejectedSkin));
  enter(recoverWindow.mail, u"other@here.net");
  EXPECT_TRUE(enabled(recoverWindow.recover));
}

TEST_F(AccountWindows, RecoverSecondStepAndBack) {
  enter(recoverWindow.mail, u"me@here.net");
  recoverWindow.recover->push();
  frame();
  frame();
  EXPECT_EQ(Sent.back(), "code me@here.net");
  recoverWindow.onResult(11);
  EXPECT_TRUE(recoverWindow.secondStep());
  EXPECT_TRUE(recoverWindow.text4->visible());
  EXPECT_FALSE(enabled(recoverWindow.change));
  enter(recoverWindow.code, u"12345");
  enter(recoverWindow.login, u"Player");
  enter(recoverWindow.pw1, u"Better123");
  enter(recoverWindow.pw2, u"Better123");
  ASSERT_TRUE(enabled(recoverWindow.change));
  recoverWindow.change->push();
  frame();
  frame();
  EXPECT_EQ(Sent.back(), "reset Player 12345 Better123");
  recoverWindow.onResult(15);
  EXPECT_TRUE(hasSkin(recoverWindow.code, assetIds::rejectedSkin));
  EXPECT_FALSE(enabled(recoverWindow.change));
  enter(recoverWindow.code, u"54321");
  EXPECT_TRUE(enabled(recoverWindow.change));
  recoverWindow.onResult(17);
  frame();
  EXPECT_FALSE(recoverWindow.secondStep());
  EXPECT_FALSE(recoverWindow.mail->text.is());
  EXPECT_FALSE(recoverWindow.change->visible());
  EXPECT_EQ(MenuSelects, std::vector<Int>{0});
}

TEST_F(AccountWindows, LoginRefusesBadInputWithoutSending) {
  loginWindow.open();
  frame();
  struct Row {
    CChar *name, *password;
    CChar8* sent;
  } rows[] = {
      {u"two words", u"Secret123", nullptr},
      {u"Player", u"secret", nullptr},
      {u"Player", u"Secret123", "login Player Secret123"},
  };
  for (const Row& r : rows) {
    Sent.clear();
    loginWindow.textlineLogin->set(r.name, true);
    loginWindow.textlinePassword->set(r.password, true);
    loginWindow.onLogin();
    EXPECT_EQ(Sent.size(), r.sent ? 1u : 0u) << Utf8(r.name);
    if (r.sent && !Sent.empty()) {
      EXPECT_EQ(Sent[0], r.sent);
    }
  }
  // Kept in memory for the secret store, never in the settings' text.
  EXPECT_EQ(Utf8(config.AccountName), "Player");
  ASSERT_TRUE(config.save());
  EXPECT_EQ(Utf8(StoredPassword), "Secret123");
  std::ifstream in("save/configfile", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_NE(all.find("Player"), std::string::npos);
  EXPECT_EQ(all.find("Secret123"), std::string::npos);
}

// The name field takes no more than a name may hold, and a name that
// breaks the rule is refused with the rule in words.
TEST_F(AccountWindows, TheNameFieldHoldsANameAndARefusalSaysTheRule) {
  static std::vector<std::string> Boxes;
  Boxes.clear();
  auto saved = GUI.msgBoxOpen;
  GUI.msgBoxOpen = [](const MsgBoxRequest& r) { Boxes.push_back(Utf8(r.title) + ": " + Utf8(r.text)); };
  loginWindow.open();
  frame();
  clickOn(*loginWindow.textlineLogin);
  for (Int i = 0; i < 50; i++) type("abcdefghij");
  frame();
  frame();
  EXPECT_EQ(Utf8(loginWindow.textlineLogin->text), "abcdefghijabcdefghijabcdefghijab");
  loginWindow.textlineLogin->set(u"me@home", true);
  loginWindow.textlinePassword->set(u"Secret123", true);
  loginWindow.onLogin();
  frame();
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(Boxes, std::vector<std::string>{"Error: Invalid User Name. A user name is one word of 1 to 32 visible "
                                            "characters, not starting with a full stop, and without any of these "
                                            "characters: \\ / : * ? \" < > | @"});
  GUI.msgBoxOpen = saved;
}

// Enter, pressed as a key: from the name line nothing goes out (the
// password may not be typed yet); from the password line and from
// "Remember me" (clicked off and on again, as a player checks it), the
// log-in goes out once.
TEST_F(AccountWindows, EnterLogsInFromThePasswordLineAndFromRememberMe) {
  struct Case {
    CChar8* focus;
    size_t sent;
  } cases[] = {{"name", 0}, {"password", 1}, {"remember", 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.focus);
    loginWindow.open();
    frames(20);
    loginWindow.textlineLogin->set(u"Player", true);
    loginWindow.textlinePassword->set(u"Secret123", true);
    Sent.clear();
    (std::string(c.focus) == "name" ? loginWindow.textlineLogin : loginWindow.textlinePassword)->activate();
    frame();
    if (std::string(c.focus) == "remember") {
      clickOn(*loginWindow.checkboxRemember);
      clickOn(*loginWindow.checkboxRemember);
      frame();
      ASSERT_TRUE(loginWindow.checkboxRemember->on);
    }
    key(KB_ENTER, true), frame(), key(KB_ENTER, false), frame();
    frame();
    EXPECT_EQ(Sent.size(), c.sent);
    EXPECT_TRUE(loginWindow.checkboxRemember->on) << "Enter does not tick or untick it";
    loginWindow.hideNow();
  }
}

// A refused log-in says the rule it broke, not only that it broke one.
TEST_F(AccountWindows, ARefusedPasswordSaysTheRuleItBroke) {
  static std::vector<std::string> Boxes;
  Boxes.clear();
  auto saved = GUI.msgBoxOpen;
  GUI.msgBoxOpen = [](const MsgBoxRequest& r) { Boxes.push_back(Utf8(r.title) + ": " + Utf8(r.text)); };
  struct Case {
    CChar* password;
    CChar8* said;
  } cases[] = {
      {u"Ab1", "The password has 3 characters: "},
      {u"Abcdefgh12345678X", "The password has 17 characters: "},
      {u"Abcdefghij", "The password has no digit: "},
      {u"abcdefgh12", "The password has no capital letter: "},
  };
  loginWindow.open();
  frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(Utf8(c.password));
    Boxes.clear();
    loginWindow.textlineLogin->set(u"Player", true);
    loginWindow.textlinePassword->set(c.password, true);
    loginWindow.onLogin();
    frame();
    EXPECT_EQ(Boxes, std::vector<std::string>{std::string("Error: Invalid Password. ") + c.said +
                                              Utf8(gui::PasswordRule)});
    EXPECT_TRUE(Sent.empty());
  }
  // The rule and the check agree on every case of the check's table.
  for (CChar* p : {u"Secret123", u"SECRET123", u"secret123", u"Secret", u"Abcdefgh12345678", u"1234567A"})
    EXPECT_EQ(gui::isValidPassword(p), !gui::PasswordFault(p).is()) << Utf8(p);
  GUI.msgBoxOpen = saved;
}

// The Create account window says in words what its colours say: the first
// field that does not hold yet and why, then that all is ready. Enter in
// "Repeat password" asks for the account once every field holds; before,
// it sends nothing and gives the keyboard to the field that needs it.
TEST_F(AccountWindows, CreateAccountSaysWhatItNeedsAndEnterRegisters) {
  registerWindow.show();
  frames(20);
  auto note = [] { return Utf8(registerWindow.note.text); };
  ASSERT_TRUE(registerWindow.note.visible());
  EXPECT_TRUE(Inside(registerWindow.note.screenRect(), registerWindow.window->clientScreenRect()));
  EXPECT_EQ(note(), "Login: the name you go by in the world, one word of 1 to 32 characters.");
  struct Step {
    TextLine* line;
    CChar* text;
    std::string said;
    const char* shot = nullptr;  // the window saved as this picture after the step
  } steps[] = {
      {registerWindow.createLogin, u"two words", "The login is not valid. " + Utf8(gui::NameRule)},
      // "alice" and a variation selector, which draws as nothing.
      {registerWindow.createLogin, u"alice\uFE0F", "The login is not valid. " + Utf8(gui::NameRule),
       "create_account_invisible_character"},
      {registerWindow.createLogin, u"Player", "E-mail: where a code is sent when you forget your password."},
      {registerWindow.createEmail, u"a@b", "The e-mail address is not valid: it reads like name@example.com."},
      {registerWindow.createEmail, u"a@b.c", Utf8(gui::PasswordRule)},
      {registerWindow.createPassword1, u"secret123", "The password has no capital letter: " + Utf8(gui::PasswordRule)},
      {registerWindow.createPassword1, u"Secret123", "Repeat the password."},
      {registerWindow.createPassword2, u"Secret12", "The two passwords differ."},
  };
  const Text& shown = registerWindow.note;
  const TextStyle* style = shown.textStyle();
  ASSERT_TRUE(style);
  for (const Step& step : steps) {
    SCOPED_TRACE(Utf8(step.text));
    enter(step.line, step.text);
    EXPECT_EQ(note(), step.said);
    // Every note fits the room the window gives it.
    Int lines = style->textLines(shown.text(), shown._rect.w(), shown.autoLine);
    EXPECT_LE(lines * style->size.y * style->lineSpacing, shown._rect.h() + 0.002f) << lines << " lines";
    if (step.shot) shot(step.shot, "windows");
  }
  shot("create_account_note", "windows");
  // Enter while the passwords differ: nothing goes out.
  registerWindow.createPassword2->activate();
  frame();
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frame();
  EXPECT_TRUE(Sent.empty());
  EXPECT_EQ(GUI.kb, registerWindow.createPassword2);
  enter(registerWindow.createPassword2, u"Secret123");
  EXPECT_EQ(note(), "Every field is valid: Register (or Enter) creates the account.");
  registerWindow.createPassword2->activate();
  frame();
  key(KB_ENTER, true), frame(), key(KB_ENTER, false), frame();
  frame();
  EXPECT_EQ(Sent, std::vector<std::string>{"register Player a@b.c Secret123"});
  EXPECT_EQ(note(), "Asking the server for the account...");
  registerWindow.onResult(1);  // the login is in use
  EXPECT_EQ(note(), "This login is in use: choose another.");
}

// A desktop without a keyring: the store refuses the password at the
// log-in, the window says so once, "Remember me" stays ticked and the name
// stays remembered (as the message says), and the store is not asked
// again in the run.
TEST_F(AccountWindows, ARefusedPasswordKeepsTheNameAndIsToldOnce) {
  static Int Asked;
  static std::vector<std::string> Boxes;
  Asked = 0;
  Boxes.clear();
  ConfigPasswordSeam.save = [](const Str&, const Str& password) {
    Asked += password.is();
    return false;
  };
  auto saved = GUI.msgBoxOpen;
  GUI.msgBoxOpen = [](const MsgBoxRequest& r) { Boxes.push_back(Utf8(r.title) + ": " + Utf8(r.text)); };
  loginWindow.open();
  frame();
  EXPECT_TRUE(loginWindow.checkboxRemember->on);
  loginWindow.textlineLogin->set(u"Player", true);
  loginWindow.textlinePassword->set(u"Secret123", true);
  loginWindow.onLogin();
  frame();
  frame();
  EXPECT_EQ(Sent, std::vector<std::string>{"login Player Secret123"});
  EXPECT_EQ(Boxes, std::vector<std::string>{"Remember me: " + Utf8(gui::PasswordNotRemembered)});
  EXPECT_TRUE(loginWindow.checkboxRemember->on);
  EXPECT_TRUE(config.SaveCredentials);
  EXPECT_EQ(Utf8(config.AccountName), "Player");
  // The next start finds the name, and no password to fill in.
  ConfigPasswordSeam.load = [](const Str&) { return Str(); };
  configRecord next;
  ASSERT_TRUE(next.load());
  EXPECT_EQ(Utf8(next.AccountName), "Player");
  EXPECT_TRUE(next.SaveCredentials);
  EXPECT_FALSE(next.AccountPassword.is());
  for (Int i = 0; i < 3; i++) config.save();
  loginWindow.open();
  loginWindow.textlineLogin->set(u"Player", true);
  loginWindow.textlinePassword->set(u"Secret123", true);
  loginWindow.onLogin();
  frame();
  EXPECT_EQ(Asked, 1);
  EXPECT_EQ(Boxes.size(), 1u);
  GUI.msgBoxOpen = saved;
}

TEST_F(AccountWindows, RememberOffForgetsNameAndStoredPassword) {
  config.AccountName = u"Player";
  config.AccountPassword = u"Secret123";
  StoredFor = u"Player";
  StoredPassword = u"Secret123";
  loginWindow.open();
  frame();
  loginWindow.checkboxRemember->set(false);
  frame();
  frame();
  EXPECT_FALSE(config.SaveCredentials);
  EXPECT_FALSE(config.AccountName.is());
  EXPECT_FALSE(config.AccountPassword.is());
  EXPECT_FALSE(StoredPassword.is());
}

} // namespace
} // namespace ZR

namespace ZR {
namespace {

// The player's way in: the register window shown, its lines clicked and
// typed into as SDL text, the frame read back against the same frame
// without the window, the password lines masked.
TEST_F(AccountWindows, TypedIntoAsThePlayerDoes) {
  frame();
  Memc<Color> without = pixels();
  registerWindow.show();
  for (Int i = 0; i < 30; i++) frame();
  struct Row {
    TextLine* line;
    CChar8* typed;
  } rows[] = {{registerWindow.createLogin, "Player"},
              {registerWindow.createEmail, "me@here.net"},
              {registerWindow.createPassword1, "Secret123"},
              {registerWindow.createPassword2, "Secret123"}};
  for (const Row& r : rows) {
    clickOn(*r.line);
    type(r.typed);
    frame();
    frame();
    EXPECT_EQ(Utf8(r.line->text), r.typed);
  }
  EXPECT_TRUE(registerWindow.createPassword1->edit.password);
  EXPECT_EQ(Utf8(registerWindow.createPassword1->shown()), "*********");
  EXPECT_TRUE(enabled(registerWindow.buttonRegister));
  EXPECT_GT(differing(pixels(), without), 1000);
  shot("RegisterWindow");
  clickOn(*registerWindow.buttonRegister);
  frame();
  EXPECT_EQ(Sent, std::vector<std::string>{"register Player me@here.net Secret123"});
  registerWindow.hideNow();
}

// An address that fits the E-mail field, typed letter by letter into the
// field at its own width, shows whole: its start was scrolled away once,
// leaving "example.org" alone in sight.
TEST_F(AccountWindows, AnAddressThatFitsTheEmailFieldShowsWhole) {
  registerWindow.show();
  frames(20);
  TextLine& field = *registerWindow.createEmail;
  clickOn(field);
  for (CChar8* c = "newbie7@example.org"; *c; c++) {
    const char one[2] = {*c, 0};
    type(one);
    frame();
  }
  frames(2);
  ASSERT_EQ(Utf8(field.text), "newbie7@example.org");
  GuiSkin* skin = field.skinUsed();
  ASSERT_TRUE(skin && skin->textLine.textStyle);
  TextStyleParams st = *skin->textLine.textStyle;
  Flt h = field._rect.h() - 0.01f;
  st.size.set(h, h);
  ASSERT_LE(st.textWidth(field.text) + 0.005f, field.clientWidth() - 0.01f) << "the address fits the field";
  EXPECT_EQ(field.offset, 0);
  shot("create_account_email", "windows");
  registerWindow.hideNow();
}

} // namespace
} // namespace ZR
