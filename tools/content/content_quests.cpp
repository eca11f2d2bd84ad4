// The quest editor's content: the GUI object files of the editor, its four
// object dialogs (the goal dialog under its path), the quest list, usage,
// feedback, random and reward windows, and the canvas's images (object
// icons, connector, delete cursor, name states, palette drag cursors), all
// drawn here.

#include "core/file.h"
#include "game/windows/quest_assets.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/content/content_windows.h"
#include "tools/gui/gui_objs_writer.h"
#include "tools/gui/gui_writer.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;

// One file's widgets, kept alive until it is written; parents are earlier entries.
struct QuestFile : GuiFile {
  // Declared as a member, like the lists below, because entries refer to these objects until save
  // writes them. A widget made as a temporary in a helper would be gone by then.
  Window window;
  Memx<Button> buttons;
  Memx<Text> texts;
  Memx<TextLine> lines;
  Memx<CheckBox> boxes;
  Memx<Region> regions;
  Memx<GuiImage> images;

  // The window has to be the first entry: it takes index 0, which add() uses as the default
  // parent. It has no parent itself, hence the -1.
  QuestFile(const Rect& r, CChar* title) {
    window.create(r, title);
    add(u"window", window, -1);
  }
  // Returns the new entry's index, the number a later widget passes as its parent to be placed
  // inside this one. Without a parent argument the widget goes straight into the window.
  Int add(const Str& name, const GuiObj& obj, Int parent = 0) { return GuiFile::add(name, obj, parent); }
  // The button is returned so that a caller can still change it before save, as AddEditor does
  // with textScale.
  Button& button(CChar* name, CChar* caption, const Rect& r) {
    Button& b = buttons.New();
    b.create(caption);
    b.rect(r);
    add(name, b);
    return b;
  }
  // With a region's index as parent, the rect is measured from that region's top-left corner
  // instead of the window's.
  void text(const Str& name, CChar* content, const Rect& r, Int parent = 0) {
    Text& t = texts.New();
    t.create(content);
    // Word wrap lets a long content, such as the usage help, fold inside its rect instead of
    // running on in one line.
    t.autoLine = AutoLine::Words;
    t.rect(r);
    add(name, t, parent);
  }
  void line(CChar* name, const Rect& r) {
    TextLine& l = lines.New();
    l.type = GO_TEXTLINE;  // create() looks for the skin's images
    // With create() skipped, the type and the visible flag have to be set by hand. The same goes
    // for the check box below.
    l._visible = true;
    l.rect(r);
    add(name, l);
  }
  // Splits r between the box and its caption. The box is a 0.07 square at the top left and the
  // caption starts 0.09 from the left edge. For At(0.03, y, 0.4, 0.07) the box covers x 0.03 to
  // 0.10 and the caption 0.12 to 0.43. An r lower than 0.07 would let the square hang out below
  // it.
  void box(CChar* name, CChar* caption, const Rect& r) {
    CheckBox& b = boxes.New();
    b.type = GO_CHECKBOX;
    b._visible = true;
    b.rect(Rect(r.min.x, r.max.y - 0.07f, r.min.x + 0.07f, r.max.y));
    add(name, b);
    text(Str(name) + u"Caption", caption, Rect(r.min.x + 0.09f, r.min.y, r.max.x, r.max.y));
  }
  // Keep the returned index when texts are to go inside the region.
  Int region(CChar* name, const Rect& r) {
    Region& g = regions.New();
    g.create();
    g.rect(r);
    return add(name, g);
  }
  // Writes just the widget's name and place; no picture is assigned here.
  void image(CChar* name, const Rect& r) {
    GuiImage& i = images.New();
    i.create();
    i.rect(r);
    add(name, i);
  }
};

