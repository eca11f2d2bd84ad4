// The player's input driven by SDL events through a real window on SDL's
// offscreen driver and the input devices, a frame at a time on a driven
// clock: the Escape chain, the chat keys, the keys and the mouse on the
// local player's character, the double click on blueprints and
// characters, screenshots and the interface key, and the hour key. The
// renderer runs on the headless device for the screenshot; the picks run
// on a real physics world. The parts the input reaches are recording
// doubles in the game shell's seams.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "app/shell_fixture.h"
#include "core/fs.h"
#include "game/client/config.h"
#include "game/client/demo_walk.h"
#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/game_states.h"
#include "game/client/player_input.h"
#include "game/client/zone_manager.h"
#include "graphics/display.h"
#include "gui/desktop.h"
#include "gui/gui.h"
#include "gui/text_line.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/renderer_fixture.h"
#include "world/game/chr.h"
#include "world/physics/actor.h"
#include "world/physics/physics.h"
#include "client_fixture.h"

namespace ZR {
namespace {

using test::PushButton;
using test::PushKey;
using test::PushMotion;

std::vector<std::string> Calls;  // what the doubles were asked to do, in order
void Record(const char* what) { Calls.push_back(what); }

Game::Chr* Player = nullptr;  // the local player's character the avatars' seam hands out

class PlayerInput : public RendererTest::Fixture {
 protected:
  void SetUp() override {
    Fixture::SetUp();
    ASSERT_TRUE(start(64, 64));  // the main colour target the screenshot reads
    // A local player's spawn in another fixture's test leaves the demo
    // walker its route (and in a shuffled run that test may come first);
    // these tests begin without one.
    demoWalker = demoWalkerClass();
    test::StartClock();
    if (HasFatalFailure()) return;
    test::StartWindow();
    if (HasFatalFailure()) return;
    test::PushWindowEvent(SDL_WINDOWEVENT_FOCUS_GAINED);
    for (Int i = 0; i < 10; i++) frame();  // steady frames: the delta of a 60 Hz loop
    ASSERT_TRUE(Application.active);
    Calls.clear();
    Player = &player_;
    GameAvatars.localCharacter = [] { return Player; };
  }
  void TearDown() override {
    GameWindows = GameWindowsHook();
    GameItems = GameItemsHook();
    GameAvatars = GameAvatarsHook();
    GameStats = GameStatsHook();
    GameInput = GameInputHook();
    playerInput = playerInputClass();
    demoWalker = demoWalkerClass();
    editMode = 0;
    gameCamera.lookYaw = gameCamera.lookPitch = 0;
    gameCamera.mode = 1;
    gameCamera.hooks = gameCameraHooks();
    zoneManager.clock = 0;
    config = configRecord();
    Player = nullptr;
    test::StopShell();
    Fixture::TearDown();
  }

  // One in-world frame in two halves, so that a test can look between the
  // dispatcher and the frame's end: the events in and the dispatcher, then
  // the devices' clear.
  void begin(Long ms = 16) {
    Application.pump();
    test::Now += ms * 1000000;
    Time.update();
    InputDevices.update();
    playerInput.update();
  }
  void end() { InputDevices.clear(); }
  void frame(Long ms = 16) {
    begin(ms);
    end();
  }
  // Frames past the double-press and double-click times (the frame clock
  // takes one long frame for a spike, so the time passes in steady frames).
  void pause() {
    for (Int i = 0; i < 20; i++) frame();
  }
  // A key pushed in one frame and let go in the next.
  void tap(Byte key) {
    PushKey(key, true);
    frame();
    PushKey(key, false);
    frame();
  }
  // A double click with the left button: the first click, then the second
  // press up to the dispatcher, the frame left open so that a test sees
  // what the click used up; `letGo` ends the frame, lets the button go and
  // waits out the double-click time.
  void click() {
    PushButton(SDL_BUTTON_LEFT, true);
    frame();
    PushButton(SDL_BUTTON_LEFT, false);
    frame();
  }
  void pressAgain() {
    PushButton(SDL_BUTTON_LEFT, true);
    begin();
  }
  void letGo() {
    end();
    PushButton(SDL_BUTTON_LEFT, false);
    pause();
  }

