#pragma once
// The game shell's seams as the message handlers' fuzz targets fill them:
// one networked item of each kind answers every game id, the world
// creates every other object it is asked for, and the rest does nothing,
// so that damaged messages reach the handlers' readers and the items' own.
// After each input the seams, the catalogue and what the handlers keep
// between messages go back as they were.

#include "game/client/chat_groups.h"
#include "game/client/dome_records.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_senders.h"
#include "game/client/catalogue.h"

namespace ZR::Fuzz {

inline netItem& FuzzItem(Int kind) {
  static netItem items[3];
  netItem& item = items[(kind - netItem::Dsp) % 3];
  item.kind = kind;
  return item;
}

inline void InstallHandlerDoubles() {
  catalogue::build();
  catalogue::buildCategories();
  netSendHook = [](File&) {};
  netClient.hooks.log = [](const Str&) {};
  GameItems.findNetItem = [](Int kind, const netID&) { return &FuzzItem(kind); };
  GameItems.createObject = [](Object&, const UID&, const Matrix&) {
    static Bool creates = false;
    return creates = !creates;
  };
  GameWindows.chatGroup = [] { return UInt(4); };
}

inline void ResetHandlerState() {
  domeRecords.del();
  domeCreatePending = false;
  chatGroups.del();
  for (Int i = 0; i < 3; i++) FuzzItem(netItem::Dsp + i) = netItem();
  GameItems = GameItemsHook();
  GameWindows = GameWindowsHook();
  netSendHook = nullptr;
  netClient.hooks.log = nullptr;
  catalogue::items.del();
  catalogueCategories::list.del();
}

} // namespace ZR::Fuzz
