#pragma once
// The building tool: the small window at the screen's top right while an
// item is selected for editing. It chooses what dragging the item does
// (`tool`: 0 none, 1 move in the horizontal plane, 2 move vertically,
// 3 rotate, 4 rotate sideways), switches snapping, opens the item's
// settings window ("config": the sound-ball window or the DSP object's
// effect window) and deletes the item. The item grab and a held sound
// block read `tool` and `snap` through the items' editor hook, which this
// window keeps up to date.
//
// While it is open the keys hold tools too: R, T, F, G choose tools 1..4
// while held (releasing any of them sets no tool); Left Ctrl turns snapping
// off while held and on when released, whatever the button said before.
// A sound block has no settings, and only it can rotate. Main thread only.

#include "game/windows/game_window.h"
#include "gui/button.h"

namespace gui {

struct buildToolWindowClass : gameWindow {
  static constexpr ZR::Color ToolColor{0, 146, 242, 255};  // the current tool's button
  static constexpr ZR::Color OtherColor{255, 255, 255, 255};

  ZR::Button* moveButton = nullptr;
  ZR::Button* verticalButton = nullptr;
  ZR::Button* rotateButton = nullptr;
  ZR::Button* rotateSideButton = nullptr;
  ZR::Button* snapButton = nullptr;    // a toggle
  ZR::Button* configButton = nullptr;  // a toggle
  ZR::Button* deleteButton = nullptr;
  ZR::Bool isOpen = false;
  ZR::Bool snap = true;
  ZR::Int tool = 0;

  void create();   // nothing when the file does not load
  void release();  // back as the program starts
  void open(ZR::Int kind);  // 7 DSP object, 8 sound ball, 9 sound block
  void close();
  void update();   // once a frame from the player's input: the keys, while open
  void refreshTools();

  void setTool(ZR::Int t);
  void setSnap(ZR::Bool on);
  void onConfig();
  void onDelete();
};
extern buildToolWindowClass buildToolWindow;

} // namespace gui
