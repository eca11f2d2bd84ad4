// Building a sound ball as a new player, with the whole client in the
// world against the local world server: in create mode the build menu
// shows the collected sounds; an icon dragged by the mouse into the
// player's own dome makes a ball there, whose creation the server keeps
// and answers with the ball's identity; a click on the ball (the server's
// edit lock granted) opens the building tool, its "config" the sound-ball
// window, and the pitch knob dragged there reaches the server within the
// two seconds the editor waits between its sends. Heard through SDL's disk
// driver: silent before the ball is made, its sound after.

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "game/client/catalogue.h"
#include "game/client/sound_start.h"
#include "game/items/dome_object.h"
#include "game/items/item_editors.h"
#include "game/items/new_item_list.h"
#include "game/items/sound_ball.h"
#include "game/windows/build_menu.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/sound_ball_window.h"
#include "game/windows/world_menu.h"
#include "platform/sound/sound.h"
#include "world_frame.h"

namespace ZR {
namespace {

using GameTest::Fields;
using ZR::Test::ServerOptions;

// The player's dome a few steps ahead of the spawn, where the player
// faces; the drop lands on the ground inside it.
const Vec OwnDome = ContentTool::WorldSpawn + Vec(0.5f, 0, 4);
const Vec DropAt = ContentTool::WorldSpawn + Vec(0, 0, 4);

// The number after "<what> " in the last line of the log that holds it;
// negative when none does.
Flt LoggedValue(const std::string& log, const std::string& what) {
  size_t at = log.rfind(what + " ");
  return at == std::string::npos ? -1.0f : std::stof(log.substr(at + what.size() + 1));
}

class BuildingInWorld : public GameTest::WorldFrame {
 protected:
  // A new player in the world beside the own dome, which the client knows
  // as its own.
  void enterBeside() {
    enter(ServerOptions().openSignup().dome("Ann," + Fields(OwnDome) + ",Ann's home"), u"Ann");
    if (HasFatalFailure()) return;
    firstPerson();  // clicks on what stands before the avatar
    ASSERT_TRUE(until([] { return domes.elms() == 1 && OwnDomeKnown(); })) << server().log();
    for (Int f = 0; f < 10; f++) step();
  }

  // F2 sets the create mode, which opens the build menu on its sounds;
  // the first icon of the shown row.
  gui::iconRegion* openBuildMenu() {
    press(Byte(KB_F1 + 1));
    EXPECT_EQ(gui::worldMenu.mode, 1);
    for (Int f = 0; f < 5; f++) step();
    Region* row = gui::buildMenu.shown;
    EXPECT_TRUE(row && row->visible()) << "the menu shows a row";
    if (!row) return nullptr;
    for (Int i = 0; i < gui::buildMenu.icons.elms(); i++)  // in catalogue order: the first is the row's first
      if (gui::buildMenu.icons[i].parent == row) return &gui::buildMenu.icons[i];
    ADD_FAILURE() << "no icon in the shown row";
    return nullptr;
  }

  // The icon pressed, the pointer carried to the world point over a few
  // frames, and let go there. A quick hand on a slow frame: the motion to
  // the icon, the press and the drag's first motion in one frame.
  void dragInto(const gui::iconRegion& icon, const Vec& at, Bool quick = false) {
    IntVec2 from = pixel(icon.image.screenRect().center()), to = onScreen(at);
    auto along = [&](Int i) { move(from.x + (to.x - from.x) * i / 5, from.y + (to.y - from.y) * i / 5); };
    move(from.x, from.y);
    if (!quick) step();
    button(true, from.x, from.y);
    if (quick) along(1);
    step();
    ASSERT_TRUE(gui::buildMenu.dragging) << "the press on the icon starts a drag";
    for (Int i = quick ? 2 : 1; i <= 5; i++) along(i), step();
    button(false, to.x, to.y), step();
  }

