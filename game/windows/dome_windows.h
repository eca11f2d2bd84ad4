#pragma once
// The three dome windows. They read the client's dome records
// (`domeRecords`), which the server's dome messages keep up to date, and
// the handlers of those messages call back into them (through the game's
// window seam, `WireBuildWindows`).
//
//   domeManager       the player's own and liked domes, one per page: name,
//                     region, owner, likes and health; go to one (which
//                     closes it), remove an own one, start the creation of
//                     a new one. Opening it ends the build menu's hint,
//                     which points to it.
//   createDomeWindow  the new dome's name (5 to 16 characters)
//   domeInfoWindow    at the left edge under the world menu while the
//                     player, exploring, stands within 17.8 units of a
//                     dome; likes it
//
// The manager keeps the game ids of the domes it lists, never pointers
// into `domeRecords`: that array grows (and a removal moves its last record)
// while the manager is open, so each use finds the record again. A removal
// asked for remembers the dome it asked about, so a refresh before the
// answer cannot turn it into the removal of another dome.
//
// Main thread only.

#include "core/mem_c.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/progress.h"
#include "gui/text.h"
#include "gui/text_line.h"

struct domeRecord;
struct netID;

namespace gui {

// What stops a new dome where the player stands, checked in this order.
enum DomeRefusal : ZR::Int { DomeAllowed, DomeBadZone, DomeTooClose, DomeNearTeleporter };
constexpr ZR::Flt DomeSpacing = 26;        // from any dome
constexpr ZR::Flt TeleporterSpacing = 17;  // from any zone's teleportation device
constexpr ZR::Flt DomeInfoReach = 17.8f;   // the info window shows within it
constexpr ZR::Int DomeFullHealth = 672;
DomeRefusal CheckDomeSite(ZR::Int zone, const ZR::Vec& player, const ZR::Vec* domes, ZR::Int dome_count,
                          const ZR::Vec* teleporters, ZR::Int teleporter_count);
ZR::Bool DomeZoneRefused(ZR::Int zone);  // the plaza's zone and three others hold no dome
// Where a dome may stand, in words, from the zones the client has loaded:
// every zone but the refused ones (named), the nearest of them to the
// player by their teleportation devices, and the two distances.
ZR::Str DomeSiteRule(const ZR::Vec& player);
// The refusal's popup: its message (the rule with it) and header.
void DomeRefusalText(DomeRefusal refusal, const ZR::Vec& player, ZR::Flt distance, ZR::Str& message,
                     ZR::Str& header);
// The name of zone z; empty for a zone the table does not hold.
ZR::Str ZoneName(ZR::Int z);

class createDomeWindowClass : public gameWindow {
 public:
  static constexpr ZR::Int MinName = 5, MaxName = 16;
  ZR::TextLine* input = nullptr;
  ZR::Button* button = nullptr;
  ZR::Text rule;  // under the button: the name's rule and how far the typing is

  void create();    // nothing when the file does not load
  void open();      // emptied, "button" hidden, the input focused
  void onInput();   // "button" shows for 5 to 16 characters; the rule counts them
  static ZR::Str RuleText(ZR::Int typed);
  void submit();    // Enter: "button" pushed while it shows
  void onCreate();  // the creation asked for; the manager opened
  void release();
};
extern createDomeWindowClass createDomeWindow;

class domeInfoWindowClass : public gameWindow {
 public:
  ZR::Button* likeButton = nullptr;
  ZR::Text* nameText = nullptr;
  ZR::Text* ownerText = nullptr;
  ZR::Text* totalLikesText = nullptr;
  ZR::Text* monthLikesText = nullptr;
  ZR::Text* youLikeText = nullptr;
  ZR::Bool near = false;   // the player is within reach of a dome
  ZR::Long shown = -1;     // the game id of the dome shown; -1 none yet

  void create();
  void update();  // once a frame
  void show(const netID& id);
  void forget();  // the world left: hidden, no dome near, none shown
  void onLike();
  void release();
  void placeTopLeft();
};
extern domeInfoWindowClass domeInfoWindow;

class domeManagerClass : public gameWindow {
 public:
  ZR::CheckBox* myDomesCheck = nullptr;
  ZR::Text* myDomesText = nullptr;
  ZR::CheckBox* likedDomesCheck = nullptr;
  ZR::Text* likedDomesText = nullptr;
  ZR::Button* previousButton = nullptr;
  ZR::Button* nextButton = nullptr;
  ZR::Text* counterText = nullptr;
  ZR::Text* nameText = nullptr;
  ZR::Text* regionText = nullptr;
  ZR::Text* ownerText = nullptr;
  ZR::Text* likesMonthText = nullptr;
  ZR::Text* likesTotalText = nullptr;
  ZR::Progress* healthBar = nullptr;
  ZR::Button* repairButton = nullptr;
  ZR::Button* goButton = nullptr;
  ZR::Button* removeButton = nullptr;
  ZR::Text* unusedText = nullptr;
  ZR::Button* createButton = nullptr;
  ZR::Button* closeButton = nullptr;
  ZR::Memc<ZR::UInt> list;   // game ids of the domes listed, in record order
  ZR::Int page = 0;          // index into list
  ZR::UInt removing = 0;     // the dome the removal question is about
  ZR::Bool askingRemove = false;

  void create();  // also creates the create-dome window
  void open();
  void toggle();
  void refresh();
  void showPage();
  ZR::Bool isShown(const domeRecord& r) const;
  void showDome(const netID& id);
  void onNext();
  void onPrevious();
  void setUnusedCount(ZR::Int n);
  void onRemove();
  void confirmRemove();
  void onGo();
  void onCreate();
  void release();

  // The record of the dome listed at `page`; null when the list is empty
  // or the record has gone.
  domeRecord* current() const;
};
extern domeManagerClass domeManager;

} // namespace gui
