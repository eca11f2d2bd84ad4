#pragma once
// What the client does with the world server's messages beyond the link's
// own answers, and with the item messages of the linked peers. Each handler
// reads its message after the id byte, in the message's field order, and
// acts on the game through the game shell's seams (game_hooks.h): the world
// items and non-player characters (`GameItems`), the windows, chat and
// quests (`GameWindows`), the peers (`GameAvatars`). The link drops a message
// that does not fit its layout before a handler sees it; a handler that
// finds no item, record, peer or character for what the message names reads
// no further and changes nothing.
//
// Edit locks: a lock the server grants to this player (18/20, "mine")
// selects the item in its editor. The same message from a peer never does:
// any peer could hand out a lock the server never granted, so from a peer a
// lock at most marks the item locked by another.
//
// The peers' state, emotes and dances, relayed by the server or sent by UDP,
// are the peer link's (peer_link.h); chat and groups are in chat_groups.h,
// domes in dome_records.h.
//
//   Install        the link's handler table, the peers' item messages
//   Items          18, 21, 44
//   Characters     15, 16
//   Peers          22, 23, 47
//   Notifications  33

#include "core/file.h"
#include "world/param.h"

class netClientClass;
namespace ZR {
struct Object;
}

// The kinds of blueprints shown: sound, shape, material, filter (44).
extern ZR::Bool blueprintKindVisible[4];

// Fills link's handler table with every handler here and in chat_groups.h
// and dome_records.h. For the game's link (`netClient`) it also installs the
// peer link and hands it the peers' item messages.
void installNetHandlers(netClientClass& link);
void uninstallNetHandlers(netClientClass& link);  // those entries back to null

// Handlers, each reading the message after its id byte.
void npcByServer(ZR::File& m);           // 15
void questByServer(ZR::File& m);         // 16, sub-id first
void itemByServer(ZR::File& m);          // 18, sub-id first
void collectionByServer(ZR::File& m);    // 21
void peerJoinByServer(ZR::File& m);      // 22
void peerLeaveByServer(ZR::File& m);     // 23
void notificationByServer(ZR::File& m);  // 33
void blueprintVisibilityByServer(ZR::File& m);  // 44
void appearanceByServer(ZR::File& m);    // 47
// A linked peer's item message (18), m after its sub-id.
void itemByPeer(ZR::Byte sub, ZR::File& m);

// A parameter appended to a template being built (sorted by the caller).
ZR::Param& addTemplateParam(ZR::Object& t, ZR::CChar8* name, ZR::ParamType type);
