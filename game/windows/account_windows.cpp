#include "game/windows/account_windows.h"

#include <initializer_list>

#include "core/char.h"
#include "core/global_order.h"
#include "core/text_number.h"
#include "core/util.h"
#include "game/client/asset_ids.h"
#include "game/client/config.h"
#include "game/windows/account_rules.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "gui/gui_skin.h"

using namespace ZR;

namespace gui {

accountHooks AccountHooks;
loginWindowClass loginWindow ZR_GLOBAL(AccountWindows);
registerWindowClass registerWindow ZR_GLOBAL(AccountWindows);
changePasswordWindowClass changePasswordWindow ZR_GLOBAL(AccountWindows);
recoverWindowClass recoverWindow ZR_GLOBAL(AccountWindows);
ZR_GLOBAL_MARK(AccountWindows);

namespace {

void menuSelect(Int button) {
  if (AccountHooks.menuSelect) AccountHooks.menuSelect(button);
}

// One field check: the flag, the field's skin from it, then the window's
// send button.
void check(TextLine* line, Bool& flag, Bool valid) {
  flag = valid;
  if (line) setFieldSkin(*line, valid ? assetIds::validSkin : assetIds::invalidSkin);
}

void reject(TextLine* line, Bool& flag) {
  flag = false;
  if (line) setFieldSkin(*line, assetIds::rejectedSkin);
}

const Str& textOf(const TextLine* line) {
  static const Str empty;
  return line ? line->text : empty;
}

void enable(GuiObj* obj, Bool on) {
  if (obj) obj->enabled(on);
}
void showObj(GuiObj* obj, Bool on) {
  if (obj) on ? obj->show() : obj->hide();
}
void focus(GuiObj* obj) {
  if (obj) obj->kbSet();
}

template <typename T> T* find(gameWindow& w, CChar* name, Int type) { return w.objs.find<T>(name, type); }

// A text line's check, run each time its text changes (queued on the GUI).
void onChange(TextLine* line, void (*f)(Ptr)) {
  if (line) line->func(f);
}

/******************************************************************************/
// The field checks and buttons, attached once each window is loaded. A
// match flag is computed only when its confirmation field changes.

// The repetition is checked again when the first password changes after
// it: the button must not stay enabled for two passwords that differ.
void CheckRegisterMatch() {
  check(registerWindow.createPassword2, registerWindow.passwordsMatch,
        Compare(textOf(registerWindow.createPassword2)(), textOf(registerWindow.createPassword1)(), true) == 0);
}

void RegisterChecks() {
  registerWindowClass& w = registerWindow;
  onChange(w.createLogin, [](Ptr) {
    registerWindow.loginRejected = false;
    check(registerWindow.createLogin, registerWindow.loginValid, isValidName(registerWindow.createLogin->text));
    registerWindow.updateButton();
  });
  onChange(w.createEmail, [](Ptr) {
    registerWindow.emailRejected = false;
    check(registerWindow.createEmail, registerWindow.emailValid, IsEmail(registerWindow.createEmail->text));
    registerWindow.updateButton();
  });
  onChange(w.createPassword1, [](Ptr) {
    check(registerWindow.createPassword1, registerWindow.passwordValid,
          isValidPassword(registerWindow.createPassword1->text));
    if (textOf(registerWindow.createPassword2).is()) CheckRegisterMatch();
    registerWindow.updateButton();
  });
  onChange(w.createPassword2, [](Ptr) {
    CheckRegisterMatch();
    registerWindow.updateButton();
  });
  if (w.buttonRegister)
    w.buttonRegister->func([](Ptr) {
      registerWindowClass& r = registerWindow;
      if (AccountHooks.registerAccount)
        AccountHooks.registerAccount(textOf(r.createLogin), textOf(r.createEmail), textOf(r.createPassword1));
      r.pending = true;
      enable(r.buttonRegister, false);
      r.updateNote();
    });
  if (w.buttonClear) w.buttonClear->func([](Ptr) { registerWindow.clear(); });
}

void ChangePasswordChecks() {
  changePasswordWindowClass& w = changePasswordWindow;
  onChange(w.login, [](Ptr) {
    check(changePasswordWindow.login, changePasswordWindow.loginValid, isValidName(changePasswordWindow.login->text));
    changePasswordWindow.updateButton();
  });
  onChange(w.oldPW, [](Ptr) {
    check(changePasswordWindow.oldPW, changePasswordWindow.oldPasswordValid,
          isValidPassword(changePasswordWindow.oldPW->text));
    changePasswordWindow.updateButton();
  });
  onChange(w.password1, [](Ptr) {
    check(changePasswordWindow.password1, changePasswordWindow.passwordValid,
          isValidPassword(changePasswordWindow.password1->text));
    changePasswordWindow.updateButton();
  });
  onChange(w.password2, [](Ptr) {
    check(changePasswordWindow.password2, changePasswordWindow.passwordsMatch,
          Compare(changePasswordWindow.password2->text(), textOf(changePasswordWindow.password1)(), true) == 0);
    changePasswordWindow.updateButton();
  });
  if (w.buttonChange)
    w.buttonChange->func([](Ptr) {
      changePasswordWindowClass& c = changePasswordWindow;
      if (AccountHooks.changePassword)
        AccountHooks.changePassword(textOf(c.login), textOf(c.oldPW), textOf(c.password1));
      c.pending = true;
      enable(c.buttonChange, false);
    });
}

void RecoverChecks() {
  recoverWindowClass& w = recoverWindow;
  onChange(w.mail, [](Ptr) {
    check(recoverWindow.mail, recoverWindow.emailValid, IsEmail(recoverWindow.mail->text));
    enable(recoverWindow.recover, recoverWindow.emailValid);
  });
  onChange(w.code, [](Ptr) {
    Int value = TextInt(recoverWindow.code->text());
    check(recoverWindow.code, recoverWindow.codeValid, value >= 10000 && value <= 99999);
    recoverWindow.updateChange();
  });
  onChange(w.login, [](Ptr) {
    check(recoverWindow.login, recoverWindow.loginValid, isValidName(recoverWindow.login->text));
    recoverWindow.updateChange();
  });
  onChange(w.pw1, [](Ptr) {
    check(recoverWindow.pw1, recoverWindow.passwordValid, isValidPassword(recoverWindow.pw1->text));
    recoverWindow.updateChange();
  });
  onChange(w.pw2, [](Ptr) {
    check(recoverWindow.pw2, recoverWindow.passwordsMatch,
          Compare(recoverWindow.pw2->text(), textOf(recoverWindow.pw1)(), true) == 0);
    recoverWindow.updateChange();
  });
  if (w.recover)
    w.recover->func([](Ptr) {
      recoverWindowClass& r = recoverWindow;
      if (AccountHooks.requestCode) AccountHooks.requestCode(textOf(r.mail));
      enable(r.mail, false);
      enable(r.recover, false);
      r.pending = true;
    });
  if (w.change)
    w.change->func([](Ptr) {
      recoverWindowClass& r = recoverWindow;
      if (AccountHooks.resetPassword) AccountHooks.resetPassword(textOf(r.login), textOf(r.code), textOf(r.pw1));
      enable(r.change, false);
      r.pending = true;
    });
}

} // namespace

void setFieldSkin(TextLine& line, const UID& skin) { line.skin = GuiSkins.get(skin, nullptr, false); }

/******************************************************************************/
// Login

void loginWindowClass::create() {
  if (!load(assetIds::loginWindow, false)) return;
  window->flag = 0;  // neither moved nor resized
  buttonLogin = &objs.get<Button>(u"buttonLogin", GO_BUTTON);
  buttonLogin->func([](Ptr) { loginWindow.onLogin(); });
  checkboxRemember = &objs.get<CheckBox>(u"checkboxRemember", GO_CHECKBOX);
  checkboxRemember->func([](Ptr) { loginWindow.onRemember(); });
  checkboxRemember->set(config.SaveCredentials, true);
  textlineLogin = &objs.get<TextLine>(u"textlineLogin", GO_TEXTLINE);
  textlineLogin->maxLength = NameMaxLength;
  textlinePassword = &objs.get<TextLine>(u"textlinePassword", GO_TEXTLINE);
  textlinePassword->edit.password = true;
  if (config.SaveCredentials) {
    textlineLogin->set(config.AccountName, true);
    textlinePassword->set(config.AccountPassword, true);
  }
  addToDesktop();
}

void loginWindowClass::release() {
  objs.del();
  window = nullptr;
  buttonLogin = nullptr;
  checkboxRemember = nullptr;
  textlineLogin = textlinePassword = nullptr;
  name.del();
  password.del();
  refusalShown = false;
  newAccount = false;
}

// A remembered name (and password) fills the lines; with none remembered,
// or after a registration, the lines keep what they hold, so a name just
// registered stays.
void loginWindowClass::open() {
  if (!window) return;
  if (config.SaveCredentials && config.AccountName.is() && !newAccount) {
    textlineLogin->set(config.AccountName, true);
    textlinePassword->set(config.AccountPassword, true);
  }
  checkboxRemember->set(config.SaveCredentials);
  (newAccount ? textlinePassword : textlineLogin)->activate();
  // Right of the screen's middle, pulled in from the right edge on a
  // narrow screen (4:3) so that it stays whole.
  window->pos(Vec2(Min(0.0f, Display.w() - 0.05f - window->_rect.w()), 0.2f));
  window->fadeIn();
}

void loginWindowClass::setLogin(const Str& text) {
  if (textlineLogin) textlineLogin->set(text, true);
}

void loginWindowClass::takeNewAccount(const Str& account) {
  if (!window) return;
  setLogin(account);
  textlinePassword->clear(true);
  newAccount = true;
}

Bool loginWindowClass::passwordFocused() const { return textlinePassword && GUI.kb == textlinePassword; }

// The keyboard anywhere in the window (a click on "Remember me" leaves it
// with the window itself) but in the name line: Enter there would send a
// password not yet typed.
Bool loginWindowClass::submitsOnEnter() const {
  if (!window || window->hiding() || !GUI.kb || !window->contains(GUI.kb)) return false;
  return GUI.kb != textlineLogin && GUI.kb->parent != textlineLogin;
}

void loginWindowClass::pressLogin() {
  if (buttonLogin) buttonLogin->push();
}

void loginWindowClass::onLogin() {
  if (!window) return;
  name = textlineLogin->text;
  password = textlinePassword->text;
  if (!isValidName(name)) return GUI.msgBox(u"Error", Str(u"Invalid User Name. ") + NameRule, TextStylePtr());
  if (!isValidPassword(password))
    return GUI.msgBox(u"Error", Str(u"Invalid Password. ") + PasswordFault(password), TextStylePtr());
  if (AccountHooks.login) AccountHooks.login(name, password);
  newAccount = false;  // from now on the remembered name, as the settings say
  // Kept in memory only: saving the settings hands the password to the
  // desktop's secret store and writes the file without it. Saved now, so
  // that a desktop without a keyring is told while the window still shows.
  // "Remember me" stays on: the name is still remembered. A name that an
  // earlier start remembered without its password was told about then.
  if (config.SaveCredentials) {
    Bool told = !Compare(config.AccountName(), name(), true) && !config.AccountPassword.is();
    config.AccountName = textlineLogin->text;
    config.AccountPassword = textlinePassword->text;
    config.save();
    if (config.passwordRefused && !told && !refusalShown) {
      GUI.msgBox(u"Remember me", PasswordNotRemembered, TextStylePtr());
      refusalShown = true;
    }
  }
  window->fadeOut();
}

// Switching "remember" off forgets what was remembered before, in the
// settings and in the secret store alike, at once.
void loginWindowClass::onRemember() {
  if (!checkboxRemember) return;
  config.SaveCredentials = checkboxRemember->on;
  if (!config.SaveCredentials) {
    saveSettings();  // the store forgets the account's password while its name is still known
    config.AccountName.del();
    config.AccountPassword.del();
    saveSettings();
  }
}

/******************************************************************************/
// Register

void registerWindowClass::create() {
  load(assetIds::registerWindow, false);
  createLogin = find<TextLine>(*this, u"createLogin", GO_TEXTLINE);
  if (createLogin) createLogin->maxLength = NameMaxLength;
  createEmail = find<TextLine>(*this, u"createEmail", GO_TEXTLINE);
  createPassword1 = find<TextLine>(*this, u"createPassword1", GO_TEXTLINE);
  createPassword2 = find<TextLine>(*this, u"createPassword2", GO_TEXTLINE);
  buttonClear = find<Button>(*this, u"buttonClear", GO_BUTTON);
  buttonRegister = find<Button>(*this, u"buttonRegister", GO_BUTTON);
  if (window) window->hide();
  addNote(*this, note, 4);
  addToDesktop();
  RegisterChecks();
  updateNote();
}

void registerWindowClass::release() {
  note.del();
  objs.del();
  window = nullptr;
  createLogin = createEmail = createPassword1 = createPassword2 = nullptr;
  buttonClear = buttonRegister = nullptr;
  loginValid = emailValid = passwordValid = passwordsMatch = pending = false;
  loginRejected = emailRejected = false;
}

void registerWindowClass::updateButton() {
  enable(buttonRegister, !pending && loginValid && emailValid && passwordValid && passwordsMatch);
  updateNote();
}

// The fields' colours said in words: the first field that does not hold
// yet and why, in the order they stand.
Str registerWindowClass::noteText() const {
  if (pending) return u"Asking the server for the account...";
  const Str &login = textOf(createLogin), &email = textOf(createEmail), &password = textOf(createPassword1);
  if (!loginValid) {
    if (loginRejected) return u"This login is in use: choose another.";
    if (!login.is()) return u"Login: the name you go by in the world, one word of 1 to 32 characters.";
    return Str(u"The login is not valid. ") + NameRule;
  }
  if (!emailValid) {
    if (emailRejected) return u"This e-mail address belongs to another account.";
    if (!email.is()) return u"E-mail: where a code is sent when you forget your password.";
    return u"The e-mail address is not valid: it reads like name@example.com.";
  }
  if (!passwordValid) return password.is() ? PasswordFault(password) : Str(PasswordRule);
  if (!passwordsMatch) return textOf(createPassword2).is() ? u"The two passwords differ." : u"Repeat the password.";
  return u"Every field is valid: Register (or Enter) creates the account.";
}

void registerWindowClass::updateNote() {
  if (note.type) note.set(noteText());
}

Bool registerWindowClass::holdsFocus() const {
  return window && !window->hiding() && GUI.kb && window->contains(GUI.kb);
}

// Enter: the account is asked for when every field holds; otherwise the
// first field that does not takes the keyboard, and the note says why.
void registerWindowClass::submit() {
  if (!window) return;
  if (buttonRegister && !buttonRegister->_disabled) {
    buttonRegister->push();
    return;
  }
  if (pending) return;
  const Bool valid[4] = {loginValid, emailValid, passwordValid, passwordsMatch};
  TextLine* lines[4] = {createLogin, createEmail, createPassword1, createPassword2};
  for (Int i = 0; i < 4; i++)
    if (!valid[i]) {
      if (lines[i]) lines[i]->activate();
      break;
    }
  updateNote();
}

void registerWindowClass::clear() {
  for (TextLine* line : {createLogin, createEmail, createPassword1, createPassword2})
    if (line) line->clear();
  updateButton();
}

void registerWindowClass::onResult(Int result) {
  pending = false;
  switch (result) {
    case 1:
      reject(createLogin, loginValid);
      loginRejected = true;
      break;
    case 2:
      reject(createEmail, emailValid);
      emailRejected = true;
      break;
    case 3:
      loginWindow.takeNewAccount(textOf(createLogin));
      clear();
      menuSelect(0);
      hide();
      loginWindow.open();
      break;
    default: break;
  }
  updateButton();
}

/******************************************************************************/
// Change password

void changePasswordWindowClass::create() {
  load(assetIds::changePasswordWindow, false);
  login = find<TextLine>(*this, u"login", GO_TEXTLINE);
  oldPW = find<TextLine>(*this, u"oldPW", GO_TEXTLINE);
  password1 = find<TextLine>(*this, u"password1", GO_TEXTLINE);
  password2 = find<TextLine>(*this, u"password2", GO_TEXTLINE);
  buttonChange = find<Button>(*this, u"buttonChange", GO_BUTTON);
  if (window) window->hide();
  addToDesktop();
  ChangePasswordChecks();
}

void changePasswordWindowClass::release() {
  objs.del();
  window = nullptr;
  login = oldPW = password1 = password2 = nullptr;
  buttonChange = nullptr;
  loginValid = oldPasswordValid = passwordValid = passwordsMatch = pending = false;
}

void changePasswordWindowClass::updateButton() {
  enable(buttonChange, !pending && loginValid && oldPasswordValid && passwordValid && passwordsMatch);
}

void changePasswordWindowClass::onResult(Int result) {
  pending = false;
  switch (result) {
    case 6: reject(login, loginValid); break;
    case 7: reject(oldPW, oldPasswordValid); break;
    case 9:
      for (TextLine* line : {login, oldPW, password1, password2})
        if (line) line->clear();
      hide();
      menuSelect(0);
      break;
    default: break;
  }
  updateButton();
}

/******************************************************************************/
// Recover

void recoverWindowClass::create() {
  load(assetIds::recoverWindow, false);
  mail = find<TextLine>(*this, u"mail", GO_TEXTLINE);
  code = find<TextLine>(*this, u"code", GO_TEXTLINE);
  login = find<TextLine>(*this, u"login", GO_TEXTLINE);
  pw1 = find<TextLine>(*this, u"pw1", GO_TEXTLINE);
  pw2 = find<TextLine>(*this, u"pw2", GO_TEXTLINE);
  recover = find<Button>(*this, u"recover", GO_BUTTON);
  change = find<Button>(*this, u"change", GO_BUTTON);
  text1 = find<Text>(*this, u"text1", GO_TEXT);
  text2 = find<Text>(*this, u"text2", GO_TEXT);
  text3 = find<Text>(*this, u"text3", GO_TEXT);
  text4 = find<Text>(*this, u"text4", GO_TEXT);
  if (window) window->hide();
  addToDesktop();
  RecoverChecks();
  for (GuiObj* obj : std::initializer_list<GuiObj*>{code, login, pw1, pw2, change, text1, text2, text3, text4})
    showObj(obj, false);
  enable(recover, false);
}

void recoverWindowClass::release() {
  objs.del();
  window = nullptr;
  mail = code = login = pw1 = pw2 = nullptr;
  recover = change = nullptr;
  text1 = text2 = text3 = text4 = nullptr;
  emailValid = codeValid = loginValid = passwordValid = passwordsMatch = pending = false;
}

void recoverWindowClass::updateChange() {
  enable(change, !pending && loginValid && codeValid && passwordValid && passwordsMatch);
}

Bool recoverWindowClass::secondStep() const { return code && code->visible(); }

void recoverWindowClass::onResult(Int result) {
  pending = false;
  switch (result) {
    case 11:
      showObj(code, true);
      focus(code);
      for (GuiObj* obj : std::initializer_list<GuiObj*>{login, pw1, pw2, change, text1, text2, text3, text4})
        showObj(obj, true);
      enable(change, false);
      return;
    case 12:
      reject(mail, emailValid);
      enable(mail, true);
      enable(recover, false);
      focus(mail);
      return;
    case 14:
      reject(login, loginValid);
      focus(login);
      break;
    case 15:
      reject(code, codeValid);
      focus(code);
      break;
    case 17:
      for (TextLine* line : {code, login, pw1, pw2}) {
        if (!line) continue;
        line->clear();
        line->hide();
      }
      for (GuiObj* obj : std::initializer_list<GuiObj*>{change, text1, text2, text3, text4}) showObj(obj, false);
      if (mail) mail->clear();
      hide();
      menuSelect(0);
      return;
    default: break;
  }
  // Any other answer in the first step leaves the e-mail open for another
  // try (sending disabled both until now); the second step keeps its
  // fields, which were never locked.
  if (!secondStep()) {
    enable(mail, true);
    enable(recover, emailValid);
  } else {
    updateChange();
  }
}

} // namespace gui
