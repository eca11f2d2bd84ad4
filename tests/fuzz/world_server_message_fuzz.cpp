// The local world server's handling of client messages in every stage of a
// session. The first byte chooses the stage (0 awaiting the version, 1 the
// session, 2 the log-in, 3 the avatar, 4 entry, 5 in the world) that a
// session is brought to with sound messages, as a client would; the rest is
// a run of messages, each after a two-byte length. Another player stands in
// the world at the spawn, so that presence, relays and chat run too, and
// three items lie there, so that edit locks are taken and given back and
// item edits are kept, relayed or refused. Quests are saved (ids from 1),
// deployed and walked from the seeds.
#include "fuzz/fuzz.h"

#include <string>
#include <vector>

#include "core/file.h"
#include "tools/world_server/quest_wire.h"
#include "tools/world_server/world_server.h"

using namespace ZR;
using namespace ZR::GameWire;

namespace {

using Bytes = std::vector<Byte>;

// A session from its greeting to stage, logging in as name (the account
// has an avatar from stage 4 on).
UInt Bring(WorldServer& server, Int stage, const Str& name, Int port) {
  SockAddr remote;
  remote.setIPv4(0x0100007F, 40000 + port);
  UInt s = server.attach(remote);
  if (stage >= 1) {
    File m;
    PutVersion(m);
    server.feed(s, m);
  }
  if (stage >= 2) {
    SessionRequest r;
    r.udp_port = UInt(port);
    File m;
    PutSessionRequest(m, r);
    server.feed(s, m);
  }
  if (stage >= 3) {
    if (stage >= 4) {
      Account* a = server.accounts().add(name, u"pw");
      server.accounts().createAvatar(*a, name, 1, Vec(1, 1, 1));
    }
    File m;
    PutLogin(m, name, u"pw");
    server.feed(s, m);
  }
  if (stage >= 5) {
    SockAddr lan;
    lan.setIPv4(0x0200007F, port);  // 127.0.0.2
    File m;
    PutEnterWorld(m, &lan);
    server.feed(s, m);
  }
  return s;
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  WorldServer server;
  WorldServer::Options options;
  options.open_signup = true;
  options.outbox = "/dev/null";  // recovery codes go nowhere while fuzzing
  // A dome of the other player, 0x2000, whose record can be asked for,
  // away from the items.
  WorldServer::Dome dome;
  dome.owner = u"Other";
  dome.name = u"Home";
  dome.pos = Vec(-100, 0, 0);
  options.domes.push_back(dome);
  server.load(options);
  // Items of the world that edits can name: a ball 0x1000, a block
  // 0x1001, a DSP object 0x1002.
  for (Byte kind : {8, 9, 7}) {
    WorldServer::Item item;
    item.kind = kind;
    item.catalogue = kind == 8 ? 3 : kind == 9 ? 205 : 654;
    server.addItem(item);
  }
  Bring(server, 5, u"Other", 5000);
  UInt s = Bring(server, data[0] % 6, u"Fuzz", 6000);
  for (size_t at = 1; at + 2 <= size;) {
    size_t n = data[at] | size_t(data[at + 1]) << 8;
    at += 2;
    if (n > size - at) n = size - at;
    File m(data + at, Int(n));
    if (!server.feed(s, m)) break;
    at += n;
  }
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const Str& name, Byte stage, const std::vector<Bytes>& messages) {
    Bytes b{stage};
    for (const Bytes& m : messages) {
      b.push_back(Byte(m.size()));
      b.push_back(Byte(m.size() >> 8));
      b.insert(b.end(), m.begin(), m.end());
    }
    std::string seed = Str8(name)();
    seed += " in " + std::to_string(stage);
    seeds.add(seed.c_str(), b);
  };
  auto bytes = [](File& f) {
    Bytes b(size_t(f.size()));
    f.pos(0);
    f.get(b.data(), Int(b.size()));
    return b;
  };
  // Every layout in the world and with the session keyed.
  for (Int i = 0; i < ClientSampleCount; i++) {
    File f;
    Str name = ClientSample(i, f);
    for (Byte stage : {2, 5}) add(name, stage, {bytes(f)});
  }
  // The steps in their stages.
  File f;
  PutVersion(f);
  add(u"version", 0, {bytes(f)});
  SessionRequest r;
  r.udp_port = 7000;
  PutSessionRequest(f, r);
  add(u"session", 1, {bytes(f)});
  PutLogin(f, u"Fuzz", u"pw");
  add(u"login", 2, {bytes(f)});
  // Wrong passwords in a row: the second waits its account's turn, and
  // what follows it is not taken meanwhile.
  Bytes right = bytes(f);
  PutLogin(f, u"Fuzz", u"wrong");
  add(u"wrong passwords, then the right one", 2, {bytes(f), bytes(f), right});
  PutCreateCharacter(f, u"Fuzzy", 1, Vec(1, 0, 0));
  add(u"avatar", 3, {bytes(f)});
  SockAddr lan;
  lan.setIPv4(0x0300007F, 7000);
  PutEnterWorld(f, &lan);
  add(u"entry", 4, {bytes(f)});
  PeerState state;
  state.pos = Vec(100, 0, 0);
  PutPeerState(f, state);
  Bytes away = bytes(f);
  state.pos = Vec(1, 0, 0);
  PutPeerState(f, state);
  Bytes back = bytes(f);
  add(u"away and back", 5, {away, back});