// The editor: name and palette at the top, the canvas, the buttons below.
// It sits at the screen's bottom-left corner and leaves the right of the
// screen to the dialogs that open beside it.
Bool AddEditor(PakWriter& pak, Str8& error) {
  // The height is given by hand. Unlike LoginFile, QuestFile has no step that fits the window to
  // its rows, so a row added to one of these windows needs the height, and the rows below it,
  // changed too.
  QuestFile f(At(0, 1.0f, 1.2f, 1.05f), u"Quest editor");
  f.text(u"nameCaption", u"Name", At(0.03f, -0.03f, 0.2f, 0.07f));
  f.line(u"name", At(0.25f, -0.03f, 0.8f, 0.07f));
  f.image(u"nameState", At(1.08f, -0.03f, 0.07f, 0.07f));
  CChar* palette[5] = {u"start", u"talk", u"question", u"random", u"end"};
  for (Int i = 0; i < 5; i++) f.image(palette[i], At(0.05f + 0.13f * i, -0.13f, 0.1f, 0.1f));
  // The canvas runs from -0.26 down to -0.84, between the palette, which ends at -0.23, and the
  // buttons, which start at -0.88.
  f.region(u"editregion", At(0.03f, -0.26f, 1.12f, 0.58f));
  // Names and captions are paired by index, so both arrays must keep the same order. With a step
  // of 0.19 the sixth button starts at 0.98 and ends at 1.16, just inside the width of 1.2.
  CChar* buttons[6] = {u"load", u"clear", u"test", u"deploy", u"usage", u"delete"};
  CChar* captions[6] = {u"Load", u"Clear", u"Test", u"Deploy", u"Usage", u"Delete"};
  // Six in a row under the canvas: a caption drawn a quarter smaller fits
  // the narrow buttons ("Usage" is the widest).
  for (Int i = 0; i < 6; i++) f.button(buttons[i], captions[i], At(0.03f + 0.19f * i, -0.88f, 0.18f, 0.09f)).textScale = 0.75f;
  return f.save(pak, questAssets::editorWindow(), error);
}

// The object dialogs: texts, the speaker and its target button, Ok and Cancel.
void Speakers(QuestFile& f, Flt y) {
  // Takes two rows and reaches 0.17 below y. In the talk dialog, y = -0.42 ends at -0.59, right
  // above the Ok row at -0.6.
  f.box(u"questGiver", u"Quest giver", At(0.03f, y, 0.4f, 0.07f));
  f.box(u"npc", u"Character", At(0.45f, y, 0.4f, 0.07f));
  f.text(u"npcName", u"", At(0.03f, y - 0.09f, 0.6f, 0.07f));
  f.button(u"npcTarget", u"Target", At(0.7f, y - 0.09f, 0.25f, 0.08f));
}
// The two buttons cover 0.1 to 0.45 and 0.55 to 0.9, which is centred in a window 1.0 wide, the
// width of the dialogs that call this.
void OkCancel(QuestFile& f, Flt y) {
  f.button(u"ok", u"Ok", At(0.1f, y, 0.35f, 0.09f));
  f.button(u"cancel", u"Cancel", At(0.55f, y, 0.35f, 0.09f));
}

Bool AddStartDialog(PakWriter& pak, Str8& error) {
  QuestFile f(At(0, 0.5f, 1.0f, 0.5f), u"Start");
  f.text(u"completedCaption", u"Text when completed", At(0.03f, -0.03f, 0.9f, 0.07f));
  f.line(u"completedText", At(0.03f, -0.11f, 0.92f, 0.07f));
  f.text(u"npcName", u"", At(0.03f, -0.21f, 0.6f, 0.07f));
  // This button is named "targetNPC", where Speakers writes "npcTarget". The row is therefore laid
  // out here and not by Speakers, which would also add the two check boxes.
  f.button(u"targetNPC", u"Target", At(0.7f, -0.21f, 0.25f, 0.08f));
  OkCancel(f, -0.33f);
  return f.save(pak, questAssets::startDialog(), error);
}

Bool AddTalkDialog(PakWriter& pak, Str8& error) {
  QuestFile f(At(0, 0.5f, 1.0f, 0.75f), u"Talk");
  // The region is the second entry, so r is 1, and the text below becomes its child instead of the
  // window's.
  Int r = f.region(u"talkregion", At(0.03f, -0.03f, 0.92f, 0.35f));
  f.text(u"text", u"", At(0.01f, -0.01f, 0.8f, 0.07f), r);
  Speakers(f, -0.42f);
  OkCancel(f, -0.6f);
  return f.save(pak, questAssets::talkDialog(), error);
}

