#pragma once
// The login screen's menu: a column of ten text buttons placed straight on
// the GUI desktop at the screen's left edge, not a window. The main page
// holds "Login", "Account Options", "Video Options", "Audio Options",
// "Credits" and "Exit"; the account page "Register", "Change Password",
// "Recover" and "Back". Each button opens its window and closes the others
// (or switches the page); the button of the open window stays on. While a
// popup is open, every button but "Exit" does nothing.
//
// Besides the buttons it owns the login screen's Enter key (the login
// window's button, pushed while its password line, "Remember me" or the
// button has the focus; the Create account window's, while one of its
// fields has), the end of its Escape (the window shown closed) and the
// logo the login state draws each frame.

#include "game/windows/menu_button.h"

namespace gui {

// The credits picture, which belongs to the world menu's windows. Unset,
// "Credits" only highlights its button.
struct loginMenuHooks {
  void (*pictureShow)() = nullptr;
  void (*pictureHide)() = nullptr;
};
extern loginMenuHooks LoginMenuHooks;

struct loginMenuClass {
  // In the order of their select codes' table: the index is the button's
  // number in the on/off ranges of the actions.
  enum Index : ZR::Int { AccountOptions, Login, VideoOptions, AudioOptions, Credits, Exit, Register, ChangePassword,
                         Recover, Back, Count };
  parts::menuButton buttons[Count];
  ZR::Int page = 0;  // 0 the main page, 1 the account page

  void create();
  void release();  // the buttons off the desktop and empty, the page back to 0
  void layout();   // the rectangles for the current screen size
  void showPage();
  void hideAll();
  void select(ZR::Int code);  // on: the button of that code (every caller passes 0: all off)
  void onEnter();
  // Escape, once no popup was left to close: the window a button opened
  // closes as that window closes (the options write the settings) and
  // every button goes off; the page stays. False when no window showed.
  ZR::Bool onEscape();
  void drawLogo();

  // Where the screen's parts go, for the current screen size: the
  // column of buttons along the left edge (wide enough for the longest
  // caption), the menu's own upright logo fitted above it (empty without
  // its image). The login screen's windows open right of the column.
  static ZR::Rect ButtonRect(ZR::Int index);
  static constexpr ZR::Flt ColumnLeft = parts::menuButton::ColumnLeft, ColumnRight = parts::menuButton::ColumnRight;
  ZR::Rect logoRect() const;

  static ZR::Int code(ZR::Int index);  // the button's select code
  // The action of a button: its on states, the page and the windows.
  void act(ZR::Int index);
};
extern loginMenuClass loginMenu;

} // namespace gui