  Game::Chr player_;
};

/******************************************************************************/
// Escape

// What is open when Escape is pushed, shared with the doubles.
struct Open {
  bool dialogue, selection, popup, menu, window;
} Opened;

void EscapeDoubles() {
  GameWindows.questDialogueRuns = [] { return Bool(Opened.dialogue); };
  GameItems.editorSelection = [] { return Bool(Opened.selection); };
  GameItems.deselectEditors = [] {
    Record("deselect");
    Opened.selection = false;
  };
  GameWindows.closeTopPopup = [] {
    if (!Opened.popup) return false;
    Record("close popup");
    Opened.popup = false;
    return true;
  };
  GameWindows.menuShown = [] { return Bool(Opened.menu); };
  GameWindows.menuBack = [] { Record("menu back"); };
  GameWindows.menuOpen = [] {
    Record("menu open");
    Opened.menu = true;
  };
  GameWindows.closeTopWindow = [] {
    if (!Opened.window) return false;
    Record("close window");
    Opened.window = false;
    return true;
  };
}

TEST_F(PlayerInput, EscapeUndoesTheNearestThingFirst) {
  EscapeDoubles();
  struct Case {
    Open open;
    const char* done;  // null: nothing
  } cases[] = {
      {{false, true, true, false, true}, "deselect"},       // an editor's selection before a popup
      {{false, false, true, false, true}, "close popup"},   // a popup before a game window
      {{false, false, false, false, true}, "close window"},
      {{false, false, false, false, false}, "menu open"},   // nothing left: the menu
      {{false, false, true, true, true}, "close popup"},    // over the menu: its popup first
      {{false, false, false, true, true}, "menu back"},     // then the menu steps back, not the window
      {{true, true, true, false, true}, nullptr},           // a quest dialogue takes no input
  };
  for (const Case& c : cases) {
    Opened = c.open;
    Calls.clear();
    tap(KB_ESC);
    std::vector<std::string> want;
    if (c.done) want.push_back(c.done);
    EXPECT_EQ(Calls, want) << (c.done ? c.done : "nothing");
  }

  // A selected sound ball takes one Escape; the next one opens the menu.
  Opened = Open{false, true, false, false, false};
  Calls.clear();
  tap(KB_ESC);
  tap(KB_ESC);
  EXPECT_EQ(Calls, (std::vector<std::string>{"deselect", "menu open"}));
}

/******************************************************************************/
// Chat

TextLine* Line = nullptr;
std::vector<std::string> Sent;

// The chat window's input line, without the reset button's image.
struct ChatLine : TextLine {
  ChatLine() {
    type = GO_TEXTLINE;
    _visible = true;
  }
};

TEST_F(PlayerInput, EnterAndSlashOpenTheChatLineAndEscapeLeavesIt) {
  Desktop desk;
  ChatLine line;
  static_cast<GuiObj&>(desk).add(line);
  Desktop* desktop = GUI.desktop;
  GUI.desktop = &desk;
  Line = &line;
  Sent.clear();
  EscapeDoubles();
  Opened = Open{};
  GameWindows.chatInputLine = [] { return Line; };
  GameWindows.chatSend = [] { Sent.push_back(std::string(Str8(Line->text)())); };

  tap(KB_ENTER);  // Enter opens the line
  EXPECT_TRUE(playerInput.typing);
  EXPECT_TRUE(line.focused());
  line.set(u"hello");
  tap(KB_ENTER);  // and sends it
  EXPECT_EQ(Sent, std::vector<std::string>{"hello"});
  EXPECT_FALSE(playerInput.typing);
  EXPECT_FALSE(line.focused());

  tap(0xBF);  // "/" starts a command
  EXPECT_TRUE(playerInput.typing);
  EXPECT_TRUE(line.focused());
  EXPECT_EQ(std::string(Str8(line.text)()), "/");
  EXPECT_EQ(line.edit.cursor, 1);

  tap(KB_ESC);  // Escape in the line clears it and goes no further
  EXPECT_FALSE(playerInput.typing);
  EXPECT_FALSE(line.focused());
  EXPECT_EQ(line.text.length(), 0);
  EXPECT_TRUE(Calls.empty()) << Calls.front();

  // The focus taken from the open line (a window opened over it): the next
  // Enter opens the line again, it sends nothing.
  tap(KB_ENTER);
  line.set(u"not shown");
  line.deactivate();
  tap(KB_ENTER);
  EXPECT_TRUE(line.focused());
  EXPECT_EQ(Sent, std::vector<std::string>{"hello"});
  tap(KB_ESC);

  // A left push on the world ends typing and empties the line.
  tap(KB_ENTER);
  line.set(u"half a sentence");
  ASSERT_TRUE(playerInput.typing);
  PushButton(SDL_BUTTON_LEFT, true);
  frame();
  PushButton(SDL_BUTTON_LEFT, false);
  frame();
  EXPECT_FALSE(playerInput.typing);
  EXPECT_FALSE(line.focused());
  EXPECT_EQ(line.text.length(), 0);

  // While the dome creation shows, Enter is its confirmation.
  GameWindows.domeCreationShown = [] { return true; };
  GameWindows.domeCreationEnter = [] { Record("dome"); };
  tap(KB_ENTER);
  EXPECT_EQ(Calls, std::vector<std::string>{"dome"});
  EXPECT_FALSE(playerInput.typing);

  // In create mode, where domes are made, the chat is hidden: Enter still
  // confirms the dome.
  Line = nullptr;
  Calls.clear();
  tap(KB_ENTER);
  EXPECT_EQ(Calls, std::vector<std::string>{"dome"});

  GUI.desktop = desktop;
  line.del();
}

/******************************************************************************/
// The character

TEST_F(PlayerInput, KeysReachTheCharactersInputs) {
  struct In {
    Int forward, strafe, turn, up, dodge;
    bool crouch, walk;
    Flt jump;
  };
  struct Case {
    std::vector<Byte> keys;
    bool both_buttons;
    Flt air_time;
    In want;
  } cases[] = {
      {{'W'}, false, 0, {1, 0, 0, 0, 0, false, false, 0}},
      {{'S'}, false, 0, {-1, 0, 0, 0, 0, false, false, 0}},
      {{'W', 'S'}, false, 0, {0, 0, 0, 0, 0, false, false, 0}},
      {{'A'}, false, 0, {0, -1, 0, 0, 0, false, false, 0}},
      {{'D'}, false, 0, {0, 1, 0, 0, 0, false, false, 0}},
      {{'Q'}, false, 0, {0, 0, 1, 0, 0, false, false, 0}},
      {{'E'}, false, 0, {0, 0, -1, 0, 0, false, false, 0}},
      {{KB_SPACE}, false, 0, {0, 0, 0, 1, 0, false, false, 4.5f}},
      {{KB_SPACE}, false, 0.5f, {0, 0, 0, 1, 0, false, false, 0}},  // no jump in the air
      {{KB_LSHIFT}, false, 0, {0, 0, 0, -1, 0, true, false, 0}},
      {{KB_LCTRL, 'W'}, false, 0, {1, 0, 0, 0, 0, false, true, 0}},
      {{}, true, 0, {1, 0, 0, 0, 0, false, false, 0}},  // both mouse buttons walk
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "first key " << Int(c.keys.empty() ? 0 : c.keys[0]) << " air "
                                    << c.air_time);
    player_.controller.air_time = c.air_time;
    for (Byte k : c.keys) PushKey(k, true);
    if (c.both_buttons) {
      PushButton(SDL_BUTTON_LEFT, true);
      PushButton(SDL_BUTTON_RIGHT, true);
    }
    begin();
    EXPECT_EQ(player_.inputForward, c.want.forward);
    EXPECT_EQ(player_.inputStrafe, c.want.strafe);
    EXPECT_EQ(player_.inputTurn, c.want.turn);
    EXPECT_EQ(player_.inputUp, c.want.up);
    EXPECT_EQ(player_.inputDodge, c.want.dodge);
    EXPECT_EQ(player_.inputCrouch, c.want.crouch);
    EXPECT_EQ(player_.inputWalk, c.want.walk);
    EXPECT_EQ(player_.inputJump, c.want.jump);
    end();
    for (Byte k : c.keys) PushKey(k, false);
    if (c.both_buttons) {
      PushButton(SDL_BUTTON_LEFT, false);
      PushButton(SDL_BUTTON_RIGHT, false);
    }
    frame();
    EXPECT_EQ(player_.inputForward, 0);
    pause();
  }

