// The local world server's chat groups: names, invitations, members,
// group lines.

#include "tools/world_server/world_server.h"

#include "core/file.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

/******************************************************************************/
// Groups.

Bool WorldServer::GroupNameAllowed(const Str& name) {
  // Both ends count, so names of 4 and of 16 characters pass, while an empty one fails here before
  // the loop.
  if (name.length() < 4 || name.length() > 16) return false;
  for (Int i = 0; i < name.length(); i++) {
    Char c = name[i];
    // Control characters are refused by code, below 32 and 127 itself.
    if (c < 32 || c == 127) return false;
    // The refused set starts with a space, so "My Group" fails at its third character.
    for (CChar8* refused = " .;@/\\:*?\"<>|"; *refused; refused++)
      if (c == Char(*refused)) return false;
  }
  return true;
}

// Null for an unknown id, which callers must expect since ids are read from client messages. The
// pointer leads into the map and dies with the group's entry.
WorldServer::Group* WorldServer::groupById(UInt id) {
  auto at = _groups.find(id);
  return at == _groups.end() ? nullptr : &at->second;
}

// Names are one without regard to case: the index holds their folded form.
WorldServer::Group* WorldServer::groupByName(const Str& name) {
  // Two steps, folded name to id and id to group, so both maps must change together, as
  // onGroupCreate and removeGroup do.
  auto at = _group_names.find(Accounts::Folded(name));
  return at == _group_names.end() ? nullptr : groupById(at->second);
}

void WorldServer::removeGroup(Group& g) {
  UInt id = g.id;  // the erase below takes the group, and its id with it
  // The captain is members[0], whose count of led groups drops by one. At zero the entry goes,
  // which onGroupCreate reads as no groups led.
  if (!g.members.empty())
    if (Int& n = _captained[g.members[0]]; --n <= 0) _captained.erase(g.members[0]);
  // Must come before the group is erased, since the key is folded from the group's own name.
  _group_names.erase(Accounts::Folded(g.name));
  _groups.erase(id);
}

// Null when the account has no open session in the world; the callers then skip the message, and
// membership is unaffected.
WorldServer::Session* WorldServer::inWorldByAccount(const Account* a) const {
  for (auto& s : _sessions)
    if (!s->closed && s->stage == Stage::World && s->account == a) return s.get();
  return nullptr;
}

static Bool Holds(const std::vector<const Account*>& list, const Account* a) {
  for (const Account* x : list)
    if (x == a) return true;
  return false;
}

// Takes out the first match and keeps the order of the rest, so the captain stays at members[0]
// when another member goes.
static void Drop(std::vector<const Account*>& list, const Account* a) {
  for (size_t i = 0; i < list.size(); i++)
    if (list[i] == a) {
      list.erase(list.begin() + Int(i));
      return;
    }
}

void WorldServer::sendGroupsOf(Session& s) {
  for (const auto& [id, g] : _groups)
    if (Holds(g.members, s.account)) {
      File joined;
      PutGroupJoined(joined, g.id, g.name, g.members[0] == s.account);
      send(s, joined);
    }
}

// Only answers and reserves nothing: another player can take the name meanwhile, so onGroupCreate
// tests it again.
void WorldServer::onGroupNameCheck(Session& s, File& m) {
  Str name = m.getStr();
  Bool free = GroupNameAllowed(name) && !groupByName(name);
  File answer;
  PutGroupNameAnswer(answer, name, free);
  send(s, answer);
}

void WorldServer::onGroupCreate(Session& s, File& m) {
  Str name = m.getStr();
  if (!GroupNameAllowed(name)) return log(s, Str("group ") + Quoted(name) + " refused: not a group name");
  if (groupByName(name)) return log(s, Str("group ") + Quoted(name) + " refused: the name is taken");
  // An account leads a number of groups, and the world holds a number.
  auto led = _captained.find(s.account);
  // A limit of 0 or less means no limit. With a limit of 3, a captain of 2 groups may make a
  // third, and the next request is refused.
  if (Int n = led == _captained.end() ? 0 : led->second; _options.groups_per_account > 0 && n >= _options.groups_per_account)
    return log(s, Str("group ") + Quoted(name) + " refused: the account is captain of " + n + " groups, the most it may be");
  if (_options.groups_total > 0 && Int(_groups.size()) >= _options.groups_total)
    return log(s, Str("group ") + Quoted(name) + " refused: the world holds " + Int(_groups.size()) +
                      " groups, the most it may");
  UInt id = _next_group++;
  Group& g = _groups[id];
  g.id = id;
  g.name = name;
  // The maker goes in first and so is the captain. A group has at least one member from here until
  // it is removed, which is why members[0] is read elsewhere without a check.
  g.members.push_back(s.account);
  _group_names.emplace(Accounts::Folded(name), id);
  _captained[s.account]++;
  File joined;
  PutGroupJoined(joined, g.id, g.name, true);
  send(s, joined);
  log(s, Str("created group ") + g.id + " " + Quoted(name));
}

