#pragma once
// The items this client created itself, each waiting for the identity the
// world server gives it. A local creation takes the next key as its game id
// (keys start at 0 in every run and never repeat within one) and sends it
// in its creation message; the server's answer names the key, and the first
// waiting item whose game id still equals it takes the whole netID and
// leaves the list. An item destroyed before its answer leaves the list too
// (its destructor calls `forget`), so nothing is written through a pointer
// to a gone item.
//
// The list builds and destroys no code (a plain block, freed when it
// empties), so items may leave it at any point of the program's exit.
// Main thread only.

#include "core/types.h"

struct netID;

struct newItemListClass {
  netID** entries = nullptr;
  ZR::Int count = 0, capacity = 0;
  ZR::UInt nextKey = 0;

  void add(netID& id);  // id.gameID = the next key
  // False when no waiting item has that key (the caller logs it).
  ZR::Bool setServerID(ZR::UInt key, const netID& id);
  void forget(const netID& id);  // nothing when it does not wait
};
extern constinit newItemListClass NewItemList;
