#include "game/windows/login_menu.h"

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "game/client/exit_request.h"
#include "game/windows/account_windows.h"
#include "game/windows/audio_options.h"
#include "game/windows/popup.h"
#include "game/windows/video_options.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "image/image.h"
#include "math/rect.h"

using namespace ZR;

namespace gui {

loginMenuHooks LoginMenuHooks;
// A login-screen part like the account windows, built in their place.
loginMenuClass loginMenu ZR_GLOBAL(AccountWindows);

namespace {

using M = loginMenuClass;

struct ButtonInfo {
  CChar* text;
  Int code;
  Flt top;  // its top edge; every button is 0.1 high
};
// By index.
constexpr ButtonInfo Buttons[M::Count] = {
    {u"Account Options", 1, -0.2f}, {u"Login", 6, -0.1f},   {u"Video Options", 7, -0.3f},
    {u"Audio Options", 8, -0.4f},   {u"Credits", 9, -0.5f}, {u"Exit", 10, -0.6f},
    {u"Register", 2, -0.2f},        {u"Change Password", 3, -0.3f}, {u"Recover", 4, -0.4f},
    {u"Back", 5, -0.5f},
};
// The order they are made and added to the desktop in.
constexpr Int CreationOrder[M::Count] = {M::Login,    M::AccountOptions, M::VideoOptions,   M::AudioOptions, M::Credits,
                                         M::Exit,     M::Register,       M::ChangePassword, M::Recover,      M::Back};


// Every button of the range off but the one, which is on (none: -1).
void SetRange(Int first, Int last, Int on) {
  for (Int i = first; i <= last; i++) loginMenu.buttons[i].set(i == on, true);
}

void PictureShow() {
  if (LoginMenuHooks.pictureShow) LoginMenuHooks.pictureShow();
}
void PictureHide() {
  if (LoginMenuHooks.pictureHide) LoginMenuHooks.pictureHide();
}

} // namespace

Rect loginMenuClass::ButtonRect(Int index) {
  Flt w = Display.w(), top = Buttons[index].top;
  return Rect(ColumnLeft - w, top - 0.1f, ColumnRight - w, top);
}

Rect loginMenuClass::logoRect() const {
  Image* logo = Images.get(assetIds::loginMenuLogo, nullptr, false);
  Rect fitted(0, 0, 0, 0);
  if (!logo || logo->h() <= 0) return fitted;
  Flt w = Display.w();
  return FitAspect(fitted, Flt(logo->w()) / logo->h(), Rect(ColumnLeft - w, 0.05f, ColumnRight - w, 0.6f), 0);
}

Int loginMenuClass::code(Int index) { return InRange(index, Int(Count)) ? Buttons[index].code : 0; }

void loginMenuClass::create() {
  for (Int index : CreationOrder) {
    parts::menuButton& b = buttons[index];
    b.create(Buttons[index].text);
    b.rect(ButtonRect(index));
    b.func([](Ptr user) { loginMenu.act(Int(intptr_t(user))); }, Ptr(intptr_t(index)));
    if (GUI.desktop) GUI.desktop->add(b);
  }
  for (parts::menuButton& b : buttons) b.mode = ButtonMode::Toggle;
  for (Int i = Register; i <= Back; i++) buttons[i].hide();
  page = 0;
}

void loginMenuClass::release() {
  for (parts::menuButton& b : buttons) b.del();
  page = 0;
}

void loginMenuClass::layout() {
  for (Int i = 0; i < Count; i++)
    if (buttons[i].type) buttons[i].rect(ButtonRect(i));
}

void loginMenuClass::showPage() {
  for (Int i = 0; i < Count; i++) {
    Bool main = i < Register;
    (main == (page == 0)) ? buttons[i].show() : buttons[i].hide();
  }
}

void loginMenuClass::hideAll() {
  for (parts::menuButton& b : buttons) b.hide();
}

void loginMenuClass::select(Int c) {
  for (Int i = 0; i < Count; i++) buttons[i].set(Buttons[i].code == c, true);
}

// Enter answers the window that holds the keyboard: the login window logs
// in, the Create account window asks for the account (or points at the
// field that still needs something).
void loginMenuClass::onEnter() {
  if (loginWindow.submitsOnEnter()) loginWindow.pressLogin();
  else if (registerWindow.holdsFocus()) registerWindow.submit();
}

Bool loginMenuClass::onEscape() {
  auto open = [](const gameWindow& w) { return w.window && w.window->visible() && !w.window->hiding(); };
  Bool closed = false;
  if (open(videoOptions)) videoOptions.hide(), closed = true;
  if (open(audioOptions)) audioOptions.hide(), closed = true;
  for (gameWindow* w : {static_cast<gameWindow*>(&loginWindow), static_cast<gameWindow*>(&registerWindow),
                        static_cast<gameWindow*>(&changePasswordWindow), static_cast<gameWindow*>(&recoverWindow)})
    if (open(*w)) w->hide(), closed = true;
  // The credits picture is the world menu's window: its button, on the
  // main page, tells that it shows (the account page hid it).
  if (page == 0 && buttons[Credits].on) PictureHide(), closed = true;
  if (closed) select(0);
  return closed;
}

void loginMenuClass::drawLogo() {
  Rect fitted = logoRect();
  if (fitted.w() <= 0) return;
  if (Image* logo = Images.get(assetIds::loginMenuLogo, nullptr, false)) logo->draw(fitted);
}

// The actions, as the table of each button's ranges says: the button on,
// the others of its range off, then the page and the windows.
void loginMenuClass::act(Int index) {
  if (index != Exit && popup::anyOpen()) return;
  switch (index) {
    case Login:
      SetRange(AccountOptions, Back, Login);
      loginWindow.open();
      PictureHide();
      videoOptions.hide();
      audioOptions.hide();
      break;
    case AccountOptions:
      page = 1;
      showPage();
      loginWindow.hide();
      PictureHide();
      videoOptions.hide();
      audioOptions.hide();
      break;
    case VideoOptions:
      SetRange(AccountOptions, Back, VideoOptions);
      loginWindow.hide();
      PictureHide();
      videoOptions.show();
      audioOptions.hide();
      break;
    case AudioOptions:
      SetRange(AccountOptions, Back, AudioOptions);
      loginWindow.hide();
      PictureHide();
      videoOptions.hide();
      audioOptions.open();
      break;
    case Credits:
      SetRange(AccountOptions, Back, Credits);
      loginWindow.hide();
      videoOptions.hide();
      PictureShow();
      audioOptions.hide();
      break;
    case Exit:
      SetRange(AccountOptions, Back, Exit);
      exitRequested = true;
      break;
    case Register:
      SetRange(AccountOptions, Back, Register);
      registerWindow.show();
      changePasswordWindow.hide();
      recoverWindow.hide();
      break;
    case ChangePassword:
      SetRange(AccountOptions, Back, ChangePassword);
      changePasswordWindow.show();
      registerWindow.hide();
      recoverWindow.hide();
      break;
    case Recover:
      SetRange(AccountOptions, Back, Recover);
      recoverWindow.show();
      registerWindow.hide();
      changePasswordWindow.hide();
      break;
    case Back:
      SetRange(AccountOptions, Back, Back);
      page = 0;
      showPage();
      registerWindow.hide();
      changePasswordWindow.hide();
      recoverWindow.hide();
      break;
  }
}

} // namespace gui
