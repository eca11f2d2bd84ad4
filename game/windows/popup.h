#pragma once
// The four popups that carry the game's short messages and questions: the
// error popup, whose only button ends the program; the warning popup with
// an Ok button; the ok/cancel question, which runs the callback of the
// answer; and the yes/no question. All four load the same GUI object file
// (a Window "window" with the Texts "header" and "message" and the Buttons
// "left" and "right"), open above the other game windows (drawing level
// 10) at the screen's centre, or at the free place nearest to it when
// something they keep clear of lies there (`PopupSeam`: the login screen's
// windows and menu, the world's own windows in the world), and stay when
// Escape is pressed: they stand in the window stack kept on Escape. They
// do not block the rest of the GUI; code that must not react while one is
// open asks `anyOpen`.
//
// A popup whose file does not load is never set up and never opens.
// Buttons act from the GUI's deferred calls, after the GUI's update.

#include <vector>

#include "core/str.h"
#include "core/uid.h"
#include "gui/button.h"
#include "gui/gui_objs.h"
#include "gui/text.h"
#include "gui/window.h"
#include "math/rect.h"

namespace gui {

// The places popups, and the other windows that open in the screen's
// middle, keep clear of, where they show now (screen rectangles); unset,
// they open centred.
struct popupHooks {
  void (*keepClear)(std::vector<ZR::Rect>& out) = nullptr;
};
extern popupHooks PopupSeam;

// The top-left corner for a window of this size at the screen's centre,
// or at the free place nearest to it when something the seam names lies
// there; with no place free, the centre.
ZR::Vec2 PlaceClear(const ZR::Vec2& size);

class popup {
 public:
  static constexpr ZR::Int Level = 10;  // drawing level among the desktop's windows

  ZR::GuiObjs objs;
  ZR::Window* window = nullptr;
  ZR::Button* right = nullptr;
  ZR::Button* left = nullptr;
  ZR::Text* message = nullptr;
  ZR::Text* header = nullptr;
  // The file's places, which a long message's growth starts from.
  ZR::Rect fileWindow{0, 0, 0, 0}, fileMessage{0, 0, 0, 0}, fileLeft{0, 0, 0, 0}, fileRight{0, 0, 0, 0};

  virtual void hide();  // fades out, leaving the window stack

  // The common set-up of the four: false, nothing set up, when the file
  // does not load; a missing object of the file ends the program.
  ZR::Bool load(const ZR::UID& file);
  // Placed (below), faded in and moved to the front of its level.
  void open();
  // At the screen's centre, or, where something the seam names lies under
  // it, at the free place nearest to the centre: on the login screen a
  // popup never covers the window it answers. With no place free, the
  // centre. Run again when the windows behind change while it shows.
  void place();
  // A message longer than the file's room (two lines) grows the popup
  // down by the lines it needs, the buttons below them; a shorter one
  // gives the file's size back.
  void fit();
  void show(const ZR::Str& message);
  void show(const ZR::Str& message, const ZR::Str& header);
  void showWarning(const ZR::Str& message);  // under the header "Warning"
  // Back as the program starts, nothing loaded (the game's end, tests).
  virtual void release();

  // The error, yes/no, warning or ok/cancel popup is visible.
  static ZR::Bool anyOpen();
};

class errorPopup : public popup {
 public:
  void create();  // "Exit" sets the exit request and hides; the header as the file has it
  void show(const ZR::Str& message);  // "Exit" alone
  // The world server did not answer at address ("host:port"): the message
  // names it (the log says where the server is set), "Retry" connects again.
  void showUnreachable(const ZR::Str& address);
};

class warningPopup : public popup {
 public:
  void create();  // "Ok" hides; header "Warning"
};

class okCancelPopup : public popup {
 public:
  void (*onOk)() = nullptr;
  void (*onCancel)() = nullptr;

  void create();  // "Ok" and "Cancel" hide, then run their callback; header "Uhm..."
  void release() override;  // the callbacks dropped too
  // Asks a question: the callbacks of an earlier question are dropped.
  void ask(const ZR::Str& message, void (*on_ok)(), void (*on_cancel)());
};

class yesNoPopup : public popup {
 public:
  void create();  // "Yes" and "No" hide; header "Hey..."
};

// The one popup of each kind.
namespace popups {
extern errorPopup error;
extern warningPopup warning;
extern okCancelPopup okCancel;
extern yesNoPopup yesNo;
extern popup* const all[4];  // error, yes/no, warning, ok/cancel: the order `anyOpen` asks them in
} // namespace popups

} // namespace gui