  // A second push of D or A within a quarter second dodges to that side.
  for (Byte k : {Byte('D'), Byte('A')}) {
    tap(k);
    PushKey(k, true);
    begin();
    EXPECT_EQ(player_.inputDodge, k == 'D' ? 1 : -1);
    end();
    PushKey(k, false);
    pause();
  }

  // While typing only walking on both mouse buttons is read: keys held
  // when the line opened (a walk backwards, a strafe, a turn, a climb) stop
  // acting, however long the typing lasts.
  for (Byte k : {Byte('S'), Byte('D'), Byte('Q'), Byte(KB_SPACE)}) PushKey(k, true);
  frame();
  ASSERT_EQ(player_.inputForward, -1);
  ASSERT_EQ(player_.inputStrafe, 1);
  playerInput.typing = true;
  PushKey('W', true);
  frame();
  EXPECT_EQ(player_.inputForward, 0);
  EXPECT_EQ(player_.inputStrafe, 0);
  EXPECT_EQ(player_.inputTurn, 0);
  EXPECT_EQ(player_.inputUp, 0);
  EXPECT_EQ(player_.inputJump, 0);
  PushButton(SDL_BUTTON_LEFT, true);
  PushButton(SDL_BUTTON_RIGHT, true);
  frame();
  EXPECT_EQ(player_.inputForward, 1);
  EXPECT_EQ(player_.inputStrafe, 0);
}

// Whatever keeps the dispatcher from reading the movement keys (the menu,
// a quest dialogue, the dome's name being typed, an item held) lets go of
// what they held: a walk whose keys were let go meanwhile does not go on
// for as long as the menu shows.
Bool MenuShows = false, DialogueRuns = false, DomeNamed = false, ItemHeld = false;

TEST_F(PlayerInput, KeysLetGoWhileTheyAreNotReadLeaveTheCharacterStanding) {
  GameWindows.menuShown = [] { return MenuShows; };
  GameWindows.questDialogueRuns = [] { return DialogueRuns; };
  GameWindows.domeCreationShown = [] { return DomeNamed; };
  GameAvatars.grabbing = [] { return ItemHeld; };
  struct Case {
    const char* what;
    Bool* shown;
  } cases[] = {{"the menu", &MenuShows}, {"a quest dialogue", &DialogueRuns}, {"the dome's name", &DomeNamed},
               {"an item held", &ItemHeld}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (Byte k : {Byte('W'), Byte('D'), Byte('Q')}) PushKey(k, true);
    frame();
    ASSERT_EQ(player_.inputForward, 1);
    ASSERT_EQ(player_.inputStrafe, 1);
    ASSERT_EQ(player_.inputTurn, 1);
    *c.shown = true;
    frame();
    for (Byte k : {Byte('W'), Byte('D'), Byte('Q')}) PushKey(k, false);
    for (Int i = 0; i < 3; i++) frame();
    EXPECT_EQ(player_.inputForward, 0);
    EXPECT_EQ(player_.inputStrafe, 0);
    EXPECT_EQ(player_.inputTurn, 0);
    *c.shown = false;
    frame();
    EXPECT_EQ(player_.inputForward, 0);
    pause();
  }
}

// The right button turns the character by the mouse, but never faster than
// a full turn per second of frame time.
TEST_F(PlayerInput, MouseLookTurnsAtMostOneTurnPerSecond) {
  struct Case {
    bool invert;
    Int xrel, yrel;
  } cases[] = {{false, 5000, -5000}, {true, -5000, -5000}};
  for (const Case& c : cases) {
    config.MouseInvert = c.invert;
    player_.yaw = player_.pitch = 0;
    PushButton(SDL_BUTTON_RIGHT, true);
    frame();
    EXPECT_FALSE(Mouse.shown);  // the cursor hides while the view turns
    Flt seconds = 0;
    for (Int f = 0; f < 60; f++) {
      PushMotion(10, 10, c.xrel, c.yrel);  // far more than a turn a frame
      Flt yaw = player_.yaw, pitch = player_.pitch;
      begin();
      Flt limit = PI2 * Time.frameTime();
      seconds += Time.frameTime();
      EXPECT_NEAR(player_.yaw - yaw, c.xrel > 0 ? -limit : limit, 1e-5f) << f;
      EXPECT_NEAR(player_.pitch - pitch, c.invert ? -limit : limit, 1e-5f) << f;
      end();
    }
    EXPECT_LE(std::abs(player_.yaw), PI2 * seconds + 1e-3f);
    EXPECT_NEAR(seconds, 0.96f, 0.01f);
    PushButton(SDL_BUTTON_RIGHT, false);
    frame();
    EXPECT_TRUE(Mouse.shown);
  }
}

// Dragging with the left button turns the camera round the player (the
// pitch held within a quarter turn up or down); let go, the offsets ease
// back by the frame time; a grab or an editor's selection stops it.
TEST_F(PlayerInput, DraggingTheLeftButtonTurnsTheCameraAndLettingGoEasesItBack) {
  PushButton(SDL_BUTTON_LEFT, true);
  frame();
  EXPECT_TRUE(playerInput.dragLook);
  EXPECT_FALSE(Mouse.shown);
  for (Int f = 0; f < 10; f++) {
    PushMotion(10, 10, 40, -400);  // right and far up
    Flt yaw = gameCamera.lookYaw;
    begin();
    EXPECT_NEAR(gameCamera.lookYaw - yaw, Mouse.delta.x, 1e-6f);
    EXPECT_GT(Mouse.delta.x, 0);
    end();
  }
  EXPECT_EQ(gameCamera.lookPitch, PI / 4);
  PushButton(SDL_BUTTON_LEFT, false);
  Flt yaw = gameCamera.lookYaw;
  begin();
  EXPECT_FALSE(playerInput.dragLook);
  EXPECT_TRUE(Mouse.shown);
  EXPECT_NEAR(gameCamera.lookYaw, yaw * (1 - Time.frameTime()), 1e-6f);
  EXPECT_NEAR(gameCamera.lookPitch, PI / 4 * (1 - Time.frameTime()), 1e-6f);
  end();

  GameItems.editorSelection = [] { return true; };
  PushButton(SDL_BUTTON_LEFT, true);
  frame();
  EXPECT_FALSE(playerInput.dragLook);
  EXPECT_TRUE(Mouse.shown);
}

/******************************************************************************/
// Picks

// A world object the pointer can hit: what it is to the player and where.
struct Thing : Game::Obj {
  Vec at{0, 0, 0};
  Int kind = PickNone;
  void create(Object&) override {}
  void pos(const Vec& p) override { at = p; }
  Vec pos() override { return at; }
  void matrix(const Matrix& m) override { at = m.pos; }
  Matrix matrix() override { return Matrix(Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1)), at); }
  Bool update() override { return true; }
  UInt drawPrepare() override { return 0; }
};

