/*
 * Plays a quest conversation one server step at a time and moves the camera, the avatar and the
 * windows with it. A step enters through onDialogue, which fills a record and the timers; update
 * then plays it out frame by frame, sends the result and sets waitingForServer, which the next
 * step clears. setDialogue only starts the change between world and conversation: updateFade
 * completes it at full white, through faceSpeaker on the way in and restoreCamera on the way out.
 * Clicks on characters arrive at QuestNpcClicked, whose quest window sends the player's choice,
 * while the answer buttons call onAnswer.
 */
#include "game/windows/quest_runtime.h"

#include <cmath>

#include "core/file.h"
#include "core/global_order.h"
#include "core/log.h"
#include "core/text_search.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/items/npc_tables.h"
#include "game/items/world/npc.h"
#include "game/items/world/world_classes.h"
#include "game/windows/hud.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"
#include "game/windows/quest_assets.h"
#include "game/windows/quest_editor.h"
#include "game/windows/stack_window.h"
#include "game/windows/window_stack.h"
#include "graphics/display.h"
#include "image/image.h"
#include "math/random.h"
#include "math/shapes.h"
#include "renderer/camera.h"
#include "world/game/chr.h"
#include "world/physics/physics.h"

using namespace ZR;

// Sections: names | runtime | camera | speech and answer windows | NPC quest window | NPC clicks

questRuntimeNetHook questRuntimeNet;
questRuntimeClass questRuntime ZR_GLOBAL(QuestWindows);

namespace gui {
questSpeechWindowClass questSpeechWindow ZR_GLOBAL(QuestWindows);
questAnswerWindowClass questAnswerWindow ZR_GLOBAL(QuestWindows);
npcQuestWindowClass npcQuestWindow ZR_GLOBAL(QuestWindows);
} // namespace gui

/******************************************************************************/
// Names.

Str expandPlayerName(const Str& text) { return Replace(text, u"@", netClient.character.name, true); }

namespace {

// Counts the raw text, before "@" becomes the player's name: "Hi @" stays 4 x 0.07 = 0.28 s
// however long the name is.
Flt Seconds(const Str& text) { return text.length() * QuestSecondsPerChar; }

// Each line break starts a new line, empty lines included.
void SplitLines(const Str& text, Memc<Str>& out) {
  out.clear();
  Str line;
  for (Int i = 0; i < text.length(); i++) {
    if (text[i] == u'\n') {
      out.New() = line;
      line.clear();
    } else {
      line += text[i];
    }
  }
  // What follows the last break is a line too: "a", two breaks and "b" give "a", an empty line and
  // "b". An empty text gives one empty line, so a talk has at least one line to show.
  out.New() = line;
}

void SendInteract(UInt npc, UInt quest, Byte what) {
  if (questRuntimeNet.interact) questRuntimeNet.interact(npc, quest, what);
}

Game::Chr* LocalAvatar() { return GameAvatars.localCharacter ? GameAvatars.localCharacter() : nullptr; }

} // namespace

/******************************************************************************/
// Runtime.

void questRuntimeClass::createWindows() {
  gui::questSpeechWindow.create();
  gui::questAnswerWindow.create();
}

void questRuntimeClass::releaseWindows() {
  gui::questSpeechWindow.release();
  gui::questAnswerWindow.release();
}

// A conversation cut short (the windows released while it runs) gives back
// the display's depth of field it turned on, which would otherwise blur
// whatever is drawn next.
void questRuntimeClass::reset() {
  if (inDialogue) Display.dofMode(0);
  *this = questRuntimeClass();
}

void questRuntimeClass::endStay() {
  // Comes before reset because it hides the two windows, which reset does not touch; reset then
  // wipes the closing flash that this starts.
  if (inDialogue) setDialogue(false);
  reset();
}

void questRuntimeClass::onDialogue(File& f) {
  npcId = Int(f.getT<UInt>());
  questId = Int(f.getT<UInt>());
  kind = f.getByte();
  waitingForServer = false;
  switch (kind) {
    case questTalk:
      talk = questTalkRecord();
      talk.read(f);
      startTalk();
      break;
    case questQuestion:
      question = questQuestionRecord();
      question.read(f);
      showQuestion();
      break;
    case questGoal:
      goal = questGoalRecord();
      goal.read(f);
      // A goal has nothing to play out, so it returns before the setDialogue(true) below, which
      // would start the conversation again.
      setDialogue(false);
      return;
    default: return;
  }
  aimAtNpcHead();
  setDialogue(true);
}

