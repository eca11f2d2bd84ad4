// The in-game menu: its pages (texts, the lit button, the sub-window each
// opens), the step back, its layout, the safe spot and the exit.

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "build_paths.h"
#include "game/client/exit_request.h"
#include "game/windows/controls_window.h"
#include "renderer/camera.h"
#include "world_screen_fixture.h"

namespace ZR {
namespace {

using namespace gui;
using GameTest::Utf8;

class GameMenu : public GameTest::WorldScreen {
 protected:
  // The texts of the shown buttons, "*" before the lit one.
  static std::vector<std::string> Shown() {
    std::vector<std::string> out;
    for (parts::menuButton& b : gameMenu.buttons)
      if (b.visible()) out.push_back(std::string(b.on ? "*" : "") + Utf8(b.text()));
    return out;
  }
  // Which sub-window shows, by name.
  static std::string Open() {
    std::string out;
    if (pictureWindow.isVisible()) out += "credits ";
    if (audioOptions.isVisible()) out += "audio ";
    if (videoOptions.isVisible()) out += "video ";
    if (controlsWindow.isVisible()) out += "keyboard ";
    if (storyWindow.isVisible()) out += "story ";
    if (achievementsWindow.isVisible()) out += "achievements ";
    if (tattooWindow.isVisible()) out += "tattoos ";
    return out;
  }
};

TEST_F(GameMenu, PagesFillTheButtonsAndOpenTheirWindow) {
  using V = std::vector<std::string>;
  const V main = {"Return to Game", "Credits", "Configuration", "Go to safe spot", "Exit Game", "Tutorials",
                  "Achievements", "Tattoos"};
  auto lit = [](V v, Int i) {
    v[size_t(i)] = "*" + v[size_t(i)];
    return v;
  };
  const V configuration = {"Back", "Keyboard", "Audio", "Video"};
  struct Case {
    Int page;
    V buttons;
    CChar8* open;
  } cases[] = {
      {0, main, ""},
      {1, configuration, ""},
      {2, lit(main, 1), "credits "},
      {3, lit(configuration, 2), "audio "},
      {4, lit(configuration, 3), "video "},
      {5, lit(configuration, 1), "keyboard "},
      {6, lit(main, 5), "story "},
      {7, lit(main, 6), "achievements "},
      {8, lit(main, 7), "tattoos "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    gameMenu.showPage(c.page);
    frames();
    EXPECT_TRUE(gameMenu.isVisible());
    EXPECT_EQ(Shown(), c.buttons);
    EXPECT_EQ(Open(), c.open);
  }
  gameMenu.showPage(9);
  frames();
  EXPECT_FALSE(gameMenu.isVisible());
  EXPECT_EQ(Open(), "");
}

// A click on the centre of each label, found by its ink on screen (the
// frame with the label against the frame without it), opens what the
// label says.
TEST_F(GameMenu, AClickOnEachLabelsCentreOpensWhatItSays) {
  struct Case {
    Int from, button;
    CChar8* label;
    Int page;  // the page after the click
  } cases[] = {
      {0, 0, "Return to Game", 9}, {0, 1, "Credits", 2},      {0, 2, "Configuration", 1}, {0, 3, "Go to safe spot", 9},
      {0, 4, "Exit Game", 0},      {0, 5, "Tutorials", 6},    {0, 6, "Achievements", 7},  {0, 7, "Tattoos", 8},
      {1, 0, "Back", 0},           {1, 1, "Keyboard", 5},     {1, 2, "Audio", 3},         {1, 3, "Video", 4},
  };
  exitRequested = false;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    gameMenu.showPage(c.from);
    move(0, 0);
    frames();
    parts::menuButton& b = gameMenu.buttons[c.button];
    ASSERT_EQ(Utf8(b.text()), c.label);
    Memc<Color> with = pixels();
    b.hide();
    frame();
    Memc<Color> without = pixels();
    b.show();
    frame();
    Int x0 = W, y0 = H, x1 = -1, y1 = -1;
    for (Int y = 0; y < H; y++)
      for (Int x = 0; x < W; x++)
        if (!GuiTest::Within(with[y * W + x], without[y * W + x], 24))
          x0 = Min(x0, x), y0 = Min(y0, y), x1 = Max(x1, x), y1 = Max(y1, y);
    ASSERT_GE(x1, x0) << "no ink";
    click((x0 + x1) / 2, (y0 + y1) / 2);
    frames();
    EXPECT_EQ(gameMenu.page, c.page);
    EXPECT_EQ(exitRequested, c.button == 4 && c.from == 0);
    exitRequested = false;
  }
  gameMenu.showPage(9);
  frames();
}

// Escape's step back from each page, and a second one.
TEST_F(GameMenu, BackStepsFromEachWindow) {
  struct Case {
    Int page;
    Int first, second;  // the page after one step back, after two
  } cases[] = {{0, 9, 9}, {1, 9, 9}, {2, 0, 9}, {3, 1, 9}, {4, 1, 9}, {5, 1, 9}, {6, 0, 9}, {7, 0, 9}, {8, 9, 9}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    gameMenu.showPage(c.page);
    frames();
    gameMenu.back();
    frames();
    EXPECT_EQ(gameMenu.page, c.first);
    if (c.first != 9) {
      gameMenu.back();
      frames();
      EXPECT_EQ(gameMenu.page, c.second);
    }
    EXPECT_FALSE(gameMenu.isVisible());
  }
}

// The rows of the README's "How to play" table, its code marks dropped.
std::vector<std::pair<std::string, std::string>> ReadmeControls() {
  std::ifstream f(ShaderSourcePath("/../../README.md"));  // the checkout's root, above engine/shaders
  std::vector<std::pair<std::string, std::string>> rows;
  std::string line;
  Bool in_table = false;
  while (std::getline(f, line)) {
    if (line == "| to | press |") {
      in_table = true;
      continue;
    }
    if (!in_table || line.rfind("|---", 0) == 0) continue;
    if (line.rfind("| ", 0) != 0) break;
    std::string cells;
    for (char c : line)
      if (c != '`') cells += c;
    size_t middle = cells.find(" | ");
    if (middle == std::string::npos || cells.size() < 4) break;
    rows.emplace_back(cells.substr(2, middle - 2), cells.substr(middle + 3, cells.size() - middle - 5));
  }
  return rows;
}

// The keyboard page shows the README's controls, row for row: what to do
// on the left, what to press on its right, every text inside the window,
// the window right of the menu's column and on the screen.
TEST_F(GameMenu, TheKeyboardPageShowsTheReadmesControls) {
  std::vector<std::pair<std::string, std::string>> readme = ReadmeControls(), shown;
  ASSERT_GT(readme.size(), 15u) << "the README's table was not found";
  for (Int i = 0; i < ControlCount; i++) shown.emplace_back(Utf8(Controls[i].to), Utf8(Controls[i].press));
  EXPECT_EQ(shown, readme);

  gameMenu.showPage(1);
  frames();
  clickOn(gameMenu.buttons[1]);  // "Keyboard"
  frames();
  ASSERT_EQ(gameMenu.page, 5);
  ASSERT_TRUE(controlsWindow.isVisible());
  shot("keyboard_page", "windows");
  Rect client = controlsWindow.window->clientScreenRect(), whole = controlsWindow.window->screenRect();
  EXPECT_GT(whole.min.x, gameMenu.buttons[1].screenRect().max.x);
  EXPECT_TRUE(whole.min.x >= -Display.w() && whole.max.x <= Display.w() && whole.min.y >= -Display.h() &&
              whole.max.y <= Display.h());
  ASSERT_EQ(controlsWindow.texts.elms(), 2 * ControlCount);
  for (Int i = 0; i < controlsWindow.texts.elms(); i++) {
    const Text& t = controlsWindow.texts[i];
    Rect r = t.screenRect();
    EXPECT_TRUE(t.visible() && r.min.x >= client.min.x && r.max.x <= client.max.x + 1e-4f &&
                r.min.y >= client.min.y - 1e-4f && r.max.y <= client.max.y)
        << Utf8(t.text);
    if (i % 2) {
      EXPECT_GT(r.min.x, controlsWindow.texts[i - 1].screenRect().max.x) << Utf8(t.text);
    }
  }
  // "Keyboard" again, and Escape's step back, go back to the configuration page.
  clickOn(gameMenu.buttons[1]);
  frames();
  EXPECT_EQ(gameMenu.page, 1);
  EXPECT_FALSE(controlsWindow.isVisible());
  gameMenu.showPage(5);
  gameMenu.back();
  frames();
  EXPECT_EQ(gameMenu.page, 1);
  gameMenu.showPage(9);
  frames();
}

TEST_F(GameMenu, LayoutForAScreenTwoUnitsHigh) {
  ASSERT_FLOAT_EQ(Display.h(), 1);
  gameMenu.open();
  frames();
  const Flt low[8] = {-1.7f, -1.55f, -1.45f, -1.35f, -1.2f, -0.8f, -0.7f, -0.6f};
  for (Int i = 0; i < 8; i++) {
    SCOPED_TRACE(i);
    const Rect& r = gameMenu.buttons[i]._rect;
    EXPECT_NEAR(r.min.y, low[i], 1e-5f);
    EXPECT_NEAR(r.max.y, low[i] + 0.1f, 1e-5f);
    EXPECT_NEAR(r.min.x, parts::menuButton::ColumnLeft, 1e-6f);  // from the screen's left edge
    EXPECT_NEAR(r.max.x, parts::menuButton::ColumnRight, 1e-6f);
  }
  // Button 0 stands 0.3 above the screen's bottom.
  EXPECT_NEAR(gameMenu.buttons[0].screenRect().min.y, -Display.h() + 0.3f, 1e-4f);
}

// Pressing "Tattoos" opens the window with the button lit; again, it goes
// back to the main page, closes the window and sends the look.
TEST_F(GameMenu, TattoosTwice) {
  gameMenu.open();
  frames();
  clickOn(gameMenu.buttons[7]);
  frames();
  EXPECT_EQ(gameMenu.page, 8);
  EXPECT_TRUE(gameMenu.buttons[7].on);
  EXPECT_TRUE(tattooWindow.isVisible());
  clickOn(gameMenu.buttons[7]);
  frames();
  EXPECT_EQ(gameMenu.page, 0);
  EXPECT_FALSE(gameMenu.buttons[7].on);
  EXPECT_FALSE(tattooWindow.isVisible());
  EXPECT_EQ(Sent.size(), 1u);
}

// Only zones nearer than 10000 to the camera count; the nearest wins, the
// first of equals; with none the menu closes and the player stays.
TEST_F(GameMenu, SafeSpotIsTheNearestZoneInRange) {
  struct Case {
    CChar8* name;
    std::vector<Vec> spots;
    Bool teleports;
    Vec to;
  } cases[] = {
      {"none in range", {Vec(0, 0, 0), Vec(20000, 0, 0), Vec(0, 0, 10000)}, false, Vec(0, 0, 0)},
      {"nearest", {Vec(0, 0, 0), Vec(300, 0, 0), Vec(120, 5, 0), Vec(9000, 0, 0)}, true, Vec(120, 5, 0)},
      {"first of equals", {Vec(0, 0, 0), Vec(150, 0, 0), Vec(50, 0, 0)}, true, Vec(150, 0, 0)},
  };
  ActiveCamera.matrix.pos = Vec(100, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    zoneManager.zones.clear();
    for (const Vec& s : c.spots) zoneManager.zones.New().position = s;
    Teleports.clear();
    Int before = playerStatistics.safeSpotReturns;
    gameMenu.open();
    frames();
    clickOn(gameMenu.buttons[3]);
    frames();
    EXPECT_FALSE(gameMenu.isVisible());
    ASSERT_EQ(Teleports.size(), size_t(c.teleports));
    if (c.teleports) {
      EXPECT_EQ(Teleports[0], c.to);
    }
    EXPECT_EQ(playerStatistics.safeSpotReturns, before + c.teleports);
  }
  ActiveCamera.matrix.pos = Vec(0, 0, 0);
}

// "Exit Game" ends the game at once unless the quest editor holds a quest
// it can not save; then the player is asked, and Cancel keeps playing.
TEST_F(GameMenu, ExitAsksOnlyForAQuestThatCanNotBeSaved) {
  struct Case {
    CChar8* name;
    Bool (*needsSaving)();
    Bool (*save)();
    Bool asks;
  } cases[] = {
      {"no quest editor", nullptr, nullptr, false},
      {"nothing to save", [] { return false; }, [] { return false; }, false},
      {"saved", [] { return true; }, [] { return true; }, false},
      {"can not be saved", [] { return true; }, [] { return false; }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    exitRequested = false;
    QuestEditorSeam.needsSaving = c.needsSaving;
    QuestEditorSeam.save = c.save;
    gameMenu.open();
    frames();
    clickOn(gameMenu.buttons[4]);
    frames();
    EXPECT_EQ(exitRequested, !c.asks);
    EXPECT_EQ(popups::okCancel.window->visible(), c.asks);
    if (c.asks) {
      clickOn(*popups::okCancel.left);  // Cancel
      frames();
      EXPECT_FALSE(exitRequested);
      gameMenu.buttons[4].set(false, true);
      clickOn(gameMenu.buttons[4]);
      frames();
      clickOn(*popups::okCancel.right);  // Ok
      frames();
      EXPECT_TRUE(exitRequested);
    }
    gameMenu.showPage(9);
    frames();
  }
  exitRequested = false;
}

} // namespace
} // namespace ZR
