/*
 * Runs the quest editor window and the small windows around it: it turns palette drags into canvas
 * objects, checks the quest's name and passes quests to and from the server through the optional
 * hooks in questEditorNet. The canvas reports back through its own hooks, which set changed,
 * objectDragging and the dialogs in motion. Saving needs a name whose state is unique, which comes
 * from onNameCheck or from a loaded quest. Windows that take over the mouse set dialogLock, and
 * update, run once a frame, releases it when they are gone. Create must come first, as the other
 * windows are created from it.
 */
#include "game/windows/quest_editor.h"

#include "app/mouse.h"
#include "core/file.h"
#include "core/global_order.h"
#include "core/log.h"
#include "core/time.h"
#include "game/client/net_records.h"
#include "game/windows/popup.h"
#include "game/windows/quest_assets.h"
#include "game/windows/quest_dialogs.h"
#include "game/windows/quest_validator.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "image/image.h"

using namespace ZR;

// Sections: editor | buttons | update | list window | small windows

questEditorNetHook questEditorNet;

namespace gui {

// The editor, its dialogs and its small windows are defined together, so they are constructed in
// the order written here. Handlers without captures can then reach them by name.
questEditorClass questEditor ZR_GLOBAL(QuestWindows);
questListWindowClass questListWindow ZR_GLOBAL(QuestWindows);
questUsageWindowClass questUsageWindow ZR_GLOBAL(QuestWindows);
questFeedbackWindowClass questFeedbackWindow ZR_GLOBAL(QuestWindows);
questRandomWindowClass questRandomWindow ZR_GLOBAL(QuestWindows);
questRewardWindowClass questRewardWindow ZR_GLOBAL(QuestWindows);
questStartDialogClass questStartDialog ZR_GLOBAL(QuestWindows);
questTalkDialogClass questTalkDialog ZR_GLOBAL(QuestWindows);
questQuestionDialogClass questQuestionDialog ZR_GLOBAL(QuestWindows);
questGoalDialogClass questGoalDialog ZR_GLOBAL(QuestWindows);
ZR_GLOBAL_MARK(QuestWindows);

namespace {

// An invalid id gives null without asking the image cache, and callers treat null as no picture.
Image* AssetImage(const UID& id) { return id.valid() ? Images.get(id, nullptr, false) : nullptr; }

template <typename T> T* Find(GuiObjs& objs, CChar* name, Int type) { return objs.find<T>(name, type); }

void OnButton(Button* b, void (*f)()) {
  if (b) b->func([](Ptr user) { reinterpret_cast<void (*)()>(user)(); }, reinterpret_cast<Ptr>(f));
}

// A window's top-left corner beside the editor's right edge.
Vec2 BesideEditor() {
  // The same spot questNpcDialog::place uses. Without an editor window it falls back to the
  // origin.
  Window* w = questEditor.window;
  if (!w) return Vec2(0, 0);
  Rect r = w->screenRect();
  return Vec2(r.max.x + 0.01f, r.max.y);
}

} // namespace

/******************************************************************************/
// Editor.

void questEditorClass::create() {
  // When the editor's layout fails to load, the dialogs and small windows below are not created
  // either; their null window pointers make the later open calls do nothing.
  if (!load(questAssets::editorWindow())) return;
  placeWindow();
  editRegion = Find<Region>(objs, u"editregion", GO_REGION);
  if (editRegion) {
    // The layout's region serves as a template: the canvas takes over its settings and the region
    // itself is hidden, so the two don't show on top of each other.
    canvas.copyFrom(*editRegion);
    editRegion->hide();
  } else {
    canvas.create();
  }
  // The canvas asks for these states when it needs them instead of keeping copies, so a change of
  // readOnly or dialogLock needs no further call. An open menu locks the canvas as a dialog does,
  // if the menuShown hook is set.
  canvas.hook.locked = [] { return questEditor.dialogLock || (questEditorNet.menuShown && questEditorNet.menuShown()); };
  canvas.hook.readOnly = [] { return questEditor.readOnly; };
  canvas.hook.changed = [] { questEditor.markChanged(); };
  canvas.hook.dragging = [](Bool on) { questEditor.objectDragging = on; };
  canvas.hook.openDialog = [](quest::questButton& o) { OpenQuestDialog(o); };
  canvas.hook.image = [](Int which) { return AssetImage(questAssets::canvasImage(which)); };
  window->add(canvas);
  nameLine = Find<TextLine>(objs, u"name", GO_TEXTLINE);
  nameImage = Find<GuiImage>(objs, u"nameState", GO_IMAGE);
  startIcon = Find<GuiImage>(objs, u"start", GO_IMAGE);
  endIcon = Find<GuiImage>(objs, u"end", GO_IMAGE);
  talkIcon = Find<GuiImage>(objs, u"talk", GO_IMAGE);
  questionIcon = Find<GuiImage>(objs, u"question", GO_IMAGE);
  randomIcon = Find<GuiImage>(objs, u"random", GO_IMAGE);
  // The palette shows the objects' own icons.
  struct Icon {
    GuiImage* icon;
    Int image;
  } icons[] = {{startIcon, quest::questImageStart}, {endIcon, quest::questImageEnd}, {talkIcon, quest::questImageTalk},
               {questionIcon, quest::questImageQuestion}, {randomIcon, quest::questImageRandom}};
  for (const Icon& i : icons)
    if (i.icon && !i.icon->image) {
      ImagePtr image;
      image = AssetImage(questAssets::canvasImage(i.image));
      i.icon->set(image);
    }
  clearButton = Find<Button>(objs, u"clear", GO_BUTTON);
  deleteButton = Find<Button>(objs, u"delete", GO_BUTTON);
  loadButton = Find<Button>(objs, u"load", GO_BUTTON);
  testButton = Find<Button>(objs, u"test", GO_BUTTON);
  deployButton = Find<Button>(objs, u"deploy", GO_BUTTON);
  usageButton = Find<Button>(objs, u"usage", GO_BUTTON);
  OnButton(loadButton, [] { questEditor.onLoad(); });
  OnButton(clearButton, [] { questEditor.onClear(); });
  OnButton(testButton, [] { questEditor.onTest(); });
  OnButton(deployButton, [] { questEditor.onDeploy(); });
  OnButton(usageButton, [] { questUsageWindow.open(); });
  OnButton(deleteButton, [] { questEditor.onDelete(); });
  if (nameLine) nameLine->func([](Ptr) { questEditor.onNameChanged(); }, nullptr, true);
  addToDesktop();
  window->hide();
  if (deployButton) deployButton->hide();

  questStartDialog.create();
  questTalkDialog.create();
  questRandomWindow.create();
  questQuestionDialog.create();
  questGoalDialog.create();
  questRewardWindow.create();
  questUsageWindow.create();
  questListWindow.create();
  questFeedbackWindow.create();
  paletteDrag = 0;
  // A new editor starts unchanged, unlocked and with id -1, the mark of a quest not loaded from
  // the server. The empty name state makes save refuse until a name has been confirmed.
  dialogLock = objectDragging = nameCheckPending = changed = readOnly = paletteDragActive = false;
  nameCheckTimer = 0;
  questId = -1;
  setNameState(questNameEmpty);
}

// Runs from the outside in: the other windows first, then the canvas, which is a child of the
// editor's window, and objs last, since it holds that window and the widgets.
void questEditorClass::release() {
  questListWindow.release();
  questUsageWindow.release();
  questFeedbackWindow.release();
  questRandomWindow.release();
  questRewardWindow.release();
  ReleaseQuestDialogs();
  canvas.del();
  objs.del();
  window = nullptr;
  editRegion = nullptr;
  startIcon = endIcon = talkIcon = questionIcon = randomIcon = nameImage = nullptr;
  usageButton = clearButton = deleteButton = loadButton = testButton = deployButton = nullptr;
  nameLine = nullptr;
  name = Str();
  paletteDrag = 0;
  dialogLock = objectDragging = nameCheckPending = changed = readOnly = paletteDragActive = shownFlag = false;
  nameCheckTimer = 0;
  questId = -1;
  // Assigned directly, because setNameState would also change the icon, and the widgets are gone
  // by now.
  nameState = questNamePending;
}

void questEditorClass::show() {
  gameWindow::show();
  shownFlag = true;
}

void questEditorClass::hide() {
  gameWindow::hide();
  shownFlag = paletteDragActive = false;
}

void questEditorClass::placeWindow() {
  // Puts the window in the lower left corner of the screen. With Display.h() at 1 and a window 1.5
  // high, its top goes to 0.5 and its bottom therefore to -1, the screen's lower edge.
  if (window) window->pos(Vec2(-Display.w(), window->_rect.h() - Display.h()));
}

// Keeps the state and its icon in step.
void questEditorClass::setNameState(Int state) {
  nameState = state;
  if (nameImage) {
    ImagePtr image;
    image = AssetImage(questAssets::nameImage(state));
    nameImage->set(image);
  }
}

void questEditorClass::markChanged() {
  changed = true;
  if (deployButton) deployButton->hide();
}

// Returns false only when the name is empty or its state is not unique, which includes a check
// still waiting for its answer. A read-only quest returns true with nothing sent. True doesn't
// mean that the server has stored the quest, since no reply is awaited.
Bool questEditorClass::save() {
  if (readOnly) return true;
  if (!name.is() || nameState != questNameUnique) return false;
  questData q;
  q.id = questId;
  q.name = name;
  canvas.writeQuest(q);
  File f;
  f.writeMem();
  q.write(f, false);
  // Writing leaves the position at the end, so the file is rewound for the hook to read it from
  // the start.
  f.pos(0);
  if (questEditorNet.save) questEditorNet.save(f);
  changed = false;
  return true;
}

// A canvas with fewer than two objects doesn't count as work to keep: a lone start object gives
// false even when changed is set.
Bool questEditorClass::needsSaving() const { return !readOnly && changed && canvas.objectCount() >= 2; }

// Answers whether the quest may be replaced, and saves it on the way if needed, hence the
// const_cast. The order matters: save is reached only for a changed, writable quest of two or more
// objects. Three objects under a taken name give false; a single object gives true without being
// saved, and is then lost by a clear.
Bool questEditorClass::savable() const {
  return readOnly || !changed || canvas.objectCount() < 2 || const_cast<questEditorClass*>(this)->save();
}

// Besides emptying the canvas it enables the name line again, which a deployed quest had disabled,
// and sets the id to -1 so that the next save carries no stored quest's id. The changed flag is
// reset last, after the steps that touch the canvas and the name.
void questEditorClass::clear() {
  canvas.clearObjects();
  name = Str();
  if (nameLine) nameLine->set(Str(), true), nameLine->disabled(false);
  nameCheckPending = false;
  nameCheckTimer = 0;
  setNameState(questNamePending);
  if (deployButton) deployButton->hide();
  questId = -1;
  changed = readOnly = false;
}

// A stream that breaks its bounds loads nothing: the editor is cleared and
// the player told, instead of half a quest that saving would overwrite the
// stored one with.
void questEditorClass::onQuestData(File& f) {
  // Read into a local record first, so the editor's fields stay untouched until the whole stream
  // has proved readable.
  questData q;
  if (!q.read(f, true)) {
    LogLine("Quest editor: a damaged quest from the server was not loaded");
    clear();
    popups::warning.show(u"The quest could not be loaded: its data is damaged.", u"Warning");
    return;
  }
  questId = q.id;
  name = q.name;
  readOnly = q.deployed;
  canvas.readQuest(q);
  nameCheckPending = false;
  nameCheckTimer = 0;
  if (nameLine) nameLine->set(name, true);
  // A stored quest's name counts as unique without a new check, so it can be saved again under
  // that name. Editing the name sets the state back to pending.
  setNameState(questNameUnique);
  if (deployButton) deployButton->hide();
  changed = false;
  if (readOnly) popups::warning.show(u"This quest is read-only", u"This quest is already deployed. It is opened in read-only mode.");
  if (nameLine) nameLine->disabled(readOnly);
}

void questEditorClass::onNameCheck(const Str& reply, Bool unique) {
  // The reply carries the name it was asked about. If "Wolves" was sent and the player has typed
  // on to "Wolves 2", the answer for "Wolves" must not settle the state of the longer name.
  if (Compare(reply, name) != 0) return;  // an older name's answer
  setNameState(unique ? questNameUnique : questNameTaken);
}

/******************************************************************************/
// Buttons.

void questEditorClass::onLoad() {
  // savable has already saved the current quest when the list opens, so loading another one over
  // it loses no savable work.
  if (savable()) questListWindow.open();
  else popups::warning.show(u"Your current quest does not have a valid name.", u"Please enter a name for your quest or delete it.");
}

void questEditorClass::onClear() {
  // The question appears only when there is work that save refused; confirming it throws that work
  // away.
  if (savable()) return clear();
  popups::okCancel.ask(u"Your current quest cannot be saved because it doesn't have a unique name. \n Continue anyway?",
                       [] { questEditor.clear(); }, nullptr);
}

void questEditorClass::onTest() {
  if (questEditorNet.test) questEditorNet.test();
}

void questEditorClass::onDeploy() {
  save();
  // Saving doesn't give a new quest its id here: questId changes from -1 only in onQuestData.
  // Deploying names the quest by id alone, so it has to be loaded from the list first.
  if (questId < 0) {
    popups::warning.show(u"Save your quest, then load it from the list before you deploy it.", u"Not stored yet");
    return;
  }
  popups::okCancel.ask(u"Your quest cannot be changed anymore after this step is completed. Are you sure you want to continue?",
                       [] {
                         // Locked at once on confirmation, without waiting for the server. The id
                         // is read when the player answers, not when the question is asked.
                         questEditor.readOnly = true;
                         if (questEditorNet.deploy) questEditorNet.deploy(UInt(questEditor.questId));
                         if (questEditor.deployButton) questEditor.deployButton->hide();
                         if (questEditor.nameLine) questEditor.nameLine->disabled(true);
                       },
                       nullptr);
}

void questEditorClass::onDelete() {
  if (readOnly) return;
  // A quest with id -1 has no stored copy to remove, so it is only cleared from the editor.
  if (questId >= 0 && questEditorNet.remove) questEditorNet.remove(UInt(questId));
  clear();
}

void questEditorClass::onNameChanged() {
  if (!nameLine) return;
    name = nameLine->text;
  if (name.is()) {
    // The timer restarts only when no check is waiting, so steady typing doesn't put the check
    // off. Typing at 0 and again at 1.5 seconds sends one check shortly after 2 seconds, with the
    // name as it stands then. Emptying the line cancels the wait.
    if (!nameCheckPending) nameCheckTimer = 0;
    nameCheckPending = true;
    setNameState(questNamePending);
  } else {
    nameCheckPending = false;
    setNameState(questNameEmpty);
  }
  changed = true;
}

/******************************************************************************/
// Update, once a frame after the GUI's.

namespace {

GuiImage* PaletteIcon(Int item) {
  questEditorClass& e = questEditor;
  switch (item) {
    case 1: return e.startIcon;
    case 2: return e.endIcon;
    case 3: return e.talkIcon;
    case 4: return e.questionIcon;
    case 5: return e.randomIcon;
  }
  return nullptr;
}

Bool Over(GuiImage* icon) { return icon && icon->visibleFull() && Inside(Mouse.position, icon->screenRect()); }

// Index 0 is a filler, because 0 in paletteDrag means no drag; item 3 therefore gives questTalk
// directly. The item must lie in 0 to 5, and the order must match PaletteIcon.
Int PaletteType(Int item) {
  static const Int types[] = {questStart, questStart, questEnd, questTalk, questQuestion, questRandom};
  return types[item];
}

} // namespace

void questEditorClass::update() {
  if (!window) return;
  if (dialogLock) {
    // The lock is recomputed from what is visible, so a dialog that merely hides itself frees the
    // editor here. Until then the early return also halts palette drags and the name timer.
    dialogLock = QuestDialogOpen() || questUsageWindow.isVisible() || questListWindow.isVisible() ||
                 questTestWindow.isVisible();
    if (dialogLock) return;
    // Drags that were under way when the lock came on are dropped, so that no object stays
    // attached to the pointer.
    canvas.endDrags();
    objectDragging = false;
  }
  if (objectDragging || !window->visible()) return;
  // Hover colours change only while the left button is up, so the picked icon keeps its colour
  // during a drag. This comes before the read-only test, so icons still light up in a read-only
  // quest.
  if (!Mouse.on(0))
    for (Int item = 1; item <= 5; item++)
      if (GuiImage* icon = PaletteIcon(item)) icon->color = Over(icon) ? quest::QuestLinkedColor : Color(255, 255, 255, 255);
  if (readOnly) return;
  // The first icon hit wins and ends the loop, so one press starts at most one drag. A missing
  // cursor picture doesn't stop it.
  if (!paletteDrag && Mouse.pushed(0))
    for (Int item : {1, 3, 4, 5, 2})
      if (Over(PaletteIcon(item))) {
        paletteDrag = item;
        if (Image* cursor = AssetImage(questAssets::dragCursor(item))) Mouse.cursor(cursor, IntVec2(0, 0), false);
        paletteDragActive = true;
        break;
      }
  if (paletteDrag && Mouse.released(0)) {
    paletteDragActive = false;
    // A drop outside the canvas adds nothing, but the drag state and the cursor are still reset
    // below.
    if (Inside(Mouse.position, canvas.screenRect())) {
      GuiParentContext ctx;
      quest::questButton& o = canvas.addObject(PaletteType(paletteDrag));
      Rect client = canvas.clientScreenRect();
      // Turns the pointer into canvas coordinates, scrolling included. With the client's left at
      // 0.1 and top at 0.8, scrolled 0.3 across and 0.2 down, the origin is (-0.2, 1.0), and a
      // pointer at (0.4, 0.5) places the object at (0.6, -0.5).
      Vec2 origin(client.min.x - canvas.slideBars[0].offset(), client.max.y + canvas.slideBars[1].offset());
      o.pos(Mouse.position - origin);
      markChanged();
    }
    paletteDrag = 0;
    Mouse.cursor(nullptr, IntVec2(0, 0), false);
  }
  // Time counts only in frames that get this far, so a lock, a canvas drag or a hidden editor
  // pauses the wait.
  if (nameCheckPending) {
    nameCheckTimer += Time.frameTime();
    if (nameCheckTimer > 2) {
      nameCheckPending = false;
      nameCheckTimer = 0;
      if (questEditorNet.nameCheck) questEditorNet.nameCheck(name);
    }
  }
}

void questEditorClass::onNpcClicked(Int npc) {
  if (isVisible()) QuestDialogsNpcClicked(npc);
}

Bool questEditorClass::pickingNpc() const { return isVisible() && QuestDialogsTargeting(); }

void questEditorClass::drawTargetLines() {
  if (isVisible()) DrawQuestTargetLines();
}

/******************************************************************************/
// List window.

namespace {
// The list hands back untyped row pointers; the casts hold because setRows gives it an array of
// questName.
Str RowName(CPtr row) { return static_cast<const questName*>(row)->name; }
Str RowDeployed(CPtr row) { return static_cast<const questName*>(row)->deployedText; }
} // namespace

void questListWindowClass::create() {
  if (!load(questAssets::listWindow())) return;
  cancel = Find<Button>(objs, u"cancel", GO_BUTTON);
  ok = Find<Button>(objs, u"ok", GO_BUTTON);
  listRegion = Find<Region>(objs, u"listRegion", GO_REGION);
  OnButton(cancel, [] {
    questListWindow.hide();
    questEditor.dialogLock = false;
  });
  OnButton(ok, [] { questListWindow.onOk(); });
  list.create();
  ListColumn columns[2] = {ListColumn(RowName, 0.4f, u"Name"), ListColumn(RowDeployed, 0.2f, u"Deployed")};
  list.setColumns(columns, 2);
  list.flags |= LIST_SELECTABLE;
  if (listRegion) listRegion->add(list);
  addToDesktop();
  window->hide();
}

void questListWindowClass::release() {
  // The list goes before its region's owner, objs, and before the rows it was given.
  list.del();
  objs.del();
  rows.clear();
  window = nullptr;
  listRegion = nullptr;
  cancel = ok = nullptr;
}

// Asks for the list and opens without waiting, so rows from an earlier visit stay on view until
// setRows replaces them.
void questListWindowClass::open() {
  if (!window) return;
  if (questEditorNet.list) questEditorNet.list();
  window->pos(BesideEditor());
  questEditor.dialogLock = true;
  show();
}

void questListWindowClass::setRows(const questName* r, Int count) {
  rows.clear();
  for (Int i = 0; i < count; i++) {
    questName& row = rows.New();
    row = r[i];
    // The column shows text, so the flag is turned into "yes" or an empty string here. The list
    // gets the array's address and count again after each refill, as the rows may have moved.
    row.deployedText = row.deployed ? Str(u"yes") : Str();
  }
  list.setData(rows.data(), rows.elms());
}

void questListWindowClass::onOk() {
  // The cursor is a position in the displayed order and is converted to an index into rows; a
  // selection takes precedence over it. With neither in range, the window stays open and nothing
  // is loaded.
  Int row = list.visToAbs(list.cursor);
  if (list.sel.elms()) row = list.sel[0];
  if (row < 0 || row >= rows.elms()) return;
  hide();
  questEditor.dialogLock = false;
  if (questEditorNet.load) questEditorNet.load(UInt(rows[row].questID));
}

/******************************************************************************/
// Small windows.

void questUsageWindowClass::create() {
  if (!load(questAssets::usageWindow())) return;
  OnButton(Find<Button>(objs, u"close", GO_BUTTON), [] { questUsageWindow.hide(); });
  addToDesktop();
  window->hide();
}
void questUsageWindowClass::release() { objs.del(), window = nullptr; }
void questUsageWindowClass::open() {
  if (!window) return;
  // Centres the window on the origin: one 1.0 wide and 0.6 high gets its top-left corner at (-0.5,
  // 0.3).
  window->pos(Vec2(-window->_rect.w() / 2, window->_rect.h() / 2));
  show();
}

void questFeedbackWindowClass::create() {
  if (!load(questAssets::feedbackWindow())) return;
  // The three buttons share one handler that closes the window, and a name missing from the layout
  // is skipped by OnButton.
  for (CChar* b : {u"no", u"yes", u"ok"}) OnButton(Find<Button>(objs, b, GO_BUTTON), [] { questFeedbackWindow.hide(); });
  addToDesktop();
  window->hide();
}
void questFeedbackWindowClass::release() { objs.del(), window = nullptr, questId = -1; }
// It opens in play, as a popup does, where it covers none of the world's
// controls (the minimap's zoom buttons stand level with the screen's middle).
void questFeedbackWindowClass::open(Int quest) {
  if (!window) return;
  questId = quest;
  window->pos(PlaceClear(window->_rect.size()));
  show();
}

void questRandomWindowClass::create() {
  if (!load(questAssets::randomWindow())) return;
  OnButton(Find<Button>(objs, u"ok", GO_BUTTON), [] { questRandomWindow.hide(); });
  addToDesktop();
  window->hide();
}
void questRandomWindowClass::release() { objs.del(), window = nullptr; }

void questRewardWindowClass::create() {
  if (!load(questAssets::rewardWindow())) return;
  scraps = Find<TextLine>(objs, u"scraps", GO_TEXTLINE);
  // Both buttons release the lock themselves, because the visibility test in update doesn't
  // include this window.
  OnButton(Find<Button>(objs, u"cancel", GO_BUTTON), [] {
    questRewardWindow.hide();
    questEditor.dialogLock = false;
  });
  OnButton(Find<Button>(objs, u"ok", GO_BUTTON), [] {
    questRewardWindow.hide();
    questEditor.changed = true;
    questEditor.dialogLock = false;
  });
  addToDesktop();
  window->hide();
}
void questRewardWindowClass::release() { objs.del(), window = nullptr, scraps = nullptr; }

} // namespace gui