std::vector<Game::Obj*> Highlighted;

// The thing at `distance` straight ahead of the player, with a small body
// for the pointer's ray to hit.
Bool Place(Thing& thing, Actor& body, Int kind, Flt distance) {
  thing.kind = kind;
  thing.at = Vec(0, 1, distance);
  if (!body.createTry(Box(thing.at - Vec(0.2f), thing.at + Vec(0.2f)), 0)) return false;
  body.obj(static_cast<Game::Obj*>(&thing));
  return true;
}

TEST_F(PlayerInput, ADoubleClickCollectsABlueprintWithinReach) {
  ASSERT_TRUE(Physics.createTry());
  // The player stands where the camera looks from, straight down +z; the
  // pointer sits at the middle of the screen.
  player_.pose.root.matrix.pos = Vec(0, 1, 0);
  ActiveCamera.setPosDir(Vec(0, 1, 0), Vec(0, 0, 1)).set();
  GameItems.pickKind = [](Game::Obj& o) { return &o == Player ? Int(PickNone) : static_cast<Thing&>(o).kind; };
  GameItems.collectBlueprint = [](Game::Obj&) { Record("collect"); };
  GameWindows.npcQuests = [](Game::Obj&) { Record("quests"); };
  GameItems.highlight = [](Game::Obj* o) { Highlighted.push_back(o); };

  struct Case {
    Int kind;
    Flt distance;
    const char* done;      // on a double click; null: nothing
    bool highlighted;      // while the pointer rests on it
  } cases[] = {
      {PickBlueprint, 1.9f, "collect", true},
      {PickBlueprint, 2.5f, nullptr, false},  // out of reach: only the click is used up
      {PickBlueprint, 1.99f, "collect", true},
      {PickBlueprint, 2.0f, nullptr, false},  // the reach ends short of 2 units
      {PickNpc, 2.5f, "quests", true},
      {PickNpc, 4, nullptr, true},
      {PickNpc, 6, nullptr, false},
      {PickNone, 1, nullptr, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "kind " << c.kind << " at " << c.distance);
    Thing thing;
    Actor body;
    ASSERT_TRUE(Place(thing, body, c.kind, c.distance));
    Calls.clear();
    Highlighted.clear();

    click();  // a single click does nothing
    EXPECT_TRUE(Calls.empty());
    ASSERT_FALSE(Highlighted.empty());
    EXPECT_EQ(Highlighted.back(), c.highlighted ? &thing : nullptr);

    pressAgain();  // within the double-click time
    EXPECT_EQ(Calls, c.done ? std::vector<std::string>{c.done} : std::vector<std::string>{});
    EXPECT_FALSE(Mouse.pushed(0) || Mouse.doubleClicked(0)) << "the click is used up";
    letGo();
  }

  // While the quest editor picks a speaker, an NPC is handed on however far.
  GameWindows.questNpcPicking = [] { return Bool(true); };
  for (Flt distance : {2.5f, 6.0f, 20.0f}) {
    SCOPED_TRACE(testing::Message() << "picking, NPC at " << distance);
    Thing npc;
    Actor body;
    ASSERT_TRUE(Place(npc, body, PickNpc, distance));
    Calls.clear();
    click();
    pressAgain();
    EXPECT_EQ(Calls, std::vector<std::string>{"quests"});
    letGo();
  }
  GameWindows.questNpcPicking = nullptr;

  // Nothing under the pointer: the left button is used up all the same.
  click();
  pressAgain();
  EXPECT_FALSE(Mouse.doubleClicked(0));
  EXPECT_EQ(Highlighted.back(), nullptr);
  letGo();

  // The nearest thing under the pointer answers, past the player's own
  // body (which stands before the camera in the orbit view): a blueprint
  // before a portal is collected, a portal before a blueprint opens the
  // map (for a player of level 5, near enough), and the own body before
  // either is passed. Distances from the camera; 0: not there.
  GameStats.hasLevel = [](Int level) { return level == 5; };
  GameWindows.worldMapOpen = [] { Record("world map"); };
  struct Layered {
    CChar8* what;
    Flt portal, blueprint, own;
    std::vector<std::string> done;
  } layered[] = {
      {"a portal within reach", 2.5f, 0, 0, {"world map"}},
      {"a portal out of reach", 4, 0, 0, {}},
      {"a blueprint before a portal", 2.5f, 1, 0, {"collect"}},
      {"a portal before a blueprint", 1.2f, 1.8f, 0, {"world map"}},
      {"the own body before a blueprint", 0, 1.5f, 0.5f, {"collect"}},
      {"the own body before a portal", 2.5f, 0, 0.5f, {"world map"}},
  };
  for (const Layered& c : layered) {
    SCOPED_TRACE(c.what);
    Thing portal, blueprint;
    Actor portal_body, blueprint_body, own_body;
    if (c.portal) {
      ASSERT_TRUE(Place(portal, portal_body, PickPortal, c.portal));
      portal_body.group(playerInputClass::PortalGroup);
    }
    if (c.blueprint) {
      ASSERT_TRUE(Place(blueprint, blueprint_body, PickBlueprint, c.blueprint));
    }
    if (c.own) {
      ASSERT_TRUE(own_body.createTry(Box(Vec(-0.2f, 0.8f, c.own - 0.2f), Vec(0.2f, 1.2f, c.own + 0.2f)), 0));
      own_body.obj(static_cast<Game::Obj*>(&player_));
    }
    Calls.clear();
    click();
    pressAgain();
    EXPECT_EQ(Calls, c.done);
    EXPECT_FALSE(Mouse.doubleClicked(0));
    letGo();
  }
  Physics.del();
}