void questRuntimeClass::endDialogue(Bool done) {
  // This only starts the closing flash. The feedback window waits for updateFade, which reads
  // completed at full white.
  setDialogue(false);
  completed = done;
}

void questRuntimeClass::showLine(Int index) {
  elapsed = 0;
  duration = Seconds(lines[index]);
  gui::questSpeechWindow.show(lines[index]);
}

void questRuntimeClass::startTalk() {
  SplitLines(talk.text, lines);
  lineIndex = 0;
  if (lines.elms()) showLine(0);
  gui::questAnswerWindow.hide();
}

void questRuntimeClass::showQuestion() {
  gui::questAnswerWindow.show(question);
  gui::questSpeechWindow.hide();
  elapsed = 0;
  answersShown = false;
  chosenAnswer = -1;
  duration = Seconds(question.question);
}

void questRuntimeClass::setDialogue(Bool on) {
  // Only a real change flashes: a question that follows a talk finds inDialogue already true and
  // goes on without one.
  if (on != inDialogue) {
    fading = true;
    fadeColor.a = 0;
    fadeProgress = 0;
  }
  inDialogue = on;
  if (on) {
    Display.dofMode(2).dofLevel(4);
    gui::windowStack::switchList(gui::windowStack::DialogueList);
    gui::hud.setDialogueMode();
    estimator.reset();
    savedAt = ActiveCamera.at;
    savedEye = ActiveCamera.matrix.pos;
    atInterp = VecInterpolator();
    eyeInterp = VecInterpolator();
    atInterp.add(savedAt, estimator);
    eyeInterp.add(savedEye, estimator);
  } else {
    // The camera, the avatar and the main window list are not given back here but in updateFade at
    // full white, where the jump is hidden.
    Display.dofMode(0);
    gui::questSpeechWindow.hide();
    gui::questAnswerWindow.hide();
    speaker = nullptr;
    gui::hud.setExploreMode();
  }
}

void questRuntimeClass::onAnswer(Int answer) {
  if (answer < 0 || answer > 2) return;
  // From 0 on, this moves update to its reply stage, so the answer is sent when the reply's time
  // is up and not at the click.
  chosenAnswer = answer;
  elapsed = 0;
  Str said = question.longReply[answer].is() ? question.longReply[answer] : question.shortReply[answer];
  duration = Seconds(said);
  gui::questSpeechWindow.show(said);
  gui::questAnswerWindow.hide();
  aimAtPlayerHead();
}

void questRuntimeClass::updateFade(Flt dt) {
  auto alpha = [&] { fadeColor.a = Byte(Mid(Int(fadeProgress * 255), 0, 255)); };
  if (!fading) {
    // The way down after full white: the white clears in about a second, as long as it took to
    // rise.
    if (fadeProgress > 0) fadeProgress = Max(0.0f, fadeProgress - dt);
    alpha();
    return;
  }
  // The switch below runs one call after white is reached: 0.98 + 0.03 gives 1.01, an alpha of 257
  // held to 255, and this call returns; the next one finds progress past 1 and changes the camera.
  if (fadeProgress < 1) {
    fadeProgress += dt;
    alpha();
    // onDialogue has already shown a window for the first step. It is kept hidden here until full
    // white shows it again and restarts its time.
    if (inDialogue) gui::questSpeechWindow.hide(), gui::questAnswerWindow.hide();
    return;
  }
  // Full white: the conversation's camera taken or given back.
  if (inDialogue) {
    if (kind == questTalk) {
      lineIndex = 0;
      if (lines.elms()) showLine(0);
      else elapsed = 0;
    } else if (kind == questQuestion) {
      gui::questAnswerWindow.show(question);
      elapsed = 0;
      answersShown = false;
      duration = Seconds(question.question);
    }
    faceSpeaker();
    gui::hud.elements[8].setTarget(1);
  } else {
    gui::questSpeechWindow.hide();
    gui::questAnswerWindow.hide();
    gui::windowStack::switchList(gui::windowStack::MainList);
    restoreCamera();
    if (completed) {
      gui::questFeedbackWindow.open(questId);
      completed = false;
    }
  }
  fading = false;
}

