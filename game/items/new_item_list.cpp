/*
 * Holds the addresses of waiting items in one growing block, oldest first, and matches each server
 * answer against the keys stored in the items themselves.
 */
#include "game/items/new_item_list.h"

#include <cstdlib>

#include "game/client/net_records.h"

using namespace ZR;

constinit newItemListClass NewItemList;

namespace {
void RemoveAt(newItemListClass& list, Int i) {
  for (Int j = i + 1; j < list.count; j++) list.entries[j - 1] = list.entries[j];
  if (--list.count) return;
  std::free(list.entries);
  list.entries = nullptr;
  list.capacity = 0;
}
}

void newItemListClass::add(netID& id) {
  if (count == capacity) {
    // Room grows 8, 16, 32; a full list moves to the bigger block before the new entry is stored.
    Int grown = capacity ? capacity * 2 : 8;
    auto* bigger = static_cast<netID**>(std::realloc(entries, sizeof(netID*) * size_t(grown)));
    if (!bigger) std::abort();
    entries = bigger;
    capacity = grown;
  }
  id.gameID = nextKey++;
  entries[count++] = &id;
}

Bool newItemListClass::setServerID(UInt key, const netID& id) {
  for (Int i = 0; i < count; i++)
    if (entries[i]->gameID == key) {
      *entries[i] = id;
      // The entry goes once answered, since its game id is now the server's and could equal
      // another key.
      RemoveAt(*this, i);
      return true;
    }
  return false;
}

void newItemListClass::forget(const netID& id) {
  for (Int i = 0; i < count; i++)
    if (entries[i] == &id) return RemoveAt(*this, i);
}
