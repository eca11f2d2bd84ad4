/*
 * Keeps the accounts of a running server and finds them by name, e-mail address or avatar name.
 * The list _all owns the accounts, while three indexes point into it under folded keys, so
 * whatever changes an indexed name must change its index as well. add checks that a new account is
 * unique, fills it and enters it in the indexes; createAvatar keeps the avatar index in step.
 * loadSeeds goes through both, so seeded accounts obey the same rules.
 */
#include "tools/world_server/accounts.h"

#include <cstring>

#include "core/char.h"
#include "core/text_number.h"
#include "core/text_split.h"
#include "core/text_tree.h"
#include "game/client/catalogue.h"
#include "tools/content/content_world.h"

namespace ZR {

// Each character becomes its CharOrder rank, one unit for one character. The key is for lookup
// only and is not readable text.
std::u16string Accounts::Folded(const Str& text) {
  CharTablesCheck();
  std::u16string key(size_t(text.length()), u'\0');
  for (Int i = 0; i < text.length(); i++) key[size_t(i)] = char16_t(CharOrder[text[i]]);
  return key;
}

Account* Accounts::Find(const Index& index, const Str& text) {
  auto it = index.find(Folded(text));
  return it == index.end() ? nullptr : it->second;
}

Account* Accounts::find(const Str& name) { return Find(_by_name, name); }

// Accounts without an address are not indexed, so any number of them can exist without clashing in
// add.
Account* Accounts::findEmail(const Str& email) { return email.is() ? Find(_by_email, email) : nullptr; }

Account* Accounts::findAvatar(const Str& avatar_name) { return Find(_by_avatar, avatar_name); }

Account* Accounts::add(const Str& name, const Str& password, const Str& email) {
  if (!name.is() || find(name) || findEmail(email)) return nullptr;
  auto a = std::make_unique<Account>();
  a->name = name;
  a->password = password;
  a->email = email;
  // Zeroing comes first, since it would wipe the level set after it.
  std::memset(&a->statistics, 0, sizeof(a->statistics));
  a->statistics.level = NewAccountLevel;
  a->collection.assign(size_t(catalogue::Items), 1);
  // The items of the blueprints must lie below catalogue::Items, as the index is not checked here.
  for (const ContentTool::WorldBlueprint& b : ContentTool::WorldBlueprints) a->collection[size_t(b.item)] = 0;
  // The indexes hold plain pointers. They stay valid when the unique_ptr moves and when _all
  // grows, because the Account itself does not move.
  _by_name.emplace(Folded(name), a.get());
  if (email.is()) _by_email.emplace(Folded(email), a.get());
  _all.push_back(std::move(a));
  return _all.back().get();
}

Bool Accounts::createAvatar(Account& a, const Str& avatar_name, Flt size, const Vec& colour) {
  if (!avatar_name.is()) return false;
  Account* holder = findAvatar(avatar_name);
  // An account may take its own name again, for example with different case.
  if (holder && holder != &a) return false;
  // Erasing has to come before the insertion: if both names fold to the same key, the other order
  // would remove the new entry.
  if (a.has_avatar) _by_avatar.erase(Folded(a.avatar.name));
  _by_avatar[Folded(avatar_name)] = &a;
  a.has_avatar = true;
  a.avatar.name = avatar_name;
  a.avatar.size = size;
  a.avatar.colour = colour;
  // Every successful call uses up an id, even when the account already had an avatar.
  a.avatar.player_id = _next_player_id++;
  return true;
}

// "index@year/month/day" entries apart by spaces: each achievement is
// reached on that date (at midnight, UTC), its record flag set where it has one.
static Bool SeedAchievements(const Str& text, GameWire::StatisticsRecord& r) {
  for (const Str& entry : Split(text, ' ')) {
    // Doubled spaces give empty entries, which are skipped.
    if (!entry.is()) continue;
    Memc<Str> parts = Split(entry, '@');
    if (parts.elms() != 2) return false;
    Memc<Str> date = Split(parts[1], '/');
    Int i = TextInt(parts[0]());
    if (date.elms() != 3 || i < 0 || i >= GameWire::Achievements) return false;
    Int year = TextInt(date[0]()), month = TextInt(date[1]()), day = TextInt(date[2]());
    if (year < 1 || month < 1 || month > 12 || day < 1 || day > 31) return false;
    // "3@2016/3/7" sets date 3 to day 7, month 3, year 2016. Entries accepted before a bad one
    // stay in the record.
    r.dates[i] = GameWire::RecordDate{0, 0, 0, Byte(day), Byte(month), UInt(year)};
    if (Int flag = GameWire::AchievementFlag(Byte(i)); flag >= 0) r.flags[flag] = 1;
  }
  return true;
}

Bool Accounts::loadSeeds(const Str& file, Str& error) {
  TextTree tree;
  if (!tree.load(file())) {
    error = Str("the accounts file ") + file + " does not read";
    return false;
  }
  for (TextTreeNode& node : tree.nodes) {
    if (Compare(node.name, u"account")) continue;
    TextTreeNode* name = FindNode(node.nodes, u"name");
    TextTreeNode* password = FindNode(node.nodes, u"password");
    if (!name || !password) {
      error = "an account in the accounts file lacks its name or password";
      return false;
    }
    Account* a = add(name->value, password->value);
    if (!a) {
      error = Str("the account \"") + name->value + "\" is empty or given twice";
      return false;
    }
    // A negative number counts as 0, which means not kicked.
    if (TextTreeNode* kick = FindNode(node.nodes, u"kick")) a->kicked_hours = UInt(Max(TextInt(kick->value()), 0));
    if (TextTreeNode* banned = FindNode(node.nodes, u"banned")) a->banned = TextBool(banned->value());
    if (TextTreeNode* level = FindNode(node.nodes, u"level")) a->statistics.level = Byte(Mid(TextInt(level->value()), 0, 12));
    if (TextTreeNode* items = FindNode(node.nodes, u"items"))
      a->collection.assign(size_t(Mid(TextInt(items->value()), 0, 1 << 16)), 1);
    if (TextTreeNode* collected = FindNode(node.nodes, u"collected")) {
      // Ownership starts again from nothing, at the length that "items" may have set just above.
      // With items=665 and collected=`3 17 601`, 665 entries remain and three of them are 1.
      std::fill(a->collection.begin(), a->collection.end(), 0);
      for (const Str& id : Split(collected->value, ' ')) {
        if (!id.is()) continue;
        Int i = TextInt(id());
        if (i < 0 || i >= Int(a->collection.size())) {
          error = Str("the account \"") + name->value + "\" collects item " + id + ", which it does not hold";
          return false;
        }
        a->collection[size_t(i)] = 1;
      }
    }
    if (TextTreeNode* achieved = FindNode(node.nodes, u"achieved")) {
      if (!SeedAchievements(achieved->value, a->statistics)) {
        error = Str("the account \"") + name->value + "\" has an achievement that does not read: " + achieved->value;
        return false;
      }
    }
    if (TextTreeNode* avatar = FindNode(node.nodes, u"avatar")) {
      // The account is already added by now, so a failure here ends the load but leaves it in
      // place without an avatar.
      if (!createAvatar(*a, avatar->value, 1, Vec(1, 1, 1))) {
        error = Str("the avatar \"") + avatar->value + "\" is empty or given twice";
        return false;
      }
    }
  }
  return true;
}

} // namespace ZR
