/*
 * Builds two windows from stored GUI objects and turns their edits and clicks into network
 * messages. In the first, an edit runs onNameChanged(), the server's reply comes back through
 * onNameChecked(), and only that reply opens the way to onCreate(). In the second, show() stores
 * the group that a later answer() sends. create() comes first; until it succeeds, and again after
 * del(), the widget pointers are null and the methods skip them.
 */
#include "game/windows/group_windows.h"

#include "core/global_order.h"
#include "core/util.h"
#include "game/client/asset_ids.h"
#include "game/client/net_senders.h"
#include "game/windows/game_window.h"
#include "gui/gui.h"

using namespace ZR;

namespace gui {

groupNameWindowClass groupNameWindow ZR_GLOBAL(GroupWindows);
invitationWindowClass invitationWindow ZR_GLOBAL(GroupWindows);
ZR_GLOBAL_MARK(GroupWindows);

/******************************************************************************/
// The group-name window

void groupNameWindowClass::create() {
  useStackWindows(objs);
  if (!objs.load(assetIds::groupNameWindow)) return;
  layOutWindows(objs);
  input = objs.find<TextLine>(u"input", GO_TEXTLINE);
  button = objs.find<Button>(u"button", GO_BUTTON);
  window = objs.find<Window>(u"window", GO_WINDOW);
  if (input) input->func([](Ptr) { groupNameWindow.onNameChanged(); }, nullptr, true);
  if (button) button->func([](Ptr) { groupNameWindow.onCreate(); });
  if (window) window->hide();
  if (GUI.desktop) GUI.desktop->addObjs(objs);
}

void groupNameWindowClass::del() {
  objs.del();
  // They point at widgets held by objs, so they are cleared with it; the null tests elsewhere then
  // catch a late call.
  input = nullptr, button = nullptr, window = nullptr;
  verdict = Pending;
}

void groupNameWindowClass::show() {
  // Empty is shorter than 4, so that change ends in Rejected without asking the server.
  if (input) input->clear();  // not quietly: the change runs
  if (button) button->disabled(true);
  if (window) window->fadeIn();
}

Bool groupNameWindowClass::typing() const { return window && window->visible(); }

Bool groupNameWindowClass::enter() {
  if (!window || window->hiding() || !window->contains(GUI.kb)) return false;
  if (button) button->push();  // a disabled button drops the request
  return true;
}

Bool groupNameWindowClass::NameAllowed(const Str& name) {
  if (name.length() < 4 || name.length() > 16) return false;
  for (Int i = 0; i < name.length(); i++)
    if (name[i] == ' ' || name[i] == ';' || name[i] == '.') return false;
  // Compare() gives non-zero when the cleaned copy differs from the name: "ab/cdef" shrinks to
  // "cdef" and is refused.
  if (Compare(GetBase(name), name)) return false;
  if (Compare(CleanFileName(name), name)) return false;
  for (Int i = 0; i < name.length(); i++)
    if (name[i] == '@') return false;
  return true;
}

void groupNameWindowClass::setVerdict(Verdict v) {
  verdict = v;
  if (!input) return;
  const UID& id = v == Accepted ? assetIds::groupNameAcceptedSkin
                  : v == Rejected ? assetIds::groupNameRejectedSkin
                                  : assetIds::groupNamePendingSkin;
  if (GuiSkin* s = GuiSkins.get(id, nullptr, false)) input->skin = s;
}

void groupNameWindowClass::onNameChanged() {
  // Disabled before anything is sent, so an approval of the previous text cannot be used for the
  // new one.
  if (button) button->disabled(true);
  setVerdict(Pending);
  if (!input) return;
  if (NameAllowed(input->text)) sendGroupNameCheck(input->text);
  else setVerdict(Rejected);
}

void groupNameWindowClass::onNameChecked(const Str& name, Bool free) {
  if (!input) return;
  // An answer for an older text says nothing about the current one.
  if (Compare(name, input->text)) return;
  // Only approval touches the button; onNameChanged() already disabled it when this text was
  // entered.
  if (free) {
    setVerdict(Accepted);
    if (button) button->disabled(false);
  } else {
    setVerdict(Rejected);
  }
}

void groupNameWindowClass::onCreate() {
  if (!input) return;
  // The verdict is not tested here: the button stays disabled until the name is accepted, and that
  // is what holds an early request back.
  sendGroupCreate(input->text);
  if (window) window->fadeOut();
}

/******************************************************************************/
// The invitation window

void invitationWindowClass::create() {
  if (!objs.load(assetIds::invitationWindow)) return;
  layOutWindows(objs);
  window = objs.find<Window>(u"window", GO_WINDOW);
  text = objs.find<Text>(u"text", GO_TEXT);
  decline = objs.find<Button>(u"decline", GO_BUTTON);
  accept = objs.find<Button>(u"accept", GO_BUTTON);
  if (decline) decline->func([](Ptr) { invitationWindow.answer(false); });
  if (accept) accept->func([](Ptr) { invitationWindow.answer(true); });
  if (window) window->hide();
  if (GUI.desktop) GUI.desktop->addObjs(objs);
}

void invitationWindowClass::del() {
  objs.del();
  window = nullptr, text = nullptr, decline = nullptr, accept = nullptr;
  group = 0;
}

void invitationWindowClass::show(UInt g, const Str& t) {
  // One invitation is held at a time: a second show() replaces the group, and answer() then speaks
  // for the newer one.
  group = g;
  if (text) text->set(t);
  if (window) window->fadeIn();
}

Bool invitationWindowClass::openNotification(const notificationRecord& n) {
  if (n.kind != notificationRecord::GroupInvitation) return false;
  show(n.value, n.text);
  return true;
}

void invitationWindowClass::answer(Bool accepted) {
  sendGroupInviteAnswer(group, accepted);
  if (window) window->fadeOut();
}

void invitationWindowClass::endStay() {
  group = 0;
  // Hidden at once, not faded out as after an answer.
  if (window) window->hide();
}

} // namespace gui
