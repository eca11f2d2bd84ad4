/*
 * Turns each call into one complete message and sends it at once, keeping no queue or copy
 * afterwards. A sender picks the netCodec writer for its message, the writer fills a fresh memory
 * File, and netSendMessage passes that to the hook if one is set, otherwise to netClient. The hook
 * pointer is the only state the senders here share.
 */
#include "game/client/net_senders.h"

#include "game/client/net_client.h"
#include "game/client/net_messages.h"

using namespace ZR;

// The senders below pass a File local to the call, so a hook must copy whatever it wants to keep
// before it returns.
void (*netSendHook)(File& message) = nullptr;

Bool netSendMessage(File& message) {
  // Writing leaves the position at the end, so without this rewind a hook reading the message
  // would start past its last byte.
  message.pos(0);
  if (!netSendHook) return netClient.send(message);
  netSendHook(message);
  return true;
}

namespace {

// Builds one message with a codec writer and sends it.
template <typename W, typename... A> Bool Send(W write, const A&... args) {
  // The arguments arrive as const references, so a writer that needs to change one cannot go
  // through here.
  File f;
  f.writeMem();
  write(f, args...);
  return netSendMessage(f);
}

} // namespace

// The result of Send is dropped, so the caller is not told when the link is down.
void sendAccountRegister(const Str& login, const Str& email, const Str& password) {
  Send(netCodec::writeAccountRegister, login, email, password);
}
void sendAccountChangePassword(const Str& login, const Str& old_password, const Str& new_password) {
  Send(netCodec::writeAccountChangePassword, login, old_password, new_password);
}
void sendAccountRequestCode(const Str& email) { Send(netCodec::writeAccountRequestCode, email); }
void sendAccountResetPassword(const Str& login, const Str& code, const Str& new_password) {
  Send(netCodec::writeAccountResetPassword, login, code, new_password);
}

Bool sendChat(const chatMessage& line) { return Send(netCodec::writeChat, line); }
void sendGroupNameCheck(const Str& name) { Send(netCodec::writeGroupNameCheck, name); }
void sendGroupCreate(const Str& name) { Send(netCodec::writeGroupCreate, name); }
Bool sendGroupInvite(UInt group, const Str& player) { return Send(netCodec::writeGroupInvite, group, player); }
void sendGroupInviteAnswer(UInt group, Bool accepted) { Send(netCodec::writeGroupInviteAnswer, group, accepted); }
Bool sendGroupLeave(UInt group) { return Send(netCodec::writeGroupLeave, group); }
Bool sendGroupKick(UInt group, const Str& player) { return Send(netCodec::writeGroupKick, group, player); }

void sendItemCreate(const netItem& item) { Send(netCodec::writeItemCreate, item); }
void sendItemRemove(const netID& id) { Send(netCodec::writeItemRemove, id); }
void sendItemLock(const netID& id, Byte value) { Send(netCodec::writeItemLock, id, value); }
void sendItemListRequest() { Send(netCodec::writeItemListRequest); }
void sendItemCreateFailed(const netID& id) { Send(netCodec::writeItemCreateFailed, id); }
void sendBlueprintCollect(Int catalogue_id) { Send(netCodec::writeBlueprintCollect, catalogue_id); }

void sendQuestList() { Send(netCodec::writeQuestList); }
void sendQuestLoad(UInt quest) { Send(netCodec::writeQuestLoad, quest); }
void sendQuestSave(File& editor_stream) {
  // Built by hand because the writer takes editor_stream as a non-const File, which Send's const
  // arguments would not bind to.
  File f;
  f.writeMem();
  netCodec::writeQuestSave(f, editor_stream);
  netSendMessage(f);
}
void sendQuestNameCheck(const Str& name) { Send(netCodec::writeQuestNameCheck, name); }
void sendQuestDelete(UInt quest) { Send(netCodec::writeQuestDelete, quest); }
void sendQuestDeploy(UInt quest) { Send(netCodec::writeQuestDeploy, quest); }
void sendQuestInteract(UInt npc, UInt quest, Byte what) { Send(netCodec::writeQuestInteract, npc, quest, what); }
// All three arguments are UInt, so swapping two still compiles; keep the order npc, quest, reply.
void sendQuestAnswer(UInt npc, UInt quest, UInt reply) { Send(netCodec::writeQuestAnswer, npc, quest, reply); }
