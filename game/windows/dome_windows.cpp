// The dome windows.
//
//   Site rules
//   Create-dome window
//   Dome info window
//   Dome manager

#include "game/windows/dome_windows.h"

#include "core/global_order.h"
#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/zone_manager.h"
#include "game/items/dome_object.h"
#include "game/windows/build_assets.h"
#include "game/windows/notice.h"
#include "game/windows/popup.h"
#include "game/windows/stack_window.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_seams.h"
#include "graphics/display.h"
#include "gui/gui.h"

using namespace ZR;

namespace gui {

// Checks where a dome may stand and runs three windows for naming, viewing and managing domes.
// Dome data comes from `domeRecords`, looked up by game id at each use, while distances come from
// the loaded `domes` and the zones' device positions. Creation runs from the manager's `onCreate`,
// which checks the site, to the name window, whose own `onCreate` sends the request and opens the
// manager again. The manager creates and releases the name window with itself. Button callbacks
// capture nothing and reach their window through these globals, so each class works as a single
// instance.
createDomeWindowClass createDomeWindow ZR_GLOBAL(BuildingWindows);
domeInfoWindowClass domeInfoWindow ZR_GLOBAL(BuildingWindows);
// With the heads-up display's row, which marks it (a row has one mark).
domeManagerClass domeManager ZR_GLOBAL(BuildingWindows);

namespace {

// False also when the game has not set the hook. Callers must then leave `pos` unread.
Bool LocalPlayer(Vec& pos) { return GameAvatars.localPlayer && GameAvatars.localPlayer(pos); }

// A linear search by id; null when no record has it. Use the pointer at once: it points into
// `domeRecords`, whose records can move when one is added or removed.
domeRecord* RecordOf(UInt game_id) {
  for (domeRecord& r : domeRecords)
    if (r.id.gameID == game_id) return &r;
  return nullptr;
}

Str Number(Int n) { return Str() + n; }

} // namespace

/******************************************************************************/
// Site rules

Bool DomeZoneRefused(Int zone) { return zone == 1 || zone == 3 || zone == 4 || zone == 6; }

// Sites are measured from the player's position, since the dome is asked for there. The
// comparisons are strict: a dome exactly 26 units away, or a device exactly 17 away, does not
// refuse. The order decides which reason is given when several apply, and a count of 0 leaves its
// array unread.
DomeRefusal CheckDomeSite(Int zone, const Vec& player, const Vec* domes_at, Int dome_count, const Vec* teleporters,
                          Int teleporter_count) {
  if (DomeZoneRefused(zone)) return DomeBadZone;
  for (Int i = 0; i < dome_count; i++)
    if (Dist(player, domes_at[i]) < DomeSpacing) return DomeTooClose;
  for (Int i = 0; i < teleporter_count; i++)
    if (Dist(player, teleporters[i]) < TeleporterSpacing) return DomeNearTeleporter;
  return DomeAllowed;
}

// The server sends the zone as a byte while the table holds 31 zones: a
// larger byte names no zone.
Str ZoneName(Int z) {
  // Both limits count: the number of zones loaded and the fixed size of the table.
  if (z < 0 || z >= zoneManager.zones.elms() || z >= zoneManagerClass::Zones) return Str();
  return zoneManager.zones[z].name;
}

namespace {

// "a", "a and b", "a, b and c".
Str Listed(const Memc<Str>& names, CChar* last_joint) {
  Str out;
  for (Int i = 0; i < names.elms(); i++) {
    // The joint before the final name differs, so " and " ends a sentence-like list, while ", "
    // gives plain commas throughout.
    if (i) out += i == names.elms() - 1 ? last_joint : u", ";
    out += names[i];
  }
  return out;
}

// Cuts the fraction off rather than rounding, so a refused distance never reads as the limit
// itself: 25.9 becomes "25 units", not the 26 that would have been allowed. 1.7 becomes "1 unit".
Str Units(Flt d) { return Str() + Int(d) + (Int(d) == 1 ? u" unit" : u" units"); }

} // namespace

// The zones are the loaded zone files (their names), their devices the
// anchors the zone manager found: whatever the world's content holds, the
// rule names it.
Str DomeSiteRule(const Vec& player) {
  // Zone 0 and zones without a name are left out. A refused zone is named even without a device,
  // but an allowed one needs a device position to be ranked by distance; the origin means it has
  // none.
  Memc<Str> refused;
  struct Near {
    Int zone;
    Flt dist;
  };
  Memc<Near> allowed;
  for (Int z = 1; z < zoneManager.zones.elms() && z < zoneManagerClass::Zones; z++) {
    const zoneInfo& info = zoneManager.zones[z];
    if (!info.name.is()) continue;
    if (DomeZoneRefused(z)) refused.New() = info.name;
    else if (info.position != Vec(0, 0, 0)) allowed.New() = {z, Dist(info.position, player)};
  }
  // Equal distances fall back to the zone number, so the same position gives the same order.
  allowed.sort([](const Near& a, const Near& b) { return a.dist < b.dist ? -1 : a.dist > b.dist ? 1 : a.zone - b.zone; });
  Memc<Str> nearest;
  for (Int i = 0; i < allowed.elms() && i < 3; i++) nearest.New() = zoneManager.zones[allowed[i].zone].name;
  // Either part drops out when its list is empty, leaving a whole sentence. With refused zones A
  // and B and allowed ones C and D: "Domes stand in any zone but A and B (the nearest: C, D), 17
  // units or more from ...".
  Str rule = u"Domes stand in any zone";
  if (refused.elms()) rule += Str(u" but ") + Listed(refused, u" and ");
  if (nearest.elms()) rule += Str(u" (the nearest: ") + Listed(nearest, u", ") + u")";
  rule += Str(u", ") + Int(TeleporterSpacing) + u" units or more from a zone's teleportation device and " +
          Int(DomeSpacing) + u" from another dome.";
  return rule;
}

// `distance` is read only for the two "too close" refusals. A refused zone takes `player` instead,
// to list the nearest zones that do allow a dome. DomeAllowed empties both strings, so no earlier
// text stays in them.
void DomeRefusalText(DomeRefusal refusal, const Vec& player, Flt distance, Str& message, Str& header) {
  switch (refusal) {
    case DomeBadZone: {
      Str zone = ZoneName(zoneManager.current);
      message = Str(u"You cannot create a dome in ") + (zone.is() ? zone : Str(u"this zone")) + u". " +
                DomeSiteRule(player);
      header = u"Incompatible zone";
      return;
    }
    case DomeTooClose:
      message = Str(u"You are too close to an existing dome: it stands ") + Units(distance) + u" away, and domes stand " +
                Int(DomeSpacing) + u" units or more apart.";
      header = u"Too close";
      return;
    case DomeNearTeleporter:
      message = Str(u"You are too close to a teleportation device: it stands ") + Units(distance) +
                u" away, and a dome stands " + Int(TeleporterSpacing) + u" units or more from one.";
      header = u"Too close";
      return;
    case DomeAllowed: break;
  }
  message.clear();
  header.clear();
}

/******************************************************************************/
// Create-dome window

void createDomeWindowClass::create() {
  if (!load(assetIds::createDomeWindow)) return;
  input = &objs.get<TextLine>(u"input", GO_TEXTLINE);
  button = &objs.get<Button>(u"button", GO_BUTTON);
  input->func([](Ptr) { createDomeWindow.onInput(); });
  button->func([](Ptr) { createDomeWindow.onCreate(); });
  // The rule's longest form ("...: Enter creates the dome.") takes three
  // lines at the window's width.
  addNote(*this, rule, 3);
  // The field starts empty, so the note starts at "(0 typed)".
  rule.set(RuleText(0));
  addToDesktop();
}

// The controls belong to `objs`, so the pointers to them are cleared with it; `open`, `onInput`,
// `submit` and `onCreate` test for null and then do nothing.
void createDomeWindowClass::release() {
  rule.del();
  objs.del();
  window = nullptr;
  input = nullptr;
  button = nullptr;
}

// An open window is left alone, so a second call does not wipe a name being typed.
void createDomeWindowClass::open() {
  if (!window || isVisible()) return;
  show();
  input->clear(true);
  button->hide();
  input->activate();
}

// Both ends of the range count as valid: 5 and 16 give the "Enter creates" form, while 4 or 17
// give the count, as in "(17 typed)".
Str createDomeWindowClass::RuleText(Int typed) {
  Str rule = Str(u"A name of ") + MinName + u" to " + MaxName + u" characters";
  if (typed >= MinName && typed <= MaxName) return rule + u": Enter creates the dome.";
  return rule + u" (" + typed + (typed == 1 ? u" typed)." : u" typed).");
}

// The button's visibility is the length check: `submit` pushes it only while it shows, and
// `onCreate` does not measure the name again. Changing when it shows changes which names can be
// sent.
void createDomeWindowClass::onInput() {
  if (!input) return;
  Int n = input->text.length();
  if (n >= MinName && n <= MaxName) button->show();
  else button->hide();
  if (rule.type) rule.set(RuleText(n));
}

void createDomeWindowClass::submit() {
  if (button && button->visible()) button->push();
}

void createDomeWindowClass::onCreate() {
  Vec pos;
  if (!input || !LocalPlayer(pos)) return;
  sendDomeCreate(pos, input->text);  // nothing while an earlier creation is pending
  // The manager opens only if this window was still up.
  if (isVisible()) {
    hide();
    domeManager.open();
  }
}

/******************************************************************************/
// Dome info window

void domeInfoWindowClass::create() {
  if (!load(assetIds::domeInfoWindow)) return;
  // It follows the player's nearness to a dome by itself, every frame:
  // closed by Escape it would open again at once, and Escape near a dome
  // would never reach the in-game menu.
  static_cast<parts::stackWindow*>(window)->keepOnEscape = true;
  // It opens as the player walks, with the keys walking: given the
  // keyboard, its Like would take the Enter that opens the chat line.
  window->takesKeyboard = false;
  // These pointers refer to objects held by `objs` and last until `release`.
  likeButton = &objs.get<Button>(u"likeButton", GO_BUTTON);
  nameText = &objs.get<Text>(u"nameText", GO_TEXT);
  ownerText = &objs.get<Text>(u"ownerText", GO_TEXT);
  totalLikesText = &objs.get<Text>(u"totalLikesText", GO_TEXT);
  monthLikesText = &objs.get<Text>(u"monthLikesText", GO_TEXT);
  youLikeText = &objs.get<Text>(u"youLikeText", GO_TEXT);
  likeButton->func([](Ptr) { domeInfoWindow.onLike(); });
  placeTopLeft();
  near = false;
  addToDesktop();
}

void domeInfoWindowClass::release() {
  objs.del();
  window = nullptr;
  likeButton = nullptr;
  nameText = ownerText = totalLikesText = monthLikesText = youLikeText = nullptr;
  near = false;
  shown = -1;
}

// At the screen's left edge, under the world menu's bar, which holds the
// top-left corner.
void domeInfoWindowClass::placeTopLeft() {
  if (!window) return;
  // Screen coordinates have their origin at the centre with y upwards, so (-w, h) is the top-left
  // corner. The bar's min.y is its lower edge, and 0.01 leaves a small gap under it.
  Flt top = Display.h();
  if (worldMenu.window && worldMenu.window->visible()) top = worldMenu.window->screenRect().min.y - 0.01f;
  window->pos(Vec2(-Display.w(), top));
}

// Works out `near` afresh each frame, then opens or closes the window to match. Leaving explore
// mode, or having no local player, counts as being away from every dome.
void domeInfoWindowClass::update() {
  if (!window) return;
  near = false;
  Vec player;
  Bool exploring = worldMenu.mode == worldMenuClass::Explore;
  if (exploring && LocalPlayer(player)) {
    for (Int i = 0; i < domes.elms(); i++) {
      object::dome& d = static_cast<object::dome&>(domes[i]);
      // The first dome in container order within reach is taken, not the nearest, and the search
      // stops there. The limit is strict: at exactly 17.8 units the dome does not count.
      if (Dist(d.pos(), player) >= DomeInfoReach) continue;
      near = true;
      // Filled only when the dome changes, not every frame. The ids are unsigned and compared as
      // Long, so the -1 of "none yet" matches no id. `near` must be true before this point,
      // because `show(id)` returns without it.
      if (Long(d.id.gameID) != shown) {
        shown = d.id.gameID;
        show(d.id);
      }
      break;
    }
  }
  if (near && !isVisible()) {
    // Qualified because this class's `show(const netID&)` hides the base's `show()`. The window is
    // placed at each opening, as the world menu's bar may have appeared or gone since.
    gameWindow::show();
    placeTopLeft();
  } else if (!near && isVisible()) {
    hide();
  }
}

// Resetting `shown` makes the next dome in reach be filled in anew, even if it has the same id as
// the last one.
void domeInfoWindowClass::forget() {
  hide();
  near = false;
  shown = -1;
}

// Does nothing while no dome is near or the record is absent. It does not compare `id` with
// `shown`, so the caller chooses the dome.
void domeInfoWindowClass::show(const netID& id) {
  if (!window || !near) return;
  domeRecord* r = RecordOf(id.gameID);
  if (!r) return;
  nameText->set(r->name);
  ownerText->set(Str(u"Made by: ") + r->creator);
  totalLikesText->set(Number(r->likesTotal) + " likes total");
  monthLikesText->set(Number(r->likesMonth) + " likes this month");
  // Owning comes before liking: an own dome shows the owner's line even if it is also marked
  // liked. Either way the button is disabled.
  if (r->own) {
    youLikeText->set(u"you own this dome!");
    youLikeText->show();
    likeButton->disabled(true);
  } else if (r->liked) {
    youLikeText->set(u"you like this dome!");
    youLikeText->show();
    likeButton->disabled(true);
  } else {
    youLikeText->hide();
    likeButton->enabled(true);
  }
}

void domeInfoWindowClass::onLike() {
  if (!near || shown < 0) return;
  domeRecord* last = nullptr;
  for (domeRecord& r : domeRecords)
    if (Long(r.id.gameID) == shown) last = &r;
  if (!last) return;
  // Marked here without waiting for the server, so a later `show` keeps the button disabled. The
  // like counts are not touched.
  last->liked = true;
  sendDomeLike(last->id);
  likeButton->disabled(true);
}

/******************************************************************************/
// Dome manager

void domeManagerClass::create() {
  if (!load(assetIds::domeManagerWindow)) return;
  myDomesCheck = &objs.get<CheckBox>(u"myDomesCheck", GO_CHECKBOX);
  myDomesText = &objs.get<Text>(u"myDomesText", GO_TEXT);
  likedDomesCheck = &objs.get<CheckBox>(u"likedDomesCheck", GO_CHECKBOX);
  likedDomesText = &objs.get<Text>(u"likedDomesText", GO_TEXT);
  previousButton = &objs.get<Button>(u"previousButton", GO_BUTTON);
  nextButton = &objs.get<Button>(u"nextButton", GO_BUTTON);
  counterText = &objs.get<Text>(u"counterText", GO_TEXT);
  nameText = &objs.get<Text>(u"nameText", GO_TEXT);
  regionText = &objs.get<Text>(u"regionText", GO_TEXT);
  ownerText = &objs.get<Text>(u"ownerText", GO_TEXT);
  likesMonthText = &objs.get<Text>(u"likesMonthText", GO_TEXT);
  likesTotalText = &objs.get<Text>(u"likesTotalText", GO_TEXT);
  healthBar = &objs.get<Progress>(u"healthBar", GO_PROGRESS);
  repairButton = &objs.get<Button>(u"repairButton", GO_BUTTON);
  goButton = &objs.get<Button>(u"goButton", GO_BUTTON);
  removeButton = &objs.get<Button>(u"removeButton", GO_BUTTON);
  unusedText = &objs.get<Text>(u"unusedText", GO_TEXT);
  createButton = &objs.get<Button>(u"createButton", GO_BUTTON);
  closeButton = &objs.get<Button>(u"closeButton", GO_BUTTON);
  // The boxes are set before their callbacks are attached, so these first values cannot start a
  // refresh.
  myDomesCheck->set(true, true);
  likedDomesCheck->set(false, true);
  myDomesCheck->func([](Ptr) { domeManager.refresh(); });
  likedDomesCheck->func([](Ptr) { domeManager.refresh(); });
  previousButton->func([](Ptr) { domeManager.onPrevious(); });
  nextButton->func([](Ptr) { domeManager.onNext(); });
  goButton->func([](Ptr) { domeManager.onGo(); });
  removeButton->func([](Ptr) { domeManager.onRemove(); });
  createButton->func([](Ptr) { domeManager.onCreate(); });
  closeButton->func([](Ptr) { domeManager.hideNow(); });
  page = 0;
  addToDesktop();
  createDomeWindow.create();
}

// Besides the controls, the listing and any open removal question are dropped: with `askingRemove`
// false, a late confirmation sends nothing.
void domeManagerClass::release() {
  createDomeWindow.release();
  objs.del();
  window = nullptr;
  myDomesCheck = likedDomesCheck = nullptr;
  myDomesText = likedDomesText = counterText = nameText = regionText = ownerText = nullptr;
  likesMonthText = likesTotalText = unusedText = nullptr;
  healthBar = nullptr;
  previousButton = nextButton = repairButton = goButton = removeButton = createButton = closeButton = nullptr;
  list.clear();
  page = 0;
  removing = 0;
  askingRemove = false;
}

// The build menu's hint points here ("open the Dome Manager"): it ends as
// the manager opens, rather than run across the manager's text.
void domeManagerClass::open() {
  if (!window) return;
  if (!isVisible()) show(), notice.endHint();
  // Runs even when the manager was already open, so opening it again brings the list up to date.
  refresh();
}

void domeManagerClass::toggle() {
  if (!window) return;
  if (!isVisible()) {
    refresh();
    show();
    notice.endHint();
  } else {
    hide();
  }
}

// The result can be null even for a valid page, when the record went after the last `refresh`;
// callers must test it.
domeRecord* domeManagerClass::current() const {
  if (page < 0 || page >= list.elms()) return nullptr;
  return RecordOf(list[page]);
}

// Rebuilds the list from the records and stays on the same dome where it can. The page is found
// again by id, since positions shift: with ids 7, 9, 12 on page 2, losing 9 leaves 7, 12 and the
// page becomes 1. If the dome is no longer listed, the first page shows.
void domeManagerClass::refresh() {
  if (!window) return;
  Bool remember = page >= 0 && page < list.elms();
  UInt kept = remember ? list[page] : 0;
  list.clear();
  page = 0;
  Int own = 0, liked = 0;
  for (const domeRecord& r : domeRecords) {
    if (!r.creator.length()) continue;  // not received in full yet
    if (r.own) {
      // Counted before the check box is looked at, so the labels give full totals even for a kind
      // that is not listed.
      own++;
      if (myDomesCheck->on) list.New() = r.id.gameID;
    }
    if (r.liked) {
      liked++;
      if (likedDomesCheck->on) list.New() = r.id.gameID;
    }
    // A record that added nothing leaves the last entry as it was, so the test may pass again, but
    // it sets the same index.
    if (remember && list.elms() && list.last() == kept) page = list.elms() - 1;
  }
  myDomesText->set(Str("Show my domes (") + own + ")");
  likedDomesText->set(Str("Show domes I like (") + liked + ")");
  showPage();
}

// Draws the current page without changing it. With three domes and page 1 the counter reads "2/3"
// and both arrows show; an empty list hides the counter and both arrows.
void domeManagerClass::showPage() {
  if (!window) return;
  Int n = list.elms();
  if (n) {
    counterText->set(Number(page + 1) + "/" + n);
    counterText->show();
  } else {
    counterText->hide();
  }
  if (page > 0) previousButton->show();
  else previousButton->hide();
  if (!n || page >= n - 1) nextButton->hide();
  else nextButton->show();
  // Tests the record, not the list's length, so a listed dome whose record has gone shows the
  // empty form too.
  if (const domeRecord* r = current()) {
    nameText->set(r->name);
    regionText->set(ZoneName(r->zone));
    ownerText->set(r->creator);
    likesMonthText->set(Number(r->likesMonth));
    likesTotalText->set(Number(r->likesTotal));
    // The bar takes a fraction: 336 of 672 gives 0.5.
    healthBar->set(Flt(r->health) / DomeFullHealth);
    repairButton->show();
    goButton->show();
    if (r->own) removeButton->show();
    else removeButton->hide();
  } else {
    nameText->set(Str());
    regionText->set(Str());
    ownerText->set(Str());
    likesMonthText->set(u"0");
    likesTotalText->set(u"0");
    healthBar->set(0);
    repairButton->hide();
    goButton->hide();
    removeButton->hide();
  }
}

Bool domeManagerClass::isShown(const domeRecord& r) const {
  return page >= 0 && page < list.elms() && list[page] == r.id.gameID;
}

// A dome that is not in the list leaves the page as it is.
void domeManagerClass::showDome(const netID& id) {
  for (Int i = 0; i < list.elms(); i++)
    if (list[i] == id.gameID) {
      page = i;
      showPage();
      return;
    }
}

void domeManagerClass::onNext() {
  // With an empty list the limit is -1, so page stays 0.
  if (page < list.elms() - 1) page++;
  showPage();
}

void domeManagerClass::onPrevious() {
  if (page > 0) page--;
  showPage();
}

void domeManagerClass::setUnusedCount(Int n) {
  if (!window) return;
  unusedText->set(Str("You have ") + n + " unused domes");
  // The create button shows only while at least one unused dome is left.
  if (n < 1) createButton->hide();
  else createButton->show();
}

void domeManagerClass::onRemove() {
  const domeRecord* r = current();
  if (!r) return;
  // The id is kept, not the record, because records may move while the question is open.
  removing = r->id.gameID;
  askingRemove = true;
  popups::okCancel.ask(u"This dome will be removed. Are you certain?", [] { domeManager.confirmRemove(); },
               [] { domeManager.askingRemove = false; });
}

// The dome asked about, whatever page shows now (sendDomeRemove sends only
// for a dome the player owns).
void domeManagerClass::confirmRemove() {
  // The flag is cleared after sending, so a second confirmation of the same question sends
  // nothing.
  if (askingRemove) sendDomeRemove(removing);
  askingRemove = false;
  popups::okCancel.hide();
}

// The item containers are emptied the safe way (editors deselected, effect
// links dropped) before the world is reloaded around the dome. The manager
// closes: the player goes to see the dome, and would arrive behind it.
void domeManagerClass::onGo() {
  const domeRecord* r = current();
  if (!r) return;
  // Copied first: `r` points into `domeRecords`, and the calls below should not depend on it
  // staying put.
  Vec to = r->position;
  hideNow();
  GameCall(GameItems.clearItems);
  Teleport(to);
}

// Gathers the positions, checks the site, then either explains the refusal or swaps the manager
// for the name window. With no local player nothing happens.
void domeManagerClass::onCreate() {
  Vec player;
  if (!LocalPlayer(player)) return;
  Memc<Vec> at, teleporters;
  for (Int i = 0; i < domes.elms(); i++) at.New() = domes[i].pos();
  for (Int z = 0; z < zoneManager.zones.elms(); z++)  // the origin: a zone without a device
    if (zoneManager.zones[z].position != Vec(0, 0, 0)) teleporters.New() = zoneManager.zones[z].position;
  DomeRefusal refusal =
      CheckDomeSite(zoneManager.current, player, at.data(), at.elms(), teleporters.data(), teleporters.elms());
  if (refusal != DomeAllowed) {
    // The nearest of what refused, to say how far it stands.
    const Memc<Vec>& near = refusal == DomeTooClose ? at : teleporters;
    Flt distance = 0;
    // The first entry sets the distance and later ones only lower it. For a refused zone the
    // result goes unused, as that message gives no distance.
    for (Int i = 0; i < near.elms(); i++)
      if (!i || Dist(player, near[i]) < distance) distance = Dist(player, near[i]);
    Str message, header;
    DomeRefusalText(refusal, player, distance, message, header);
    return popups::warning.show(message, header);
  }
  hideNow();
  createDomeWindow.open();
}

} // namespace gui