// A grabbed item follows the cursor while the left button is held and is
// let go with it; the right button (turning the view) leaves it alone.
TEST_F(PlayerInput, AGrabbedItemFollowsTheHeldButtonAndIsLetGoWithIt) {
  GameAvatars.grabbing = [] { return true; };
  GameItems.dragGrab = [] { Record("drag"); };
  GameAvatars.releaseGrab = [] { Record("release"); };
  PushButton(SDL_BUTTON_LEFT, true);
  frame();
  frame();
  EXPECT_EQ(Calls, (std::vector<std::string>{"drag", "drag"}));
  PushButton(SDL_BUTTON_RIGHT, true);
  frame();
  EXPECT_EQ(Calls.size(), 2u);
  PushButton(SDL_BUTTON_RIGHT, false);
  frame();
  Calls.clear();
  PushButton(SDL_BUTTON_LEFT, false);
  frame();
  EXPECT_EQ(Calls, std::vector<std::string>{"release"});
  EXPECT_FALSE(playerInput.dragLook);  // a grab never turns the camera
}

/******************************************************************************/
// Function and world keys

Bool Level5 = false, EditorShown = false;

TEST_F(PlayerInput, FunctionKeysSwitchTheEditModeAndWorldKeysActInIt) {
  GameWindows.buildInterface = [](Bool shown) { Record(shown ? "build shown" : "build hidden"); };
  GameItems.deselectEditors = [] { Record("deselect"); };
  GameWindows.hudReset = [] { Record("hud reset"); };
  GameItems.deleteSelected = [] { Record("delete"); };
  GameWindows.worldMapToggle = [] { Record("world map"); };
  GameStats.hasLevel = [](Int level) { return level == 5 && Level5; };
  GameWindows.questEditorShown = [] { return EditorShown; };
  Level5 = EditorShown = false;

  struct Case {
    std::vector<Byte> keys;  // pushed together, the first held before
    bool typing, editor, level5;
    Int mode;                // editMode afterwards
    std::vector<std::string> done;
  } cases[] = {
      {{KB_F1 + 1}, false, false, false, 1, {"build shown"}},
      {{KB_DEL}, false, false, false, 1, {"delete"}},
      {{KB_F1}, false, false, false, 0, {"build hidden", "deselect"}},
      {{KB_DEL}, false, false, false, 0, {}},  // only in build mode
      {{KB_LCTRL, KB_F4}, false, false, false, 0, {"hud reset"}},
      {{KB_F4}, false, false, false, 0, {}},
      {{'M'}, false, false, false, 0, {}},
      {{'M'}, false, false, true, 0, {"world map"}},
      {{KB_F1 + 1}, true, false, false, 0, {}},  // typing: no keys
      {{KB_F1 + 1}, true, true, false, 1, {"build shown"}},  // typing in the quest editor: function keys only
      {{KB_DEL}, true, true, false, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "key " << Int(c.keys.back()) << " typing " << c.typing);
    playerInput.typing = c.typing;
    EditorShown = c.editor;
    Level5 = c.level5;
    Calls.clear();
    if (c.keys.size() > 1) {
      PushKey(c.keys[0], true);
      frame();
    }
    PushKey(c.keys.back(), true);
    frame();
    for (Byte k : c.keys) PushKey(k, false);
    frame();
    EXPECT_EQ(editMode, c.mode);
    EXPECT_EQ(Calls, c.done);
  }
}