  // Edits of the world's items, each message the server keeps or relays.
  auto net_id = [](UInt game_id) { return Bytes{Byte(game_id), Byte(game_id >> 8), 0, 0, 0, 0, 0, 0}; };
  auto cat = [](Bytes a, const Bytes& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const Bytes pos = {0x90, 0x01, 0x80, 0xC8, 0x00, 0x80, 0x2C, 0x01, 0x80};
  Bytes params = cat(Bytes{18, 7}, net_id(0x1002));
  for (Int i = 0; i < 7; i++) params = cat(params, {0, 0, 0, 0x3F});  // 0.5
  params = cat(params, {3, 0xFF, 0x7F});
  add(u"item edits", 5,
      {params, cat(cat(Bytes{18, 13, 8}, net_id(0x1000)), pos), cat(cat(cat(Bytes{18, 13, 9}, net_id(0x1001)), pos), {32, 64, 0}),
       cat(cat(Bytes{18, 14}, net_id(0x1000)), {200, 100}), cat(cat(Bytes{18, 16}, net_id(0x1000)), {1, 128}),
       cat(cat(Bytes{18, 16}, net_id(0x1000)), cat(Bytes{3, 1}, cat(pos, {128, 2}))),
       cat(cat(Bytes{18, 18}, net_id(0x1000)), {0, 128, 1, 64, 200}), cat(cat(Bytes{18, 19}, net_id(0x1001)), {142, 1, 0, 0}),
       cat(cat(Bytes{18, 32}, net_id(0x1002)), {255})});
  // The same under the edit lock of each item, then its release, a removal
  // by the holder, and a removal and a release of items it does not hold.
  auto lock = [&](UInt game_id, Byte value) { return cat(cat(Bytes{18, 20}, net_id(game_id)), {value}); };
  add(u"item edits under the lock", 5,
      {lock(0x1000, 0), lock(0x1001, 0), lock(0x1002, 0), lock(0x1002, 0), params,
       cat(cat(Bytes{18, 13, 8}, net_id(0x1000)), pos), cat(cat(cat(Bytes{18, 13, 9}, net_id(0x1001)), pos), {32, 64, 0}),
       cat(cat(Bytes{18, 14}, net_id(0x1000)), {200, 100}), cat(cat(Bytes{18, 19}, net_id(0x1001)), {142, 1, 0, 0}),
       lock(0x1000, 1), lock(0x1000, 1), cat(Bytes{18, 15}, net_id(0x1001)), lock(77, 0), cat(Bytes{18, 15}, net_id(77)),
       cat(Bytes{18, 15}, net_id(0x1000))});
  add(u"a removal without the lock", 5, {cat(Bytes{18, 15}, net_id(0x1002))});
  add(u"an edit of no item and a move of the wrong kind", 5,
      {cat(cat(Bytes{18, 14}, net_id(77)), {1, 2}), cat(cat(Bytes{18, 13, 9}, net_id(0x1000)), cat(pos, {1, 2, 3}))});
  // The account steps in order: sign-up, a password change, both recovery
  // steps (the code does not match: the outbox is not read here).
  Str sign_up = u"x@y.z", pw = u"Secret123", pw2 = u"Better123", code = u"12345";
  Str login = u"Newbie";
  PutAccountRequest(f, AccountRegister, login, &sign_up, &pw);
  Bytes reg = bytes(f);
  PutAccountRequest(f, AccountChangePassword, login, &pw, &pw2);
  Bytes change = bytes(f);
  PutAccountRequest(f, AccountRequestCode, sign_up);
  Bytes request = bytes(f);
  PutAccountRequest(f, AccountResetPassword, login, &code, &pw);
  Bytes reset = bytes(f);
  // Chat groups: the session makes group 1, checks names, invites the other
  // player, talks to the group, then kicks, leaves and answers as a
  // captain may not; another seed acts on groups it is not in.
  PutGroupCreate(f, u"Band");
  Bytes create = bytes(f);
  PutGroupNameCheck(f, u"band");
  Bytes check = bytes(f);
  PutGroupNameCheck(f, u"a.b");
  Bytes check_bad = bytes(f);
  PutGroupInvite(f, 1, u"Other");
  Bytes invite = bytes(f);
  PutGroupInvite(f, 1, u"Nobody");
  Bytes invite_nobody = bytes(f);
  ChatLine group_line;
  group_line.type = ChatGroup;
  group_line.group = 1;
  group_line.text = u"hi";
  PutChat(f, group_line);
  Bytes say = bytes(f);
  PutGroupKick(f, 1, u"Other");
  Bytes kick = bytes(f);
  PutGroupLeave(f, 1);
  Bytes leave = bytes(f);
  PutGroupInviteAnswer(f, 1, true);
  Bytes answer = bytes(f);
  add(u"groups", 5, {create, check, check_bad, create, invite, invite_nobody, say, kick, leave, answer});
  group_line.group = 9;
  PutChat(f, group_line);
  Bytes say_elsewhere = bytes(f);
  PutGroupLeave(f, 9);
  Bytes leave_elsewhere = bytes(f);
  PutGroupInvite(f, 9, u"Other");
  add(u"groups of others", 5, {say_elsewhere, leave_elsewhere, bytes(f), answer});
  add(u"accounts", 2, {reg, change, request, reset});
  add(u"recovery", 2, {request, reset});

  // Building: the client's own items in their three forms (a DSP object, a
  // sound ball, a sound block) under its keys 0, 1, 2, and one of no
  // catalogue item; dome records asked for, of the world's dome and of
  // none; blueprint pick-ups of an item and of none.
  auto u32 = [](UInt v) { return Bytes{Byte(v), Byte(v >> 8), Byte(v >> 16), Byte(v >> 24)}; };
  add(u"own items", 5,
      {cat(cat(cat(Bytes{18, 12}, net_id(0)), u32(654)), pos), cat(cat(cat(cat(Bytes{18, 12}, net_id(1)), u32(3)), pos), {128, 200}),
       cat(cat(cat(cat(Bytes{18, 12}, net_id(2)), u32(205)), pos), {0, 64, 128}),
       cat(cat(cat(Bytes{18, 12}, net_id(3)), u32(100000)), pos)});
  add(u"dome records", 5, {cat(Bytes{17, 8}, net_id(0x2000)), cat(Bytes{17, 8}, net_id(0x2001))});
  add(u"blueprints", 5, {cat(Bytes{18, 26}, u32(17)), cat(Bytes{18, 26}, u32(100000))});

  // Quests: a save of start -> talk -> question (two replies, each to an
  // end) -> random (to two ends), listed, loaded, renamed, checked,
  // deployed and walked down both replies (the second start is refused: the
  // quest is completed), then deleted; saves that are malformed; requests
  // for quests of no one.
  questData q;
  q.name = u"Hat";
  auto object = [&](Int type, Int inlets, Int outlets) -> questObjectData& {
    questObjectData& o = q.objects.New();
    o.type = type, o.inlets = inlets, o.outlets = outlets, o.id = q.objects.elms() - 1;
    return o;
  };
  object(questStart, 0, 1).start.questGiver = 3;
  object(questTalk, 1, 1).talk.text = u"Hello";
  questQuestionRecord& ask = object(questQuestion, 1, 2).question;
  ask.question = u"Yes?";
  ask.shortReply[0] = u"Yes", ask.shortReply[1] = u"No";
  object(questEnd, 1, 0);
  object(questRandom, 1, 3);
  object(questEnd, 1, 0);
  for (questLinkData l : {questLinkData{0, 0, 1, 0}, {1, 0, 2, 0}, {2, 0, 3, 0}, {2, 1, 4, 0}, {4, 0, 5, 0}, {4, 2, 3, 0}})
    q.links.New() = l;
  PutQuestSave(f, q);
  Bytes save = bytes(f);
  q.id = 1, q.name = u"Cap";
  PutQuestSave(f, q);
  Bytes rename = bytes(f);
  PutQuestListRequest(f);
  Bytes list = bytes(f);
  PutQuestRequest(f, questSub::questLoad, 1);
  Bytes load = bytes(f);
  PutQuestNameCheck(f, u"cap");
  Bytes check_name = bytes(f);
  PutQuestRequest(f, questSub::questDeploy, 1);
  Bytes deploy = bytes(f);
  PutQuestRequest(f, questSub::questDelete, 1);
  Bytes remove = bytes(f);
  PutQuestInteract(f, 3, 1, 1);
  Bytes take = bytes(f);
  PutQuestInteract(f, 3, 1, 0);
  Bytes talked = bytes(f);
  PutQuestAnswer(f, 3, 1, 0);
  Bytes yes = bytes(f);
  PutQuestAnswer(f, 3, 1, 1);
  Bytes no = bytes(f);
  add(u"quests", 5, {save, list, load, check_name, rename, deploy, take, yes, talked, yes, take, talked, no, take, remove});
  add(u"quests out of turn", 5, {save, take, talked, no, deploy, yes, talked, talked, take, take, no, remove, load});
  Bytes cut(save.begin(), save.end() - 1);
  Bytes trailing = cat(save, {0});
  q.objects[1].type = questGoal;
  PutQuestSave(f, q);
  add(u"malformed quests", 5, {cut});
  add(u"a quest with a byte more", 5, {trailing});
  add(u"a quest with a goal", 5, {bytes(f)});
  add(u"quests of no one", 5, {load, deploy, remove, take, yes});
  // Domes: made (a sound one, then refused by name, zone, nearness and for
  // want of unused domes), liked (the other player's twice, one's own, none)
  // and removed (one's own, the other's, none); own items of the wrong form
  // and inside the other player's dome.
  auto dome_create = [&](const Str& name, Flt x, Byte zone) {
    File c;
    c.writeMem();
    c.putByte(17);
    c.putByte(0);
    c.putStr(name);
    c.putFixed24(x).putFixed24(0).putFixed24(0);
    c.putByte(zone);
    return bytes(c);
  };
  add(u"domes made", 5,
      {dome_create(u"Harbour", 100, 2), dome_create(u"Abcd", 200, 2), dome_create(u"Orchard", 300, 3),
       dome_create(u"Orchard", 110, 2), dome_create(u"Second", 200, 2), dome_create(u"Third", 300, 2),
       dome_create(u"Fourth", 400, 2)});
  add(u"domes liked and removed", 5,
      {cat(Bytes{17, 5}, net_id(0x2000)), cat(Bytes{17, 5}, net_id(0x2000)), cat(Bytes{17, 5}, net_id(0x2001)),
       cat(Bytes{17, 5}, net_id(77)), cat(Bytes{17, 7}, net_id(0x2000)), dome_create(u"Harbour", 100, 2),
       cat(Bytes{17, 5}, net_id(0x2001)), cat(Bytes{17, 7}, net_id(0x2001)), cat(Bytes{17, 7}, net_id(77))});
  const Bytes in_dome = {0xF0, 0xD8, 0x7F, 0x00, 0x00, 0x80, 0x00, 0x00, 0x80};  // (-100, 0, 0): in the dome
  // (The wrong forms close the session: each is last in its seed.)
  add(u"own items refused", 5,
      {cat(cat(cat(cat(Bytes{18, 12}, net_id(6)), u32(3)), in_dome), {1, 2}),
       cat(cat(cat(cat(Bytes{18, 12}, net_id(4)), u32(3)), pos), {1, 2, 3})});
  add(u"an own item of the wrong form", 5, {cat(cat(cat(Bytes{18, 12}, net_id(5)), u32(3)), pos)});
  add(u"edits refused in the other's dome", 5,
      {lock(0x1000, 0), cat(cat(Bytes{18, 13, 8}, net_id(0x1000)), in_dome), lock(0x1001, 0),
       cat(cat(Bytes{18, 13, 9}, net_id(0x1001)), cat(in_dome, {1, 2, 3}))});
  // The item list asked for after a lock is taken, and placements the
  // client reports failed, of an item, a dome and of nothing.
  add(u"item list", 5,
      {lock(0x1000, 0), cat(Bytes{18, 24}, net_id(0x1000)), cat(Bytes{18, 24}, net_id(0x2000)), cat(Bytes{18, 24}, net_id(77)),
       Bytes{18, 23}, Bytes{18, 23}});
}
