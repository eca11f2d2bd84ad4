#pragma once
// The achievements window: one entry per achievement the player reached,
// in the order of the achievement table (not the order they were
// reached), each with the achievement's image, title, comment, the date it
// was reached and its reward, and a counter "Achievements: n/37" out of
// every achievement the game defines (each of them can be reached).
// With none reached the "nothing" picture shows instead. The list is built
// anew at every opening from the statistics; the in-game menu opens and
// hides the window.

#include "core/mem_x.h"
#include "game/windows/game_window.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"

struct achievementInfo;

namespace gui {

namespace achievements {

// One entry: a Region holding its background, the image and four texts.
// Its rectangle's top is the entry's y = 0; children hang below it.
class achievement : public ZR::Region {
 public:
  static constexpr ZR::Flt Height = 0.2f, Gap = 0.02f;

  ZR::GuiImage background, image;
  ZR::Text title, comment, date, reward;

  void create(const ZR::Rect& rect);
  void set(const achievementInfo& info);
};

} // namespace achievements

struct achievementsWindowClass : gameWindow {
  static constexpr ZR::Flt FirstTop = -0.15f;  // the first entry spans -0.35..-0.15

  ZR::GuiImage* nothing = nullptr;
  ZR::Region* region = nullptr;
  ZR::Text* counter = nullptr;
  ZR::Memx<achievements::achievement> entries;

  void create();
  void release();
  void open();  // fades in with the list rebuilt
};
extern achievementsWindowClass achievementsWindow;

} // namespace gui
