#pragma once
// The local world server's accounts: held in memory only, for as long as the
// server runs, and never written anywhere. Tests seed them (a seed file, or
// through `add`); with open sign-up an unknown name becomes an account at its
// first log-in. An account may hold one avatar, and keeps the statistics
// record the server sends after each log-in, updated by the client's counter
// and achievement messages, and its collection of catalogue items, sent
// after each entry into the world and added to by blueprint pick-ups. Names of accounts and of avatars are matched
// without regard to case; passwords exactly. A password is never logged.
//
// Names, e-mail addresses and avatar names are looked up in indexes keyed
// by their folded form (each character's rank as a comparison that ignores
// case sees it), so that a sign-up costs the same in a world of a hundred
// accounts as in one of a hundred thousand.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/world_server/game_wire.h"

namespace ZR {

struct Account {
  Str name;
  Str password;
  UInt kicked_hours = 0;  // log-ins answered "kicked" with this many hours while above 0
  Bool banned = false;
  Str email;          // given at registration (through Accounts::add); empty for seed accounts
  Str recovery_code;  // the security code last sent for a password reset; empty when none
  // Guessing (see WorldServer::Options::guess_delay_ms): the wrong
  // passwords and codes in a row, the last one's time (engine clock, ms)
  // and the cooling it began; the security code's wrong tries, the time it
  // was sent, and whether the last one was spent or expired (rather than
  // used, or never sent).
  Int wrong_tries = 0;
  UInt last_wrong = 0;
  Int cooling_ms = 0;
  Int code_wrong = 0;
  UInt code_sent = 0;
  Bool code_spent = false;

  Bool has_avatar = false;
  GameWire::Avatar avatar;

  GameWire::StatisticsRecord statistics;
  std::vector<Byte> collection;  // per catalogue item, 1 when owned
};

class Accounts {
 public:
  // The stand-in has no story of its own to raise the progress level, so a
  // new account opens everything the level unlocks.
  static constexpr Byte NewAccountLevel = 12;

  Account* find(const Str& name);
  Account* findAvatar(const Str& avatar_name);
  // A new account with a zeroed statistics record at NewAccountLevel,
  // owning every catalogue item for the same reason but the items of the
  // generated world's blueprints (a blueprint of an owned item is not
  // shown); null when the name is empty or taken, or the e-mail address
  // another account's.
  Account* add(const Str& name, const Str& password, const Str& email = Str());
  // Gives the account its avatar and the next player id; false when the
  // name is empty or another avatar has it.
  Bool createAvatar(Account& a, const Str& avatar_name, Flt size, const Vec& colour);

  // Reads seed accounts from a text tree, one node "account" each:
  //   account={name=Ann password=`two words` avatar=Ann kick=3 banned=1 level=4
  //            items=665 collected=`3 17 601`}
  // (avatar, kick and banned may be left out; items: the collection's
  // length, the catalogue's by default; collected: the items owned, those
  // of a new account when left out; achieved: achievements reached, "index@year/month/day"
  // entries apart by spaces, for example `3@2016/3/7`). False with the reason when
  // the file does not read or an account is incomplete or taken; the
  // accounts read before it stay.
  Bool loadSeeds(const Str& file, Str& error);

  Int count() const { return Int(_all.size()); }
  Account* findEmail(const Str& email);  // ignoring case; null for an empty address

  // The key two texts share when they compare equal without regard to case.
  static std::u16string Folded(const Str& text);

 private:
  using Index = std::unordered_map<std::u16string, Account*>;
  std::vector<std::unique_ptr<Account>> _all;
  Index _by_name, _by_email, _by_avatar;
  UInt _next_player_id = 1;

  static Account* Find(const Index& index, const Str& text);
};

} // namespace ZR
