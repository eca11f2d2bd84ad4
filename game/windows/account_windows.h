#pragma once
// The account windows of the login screen: logging in, registering a new
// account, changing a password, and recovering a forgotten one in two
// steps (a security code the server sends to the account's e-mail, then
// the code with a new password).
//
// Every field is checked while it is typed and shows the result through
// its skin (valid, invalid, or rejected by the server); a window's send
// button is enabled only while every field is valid and no request waits
// for the server. The server's reply reaches the window through `onResult`
// after the warning popup has shown it.
//
// A remembered password never reaches the settings file: `config` keeps it
// in memory and hands it to the desktop's secret store when it saves.

#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/text.h"
#include "gui/text_line.h"

namespace gui {

// Where the account windows send their requests and report to the login
// menu. Null members do nothing; the game fills them with the link's
// senders and the menu's select.
struct accountHooks {
  void (*login)(const ZR::Str& name, const ZR::Str& password) = nullptr;
  void (*registerAccount)(const ZR::Str& login, const ZR::Str& email, const ZR::Str& password) = nullptr;
  void (*changePassword)(const ZR::Str& login, const ZR::Str& old_password, const ZR::Str& new_password) = nullptr;
  void (*requestCode)(const ZR::Str& email) = nullptr;
  void (*resetPassword)(const ZR::Str& login, const ZR::Str& code, const ZR::Str& new_password) = nullptr;
  void (*menuSelect)(ZR::Int button) = nullptr;  // the login menu's buttons: 0 releases all
};
extern accountHooks AccountHooks;

// The three field skins, by asset id.
void setFieldSkin(ZR::TextLine& line, const ZR::UID& skin);

// What the login window says when the desktop's secret store refused the
// password: the name is remembered (the settings file keeps it), the
// password is not, as the log says too.
inline constexpr ZR::CChar PasswordNotRemembered[] =
    u"Your password can't be remembered on this desktop: it has no keyring to keep it in. "
    u"Your name is remembered; you will type your password at each start.";

struct loginWindowClass : gameWindow {
  ZR::Button* buttonLogin = nullptr;
  ZR::CheckBox* checkboxRemember = nullptr;
  ZR::TextLine* textlineLogin = nullptr;
  ZR::TextLine* textlinePassword = nullptr;
  ZR::Str name;      // as last submitted
  ZR::Str password;  // as last submitted
  ZR::Bool refusalShown = false;  // the secret store's refusal was told in this run
  // An account registered in this run fills the name line: it stays there,
  // over a name remembered from an earlier start, until a log-in is sent.
  ZR::Bool newAccount = false;

  void create();
  void release();
  // Filled from the remembered credentials (unless a new account's name
  // stands there), focus on the first line to type in, faded in.
  void open();
  void setLogin(const ZR::Str& text);
  // An account just registered: its name in the name line and the password
  // line emptied (a remembered password is another account's), so that the
  // player types the new password and Enter logs into the new account.
  void takeNewAccount(const ZR::Str& name);
  ZR::Bool passwordFocused() const;
  // Enter logs in: the keyboard is in the window but not in the name
  // line, and the window is not closing.
  ZR::Bool submitsOnEnter() const;
  void pressLogin();  // the next GUI update acts as if the button were clicked
  void onLogin();
  void onRemember();
};

struct registerWindowClass : gameWindow {
  ZR::TextLine *createLogin = nullptr, *createEmail = nullptr, *createPassword1 = nullptr, *createPassword2 = nullptr;
  ZR::Button *buttonClear = nullptr, *buttonRegister = nullptr;
  ZR::Bool loginValid = false, emailValid = false, passwordValid = false, passwordsMatch = false, pending = false;
  ZR::Bool loginRejected = false, emailRejected = false;  // the server refused them (in use)
  ZR::Text note;  // under the buttons: what the fields still need, in words

  void create();
  void release();
  void clear();
  void onResult(ZR::Int code);
  void updateButton();  // the button, then the note
  void updateNote();
  ZR::Str noteText() const;
  ZR::Bool holdsFocus() const;  // the keyboard is in the window, which is not closing
  void submit();
};

struct changePasswordWindowClass : gameWindow {
  ZR::TextLine *login = nullptr, *oldPW = nullptr, *password1 = nullptr, *password2 = nullptr;
  ZR::Button* buttonChange = nullptr;
  ZR::Bool loginValid = false, oldPasswordValid = false, passwordValid = false, passwordsMatch = false, pending = false;

  void create();
  void release();
  void onResult(ZR::Int code);
  void updateButton();
};

struct recoverWindowClass : gameWindow {
  ZR::TextLine *mail = nullptr, *code = nullptr, *login = nullptr, *pw1 = nullptr, *pw2 = nullptr;
  ZR::Button *recover = nullptr, *change = nullptr;
  ZR::Text *text1 = nullptr, *text2 = nullptr, *text3 = nullptr, *text4 = nullptr;
  ZR::Bool emailValid = false, codeValid = false, loginValid = false, passwordValid = false, passwordsMatch = false,
           pending = false;

  void create();
  void release();
  void onResult(ZR::Int code);
  void updateChange();
  ZR::Bool secondStep() const;  // the code and new password are showing
};

extern loginWindowClass loginWindow;
extern registerWindowClass registerWindow;
extern changePasswordWindowClass changePasswordWindow;
extern recoverWindowClass recoverWindow;

} // namespace gui
