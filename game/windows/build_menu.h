#pragma once
// The build menu: the strip along the bottom of the screen in create mode.
// Four tabs (sounds, structures, paint, effects, each from its progress
// level), up to seven category buttons, a "Dome Manager" button from level
// 12, and one scrolling region of icons per catalogue category: one icon
// per collected item, its name on one line above its picture. An icon is
// as wide as its name needs (never narrower than its picture's room), so
// that every name shows whole at the style's size; the row scrolls.
//
// Dragging an icon into the world places the item where a 20-unit ray
// through the pointer hits, raised by 0.5: a sound ball, a sound block or a
// DSP object, which takes the next key of the new-item list and is sent to
// the server. A paint icon paints the structure block it is dropped on.
// Nothing is built within 17.8 units of another player's dome. A release
// over a window cancels the drag; a double-click on an icon from level 4
// shows the item's info window.
//
// The menu is no game window: it puts its widgets on the GUI desktop itself.
// They are made on the first `create` (or `refreshItems`) and given back by
// `release`. Main thread only.

#include "core/mem_c.h"
#include "core/mem_x.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"
#include "image/image.h"

namespace ZR::Game {
class Obj;
}

namespace gui {

// One collected catalogue item in a category row.
struct iconRegion : ZR::Region {
  ZR::GuiImage image;  // the item's icon
  ZR::Text name;
  ZR::Int itemKind = 0;
  ZR::Int item = -1;   // catalogue index
};

// Where a drop may build: not within `Reach` of a dome that is another
// player's. Domes are examined from the last to the first and the first
// near one decides.
struct domeSite {
  ZR::Vec pos;
  ZR::Bool own;
};
constexpr ZR::Flt BuildReach = 17.8f;
ZR::Bool DomeAllowsBuilding(const ZR::Vec& at, const domeSite* sites, ZR::Int count);
// What create mode tells a player who stands outside a dome of their own:
// where building is allowed and how a dome of their own is made (the Dome
// Manager, shown from its level); empty inside an own dome.
ZR::Str BuildingPlaceNotice(const ZR::Vec& at, const domeSite* sites, ZR::Int count, ZR::Bool dome_manager);

class buildMenuClass {
 public:
  static constexpr ZR::Int Categories = 24, Tabs = 4, CategoryButtons = 7, Rows = 21;
  static constexpr ZR::Flt DropRay = 20;
  static constexpr ZR::Int TabLevel[Tabs] = {3, 9, 10, 11};
  static constexpr ZR::Int DomeManagerLevel = 12;

  ZR::Memx<ZR::Region> regions;
  ZR::Int current[Tabs] = {0, 7, 18, 16};  // the current category of each tab
  ZR::Int tab = 0;
  ZR::Region* shown = nullptr;
  ZR::Memx<ZR::Button> tabButtons;
  ZR::Memx<ZR::Button> categoryButtons;
  ZR::Button* domeManagerButton = nullptr;
  ZR::Memx<ZR::Button> domeButtonStore;  // holds the one above
  ZR::Int counters[Categories] = {};
  ZR::Bool dragging = false;
  ZR::ImagePtr dragImage;
  ZR::Int dragItem = -1;
  ZR::Int dragKind = 0;
  ZR::Memx<iconRegion> icons;
  ZR::Bool created = false;

  static ZR::Memc<domeSite> DomeSites();  // the world's domes, own or not

  void create();        // once
  void refreshItems();  // the icons rebuilt from the collected flags
  void open();
  void hide();
  void updateTabs();
  void selectTab(ZR::Int t);
  void showCategory();
  void updateCategoryButtons();
  void onCategoryButton(ZR::Int b);
  void layout();
  void update();    // once a frame in the world
  void drawDrag();  // the dragged icon at the pointer
  void release();   // every widget given back; as constructed

  // A drop of what is dragged on a world point, on the object hit there
  // (null: the terrain or anything that is no item). Reports refusals with
  // the notice. True when something was built or painted.
  ZR::Bool drop(const ZR::Vec& hit, ZR::Game::Obj* obj);
  // The category button b of tab t: its category and description; -1 and
  // empty when the tab has no such button.
  static ZR::Int ButtonCategory(ZR::Int t, ZR::Int b);
  static const char16_t* ButtonText(ZR::Int t, ZR::Int b);
  // An icon's room: its picture's, widened to hold a name of that width
  // with a margin on both sides.
  static constexpr ZR::Flt IconSize = 0.25f, NameMargin = 0.01f;
  static ZR::Flt IconWidth(ZR::Flt name_width);
  // A row's first icon stands at RowStart; the others follow their left
  // neighbour after the row's gap (negative: the category has no row).
  static constexpr ZR::Flt RowStart = 0.01f;
  static ZR::Flt IconGap(ZR::Int category);
  static ZR::Int IconKind(ZR::Int category);  // 0: no row
};
extern buildMenuClass buildMenu;

} // namespace gui
