#pragma once
// The non-player characters' tables, built in code at start-up: what the
// world's own data does not say about them. The world places each NPC with
// its id (the object parameter "ID"); `npcTable` gives every id 0 to 100 its
// display name, and `npcWaypoints` gives the NPCs that walk the id of the
// waypoint path they follow (a file of the world's "Waypoint/" folder).
//
// Lookups create what is missing: an id without a record gets one with an
// empty name, an id without a path an entry holding the zero id (no path),
// and the table keeps it. Both maps take their own lock on every lookup.

#include "core/map.h"
#include "core/str.h"
#include "core/uid.h"

struct npcInfo {
  ZR::Str name;
};

struct npcTable {
  static constexpr ZR::Int Named = 101;  // ids 0 to 100

  static void build();     // once, at start-up, after `npcWaypoints::build`
  static void setNames();  // ids 0 to 100
  static npcInfo* get(ZR::Int id);

  static ZR::Map<ZR::Int, npcInfo> map;
};

struct npcWaypoints {
  static constexpr ZR::Int Paths = 74;

  static void build();  // once, at start-up
  static ZR::UID* get(ZR::Int id);

  static ZR::Map<ZR::Int, ZR::UID> map;
};
