#pragma once
// The world's non-player character: an engine character placed by the
// area data with its NPC id in "ID". It walks the route the NPC tables give
// its id (npc_tables.h), plays footsteps, keeps the quests it offers
// (status 0) or expects back (status 2) in order of arrival, and shows them
// as one icon over its head: any status-2 quest wins, else any status-0
// quest, else the plain icon; no icon with no quest, and none for anybody
// while a quest conversation holds the camera.
//
// A quest giver also carries a staff: the parts of its figure in draw
// group `StaffGroup` are drawn only while it holds a quest, as its icon
// is. Every character shares one figure, and the server gives quests to
// any of them at any time; a character with nothing to offer that carried
// the staff all the same was taken for the quest giver beside it.
//
// The server reaches it through the message handlers: quests come and go
// by `addQuest` and `removeQuest` (and in the offer book below), and
// `onMessage` reads the rest of an NPC message (after its id byte):
//   u8 command; command 0: u8 index of a point of the NPC's route.
// Command 0 sends the NPC to that point (put there when no path leads
// there); an index outside the route is ignored, as is command 0 for an NPC
// without a route. Other commands carry nothing and do nothing.
//
// Record after the character's (world/game/chr.h), from var version 0:
//   i32 id, i32 point sent to, u16 quest count n (at most 1024),
//   n x {u32 quest, i32 status, Str name}
// The route, table row, animations, material and footsteps are found again
// by the id, and the quests from the offer book, which heard what the
// server said while the NPC was out.
// A stand or walk animation, material or icon the content lacks is told
// once in the log and done without.

#include "core/mem_c.h"
#include "image/image.h"
#include "mesh/material.h"
#include "platform/sound/brel.h"
#include "world/game/chr.h"
#include "world/waypoint.h"

struct npcInfo;

namespace ZR {
class File;
}

struct npcQuest {
  ZR::UInt quest = 0;
  ZR::Int status = 0;  // 0 offered, 2 the target of a quest in progress
  ZR::Str name;
};
template <> struct ZR::IsRelocatable<npcQuest> : std::true_type {};

// The offer book: the quests the server has given each NPC id during this
// stay in the world, in order of arrival, whether or not an NPC of that id
// stood in the world then. The server tells an offer once, to the NPCs
// standing in the world; an NPC out with its area (the player far away)
// would miss it, and one made from its area's record starts with none. An
// NPC coming into the world, made or brought back with its area, takes its
// id's list from the book. It follows the quest messages as the NPCs do,
// and is emptied when the stay ends (GameItems.endStay), not when the world
// is entered: the entry's offers may come before the in-world init.
struct npcOffer {
  ZR::Int npc = -1;
  npcQuest quest;
};
template <> struct ZR::IsRelocatable<npcOffer> : std::true_type {};
constexpr ZR::Int NpcQuestsKept = 1024;  // an NPC's, in a record and in the book; the server offers a few
// The book's over every id: a server that names ids beyond the world's
// NPCs (a message's id is any u32) grows it no further.
constexpr ZR::Int NpcOffersKept = 16 * NpcQuestsKept;
ZR::Memc<npcOffer>& npcOffers();
void npcOfferAdd(ZR::Int npc, ZR::UInt quest, const ZR::Str& name, ZR::Int status);  // the first status kept
ZR::Bool npcOfferRemove(ZR::UInt quest, ZR::Int npc);  // the first of the id (-1: any) with it

namespace object::world {

class npc : public ZR::Game::Chr {
 public:
  static const ZR::UID StandAnimation, WalkAnimation, BodyMaterial;
  static const ZR::UID Footsteps[8];
  static const ZR::UID PlainIcon, OfferedIcon, ProgressIcon;
  static constexpr ZR::Int StaffGroup = 1;  // the figure's draw group of the quest giver's staff

  ZR::Bool highlighted = false;  // set for one frame by the player's input
  ZR::Int id = -1;
  npcInfo* info = nullptr;
  ZR::Material bodyMaterial;
  ZR::ImagePtr icon;
  ZR::UID iconId;  // of `icon`, zero without one
  ZR::Waypoint* route = nullptr;
  Brel::SOUND::interfaceObject footsteps[8];
  ZR::Memc<npcQuest> quests;
  ZR::Int sentTo = -1;  // the route point the server last sent it to, -1 none

  npc() = default;
  ~npc();  // the route's reference given back

  void create(ZR::Object& t) override;
  ZR::Bool update() override;
  ZR::UInt drawPrepare() override;
  void drawShadow() override;
  void drawBlend() override;
  void drawOutline() override;
  void disable() override;
  void enable() override;
  void animStep() override;
  ZR::Bool save(ZR::File& f) override;
  ZR::Bool load(ZR::File& f) override;

  // Keeps the first status of a quest added twice.
  void addQuest(ZR::UInt quest, const ZR::Str& name, ZR::Int status);
  // Drops the quest; false when the NPC does not hold it.
  ZR::Bool removeQuest(ZR::UInt quest);
  void onMessage(ZR::File& msg);

  void takeOffers();  // the list the offer book holds for the id
  void updateIcon();
  // The icon the list asks for: zero for an empty list.
  static ZR::UID wantedIcon(const ZR::Memc<npcQuest>& quests);
  // Whether the list makes a quest giver of the character, staff and icon.
  static ZR::Bool givesQuests(const ZR::Memc<npcQuest>& quests) { return quests.elms() > 0; }
  // The renderer's draw mask for the figure's parts, from the mask in force.
  ZR::UInt partsShown(ZR::UInt mask) const;
  // The outline's alpha factor at game time t: 0 at whole seconds, 1 at half.
  static ZR::Flt outlineAlpha(ZR::Flt t);

 private:
  void moveTo(const ZR::Vec& target);  // along a path, else put there
  void setUp();  // what the id and the content give: row, route, group, animations, material, footsteps
};

} // namespace object::world