// Texts on the left, the speaker and the buttons on the right: it fits
// beside the editor on a 4:3 screen.
Bool AddQuestionDialog(PakWriter& pak, Str8& error) {
  QuestFile f(At(0, 0.8f, 1.4f, 0.95f), u"Question");
  Int r = f.region(u"questionregion", At(0.03f, -0.03f, 0.82f, 0.17f));
  f.text(u"question", u"", At(0.01f, -0.01f, 0.7f, 0.07f), r);
  CChar* regions[3] = {u"replyRegion1", u"replyRegion2", u"replyRegion3"};
  CChar* replies[3] = {u"reply1", u"reply2", u"reply3"};
  CChar* shorts[3] = {u"sreply1", u"sreply2", u"sreply3"};
  for (Int i = 0; i < 3; i++) {
    // Each reply takes 0.22: its short line from y to y - 0.07, then its region from y - 0.08 to y
    // - 0.20. The three start at -0.23, -0.45 and -0.67, so the last ends at -0.87.
    Flt y = -0.23f - 0.22f * i;
    f.line(shorts[i], At(0.03f, y, 0.82f, 0.07f));
    // Each reply text goes into the region made in the same pass, so the region must be added
    // before its text.
    Int g = f.region(regions[i], At(0.03f, y - 0.08f, 0.82f, 0.12f));
    f.text(replies[i], u"", At(0.01f, -0.01f, 0.7f, 0.07f), g);
  }
  // The right column starts at 0.9, clear of the left one, which ends at 0.85. It is 0.45 wide,
  // too narrow for the side-by-side pairs of Speakers and OkCancel, so the same widget names are
  // stacked here one per row.
  f.box(u"questGiver", u"Quest giver", At(0.9f, -0.03f, 0.45f, 0.07f));
  f.box(u"npc", u"Character", At(0.9f, -0.12f, 0.45f, 0.07f));
  f.text(u"npcName", u"", At(0.9f, -0.21f, 0.45f, 0.07f));
  f.button(u"npcTarget", u"Target", At(0.9f, -0.3f, 0.3f, 0.08f));
  f.button(u"ok", u"Ok", At(0.9f, -0.7f, 0.45f, 0.09f));
  f.button(u"cancel", u"Cancel", At(0.9f, -0.81f, 0.45f, 0.09f));
  return f.save(pak, questAssets::questionDialog(), error);
}

Bool AddGoalDialog(PakWriter& pak, Str8& error) {
  QuestFile f(At(0, 0.8f, 1.0f, 1.45f), u"Goal");
  CChar* options[5] = {u"posOption", u"goOption", u"createOption", u"clearOption", u"gatherOption"};
  CChar* captions[5] = {u"Position", u"Go there", u"Create", u"Clear", u"Gather"};
  for (Int i = 0; i < 5; i++) f.box(options[i], captions[i], At(0.03f, -0.03f - 0.09f * i, 0.4f, 0.07f));
  CChar* lines[7] = {u"posX", u"posY", u"posZ", u"createItem", u"createAmount", u"gatherItem", u"gatherAmount"};
  // The lines are stepped separately from the boxes on the left. The seventh starts at -0.57 and
  // ends at -0.64, above the description at -0.7.
  for (Int i = 0; i < 7; i++) f.line(lines[i], At(0.5f, -0.03f - 0.09f * i, 0.45f, 0.07f));
  f.text(u"description", u"", At(0.03f, -0.7f, 0.92f, 0.3f));
  f.line(u"complete", At(0.03f, -1.05f, 0.92f, 0.07f));
  f.button(u"target", u"Target", At(0.03f, -1.15f, 0.3f, 0.08f));
  OkCancel(f, -1.3f);
  return f.save(pak, Str8(questAssets::GoalDialogPath), error);
}

