// The build menu.
//
//   Tables        tabs, category buttons, icon rows
//   Widgets       create, layout, release
//   Tabs          open, hide, tabs and categories
//   Icons         refreshItems
//   Drag and drop update, drop, drawDrag

#include "game/windows/build_menu.h"

#include "app/mouse.h"
#include "core/global_order.h"
#include "game/client/catalogue.h"
#include "game/client/game_hooks.h"
#include "game/client/net_handlers.h"
#include "game/client/net_senders.h"
#include "game/client/player_statistics.h"
#include "game/windows/notice.h"
#include "game/items/dome_object.h"
#include "game/items/dsp_world_object.h"
#include "game/items/item_create.h"
#include "game/items/item_messages.h"
#include "game/items/new_item_list.h"
#include "game/items/sound_ball.h"
#include "game/items/sound_block.h"
#include "game/windows/build_assets.h"
#include "game/windows/dome_windows.h"
#include "game/windows/item_info_window.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "math/random.h"
#include "renderer/camera.h"
#include "world/game/world.h"
#include "world/object.h"
#include "world/physics/physics.h"
#include "world/content_lookup.h"

using namespace ZR;

namespace gui {

// The single menu: the button callbacks capture nothing and reach it by this name, and icons are
// recognised by its address in their `user` field.
buildMenuClass buildMenu ZR_GLOBAL(BuildingWindows);

/******************************************************************************/
// Tables

namespace {

constexpr CChar* TabText[buildMenuClass::Tabs] = {u"Sounds", u"Structures", u"Paint", u"Effects"};
struct CategoryButton {
  CChar* text;
  Int category;
};
// The rows are tabs 0 to 2 and the columns the button slots. Each number is a catalogue category,
// which is also the index of its region. A null text with -1 marks an empty slot. The effects tab
// has no row here: its category comes from `current` alone.
constexpr CategoryButton TabButtons[3][buildMenuClass::CategoryButtons] = {
    {{u"Digital Sounds", 0}, {u"Distorted Sounds", 1}, {u"Acoustical Sounds", 2}, {u"Composed Sounds", 3},
     {u"Item Sounds", 4}, {u"Nature Sounds", 5}, {u"Rhythmical Sounds", 6}},
    {{u"Walls", 7}, {u"Blocks", 8}, {u"Shapes", 10}, {u"Pillars", 11}, {u"Triangular", 12}, {u"Holes", 13},
     {u"Pipes", 14}},
    {{u"Plain Colors", 18}, {u"Plastics", 19}, {u"Glass", 20}, {u"Rock", 21}, {u"Patterns", 22}, {nullptr, -1},
     {nullptr, -1}},
};

// The kind the world object of a drop belongs to.
constexpr Int KindFilter = 7, KindSound = 8, KindStructure = 9, KindPaint = 10;

// `refreshItems` sets `user` on each icon, so an image whose parent passes this test sits in an
// `iconRegion`. `update` relies on that for its casts and must ask here first.
Bool IsIconImage(const GuiObj* o) {
  return o && o->type == GO_IMAGE && o->parent && o->parent->user == &buildMenu;
}

ImagePtr ImageOf(const UID& id) {
  ImagePtr image;
  FindAsset(image, id, "build menu");
  return image;
}

void Notice(CChar* text) {
  if (GameWindows.notice) GameWindows.notice(text);
}

} // namespace

// -1 covers both an empty slot and the effects tab (t = 3), so callers need only one test to hide
// or ignore a button.
Int buildMenuClass::ButtonCategory(Int t, Int b) {
  if (t < 0 || t > 2 || b < 0 || b >= CategoryButtons) return -1;
  return TabButtons[t][b].category;
}

const char16_t* buildMenuClass::ButtonText(Int t, Int b) {
  // Asking for the category first keeps the null texts of empty slots from being returned.
  if (ButtonCategory(t, b) < 0) return u"";
  return TabButtons[t][b].text;
}

// Categories such as 9, 15 and 23 give 0. A kind other than 0 comes only from categories 0 to 22,
// so it also proves that the category is a valid index into `regions`.
Int buildMenuClass::IconKind(Int category) {
  if (category >= 0 && category <= 6) return KindSound;
  if (category == 7 || category == 8 || (category >= 10 && category <= 14)) return KindStructure;
  if (category == 16 || category == 17) return KindFilter;
  if (category >= 18 && category <= 22) return KindPaint;
  return 0;
}

// A name 0.4 wide gives 0.42, while one 0.1 wide would give 0.12 and gets the minimum of 0.25.
Flt buildMenuClass::IconWidth(Flt name_width) { return Max(IconSize, name_width + 2 * NameMargin); }

// The blocks' row keeps wider gaps, as its icons always had.
Flt buildMenuClass::IconGap(Int category) {
  if (!IconKind(category)) return -1;
  return category == 8 ? 0.06f : 0.01f;
}

Bool DomeAllowsBuilding(const Vec& at, const domeSite* sites, Int count) {
  // One dome decides alone, so the order of the sites matters where domes overlap. With another
  // player's dome at index 0 and an own one at index 1, both 10 units away, index 1 is met first
  // and building is allowed. The comparison is strict: at exactly 17.8 units a dome has no say.
  for (Int i = count - 1; i >= 0; i--)
    if (Dist(sites[i].pos, at) < BuildReach) return sites[i].own;
  return true;
}

Str BuildingPlaceNotice(const Vec& at, const domeSite* sites, Int count, Bool dome_manager) {
  const domeSite* near = nullptr;
  // The same order and reach as in `DomeAllowsBuilding`, so that the hint and a later drop agree
  // on which dome counts.
  for (Int i = count - 1; i >= 0 && !near; i--)
    if (Dist(sites[i].pos, at) < BuildReach) near = &sites[i];
  if (near && near->own) return Str();
  Str text = near ? u"This dome is not yours: build outside other players' domes, or in a dome of your own."
                  : u"You may build here, outside other players' domes.";
  text += dome_manager ? u" To make a dome of your own, leave the plaza, open the Dome Manager and press Create dome where you stand."
                       : u" From level 12 the Dome Manager in this menu makes you a dome of your own.";
  return text;
}

// Built anew at each call, so the positions and owners are those of this moment; nothing keeps the
// list between drops.
Memc<domeSite> buildMenuClass::DomeSites() {
  Memc<domeSite> sites;
  for (Int i = 0; i < domes.elms(); i++) {
    object::dome& d = static_cast<object::dome&>(domes[i]);
    sites.New() = domeSite{d.pos(), d.own};
  }
  return sites;
}

/******************************************************************************/
// Widgets

void buildMenuClass::create() {
  // Without a desktop nothing is made and `created` stays false, so a later call tries again.
  if (created || !GUI.desktop) return;
  // One region for each category number, including those without a row, so that a category indexes
  // `regions` directly.
  for (Int i = 0; i < Categories; i++) {
    Region& r = regions.New();
    r.create();
    r.hide();
    GUI.desktop->add(r);
  }
  for (Int t = 0; t < Tabs; t++) {
    Button& b = tabButtons.New();
    b.create();
    b.desc(TabText[t]);
    b.image = ImageOf(assetIds::buildTabImage(t));
    b.mode = ButtonMode::Toggle;
    b.set(t == 0, true);
    // The tab number itself travels in the callback's pointer, so there is no memory to own or
    // free. The category buttons below do the same.
    b.func([](Ptr t) { buildMenu.selectTab(Int(reinterpret_cast<intptr_t>(t))); }, reinterpret_cast<Ptr>(intptr_t(t)));
    GUI.desktop->add(b);
  }
  for (Int i = 0; i < CategoryButtons; i++) {
    Button& b = categoryButtons.New();
    b.create();
    // The text and image are only a start: `selectTab` gives a category button its own before
    // showing it.
    b.desc(TabText[3]);
    b.image = ImageOf(assetIds::buildTabImage(3));
    b.mode = ButtonMode::Toggle;
    b.set(false, true);
    b.func([](Ptr i) { buildMenu.onCategoryButton(Int(reinterpret_cast<intptr_t>(i))); },
           reinterpret_cast<Ptr>(intptr_t(i)));
    GUI.desktop->add(b);
  }
  Button& d = domeButtonStore.New();
  d.create();
  d.desc(u"Dome Manager");
  d.image = ImageOf(assetIds::domeManagerButtonImage);
  d.func([](Ptr) { domeManager.toggle(); });
  GUI.desktop->add(d);
  domeManagerButton = &d;
  layout();
  updateCategoryButtons();
  // Must be set before `hide`, which returns at once while `created` is false and would leave the
  // new widgets as they are.
  created = true;
  hide();  // until the create mode opens it
}

// Reads the display size at each call, so calling it again fits the strip to a new size. Heights
// are counted up from the bottom edge, -h. Tab 2, for example, spans x from -0.6 to -0.45, and
// category button 6 from 0.9 to 1.0.
void buildMenuClass::layout() {
  if (!regions.elms()) return;
  Flt w = Display.w(), h = Display.h();
  for (Int i = 0; i < regions.elms(); i++) regions[i].rect(Rect(-w + 0.02f, -h + 0.02f, w - 0.02f, -h + 0.34f));
  for (Int t = 0; t < tabButtons.elms(); t++)
    tabButtons[t].rect(Rect(-0.9f + 0.15f * t, -h + 0.35f, -0.75f + 0.15f * t, -h + 0.5f));
  for (Int i = 0; i < categoryButtons.elms(); i++)
    categoryButtons[i].rect(Rect(0.3f + 0.1f * i, -h + 0.35f, 0.4f + 0.1f * i, -h + 0.45f));
  if (domeManagerButton) domeManagerButton->rect(Rect(-w, -h + 0.35f, -w + 0.25f, -h + 0.6f));
}

void buildMenuClass::release() {
  // The icons go before the regions they were added to. The raw pointers `domeManagerButton` and
  // `shown` point into the stores emptied here, so they are cleared too.
  icons.del();
  regions.del();
  tabButtons.del();
  categoryButtons.del();
  domeButtonStore.del();
  domeManagerButton = nullptr;
  shown = nullptr;
  // Read from a freshly constructed menu, so the starting categories are written only in the
  // header.
  for (Int t = 0; t < Tabs; t++) current[t] = buildMenuClass().current[t];
  tab = 0;
  for (Int& c : counters) c = 0;
  dragging = false;
  dragImage = nullptr;
  dragItem = -1;
  dragKind = 0;
  created = false;
}

/******************************************************************************/
// Tabs

void buildMenuClass::open() {
  if (!created) return;
  showCategory();
  updateTabs();
  // Opens the tab that was used last, as `hide` leaves `tab` and `current` alone.
  selectTab(tab);
  // A new player has no dome: say where building is allowed and how a dome
  // of one's own is made.
  Vec player;
  // The hook may be unset or may have no player to report; then no hint is given.
  if (GameAvatars.localPlayer && GameAvatars.localPlayer(player)) {
    Memc<domeSite> sites = DomeSites();
    Str text = BuildingPlaceNotice(player, sites.data(), sites.elms(), playerStatistics.hasLevel(DomeManagerLevel));
    if (text.is()) notice.hint(text);
  }
}

void buildMenuClass::hide() {
  if (!created) return;
  if (shown) shown->hide();
  for (Int t = 0; t < tabButtons.elms(); t++) tabButtons[t].hide();
  if (domeManagerButton) domeManagerButton->hide();
  for (Int i = 0; i < categoryButtons.elms(); i++) categoryButtons[i].hide();
}

void buildMenuClass::updateTabs() {
  if (!created) return;
  for (Int t = 0; t < tabButtons.elms(); t++) {
    if (playerStatistics.hasLevel(TabLevel[t])) tabButtons[t].show();
    else tabButtons[t].hide();
  }
  if (playerStatistics.hasLevel(DomeManagerLevel)) domeManagerButton->show();
  else domeManagerButton->hide();
}

void buildMenuClass::selectTab(Int t) {
  if (!created) return;
  // Sets every tab button, not just the new one: a press on the tab already open would otherwise
  // toggle it off.
  for (Int i = 0; i < tabButtons.elms(); i++) tabButtons[i].set(i == t, true);
  // `showCategory` and `updateCategoryButtons` read `tab`, so it must change before they run.
  tab = t;
  showCategory();
  for (Int i = 0; i < categoryButtons.elms(); i++) {
    Button& b = categoryButtons[i];
    // The paint tab fills five of the seven slots and the effects tab none; the rest are hidden.
    if (ButtonCategory(t, i) < 0) {
      b.desc(Str());
      b.hide();
      continue;
    }
    b.desc(ButtonText(t, i));
    b.image = ImageOf(assetIds::buildCategoryImage(t, i));
    b.show();
  }
  updateCategoryButtons();
}

void buildMenuClass::showCategory() {
  // The old region is hidden before the checks, so a tab or category out of range leaves no row on
  // screen and `shown` null.
  if (shown) shown->hide();
  shown = nullptr;
  if (tab < 0 || tab >= Tabs || !regions.elms()) return;
  Int c = current[tab];
  if (c < 0 || c >= regions.elms()) return;
  shown = &regions[c];
  shown->show();
}

void buildMenuClass::updateCategoryButtons() {
  // Makes the toggle buttons act as a choice of one: the button of the tab's current category is
  // on and the others are off, whatever the press did to them.
  for (Int i = 0; i < categoryButtons.elms(); i++)
    categoryButtons[i].set(tab >= 0 && tab < 3 && ButtonCategory(tab, i) == current[tab], true);
}

void buildMenuClass::onCategoryButton(Int b) {
  Int c = ButtonCategory(tab, b);
  if (c < 0) return;
  // Kept for each tab separately, so coming back to a tab shows the category last chosen there.
  current[tab] = c;
  updateCategoryButtons();
  showCategory();
}

/******************************************************************************/
// Icons

void buildMenuClass::refreshItems() {
  create();
  if (!created) return;
  // Icons are destroyed here, so no pointer to one may be kept across a refresh. A drag holds the
  // catalogue index and the image instead.
  icons.del();
  for (Int& c : counters) c = 0;
  Flt row_end[Categories] = {};  // the right edge of each row's last icon
  for (Int i = 0; i < catalogue::count(); i++) {
    const catalogueItem& it = catalogue::items[i];
    if (it.category == 15 || !it.collected) continue;
    iconRegion& icon = icons.New();
    icon.create();
    // An icon is itself a region, and would otherwise carry slide bars of its own inside the row.
    icon.removeSlideBars();
    Str name;
    icon.name.create(catalogue::name(name, i));
    const TextStyle* style = icon.name.textStyle();
    // Without a text style the name counts as 0 wide and the icon gets its minimum width.
    Flt w = IconWidth(style ? style->textWidth(icon.name.text) : 0);
    icon.rect(Rect(0, -IconSize, w, 0));
    icon.user = this;  // marks its image as an icon's for the pointer
    Int kind = IconKind(it.category);
    // An item whose category has no row keeps its icon in the store, but the icon joins no region
    // and its `itemKind` stays 0.
    if (kind) {
      Region& row = regions[it.category];
      row.add(icon);
      Int c = it.category;
      // The first icon, 0.25 wide, covers 0.01 to 0.26; the next starts at 0.27, or at 0.32 in the
      // blocks' row. The right edge is read back only after the icon has been moved.
      icon.pos(Vec2(counters[c] ? row_end[c] + IconGap(c) : RowStart, -0.01f));
      row_end[c] = icon._rect.max.x;
      counters[c]++;
      icon.itemKind = kind;
    }
    ImagePtr image;
    catalogue::icon(image, i);
    icon.image.create(image);
    // The name a row of text tall along the icon's top, the picture under
    // it in the middle: both inside the icon, which clips what leaves it.
    if (image) {
      // A square with sides of 0.17, centred across the icon: in one 0.25 wide it covers x from
      // 0.04 to 0.21.
      icon.image.rect(Rect(w / 2 - 0.085f, -IconSize, w / 2 + 0.085f, -0.08f));
      icon.add(icon.image);
    }
    icon.item = i;
    icon.name.rect(Rect(0, -0.08f, w, 0));
    icon.add(icon.name);
    icon.show();
  }
  for (Int i = 0; i < regions.elms(); i++) regions[i].setExtents(nullptr);
}

/******************************************************************************/
// Drag and drop

void buildMenuClass::update() {
  if (!created) return;
  // A press takes the icon it was made on (the GUI's mouse focus): on a slow
  // frame the drag's first motion may already have carried the pointer off
  // it, and the press would otherwise turn the camera instead.
  GuiObj* pressed = GUI.ms;
  if (Mouse.doubleClicked(0) && playerStatistics.hasLevel(4) && IsIconImage(pressed))
    itemInfoWindow.showItem(static_cast<iconRegion*>(pressed->parent)->item);
  if (Mouse.pushed(0) && IsIconImage(pressed)) {
    iconRegion& icon = *static_cast<iconRegion*>(pressed->parent);
    // What the drop needs is copied from the icon, which may be gone by the time the button is
    // released.
    dragging = true;
    dragImage = icon.image.image;
    dragKind = icon.itemKind;
    dragItem = icon.item;
  }
  if (!dragging || !Mouse.released(0)) return;
  // Cleared before the checks below, so the drag is over however the release turns out.
  dragging = false;
  GuiObj* over = GUI.msover;
  if (!over || over->type != GO_DESKTOP) return;  // released over a window
  Vec from, dir;
  ScreenToPosDir(Mouse.position, from, dir);
  PhysHit hit;
  // When the ray meets nothing within its 20 units, nothing is built and no notice is shown.
  if (!Physics.ray(from, dir * DropRay, &hit, ~0u)) return;
  drop(hit.plane.pos, static_cast<Game::Obj*>(hit.obj));
}

Bool buildMenuClass::drop(const Vec& at, Game::Obj* obj) {
  Memc<domeSite> sites = DomeSites();
  if (dragKind == KindPaint) {
    // Being held in `soundBlocks` is what proves the object's class, so the cast comes after that
    // test. Terrain gives null and ends in the notice.
    object::soundBlock* block = obj && Holds(soundBlocks, obj) ? static_cast<object::soundBlock*>(obj) : nullptr;
    if (!block) {
      Notice(u"You can only paint on structures.");
      return false;
    }
    // Measured from the block's own position, not from the point that was hit.
    if (!DomeAllowsBuilding(block->pos(), sites.data(), sites.elms())) {
      Notice(u"This dome is not yours");
      return false;
    }
    block->paint(dragItem, false);
    playerStatistics.addPainting();
    return true;
  }
  if (!DomeAllowsBuilding(at, sites.data(), sites.elms())) {
    Notice(u"This dome is not yours");
    return false;
  }
  if (dragKind != KindSound && dragKind != KindStructure && dragKind != KindFilter) return false;
  Vec pos = at + Vec(0, 0.5f, 0);
  // The item's template found as the server's placing finds it: one the
  // archives lack is told once and nothing is made.
  UID asset;
  Object t;
  if (!catalogue::assetID(asset, dragItem).valid() || !SetItemBase(t, asset)) return false;
  if (dragKind == KindStructure) addTemplateParam(t, "angle", ParamType::Vec).value.v = Vec(0, Random.flt(), 0);
  addTemplateParam(t, "itemID", ParamType::Int).value.i = dragItem;
  // Sorted once both parameters have been added, so that neither is left out of order.
  t.sortParams();
  Flt s = t.scale();
  // The counter grows whether or not the world makes the object.
  if (dragKind == KindSound) playerStatistics.addSound();
  else if (dragKind == KindStructure) playerStatistics.addShape();
  else playerStatistics.addDsp();
  // The matrix carries only the template's scale and the place; a structure's turn travels in its
  // "angle" parameter.
  Matrix m(Matrix3(Vec(s, 0, 0), Vec(0, s, 0), Vec(0, 0, s)), pos);
  Game::Obj* made = World.objCreate(t, m);
  if (!made) return false;
  // `made` is a plain world object. The container that holds it tells its class, and through that
  // class the compiler finds its `netItem` part.
  netItem* item = nullptr;
  if (Holds(soundBalls, made)) item = static_cast<object::soundBall*>(made);
  else if (Holds(soundBlocks, made)) item = static_cast<object::soundBlock*>(made);
  else if (Holds(dspWorldObjects, made)) item = static_cast<dspWorldObject*>(made);
  if (!item) return false;
  // The item is entered in the list before it is sent, so that it has its key there first.
  NewItemList.add(item->id);
  sendItemCreate(*item);
  return true;
}

void buildMenuClass::drawDrag() {
  if (!dragging || !dragImage) return;
  // The image's pixels are shrunk by kind: one 256 wide gets a half width of 256 * 0.005 / 8 =
  // 0.16 as a sound and 0.32 as a structure.
  Flt f = dragKind == KindSound ? 1.0f / 8 : dragKind == KindFilter ? 1.0f / 32 : 1.0f / 4;
  Vec2 half(dragImage->w() * 0.005f * f, dragImage->h() * 0.005f * f);
  Rect area(Mouse.position - half, Mouse.position + half);
  Rect fitted;
  // `Max` keeps an image of height 0 from dividing by zero.
  FitAspect(fitted, Flt(dragImage->w()) / Max(1, dragImage->h()), area, 0);
  dragImage->draw(fitted);
}

} // namespace gui
