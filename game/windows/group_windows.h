#pragma once
// The chat groups' two small windows. The group-name window asks for a new
// group's name: each change of the text is checked here first (4 to 16
// characters, no space, ".", ";", "@", path separator or character a file
// name refuses), then with the world server; only the server's word that
// exactly the current text is free enables the create button, so an answer
// for an older text never does (it is ignored). The input's skin shows the
// verdict. The invitation window shows an invitation the server sent as a
// notification and answers it.
//
// Single global instances, created hidden at start-up; main thread only.

#include "core/uid.h"
#include "game/client/net_records.h"
#include "gui/button.h"
#include "gui/gui_objs.h"
#include "gui/gui_skin.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui/window.h"

namespace gui {

class groupNameWindowClass {
 public:
  enum Verdict : ZR::Byte { Pending, Rejected, Accepted };

  ZR::GuiObjs objs;
  ZR::TextLine* input = nullptr;
  ZR::Button* button = nullptr;
  ZR::Window* window = nullptr;
  Verdict verdict = Pending;

  void create();
  void del();
  void show();  // an empty text, the button disabled
  void onNameChanged();
  void onNameChecked(const ZR::Str& name, ZR::Bool free);
  void onCreate();
  ZR::Bool typing() const;  // the window shows
  // Enter while the window holds the keyboard presses create (which acts
  // only once the name was found free); false when it does not hold it.
  ZR::Bool enter();

  static ZR::Bool NameAllowed(const ZR::Str& name);  // the local rule

 private:
  void setVerdict(Verdict v);
};
extern groupNameWindowClass groupNameWindow;

class invitationWindowClass {
 public:
  ZR::GuiObjs objs;
  ZR::Window* window = nullptr;
  ZR::Text* text = nullptr;
  ZR::Button* decline = nullptr;
  ZR::Button* accept = nullptr;
  ZR::UInt group = 0;

  void create();
  void del();
  void show(ZR::UInt group, const ZR::Str& text);
  void answer(ZR::Bool accepted);
  // The stay ended: its invitation, a group of the server it came from,
  // goes unanswered.
  void endStay();
  // What a click on a notification opens when it is a group invitation
  // (kind 13): the window for its group (the value) with its text. False,
  // and nothing shown, for any other kind.
  ZR::Bool openNotification(const notificationRecord& n);
};
extern invitationWindowClass invitationWindow;

} // namespace gui
