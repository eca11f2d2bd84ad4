#pragma once
// The messages other parts of the game send to the world server, one call
// each: the call builds the whole message and sends it at once on the
// game's link. While the link is down nothing is sent. The item messages a
// peer shares (moves, pitch and volume, DSP parameters and range, routes,
// automation, paint) are sent by the items themselves to the server and the
// peers; the dome senders are with the dome records (dome_records.h), the
// peer link tells the server itself when a peer's link comes up.

#include "core/file.h"
#include "core/str.h"
#include "game/client/net_records.h"

// Where the senders' messages go: the game's link while null; tests set a
// recorder.
extern void (*netSendHook)(ZR::File& message);
// Sends one whole message (from its start) the way the senders do; false
// when the link is down and nothing went (a recorder takes everything).
ZR::Bool netSendMessage(ZR::File& message);

// Accounts.
void sendAccountRegister(const ZR::Str& login, const ZR::Str& email, const ZR::Str& password);
void sendAccountChangePassword(const ZR::Str& login, const ZR::Str& old_password, const ZR::Str& new_password);
void sendAccountRequestCode(const ZR::Str& email);
void sendAccountResetPassword(const ZR::Str& login, const ZR::Str& code, const ZR::Str& new_password);

// Chat and groups. What the player typed is said in the chat as sent only
// when it went: those senders answer false when nothing was sent.
ZR::Bool sendChat(const chatMessage& line);
void sendGroupNameCheck(const ZR::Str& name);
void sendGroupCreate(const ZR::Str& name);
ZR::Bool sendGroupInvite(ZR::UInt group, const ZR::Str& player);
void sendGroupInviteAnswer(ZR::UInt group, ZR::Bool accepted);
ZR::Bool sendGroupLeave(ZR::UInt group);
ZR::Bool sendGroupKick(ZR::UInt group, const ZR::Str& player);

// Items. sendItemCreate takes a placed DSP object, sound ball or sound
// block (its netID holding the provisional key); the kind picks the fields.
void sendItemCreate(const netItem& item);
void sendItemRemove(const netID& id);
void sendItemLock(const netID& id, ZR::Byte value);  // 0 asks for the edit lock, 1 releases it
void sendItemListRequest();
void sendItemCreateFailed(const netID& id);
void sendBlueprintCollect(ZR::Int catalogue_id);

// Quests.
void sendQuestList();
void sendQuestLoad(ZR::UInt quest);
void sendQuestSave(ZR::File& editor_stream);
void sendQuestNameCheck(const ZR::Str& name);
void sendQuestDelete(ZR::UInt quest);
void sendQuestDeploy(ZR::UInt quest);
void sendQuestInteract(ZR::UInt npc, ZR::UInt quest, ZR::Byte what);  // 0 talk finished, 1 accepted
void sendQuestAnswer(ZR::UInt npc, ZR::UInt quest, ZR::UInt reply);
