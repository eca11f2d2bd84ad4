/*
 * Fills two maps keyed by NPC id from arrays compiled into the program: display names, and the
 * waypoint paths of those that walk. The build functions write through the same creating lookup
 * that callers use, so building again overwrites the records instead of adding more.
 */
#include "game/items/npc_tables.h"
#include "core/global_order.h"

#include <cstdio>
#include <iterator>

#include "game/client/asset_ids.h"

using namespace ZR;

namespace {

struct ById {
  // Three-way order for the map's keys; comparing instead of subtracting keeps far-apart ids from
  // overflowing.
  Int operator()(const Int& a, const Int& b) const { return a < b ? -1 : a > b ? 1 : 0; }
};

CChar8* const Names[] = {
    "Nynlt", "Auoouiai", "Ton'ray-il", "Tchlr", "Bmmd", "Auiu", "Weys-war-queest", "Yiuiu", "Xoeq'as'woe",
    "Lyn-ath-ae", "Quorvel Dast", "Oieiey", "Tlssd", "Ooeei", "Nlltp", "Tout-kim-arr", "N'wor'est", "Ksll",
    "Eieia", "Ouou", "Cly", "Ltrvrl", "Tzll", "R'ess-Whied", "D'is'al", "Rss", "Sshyl", "C'dyn'cor", "Lsstd",
    "C'um'aull", "Sst", "Ai", "Banesta", "Emob", "Osrque", "Chamshy", "Elmghau", "Chobel", "Hinas", "Kimug",
    "Athet", "Servund", "Onldan", "Orot", "Zewar", "Juage", "Kelrim", "Tinasy", "Seuli", "Iana", "Aka", "Sala",
    "Ilastim", "Marim", "Frichim", "Sondirra", "Lassoa", "Snaurt", "Kirra", "Sundirra", "Lissim", "Sle",
    "Issyn", "Slys", "Synen", "Sys", "Coren", "Ythen", "Phi", "Cosine", "Nenus", "Fenryn", "Issys", "Slareus",
    "Ythens", "Kelus", "Arreni", "Arkel", "Charknai", "Athesh", "Najash", "Chorkural", "Berrect", "Namkel",
    "Chonal", "Yiddeni", "Shurkel", "Bejuz", "Chak", "Ixil", "Biqix", "Azende", "Ixal", "Namix", "Biqal",
    "Izlil", "Kabek", "Tzaj", "Lana", "Biqolos", "Ixix"};
// The position in the array is the id, so id 3 is "Tchlr". This checks the count only: a name
// inserted in one place and dropped in another shifts the ids between them.
static_assert(std::size(Names) == npcTable::Named);

// The NPCs that walk a path.
constexpr Int Walking[] = {1,  2,  3,  4,  5,  6,  7,  10, 12, 13, 14, 15, 17, 18, 20, 22, 23, 24, 25,
                           26, 29, 32, 33, 35, 36, 37, 38, 39, 40, 41, 43, 44, 51, 52, 53, 54, 55, 57,
                           58, 59, 61, 62, 63, 64, 65, 66, 67, 69, 70, 71, 72, 73, 74, 75, 77, 78, 80,
                           81, 82, 85, 86, 87, 88, 89, 90, 91, 93, 94, 95, 96, 97, 98, 99, 100};
static_assert(std::size(Walking) == npcWaypoints::Paths);

// Paths the game code names as they stand; the others' ids come from the
// NPC's id (`contentId`).
UID PathOf(Int id) {
  // These three return before any name is hashed or formatted; id 3 falls through and asks for the
  // content id of "npc/waypoint/3".
  switch (id) {
    case 1: return UID(0x0E2C433E, 0x4C138C03, 0xBAC1C2B0, 0xDAFD6CD4);
    case 2: return UID(0x0069CB6C, 0x47659DBC, 0x3BEE8F96, 0x0BDB0B59);
    case 100: return UID(0xB816DBFC, 0x438E962F, 0xDD8820B2, 0x25C800C4);
  }
  // The prefix takes 13 characters and an Int at most 11, so 32 leaves room for the ending zero.
  char name[32];
  std::snprintf(name, sizeof(name), "npc/waypoint/%d", id);
  return assetIds::contentId(name);
}

} // namespace

Map<Int, npcInfo> npcTable::map ZR_GLOBAL(NpcTables){ById()};
Map<Int, UID> npcWaypoints::map ZR_GLOBAL(NpcTables){ById()};
ZR_GLOBAL_MARK(NpcTables);

void npcTable::build() { setNames(); }

void npcTable::setNames() {
  for (Int id = 0; id < Named; id++) get(id)->name = Names[id];
}

npcInfo* npcTable::get(Int id) { return map.get(id); }

void npcWaypoints::build() {
  // Only listed ids get an entry here; id 0, for one, has none until somebody looks it up.
  for (Int id : Walking) *get(id) = PathOf(id);
}

UID* npcWaypoints::get(Int id) { return map.get(id); }