// A left push on the world hands the pick ray to the items, with the mode.
std::vector<std::pair<Flt, Bool>> BuildClicks;

TEST_F(PlayerInput, ALeftPushOnTheWorldGoesToTheBuildClick) {
  GameItems.buildClick = [](const Vec&, const Vec& move, Bool build) { BuildClicks.push_back({move.length(), build}); };
  BuildClicks.clear();
  for (Int mode : {0, 1}) {
    editMode = mode;
    PushButton(SDL_BUTTON_LEFT, true);
    frame();
    PushButton(SDL_BUTTON_LEFT, false);
    pause();
  }
  PushButton(SDL_BUTTON_RIGHT, true);  // not while the right button turns the view
  frame();
  PushButton(SDL_BUTTON_LEFT, true);
  frame();
  PushButton(SDL_BUTTON_LEFT, false);
  PushButton(SDL_BUTTON_RIGHT, false);
  frame();
  ASSERT_EQ(BuildClicks.size(), 2u);
  EXPECT_NEAR(BuildClicks[0].first, Display.viewMain.range, 1e-3f);  // the view range long
  EXPECT_FALSE(BuildClicks[0].second);
  EXPECT_TRUE(BuildClicks[1].second);
}

/******************************************************************************/
// The demo walk

TEST_F(PlayerInput, AMinuteWithoutTheMouseStartsTheDemoWalkAndEscapeEndsIt) {
  config.DemoMode = true;
  Memc<Vec> route;
  for (const Vec& v : {Vec(10, 0, 0), Vec(0, 0, 10), Vec(-10, 0, 0)}) route.New() = v;
  player_.pose.root.matrix.pos = Vec(3, 0, 7);
  GameAvatars.autoWalk = [](Bool on) { Record(on ? "walk" : "stand"); };
  GameWindows.menuOpen = [] { Record("menu open"); };

  frame(1000);  // the whole minute counts from here, without a route it never starts
  for (Int s = 0; s < 70; s++) frame(1000);
  EXPECT_FALSE(demoWalker.active);
  demoWalker.route = &route;
  frame(1000);
  ASSERT_TRUE(demoWalker.active);
  EXPECT_EQ(demoWalker.index, 1);  // the nearest point
  EXPECT_EQ(player_.target, Vec(0, 0, 10));
  EXPECT_EQ(Calls, std::vector<std::string>{"walk"});

  // While it walks the keys do not steer; a point reached sends the player on.
  PushKey('W', true);
  frame();
  EXPECT_EQ(player_.inputForward, 0);
  PushKey('W', false);
  player_.pose.root.matrix.pos = Vec(0.5f, 3, 9);  // within 2 on x and z
  frame();
  EXPECT_EQ(demoWalker.index, 2);
  EXPECT_EQ(player_.target, Vec(-10, 0, 0));

  // Escape hands the player back and opens no menu; the next minute starts again.
  Calls.clear();
  tap(KB_ESC);
  EXPECT_FALSE(demoWalker.active);
  EXPECT_EQ(Calls, std::vector<std::string>{"stand"});
  frame(1000);
  EXPECT_FALSE(demoWalker.active);
}

