/*
 * Fills, opens and reads back the dialogs that edit one canvas object. The quest editor creates
 * them after its own window; a failed load leaves window null, and the open methods then return at
 * once. Open copies the object's record into the widgets and keeps the object's address in edited,
 * onOk copies the widgets back through that pointer, and Cancel writes nothing. In between, a
 * click on a character reaches setNpc through QuestDialogsNpcClicked while targeting is set.
 * Nothing here talks to the server: Ok marks the editor changed, and the editor saves later.
 */
#include "game/windows/quest_dialogs.h"

#include "app/mouse.h"
#include "core/text_number.h"
#include "game/items/npc_tables.h"
#include "game/windows/quest_assets.h"
#include "game/windows/quest_editor.h"
#include "gui/region.h"

using namespace ZR;

// Sections: shared | start | talk | question | goal | all dialogs

namespace gui {

/******************************************************************************/
// Shared.

namespace {

template <typename T> T* Find(GuiObjs& objs, CChar* name, Int type) { return objs.find<T>(name, type); }

// A missing widget is skipped, so a layout without some button still loads. The type is tested
// before the cast; an object that is neither a button nor a check box gets no handler.
void OnClick(GuiObj* obj, void (*call)(Ptr), Ptr user) {
  if (!obj) return;
  if (obj->is(GO_BUTTON)) static_cast<Button*>(obj)->func(call, user);
  else if (obj->is(GO_CHECKBOX)) static_cast<CheckBox*>(obj)->func(call, user);
}

// The plain function travels as the user pointer, and the small lambda casts it back to the same
// type before calling it.
void OnClick(GuiObj* obj, void (*f)()) {
  OnClick(obj, [](Ptr u) { reinterpret_cast<void (*)()>(u)(); }, reinterpret_cast<Ptr>(f));
}

// A multi-line field over the set's display label, in the label's container.
Text* MakeField(GuiObjs& objs, CChar* display_name, quest::hiddenTextLine& field) {
  // Null means the label is missing and the field was not created. A label without a parent is
  // still returned, with its field created but added to no container.
  Text* display = Find<Text>(objs, display_name, GO_TEXT);
  if (!display) return nullptr;
  field.create(*display);
  if (GuiObj* holder = display->parent) holder->add(field);
  return display;
}

void Disable(GuiObj* obj, Bool on) {
  if (obj) obj->disabled(on);
}

// Valid ids run from 0 to npcTable::Named - 1. The -1 stored for nobody fails the first test
// before the table is read, and a character with an empty name also shows as "not set".
Str NpcName(Int npc) {
  npcInfo* info = npc >= 0 && npc < npcTable::Named ? npcTable::get(npc) : nullptr;
  return info && info->name.is() ? info->name : Str(u"not set");
}

// The speaker boxes: each checks itself and unchecks the other, quietly.
void Speaker(CheckBox* on, CheckBox* off) {
  if (on) on->set(true, true);
  if (off) off->set(false, true);
}

// The goal dialog is found by its path in the archive, not by an id.
Bool LoadByPath(gameWindow& w, CChar8* path) {
  useStackWindows(w.objs);
  // Cleared before the load, so that a failure leaves window null and the caller can stop. The
  // layout runs before the window is looked up and hidden.
  w.window = nullptr;
  if (!w.objs.load(Str(path))) return false;
  layOutWindows(w.objs);
  w.window = &w.objs.get<Window>(u"window", GO_WINDOW);
  w.window->hide();
  return true;
}

} // namespace

// Puts the dialog's top-left corner 0.01 right of the editor's right edge, level with its top: an
// editor ending at x 0.2 with its top at 0.5 gives (0.21, 0.5). The lock set here is not released
// by the Ok or Cancel of these dialogs; questEditorClass::update drops it once it finds none of
// the locking windows visible.
void questNpcDialog::place() {
  if (!window) return;
  if (Window* editor = questEditor.window) {
    Rect r = editor->screenRect();
    window->pos(Vec2(r.max.x + 0.01f, r.max.y));
  }
  questEditor.dialogLock = true;
  show();
}

// Clears the flag directly as well as the toggle, so targeting ends even when the layout has no
// target button.
void questNpcDialog::targetOff() {
  if (target) target->set(false, true);
  targeting = false;
}

void questNpcDialog::showNpc(Int npc) {
  if (npcName) npcName->set(NpcName(npc));
}

// The widget pointers refer to objects held by objs, so they are cleared together with it. A
// dialog that owns multi-line fields must delete those first, because they hang in containers that
// objs.del() takes down.
void questNpcDialog::releaseCommon() {
  objs.del();
  window = nullptr;
  edited = nullptr;
  selectedNpc = -1;
  targeting = false;
  target = nullptr;
  npcName = nullptr;
}

// The dialog a click's user pointer names.
static questSpeakerDialog& of(Ptr dialog) { return *static_cast<questSpeakerDialog*>(dialog); }

void questSpeakerDialog::findSpeakerWidgets(CChar* region_name) {
  region = Find<Region>(objs, region_name, GO_REGION);
  cancel = Find<Button>(objs, u"cancel", GO_BUTTON);
  ok = Find<Button>(objs, u"ok", GO_BUTTON);
  questGiver = Find<CheckBox>(objs, u"questGiver", GO_CHECKBOX);
  npc = Find<CheckBox>(objs, u"npc", GO_CHECKBOX);
  npcName = Find<Text>(objs, u"npcName", GO_TEXT);
  target = Find<Button>(objs, u"npcTarget", GO_BUTTON);
  if (target) target->mode = ButtonMode::Toggle;
  // The talk and question dialogs share these handlers, so the dialog comes in as the user
  // pointer. It is passed as a questSpeakerDialog, the same type that of() casts back to; onOk is
  // virtual and reaches the right dialog from there.
  OnClick(questGiver, [](Ptr d) { Speaker(of(d).questGiver, of(d).npc); }, this);
  OnClick(npc, [](Ptr d) { Speaker(of(d).npc, of(d).questGiver); }, this);
  OnClick(target, [](Ptr d) { of(d).targeting = of(d).target->on; }, this);
  OnClick(ok, [](Ptr d) { of(d).onOk(); }, this);
  OnClick(cancel, [](Ptr d) {
    of(d).targetOff();
    of(d).hide();
  }, this);
}

void questSpeakerDialog::releaseSpeaker() {
  releaseCommon();
  region = nullptr;
  questGiver = npc = nullptr;
  ok = cancel = nullptr;
}

// Restores a stored speaker: -1 checks the quest giver's box and blanks the name, while any other
// id checks the character's box and shows its name. The boxes are set without the extra argument
// that Speaker passes.
void questSpeakerDialog::showSpeaker(Int id) {
  selectedNpc = id;
  if (selectedNpc == -1) {
    if (questGiver) questGiver->set(true);
    if (npcName) npcName->set(Str());
  } else {
    if (npc) npc->set(true);
    showNpc(selectedNpc);
  }
}

// One pick ends the targeting, so the next click on a character changes nothing until the target
// button is pressed again. The id stays in selectedNpc, and the record changes only at Ok.
void questSpeakerDialog::setNpc(Int id) {
  selectedNpc = id;
  targetOff();
  if (npc) npc->set(true);
  showNpc(id);
}

/******************************************************************************/
// Start.

void questStartDialogClass::create() {
  if (!load(questAssets::startDialog())) return;
  completedText = Find<TextLine>(objs, u"completedText", GO_TEXTLINE);
  npcName = Find<Text>(objs, u"npcName", GO_TEXT);
  cancel = Find<Button>(objs, u"cancel", GO_BUTTON);
  ok = Find<Button>(objs, u"ok", GO_BUTTON);
  target = Find<Button>(objs, u"targetNPC", GO_BUTTON);
  if (target) target->mode = ButtonMode::Toggle;
  // The button is a toggle, so its state after the click is the new targeting state; a second
  // click calls the picking off.
  OnClick(target, [] { questStartDialog.targeting = questStartDialog.target->on; });
  OnClick(ok, [] { questStartDialog.onOk(); });
  OnClick(cancel, [] {
    questStartDialog.hide();
    questStartDialog.targetOff();
  });
  addToDesktop();
  window->hide();
}

void questStartDialogClass::release() {
  releaseCommon();
  completedText = nullptr;
  ok = cancel = nullptr;
}

// Refills the widgets from the record on each opening, which is how text left over from a
// cancelled edit disappears. A read-only quest can still be looked at, but its text and target
// button are disabled.
void questStartDialogClass::open(quest::questButton& o) {
  if (!window) return;
  edited = &o;
  if (completedText) completedText->set(o.start.completedText, true);
  selectedNpc = o.start.questGiver;
  showNpc(selectedNpc);
  Disable(target, questEditor.readOnly);
  Disable(completedText, questEditor.readOnly);
  place();
}

void questStartDialogClass::setNpc(Int npc) {
  selectedNpc = npc;
  targetOff();
  showNpc(npc);
}

void questStartDialogClass::onOk() {
  if (edited) {
    // Without the text widget the stored text is left as it was; the speaker is written either
    // way.
    if (completedText) edited->start.completedText = completedText->text;
    edited->start.questGiver = selectedNpc;
  }
  questEditor.markChanged();
  hide();
  targetOff();
}

/******************************************************************************/
// Talk.

void questTalkDialogClass::create() {
  if (!load(questAssets::talkDialog())) return;
  findSpeakerWidgets(u"talkregion");
  textDisplay = MakeField(objs, u"text", text);
  addToDesktop();
  window->hide();
}

void questTalkDialogClass::release() {
  // The field goes before releaseSpeaker, since its container belongs to objs.
  text.del();
  releaseSpeaker();
  textDisplay = nullptr;
}

void questTalkDialogClass::open(quest::questButton& o) {
  if (!window) return;
  edited = &o;
  text.set(o.talk.text, true);
  showSpeaker(o.talk.npc);
  for (GuiObj* w : {static_cast<GuiObj*>(questGiver), static_cast<GuiObj*>(npc), static_cast<GuiObj*>(&text),
                    static_cast<GuiObj*>(target)})
    Disable(w, questEditor.readOnly);
  place();
}

void questTalkDialogClass::onOk() {
  if (edited) {
    edited->talk.text = text.text;
    edited->talk.npc = selectedNpc;
  }
  questEditor.markChanged();
  targetOff();
  hide();
}

/******************************************************************************/
// Question.

void questQuestionDialogClass::create() {
  if (!load(questAssets::questionDialog())) return;
  findSpeakerWidgets(u"questionregion");
  questionDisplay = MakeField(objs, u"question", question);
  CChar* regions[3] = {u"replyRegion1", u"replyRegion2", u"replyRegion3"};
  CChar* replies[3] = {u"reply1", u"reply2", u"reply3"};
  CChar* shorts[3] = {u"sreply1", u"sreply2", u"sreply3"};
  // Index i ties together one reply's region, long text and short text; open and onOk rely on the
  // same order. The long reply is a multi-line field, the short one a plain text line.
  for (Int i = 0; i < 3; i++) {
    replyRegion[i] = Find<Region>(objs, regions[i], GO_REGION);
    replyDisplay[i] = MakeField(objs, replies[i], reply[i]);
    shortReply[i] = Find<TextLine>(objs, shorts[i], GO_TEXTLINE);
  }
  addToDesktop();
  window->hide();
}

void questQuestionDialogClass::release() {
  question.del();
  for (quest::hiddenTextLine& r : reply) r.del();
  releaseSpeaker();
  questionDisplay = nullptr;
  for (Int i = 0; i < 3; i++) replyRegion[i] = nullptr, replyDisplay[i] = nullptr, shortReply[i] = nullptr;
}

void questQuestionDialogClass::open(quest::questButton& o) {
  if (!window) return;
  edited = &o;
  question.set(o.question.question, true);
  for (Int i = 0; i < 3; i++) {
    reply[i].set(o.question.longReply[i], true);
    if (shortReply[i]) shortReply[i]->set(o.question.shortReply[i], true);
  }
  showSpeaker(o.question.npc);
  place();
}

void questQuestionDialogClass::onOk() {
  if (edited) {
    questQuestionRecord& q = edited->question;
    q.question = question.text;
    for (Int i = 0; i < 3; i++) {
      q.longReply[i] = reply[i].text;
      q.shortReply[i] = shortReply[i] ? shortReply[i]->text : Str();
    }
    // The third short reply alone decides the number of outlets. "Yes", "No" and an empty third
    // give 2, and "Yes", "No", "Maybe" give 3; a long third reply without a short one still gives
    // 2, and so do empty first and second replies.
    edited->setOutlets(q.shortReply[2].is() ? 3 : 2);
    q.npc = selectedNpc;
  }
  questEditor.markChanged();
  targetOff();
  hide();
}

/******************************************************************************/
// Goal.

void questGoalDialogClass::create() {
  if (!LoadByPath(*this, questAssets::GoalDialogPath)) return;
  posOption = Find<CheckBox>(objs, u"posOption", GO_CHECKBOX);
  goOption = Find<CheckBox>(objs, u"goOption", GO_CHECKBOX);
  createOption = Find<CheckBox>(objs, u"createOption", GO_CHECKBOX);
  clearOption = Find<CheckBox>(objs, u"clearOption", GO_CHECKBOX);
  gatherOption = Find<CheckBox>(objs, u"gatherOption", GO_CHECKBOX);
  posX = Find<TextLine>(objs, u"posX", GO_TEXTLINE);
  posY = Find<TextLine>(objs, u"posY", GO_TEXTLINE);
  posZ = Find<TextLine>(objs, u"posZ", GO_TEXTLINE);
  createItem = Find<TextLine>(objs, u"createItem", GO_TEXTLINE);
  createAmount = Find<TextLine>(objs, u"createAmount", GO_TEXTLINE);
  gatherItem = Find<TextLine>(objs, u"gatherItem", GO_TEXTLINE);
  gatherAmount = Find<TextLine>(objs, u"gatherAmount", GO_TEXTLINE);
  complete = Find<TextLine>(objs, u"complete", GO_TEXTLINE);
  descriptionDisplay = Find<Text>(objs, u"description", GO_TEXT);
  if (descriptionDisplay) {
    description.create(*descriptionDisplay);
    window->add(description);
  }
  ok = Find<Button>(objs, u"ok", GO_BUTTON);
  cancel = Find<Button>(objs, u"cancel", GO_BUTTON);
  target = Find<Button>(objs, u"target", GO_BUTTON);
  if (target) target->mode = ButtonMode::Toggle;
  OnClick(target, [] { questGoalDialog.targeting = questGoalDialog.target->on; });
  OnClick(ok, [] { questGoalDialog.onOk(); });
  OnClick(cancel, [] {
    // The goal dialog releases the editor's lock itself, here and in onOk, because QuestDialogOpen
    // does not count it.
    questEditor.dialogLock = false;
    if (questGoalDialog.target) questGoalDialog.target->set(false);
    questGoalDialog.hide();
  });
  addToDesktop();
  window->hide();
}

void questGoalDialogClass::release() {
  // The description field is a child of the window, so it is deleted before objs. This dialog does
  // not derive from questNpcDialog and therefore resets its pointers itself.
  description.del();
  objs.del();
  window = nullptr;
  edited = nullptr;
  targeting = false;
  posOption = goOption = createOption = clearOption = gatherOption = nullptr;
  posX = posY = posZ = createItem = createAmount = gatherItem = gatherAmount = complete = nullptr;
  descriptionDisplay = nullptr;
  ok = cancel = target = nullptr;
}

void questGoalDialogClass::onOk() {
  if (edited) {
    questGoalRecord& g = edited->goal;
    // These helpers turn a missing widget into a neutral value: an unchecked box, or zero. The
    // numbers are stored whether or not their box is checked, so a reader of the record has to
    // look at the flags first.
    auto on = [](CheckBox* b) { return b && b->on; };
    auto flt = [](TextLine* l) { return l ? TextFlt(l->text()) : 0.0f; };
    auto num = [](TextLine* l) { return l ? TextInt(l->text()) : 0; };
    g.positional = on(posOption);
    g.position = Vec(flt(posX), flt(posY), flt(posZ));
    g.go = on(goOption), g.create = on(createOption), g.clear = on(clearOption), g.gather = on(gatherOption);
    g.createItem = num(createItem), g.createAmount = num(createAmount);
    g.gatherItem = num(gatherItem), g.gatherAmount = num(gatherAmount);
    g.description = description.text;
    g.completeText = complete ? complete->text : Str();
  }
  questEditor.dialogLock = false;
  questEditor.markChanged();
  if (target) target->set(false);
  hide();
}

/******************************************************************************/
// All dialogs.

void OpenQuestDialog(quest::questButton& o) {
  switch (o.type) {
    case questStart: questStartDialog.open(o); break;
    case questTalk: questTalkDialog.open(o); break;
    case questQuestion: questQuestionDialog.open(o); break;
    default: break;
  }
}

Bool QuestDialogOpen() {
  return questStartDialog.isVisible() || questTalkDialog.isVisible() || questQuestionDialog.isVisible();
}

// The tests are independent, not a chain, so a click goes to whichever dialogs are targeting. Each
// setNpc switches its own targeting off again.
void QuestDialogsNpcClicked(Int npc) {
  if (questStartDialog.targeting) questStartDialog.setNpc(npc);
  if (questTalkDialog.targeting) questTalkDialog.setNpc(npc);
  if (questQuestionDialog.targeting) questQuestionDialog.setNpc(npc);
}

Bool QuestDialogsTargeting() {
  return questStartDialog.targeting || questTalkDialog.targeting || questQuestionDialog.targeting;
}

void DrawQuestTargetLines() {
  for (questNpcDialog* d : {static_cast<questNpcDialog*>(&questStartDialog), static_cast<questNpcDialog*>(&questTalkDialog),
                            static_cast<questNpcDialog*>(&questQuestionDialog)})
    if (d->targeting && d->target) {
      // y grows upwards, so min.x and max.y are the button's top-left corner, and the line starts
      // 0.025 inside it. A button with its left at 0.3 and its top at 0.1 gives (0.325, 0.075).
      Rect r = d->target->screenRect();
      Edge2(Vec2(r.min.x + 0.025f, r.max.y - 0.025f), Mouse.position).draw(Color(110, 180, 255, 255));
    }
}

void ReleaseQuestDialogs() {
  questStartDialog.release();
  questTalkDialog.release();
  questQuestionDialog.release();
  questGoalDialog.release();
}

} // namespace gui