void questRuntimeClass::update() {
  Flt dt = Time.frameTime();
  updateFade(dt);
  // Runs outside conversations too. The range grows by 20 a second, so from 10 it takes one second
  // to reach 30, and the last step may pass 30 slightly.
  if (!fading && Display.dofRange() < 30) Display.dofRange(Display.dofRange() + 20 * dt);
  // Waiting for the server also holds the avatar's turn and the camera's glide, which come after
  // this line.
  if (!inDialogue || waitingForServer || fading) return;
  if (speaker && speaker->action != Game::Chr::ActionNone) speaker->actionBreak();
  turnPlayer(dt);
  if (kind == questTalk) {
    elapsed += dt;
    if (elapsed > duration) {
      lineIndex++;
      if (lineIndex < lines.elms()) {
        showLine(lineIndex);
        aimAtNpcHead();
      } else {
        SendInteract(UInt(npcId), UInt(questId), 0);
        // Keeps the message from going out again on the next frame, since elapsed stays above
        // duration until a new step arrives.
        waitingForServer = true;
      }
    }
  } else if (kind == questQuestion) {
    // A question has three stages, tested from the last to the first: the reply being said, the
    // buttons waiting for a click, and the question being read. One of 20 characters is read for
    // 1.4 s before its buttons appear.
    if (chosenAnswer >= 0) {
      elapsed += dt;
      if (elapsed > duration) {
        if (questRuntimeNet.answer) questRuntimeNet.answer(UInt(npcId), UInt(questId), UInt(chosenAnswer));
        waitingForServer = true;
      }
    } else if (answersShown) {
      gui::questAnswerWindow.pulse();
    } else {
      elapsed += dt;
      if (elapsed > duration) {
        gui::questAnswerWindow.showAnswers();
        aimAtPlayerHead();
        answersShown = true;
      }
    }
  }
  if (!conversationActive) return;
  estimator.update();
  // Camera target and eye are blended by the same fraction, so they move in step; a fraction of
  // 0.5 puts both halfway.
  Vec at = atInterp.from + (atInterp.to - atInterp.from) * estimator.frac;
  Vec eye = eyeInterp.from + (eyeInterp.to - eyeInterp.from) * estimator.frac;
  ActiveCamera.setFromAt(eye, at, 0).updateVelocities(2).set();
}

void questRuntimeClass::draw() {
  if (fadeColor.a > 0) Rect(-Display.w(), -Display.h(), Display.w(), Display.h()).draw(fadeColor, true);
}

/******************************************************************************/
// Camera and avatar.

void questRuntimeClass::faceSpeaker() {
  Int id = npcId;
  // A talk step may name another speaker: with npcId 12, a talk.npc of 30 turns the camera to 30
  // and -1 leaves it on 12. The kind is tested because talk still holds the last talk step when a
  // question comes.
  if (kind == questTalk && talk.npc >= 0) id = talk.npc;
  speaker = nullptr;
  for (Int i = 0; i < npcs.elms(); i++)
    if (npcs.map[i].id == id) {
      speaker = &npcs.map[i];
      break;
    }
  if (speaker) {
    if (OrientPos* head = speaker->pose.findPoint("head")) headPos = head->pos;
    aimAtNpcHead();
    if (Game::Chr* avatar = LocalAvatar()) savedPlayerMatrix = avatar->matrix();
  }
  conversationActive = true;
}

void questRuntimeClass::restoreCamera() {
  // The avatar gets its saved matrix back because turnPlayer has changed its yaw and pitch. The
  // flag is cleared only afterwards, as this test needs it.
  if (conversationActive)
    if (Game::Chr* avatar = LocalAvatar()) avatar->matrix(savedPlayerMatrix);
  conversationActive = false;
  speaker = nullptr;
  ActiveCamera.setFromAt(savedEye, savedAt, 0);
}

void questRuntimeClass::turnPlayer(Flt dt) {
  Game::Chr* avatar = LocalAvatar();
  if (!conversationActive || !avatar) return;
  Vec to = headPos - avatar->pos();
  Flt a = std::atan2(to.z, to.x);
  // Takes the shorter way round: a heading of 3.0 against a current one of -3.0 differs by 6.0,
  // which becomes about -0.28. The next line turns an exact half turn of -PI into +PI, so that
  // case has one fixed direction.
  Flt d = std::remainder(a - (avatar->yaw + PI_2), PI2);
  if (d <= -PI) d += PI2;
  // At most 1.5 PI radians, or 270 degrees, a second; a frame of 0.02 s turns the avatar by about
  // 5.4 degrees at most.
  Flt limit = dt * 4.712389f;
  d = Mid(d, -limit, limit);
  avatar->yaw += d;
  avatar->pitch = 0;
}