/******************************************************************************/
// Screen keys and the hour

// The BMP's size and its lowest row's first pixel (blue, green, red).
struct Bmp {
  Int w = 0, h = 0, bits = 0;
  Byte b = 0, g = 0, r = 0;
};
Bmp ReadBmp(const std::string& path) {
  Bmp bmp;
  std::string bytes;
  if (FILE* f = std::fopen(path.c_str(), "rb")) {
    for (int c; (c = std::fgetc(f)) != EOF;) bytes += char(c);
    std::fclose(f);
  }
  if (bytes.size() < 54 || bytes[0] != 'B' || bytes[1] != 'M') return bmp;
  auto u32 = [&](size_t at) {
    return Int(Byte(bytes[at]) | Byte(bytes[at + 1]) << 8 | Byte(bytes[at + 2]) << 16 | Byte(bytes[at + 3]) << 24);
  };
  size_t data = size_t(u32(10));
  bmp.w = u32(18), bmp.h = u32(22), bmp.bits = Byte(bytes[28]);
  if (bytes.size() >= data + 3) bmp.b = Byte(bytes[data]), bmp.g = Byte(bytes[data + 1]), bmp.r = Byte(bytes[data + 2]);
  return bmp;
}

TEST_F(PlayerInput, F9SavesTheFrameAndF12HidesTheInterface) {
  joinPlayerInput();
  TempFolder temp;
  InFolder here(temp.dir);
  Renderer.mainColorImage.clearRT(Vec4(1, 0.5f, 0, 1));
  Str name = ScreenshotName();
  tap(KB_F1 + 8);
  std::string path = std::string(Str8(name)());
  for (char& ch : path)
    if (ch == '\\') ch = '/';
  Bmp shot = ReadBmp(path);
  if (shot.w == 0) {  // the second turned between the name and the shot
    Int found = 0;
    for (FileFind ff(u"Screenshots", u"bmp"); ff.next(); found++) shot = ReadBmp(std::string(Str8(ff.path + ff.name)()));
    EXPECT_EQ(found, 1);
  }
  EXPECT_EQ(shot.w, 64);
  EXPECT_EQ(shot.h, 64);
  EXPECT_EQ(shot.bits, 24);  // no alpha
  EXPECT_EQ(shot.r, 255);
  EXPECT_NEAR(shot.g, 128, 1);
  EXPECT_EQ(shot.b, 0);

  // Twice in one second: the same file is written again.
  tap(KB_F1 + 8);
  tap(KB_F1 + 8);
  Int shots = 0;
  for (FileFind ff(u"Screenshots", u"bmp"); ff.next();) shots++;
  EXPECT_LE(shots, 2);  // at most one turn of the second between the three
  for (FileFind ff(u"Screenshots", u"bmp"); ff.next();) DelFile(ff.path + ff.name);

  ASSERT_TRUE(GameInput.hideInterface);
  tap(KB_F12);
  EXPECT_TRUE(GameInput.hideInterface());
  EXPECT_FALSE(playerInput.isInterfaceShown());
  tap(KB_F12);
  EXPECT_FALSE(GameInput.hideInterface());

  // With Escape in the same frame neither key is looked at.
  GameWindows.menuOpen = [] { Record("menu open"); };
  PushKey(KB_ESC, true);
  PushKey(KB_F12, true);
  PushKey(KB_F1 + 8, true);
  frame();
  EXPECT_EQ(Calls, std::vector<std::string>{"menu open"});
  EXPECT_FALSE(GameInput.hideInterface());
  Int after_escape = 0;
  for (FileFind ff(u"Screenshots", u"bmp"); ff.next();) after_escape++;
  EXPECT_EQ(after_escape, 0);
}

TEST_F(PlayerInput, F8RunsTheHourAtTwiceTheFrameTime) {
  zoneManager.clock = 10;
  Time.speed(0.25f);  // the game's speed does not slow the key
  PushKey(KB_F1 + 7, true);
  Flt seconds = 0;
  for (Int f = 0; f < 30; f++) {
    begin();
    seconds += Time.frameTime();
    end();
  }
  Time.speed(1);
  EXPECT_NEAR(zoneManager.clock, 10 + 2 * seconds, 1e-4f);
  EXPECT_NEAR(seconds, 0.48f, 0.01f);
  PushKey(KB_F1 + 7, false);
  frame();
  Flt after = zoneManager.clock;
  frame();
  EXPECT_EQ(zoneManager.clock, after);

  zoneManager.clock = 23.99f;  // the day wraps
  PushKey(KB_F1 + 7, true);
  frame();
  EXPECT_NEAR(zoneManager.clock, 23.99f + 2 * Time.frameTime() - 24, 1e-4f);
}

} // namespace
} // namespace ZR