  // The ball the drop made, its identity from the server: the item the
  // server logged as made under the key the drop took.
  object::soundBall* dropBall(Int& item, Bool quick = false) {
    gui::iconRegion* icon = openBuildMenu();
    if (!icon) return nullptr;
    item = icon->item;
    EXPECT_EQ(icon->itemKind, 8) << "a sound";
    EXPECT_EQ(soundBalls.elms(), 0);
    UInt key = NewItemList.nextKey;
    dragInto(*icon, DropAt, quick);
    if (HasFatalFailure()) return nullptr;
    EXPECT_FALSE(gui::buildMenu.dragging);
    EXPECT_EQ(soundBalls.elms(), 1) << "made at once, before the server answers";
    std::string made = "(catalogue item " + std::to_string(item) + ") made under key " + std::to_string(key);
    EXPECT_TRUE(server().waitLog(made)) << server().log();
    std::string log = server().log();
    size_t at = log.find(made);
    if (at == std::string::npos || !soundBalls.elms()) return nullptr;
    UInt game_id = UInt(std::stoul(log.substr(log.rfind("item ", at) + 5)));
    object::soundBall* ball = &soundBalls.map[0];
    EXPECT_TRUE(until([&] { return ball->netItem::id.gameID == game_id; }, 100)) << "the server's identity taken";
    EXPECT_EQ(NewItemList.count, 0);
    EXPECT_LT(Dist(ball->pos(), DropAt), 1.5f) << "where it was dropped";
    return ball;
  }
};

TEST_F(BuildingInWorld, ADraggedIconMakesABallWhoseKnobReachesTheServer) {
  enterBeside();
  if (HasFatalFailure()) return;
  Int item = -1;
  object::soundBall* ball = dropBall(item);
  ASSERT_TRUE(ball);
  UInt game_id = ball->netItem::id.gameID;
  move(W / 2, 10), step();  // the pointer off the menu
  drawWorld(true);
  saveFrame("BuildMenuInWorld");

  // Clicked: the lock asked and granted, the building tool opens.
  clickAt(onScreen(ball->pos()));
  ASSERT_TRUE(server().waitLog("edit lock of item " + std::to_string(game_id) + " granted")) << server().log();
  ASSERT_TRUE(until([&] { return soundBallEditor.selected() == ball; }, 100));
  ASSERT_TRUE(until([] { return gui::buildToolWindow.isOpen; }, 20));
  for (Int f = 0; f < 20; f++) step();  // faded in

  // "config": the sound-ball window for the ball, named after its item.
  ASSERT_TRUE(gui::buildToolWindow.configButton);
  IntVec2 config = pixel(gui::buildToolWindow.configButton->screenRect().center());
  clickAt(config);
  ASSERT_TRUE(until([] { return gui::soundBallWindow.isOpen(); }, 20));
  Str name;
  EXPECT_EQ(std::string(Str8(gui::soundBallWindow.soundName->text())()),
            std::string(Str8(catalogue::name(name, item))()));
  for (Int f = 0; f < 20; f++) step();

  // The pitch knob dragged to the right by a tenth of the screen's width,
  // onto the volume knob beside it: the pitch goes up, the volume stays
  // (only a press grabs a knob).
  Flt before = ball->pitch, volume = ball->volume;
  IntVec2 knob = pixel(gui::soundBallWindow.pitchKnob.screenRect().center());
  move(knob.x, knob.y), step();
  button(true, knob.x, knob.y), step();
  for (Int i = 1; i <= 4; i++) move(knob.x + i * W / 40, knob.y), step();
  button(false, knob.x + W / 10, knob.y), step();
  Flt pitch = ball->pitch;
  EXPECT_GT(pitch, before + 0.1f) << "turned up";
  EXPECT_NEAR(gui::soundBallWindow.pitchKnob.value, pitch, 1e-6f);
  EXPECT_EQ(ball->volume, volume);

  // Sent within 2 s of the game's clock (40 frames of 50 ms); the server,
  // a process of its own, logs it in its own time, which a loaded machine
  // may make longer than those frames take here.
  std::string what = "item " + std::to_string(game_id) + " pitch";
  auto logged = [&](const std::string& log) { return std::fabs(LoggedValue(log, what) - pitch) <= 1.0f / 255; };
  Bool heard = until([&] { return logged(server().log()); }, Int(2000 / FrameMs)) || server().waitLogWhere(logged, 10000);
  EXPECT_TRUE(heard) << pitch << "\n" << server().log();
  drawWorld(true);
  saveFrame("SoundBallWindowInWorld");
}

// The drop of a quick hand on a slow frame builds all the same: the press
// was made on the icon, though the frame finds the pointer already past it.
TEST_F(BuildingInWorld, AnIconPressedAndDraggedOffInOneFrameStillBuilds) {
  enterBeside();
  if (HasFatalFailure()) return;
  Int item = -1;
  EXPECT_TRUE(dropBall(item, true));
}

// Heard: the disk driver's PCM is silent while the player stands in the
// world alone, and carries the ball's sound once it is dropped. SDL opens
// one audio device a process: this runs as its own CTest entry
// (windows_building_disk, SDL_AUDIODRIVER=disk).
class BuildingDisk : public BuildingInWorld {
 protected:
  void SetUp() override {
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (!driver || std::string(driver) != "disk") GTEST_SKIP() << "needs SDL_AUDIODRIVER=disk";
    char dir[] = "/tmp/zr_building_disk_XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    folder_ = dir;
    setenv("SDL_DISKAUDIOFILE", (folder_ + "/out.raw").c_str(), 1);
    BuildingInWorld::SetUp();
    if (HasFatalFailure()) return;
    // The game's sound start-up, as far as the balls need it; the login
    // music and the world's ambient sounds muted, so that the balls'
    // channel is heard alone.
    startSoundEngine();
    Brel::System().occlusionCallback(soundOcclusion);
    music_ = Brel::ChannelMusic().getVolume();
    ambient_ = Brel::ChannelAmbient().getVolume();
    Brel::ChannelMusic().setVolume(0);
    Brel::ChannelAmbient().setVolume(0);
  }
  void TearDown() override {
    if (folder_.empty()) return;  // skipped: nothing was set up
    BuildingInWorld::TearDown();
    std::filesystem::remove_all(folder_);
  }
  // The sound engine's threads, which read through the paks, stop before
  // the world and the paks go.
  void release() override {
    Brel::System().close();
    Brel::IO().setActive(false);
    Brel::ChannelMusic().setVolume(music_);
    Brel::ChannelAmbient().setVolume(ambient_);
    BuildingInWorld::release();
  }
  // Frames for ms of real time, the sound engine's threads mixing meanwhile.
  void listen(Int ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      until([] { return true; }, 1);
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  // The bytes the disk driver wrote so far, and how many of them from
  // `from` on are not zero.
  std::vector<char> written() const {
    std::ifstream in(folder_ + "/out.raw", std::ios::binary);
    return std::vector<char>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  static Int Loud(const std::vector<char>& raw, size_t from) {
    Int n = 0;
    for (size_t i = from; i < raw.size(); i++) n += raw[i] != 0;
    return n;
  }
  std::string folder_;
  Flt music_ = 1, ambient_ = 1;
};

TEST_F(BuildingDisk, TheDroppedBallIsHeard) {
  enterBeside();
  if (HasFatalFailure()) return;
  // What the entry played ends (later on a loaded machine): then half a
  // second of silence, before the ball.
  std::vector<char> before;
  Bool silent = false;
  for (Int tries = 0; tries < 20 && !silent; tries++) {
    size_t from = written().size();
    listen(500);
    before = written();
    ASSERT_GT(before.size(), from + 4000) << "the device writes";
    silent = Loud(before, from) == 0;
  }
  ASSERT_TRUE(silent) << "the world alone falls silent";
  Int item = -1;
  ASSERT_TRUE(dropBall(item));
  listen(1500);
  std::vector<char> after = written();
  EXPECT_GT(Loud(after, before.size()), 1000) << after.size() - before.size() << " bytes since the drop";
}

} // namespace
} // namespace ZR