// Five independent files, all built before the first is saved.
Bool AddSmallWindows(PakWriter& pak, Str8& error) {
  QuestFile list(At(0, 0.5f, 0.8f, 0.8f), u"Your quests");
  list.region(u"listRegion", At(0.03f, -0.03f, 0.72f, 0.55f));
  list.button(u"cancel", u"Cancel", At(0.42f, -0.63f, 0.3f, 0.09f));
  // The name is what the game looks up, the caption is what the player reads: "ok" here shows
  // "Load".
  list.button(u"ok", u"Load", At(0.05f, -0.63f, 0.3f, 0.09f));
  QuestFile usage(At(0, 0.5f, 1.2f, 0.8f), u"Usage");
  usage.text(u"help",
             u"Drag objects from the palette onto the canvas. Drag from an outlet to an inlet to link them. "
             u"Double-click an object to edit it. Ctrl-click deletes a link or an object.",
             At(0.03f, -0.03f, 1.1f, 0.55f));
  usage.button(u"close", u"Close", At(0.4f, -0.63f, 0.35f, 0.09f));
  QuestFile feedback(At(0, 0.4f, 1.0f, 0.5f), u"Quest completed");
  feedback.text(u"question", u"Did you like this quest?", At(0.03f, -0.03f, 0.9f, 0.1f));
  feedback.button(u"yes", u"Yes", At(0.03f, -0.3f, 0.28f, 0.09f));
  feedback.button(u"no", u"No", At(0.35f, -0.3f, 0.28f, 0.09f));
  feedback.button(u"ok", u"Ok", At(0.67f, -0.3f, 0.28f, 0.09f));
  QuestFile random(At(0, 0.4f, 1.0f, 0.45f), u"Random");
  random.text(u"info", u"A random object goes on by one of its outlets, chosen by chance.", At(0.03f, -0.03f, 0.9f, 0.2f));
  random.button(u"ok", u"Ok", At(0.33f, -0.3f, 0.33f, 0.09f));
  QuestFile reward(At(0, 0.4f, 1.0f, 0.45f), u"Reward");
  reward.text(u"scrapsCaption", u"Scraps", At(0.03f, -0.05f, 0.3f, 0.07f));
  reward.line(u"scraps", At(0.35f, -0.05f, 0.6f, 0.07f));
  reward.button(u"ok", u"Ok", At(0.1f, -0.3f, 0.35f, 0.09f));
  reward.button(u"cancel", u"Cancel", At(0.55f, -0.3f, 0.35f, 0.09f));
  // The chain stops at the first save that fails, and the windows after it are not written.
  return list.save(pak, questAssets::listWindow(), error) && usage.save(pak, questAssets::usageWindow(), error) &&
         feedback.save(pak, questAssets::feedbackWindow(), error) && random.save(pak, questAssets::randomWindow(), error) &&
         reward.save(pak, questAssets::rewardWindow(), error);
}

// The conversation's windows (speech at the bottom of the screen, the
// answers above it), the NPC's quest list, the quest log and the test run.
Bool AddRuntimeWindows(PakWriter& pak, Str8& error) {
  // Spans -0.45 down to -0.85. The answer window below goes from 0.3 to -0.36 with the same left
  // edge and width, so the two can be open together with a gap of 0.09 between them.
  QuestFile speech(At(-0.8f, -0.45f, 1.6f, 0.4f), u"");
  speech.text(u"talk", u"", At(0.03f, -0.03f, 1.5f, 0.3f));
  QuestFile answer(At(-0.8f, 0.3f, 1.6f, 0.66f), u"");
  answer.text(u"question", u"", At(0.03f, -0.03f, 1.5f, 0.2f));
  // Centred on the first answer's row: 0.06 high from -0.26 and the answer 0.08 high from -0.25
  // both have their middle at -0.29. The answers start at 0.12 to leave it room.
  answer.image(u"ball", At(0.03f, -0.26f, 0.06f, 0.06f));
  CChar* answers[3] = {u"answer1", u"answer2", u"answer3"};
  for (Int i = 0; i < 3; i++) answer.text(answers[i], u"", At(0.12f, -0.25f - 0.1f * i, 1.4f, 0.08f));
  QuestFile npc(At(0, 0.5f, 0.8f, 0.7f), u"Quests");
  npc.region(u"questregion", At(0.03f, -0.03f, 0.72f, 0.45f));
  // button() takes no parent, so this one belongs to the window and not to the region before it.
  // The quest log's "template" is placed the same way.
  npc.button(u"tempButton", u"", At(0.01f, -0.01f, 0.65f, 0.06f));
  npc.button(u"cancelButton", u"Cancel", At(0.22f, -0.53f, 0.35f, 0.09f));
  QuestFile log(At(0, 0.5f, 0.8f, 0.7f), u"Quest log");
  log.region(u"region", At(0.03f, -0.03f, 0.72f, 0.55f));
  log.button(u"template", u"", At(0.01f, -0.01f, 0.65f, 0.06f));
  QuestFile test(At(0, 0.5f, 0.9f, 0.8f), u"Test");
  Int r = test.region(u"textregion", At(0.03f, -0.03f, 0.82f, 0.5f));
  test.text(u"text", u"", At(0.01f, -0.01f, 0.78f, 0.45f), r);
  CChar* buttons[3] = {u"button1", u"button2", u"button3"};
  for (Int i = 0; i < 3; i++) test.button(buttons[i], u"", At(0.03f + 0.28f * i, -0.6f, 0.26f, 0.09f));
  return speech.save(pak, questAssets::speechWindow(), error) && answer.save(pak, questAssets::answerWindow(), error) &&
         npc.save(pak, questAssets::npcQuestWindow(), error) && log.save(pak, questAssets::logWindow(), error) &&
         test.save(pak, questAssets::testWindow(), error);
}