void WorldServer::onGroupInvite(Session& s, File& m) {
  UInt id;
  m.get(id);
  Str player = m.getStr();
  Group* g = groupById(id);
  if (!g || g->members[0] != s.account) return log(s, Str("invitation to group ") + id + " dropped: not its captain");
  Session* to = inWorldByAvatar(player);
  if (!to) {
    ChatLine error;
    error.type = ChatError;
    error.text = Str("No player named ") + player + " is in the world.";
    File answer;
    PutChat(answer, error);
    return send(s, answer);
  }
  if (Holds(g->members, to->account)) return log(s, Str("invitation of ") + Quoted(player) + " dropped: already a member");
  // A repeated invitation notifies the player again but adds no second entry, so one Drop clears
  // it.
  if (!Holds(g->invited, to->account)) g->invited.push_back(to->account);
  File note;
  PutNotification(note, u"Group invitation", s.account->avatar.name + " invites you to join " + g->name + ".", 0,
                  NotificationGroupInvitation, g->id);
  send(*to, note);
  log(s, Str("invited ") + Quoted(player) + " to group " + id);
}

void WorldServer::onGroupInviteAnswer(Session& s, File& m) {
  UInt id;
  m.get(id);
  Bool accepted = m.getByte() != 0;
  Group* g = groupById(id);
  if (!g || !Holds(g->invited, s.account)) return log(s, Str("answer for group ") + id + " dropped: no invitation");
  // The invitation is used up by either answer; a second answer finds none and is dropped.
  Drop(g->invited, s.account);
  if (!accepted) return log(s, Str("declined group ") + id);
  g->members.push_back(s.account);
  File joined;
  PutGroupJoined(joined, g->id, g->name, false);
  send(s, joined);
  log(s, Str("joined group ") + id);
}

void WorldServer::onGroupLeave(Session& s, File& m) {
  UInt id;
  m.get(id);
  Group* g = groupById(id);
  if (!g || !Holds(g->members, s.account)) return log(s, Str("leaving group ") + id + " dropped: not a member");
  Bool alone = g->members.size() == 1;
  // Were the captain to go first, the next member would slide into members[0] and become captain
  // without being counted in _captained.
  if (g->members[0] == s.account && !alone) return log(s, Str("leaving group ") + id + " dropped: the captain stays");
  File left;
  PutGroupLeft(left, id);
  send(s, left);
  if (alone) {
    // No member is left: the group goes, and its name is free again.
    removeGroup(*g);
    return log(s, Str("left group ") + id + ", which goes: no member is left");
  }
  Drop(g->members, s.account);
  log(s, Str("left group ") + id);
}

void WorldServer::onGroupKick(Session& s, File& m) {
  UInt id;
  m.get(id);
  Str player = m.getStr();
  Group* g = groupById(id);
  if (!g || g->members[0] != s.account) return log(s, Str("kick from group ") + id + " dropped: not its captain");
  const Account* out = nullptr;
  // Starts at 1 to pass over the captain, who can't be kicked this way.
  for (size_t i = 1; i < g->members.size(); i++)
    if (!Compare(g->members[i]->avatar.name, player)) out = g->members[i];
  if (!out) return log(s, Str("kick of ") + Quoted(player) + " dropped: not a member");
  Drop(g->members, out);
  if (Session* to = inWorldByAccount(out)) {
    File left;
    PutGroupLeft(left, id);
    send(*to, left);
  }
  log(s, Str("kicked ") + Quoted(player) + " from group " + id);
}

// The sender is written here from the group and the avatar, as in "(Miners) Ann", replacing what
// the line held. The writer gets no copy, and members outside the world miss the line.
void WorldServer::toGroup(Session& s, ChatLine& line) {
  Group* g = groupById(line.group);
  if (!g || !Holds(g->members, s.account)) return log(s, Str("a line to group ") + line.group + " dropped: not a member");
  line.sender = Str("(") + g->name + ") " + s.account->avatar.name;
  File relay;
  PutChat(relay, line);
  for (const Account* a : g->members)
    if (a != s.account)
      if (Session* to = inWorldByAccount(a)) send(*to, relay);
}


} // namespace ZR