void questRuntimeClass::aimAtNpcHead() {
  if (speaker) aimAt(*speaker);
}

void questRuntimeClass::aimAtPlayerHead() {
  if (Game::Chr* avatar = LocalAvatar()) aimAt(*avatar);
}

// A spot in front of the head and above it, pulled in to where a small ball
// swept from the head first meets the world, so the camera stays clear of
// walls.
void questRuntimeClass::aimAt(Game::Chr& chr) {
  OrientPos* head = chr.pose.findPoint("head");
  if (!head) return;
  Vec c;
  // Draws again while the spot is less than 1 from the head. With a level head direction the lift
  // of 1 to 2 is enough by itself; a direction with y of -0.5 takes 1 off that lift and can bring
  // the spot too close.
  do {
    c = head->pos + head->dir * 2 + Vec(Random.flt(-3, 3), Random.flt(1, 2), Random.flt(-3, 3));
  } while (Dist(c, head->pos) < 1);
  Ball ball(0.1f, head->pos);
  if (Physics.created()) Physics.move(ball, c - head->pos, 0x80000000u);
  else ball.pos = c;
  // Both targets are added before the one sample, because at and eye share the estimator and have
  // to keep the same timing.
  atInterp.add(head->pos, estimator);
  eyeInterp.add(ball.pos, estimator);
  estimator.sample();
}

/******************************************************************************/
// Speech and answer windows.