// Images: each object type its own colour with a light border; the
// connector a dark square; the delete cursor a red cross; the name states
// grey, amber, green and red dots.
Picture Square(Int size, const Color& fill, const Color& border) {
  // The whole picture starts in the border colour and the inside is then painted over, leaving a
  // frame 2 pixels wide. Sizes must be above 4 for the fill to show: at 8 a 4 by 4 centre remains.
  Picture p(size, size, border);
  p.fill(2, 2, size - 2, size - 2, fill);
  return p;
}
// Draws both diagonals at once, three pixels thick, on a clear ground. At size 16, i = 3 sets rows
// 2 to 4 in column 3 and in its mirror, column 12.
Picture Cross(Int size, const Color& c) {
  Picture p(size, size, Color(0, 0, 0, 0));
  for (Int i = 0; i < size; i++)
    for (Int d = -1; d <= 1; d++) {
      Int j = i + d;
      // At the corners the thickness would leave the picture, as with i = 0 and d = -1, so those
      // pixels are skipped. The mirrored column needs no check, since i stays below size.
      if (j < 0 || j >= size) continue;
      p.at(i, j) = c;
      p.at(size - 1 - i, j) = c;
    }
  return p;
}

Bool AddImages(PakWriter& pak, Str8& error) {
  // The order is the canvas image index, and palette_kind below picks from the same array, so
  // reordering the colours changes both the canvas icons and the drag cursors.
  const Color kinds[6] = {Color(70, 170, 80, 255),  Color(200, 70, 60, 255),  Color(70, 120, 210, 255),
                          Color(220, 170, 50, 255), Color(150, 90, 190, 255), Color(60, 180, 190, 255)};
  const Color border(240, 240, 240, 255);
  for (Int i = 0; i < 6; i++)
    if (!AddPicture(pak, questAssets::canvasImage(i), Square(32, kinds[i], border), error)) return false;
  // Indices 6 and 7 follow the six object icons: the connector, then the delete cursor.
  if (!AddPicture(pak, questAssets::canvasImage(6), Square(8, Color(30, 30, 30, 255), border), error) ||
      !AddPicture(pak, questAssets::canvasImage(7), Cross(16, Color(220, 30, 30, 255)), error))
    return false;
  const Color states[4] = {Color(128, 128, 128, 255), Color(230, 170, 40, 255), Color(60, 190, 80, 255),
                           Color(210, 50, 50, 255)};
  for (Int i = 0; i < 4; i++)
    if (!AddPicture(pak, questAssets::nameImage(i), Square(16, states[i], border), error)) return false;
  // Maps a palette item to its colour in kinds. Item 5 takes kind 5, as kind 4 has no drag cursor.
  // This order is not that of the editor's palette row, where "end" stands last.
  const Int palette_kind[5] = {0, 1, 2, 3, 5};  // start, end, talk, question, random
  // Items count from 1, hence the item - 1 in the lookup.
  for (Int item = 1; item <= 5; item++)
    if (!AddPicture(pak, questAssets::dragCursor(item), Square(24, kinds[palette_kind[item - 1]], border), error)) return false;
  return AddPicture(pak, questAssets::answerBall(), Square(16, Color(40, 40, 120, 255), border), error);
}

} // namespace

// The steps share just the pak and the error text, and the first failure ends the chain.
Bool AddQuestContent(PakWriter& pak, Str8& error) {
  return AddEditor(pak, error) && AddStartDialog(pak, error) && AddTalkDialog(pak, error) &&
         AddQuestionDialog(pak, error) && AddGoalDialog(pak, error) && AddSmallWindows(pak, error) && AddImages(pak, error) &&
         AddRuntimeWindows(pak, error);
}

} // namespace ZR::ContentTool
