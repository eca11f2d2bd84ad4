/*
 * Reads four kinds of server message field by field in the order sent, keeps the group list in
 * step with joins and leaves, and passes the news to the window hooks.
 */
#include "game/client/chat_groups.h"

#include "core/global_order.h"
#include "game/client/game_hooks.h"
#include "game/client/net_records.h"

using namespace ZR;

Memx<chatGroup> chatGroups ZR_GLOBAL(ChatGroups);
ZR_GLOBAL_MARK(ChatGroups);

void chatByServer(File& m) {
  chatMessage line;
  line.read(m);
  if (GameWindows.chatLine) GameWindows.chatLine(line);
}

void groupNameCheckByServer(File& m) {
  Str name = m.getStr();
  Bool free = m.getByte() != 0;
  if (GameWindows.groupNameChecked) GameWindows.groupNameChecked(name, free);
}

void groupJoinedByServer(File& m) {
  chatGroup& g = chatGroups.New();
  m.get(g.id);
  m.getStr(g.name);
  g.captain = m.getByte() != 0;
  GameCall(GameWindows.rebuildChannelMenu);
}

void groupLeftByServer(File& m) {
  UInt id;
  m.get(id);
  for (Int i = 0; i < chatGroups.elms(); i++)
    if (chatGroups[i].id == id) {
      chatGroups.removeValid(i, true);
      break;
    }
  GameCall(GameWindows.rebuildChannelMenu);
  // Comes after the removal and the menu rebuild, so the chat moves to channel 0 only once the
  // group is gone.
  if (GameWindows.chatGroup && GameWindows.chatGroup() == id && GameWindows.setChatChannel)
    GameWindows.setChatChannel(0, u"local:");
}