namespace gui {

namespace {
template <typename T> T* Find(GuiObjs& objs, CChar* name, Int type) { return objs.find<T>(name, type); }

// The conversation's windows join the dialogue list of the window stack.
void Dialogue(gameWindow& w) {
  if (auto* s = dynamic_cast<parts::stackWindow*>(w.window)) s->stackList = windowStack::DialogueList;
}
} // namespace

void questSpeechWindowClass::create() {
  if (!load(questAssets::speechWindow())) return;
  talk = Find<Text>(objs, u"talk", GO_TEXT);
  Dialogue(*this);
  addToDesktop();
  window->hide();
}
void questSpeechWindowClass::release() { objs.del(), window = nullptr, talk = nullptr; }
void questSpeechWindowClass::show(const Str& text) {
  if (talk) talk->set(expandPlayerName(text));
  gameWindow::show();
}

void questAnswerWindowClass::create() {
  if (!load(questAssets::answerWindow())) return;
  question = Find<Text>(objs, u"question", GO_TEXT);
  ball = Find<GuiImage>(objs, u"ball", GO_IMAGE);
  if (ball && !ball->image) {
    ImagePtr image;
    image = Images.get(questAssets::answerBall(), nullptr, false);
    ball->set(image);
  }
  CChar* names[3] = {u"answer1", u"answer2", u"answer3"};
  for (Int i = 0; i < 3; i++) {
    Button& b = answers[i];
    b.create();
    // The file's Text serves only as a placeholder: it is hidden and its rectangle given to the
    // button. Without it the button keeps the rectangle create gave it.
    if (Text* t = Find<Text>(objs, names[i], GO_TEXT)) {
      t->hide();
      b.rect(t->_rect);
    }
    // The user pointer carries the answer's index itself, 0 to 2, and is never followed as an
    // address.
    b.func([](Ptr user) { questRuntime.onAnswer(Int(reinterpret_cast<intptr_t>(user))); }, reinterpret_cast<Ptr>(intptr_t(i)));
    window->add(b);
    b.hide();
  }
  Dialogue(*this);
  addToDesktop();
  window->hide();
}
void questAnswerWindowClass::release() {
  // The buttons are members of this window and not objects of the loaded file, so objs.del() does
  // not cover them.
  for (Button& b : answers) b.del();
  objs.del();
  window = nullptr;
  question = nullptr;
  ball = nullptr;
}
void questAnswerWindowClass::show(const questQuestionRecord& record) {
  if (question) question->set(expandPlayerName(record.question));
  for (Int i = 0; i < 3; i++) {
    answers[i].text = expandPlayerName(record.shortReply[i]);
    // An earlier question may have left its buttons on; they stay off until showAnswers, when the
    // question's reading time has passed.
    answers[i].hide();
  }
  if (ball) ball->hide();
  gameWindow::show();
}
void questAnswerWindowClass::showAnswers() {
  if (!window) return;
  answers[0].show();
  answers[1].show();
  // The third answer is optional: an empty short reply leaves two buttons.
  if (answers[2].text.is()) answers[2].show();
  if (ball) ball->show();
}
Bool questAnswerWindowClass::fadingOut() const { return window && window->fadeState == WindowFadeState::Out; }
void questAnswerWindowClass::pulse() {
  if (!ball || !isVisible() || fadingOut()) return;
  // The sine plus 1 runs from 0 to 2, so v stays within 0 to 120 and fits a byte; one pulse takes
  // about 1.6 s.
  Int v = Int((std::sin(4 * Time.curTimeD()) + 1) * 60);
  ball->colorAdd = Color(0, 0, Byte(v), 0);
}

/******************************************************************************/
// NPC quest window.

void npcQuestWindowClass::create() {
  if (!load(questAssets::npcQuestWindow())) return;
  questRegion = Find<Region>(objs, u"questregion", GO_REGION);
  tempButton = Find<Button>(objs, u"tempButton", GO_BUTTON);
  cancelButton = Find<Button>(objs, u"cancelButton", GO_BUTTON);
  if (tempButton) tempButton->hide();
  if (cancelButton) cancelButton->func([](Ptr) { npcQuestWindow.hide(); });
  addToDesktop();
  window->hide();
}

void npcQuestWindowClass::release() {
  for (Int i = 0; i < buttons.elms(); i++) buttons[i]->del();
  buttons.clear();
  objs.del();
  window = nullptr;
  questRegion = nullptr;
  tempButton = cancelButton = nullptr;
}

void npcQuestWindowClass::open(const object::world::npc& npc) { open(npc.id, npc.quests); }

void npcQuestWindowClass::open(Int npc, const Memc<npcQuest>& quests) {
  for (Int i = 0; i < buttons.elms(); i++) buttons[i]->del();
  buttons.clear();
  if (quests.elms() == 1) {
    // The window may still be open for another character, and its buttons have just been deleted.
    hide();
    SendInteract(UInt(npc), quests[0].quest, 1);
    return;
  }
  if (!window) return;
  for (Int i = 0; i < quests.elms(); i++) {
    questChoice& b = buttons.New();
    b.create(quests[i].name);
    if (tempButton) b.copyBase(*tempButton);
    b.npc = UInt(npc);
    b.quest = quests[i].quest;
    // The button's own address is its user data, so buttons must be a container whose elements
    // stay in place as more are added.
    b.func(
        [](Ptr user) {
          auto& c = *static_cast<questChoice*>(user);
          npcQuestWindow.hide();
          SendInteract(c.npc, c.quest, 1);
        },
        &b);
    if (questRegion) questRegion->add(b);
    else window->add(b);
    // Rows go downwards 0.07 apart: -0.01, -0.08, -0.15.
    b.pos(Vec2(0.01f, -0.01f - 0.07f * i));
    b.show();
  }
  window->pos(PlaceClear(window->_rect.size()));  // clear of the minimap, as a popup
  show();
}

} // namespace gui

/******************************************************************************/
// NPC clicks.

void QuestNpcClicked(Game::Obj& obj) {
  auto* npc = dynamic_cast<object::world::npc*>(&obj);
  if (!npc) return;
  // Asked first, so that a character with quests of its own can still be picked for the editor.
  if (gui::questEditor.pickingNpc()) gui::questEditor.onNpcClicked(npc->id);
  else if (npc->quests.elms()) gui::npcQuestWindow.open(*npc);
  else gui::notice.show(NoQuestText(npc->id));
}

Str NoQuestText(Int npc) {
  // A negative id is not looked up. Like an id without an entry or with a blank name, it reads
  // "This character has no quest for you."
  const npcInfo* info = npc >= 0 ? npcTable::get(npc) : nullptr;
  return (info && info->name.is() ? info->name : Str(u"This character")) + u" has no quest for you.";
}
