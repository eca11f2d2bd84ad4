// The local world server's accounts: log-in, the avatar, and the account
// requests (sign-up, password change, recovery through the outbox).

#include "tools/world_server/world_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <unordered_map>

#include "core/cipher.h"
#include "core/file.h"
#include "core/memory.h"
#include "core/text_number.h"
#include "core/time.h"
#include "game/windows/account_rules.h"
#include "tools/world_server/world_server_session.h"

namespace ZR {

using namespace GameWire;

// Passwords match unit for unit: no collation, no case folding.
static Bool SamePassword(const Str& a, const Str& b) {
  return a.length() == b.length() && EqualMem(a(), b(), a.length() * Int(sizeof(Char)));
}

// A new account's or avatar's name meets the rule the log-in and avatar
// windows check before they send one (one word, no leading or trailing
// space, ...): a name that differs from another only by a space would read
// as that player in chat and over heads.
static Bool NameAllowed(const Str& name) { return gui::isValidName(name); }
static constexpr CChar8 NotAName[] = " (not a name: the log-in window's rule refuses it)";

// Past Options::account_cap, or past the sign-up rate of all connections
// together, a sign-up is refused; the reason goes to the log, since the
// protocol's refusals say only "failed" or "unknown". A sign-up that may
// be made takes its place in the rate.
Str WorldServer::signupRefused() {
  if (_accounts.count() >= _options.account_cap)
    return Str(" (not made: the world holds ") + _options.account_cap + " accounts, its cap)";
  if (!_signups.take(Time.curTimeMs()))
    return Str(" (not made: more than ") + TextReal(_signups.per_s, -3) + " sign-ups a second in all)";
  return {};
}

/******************************************************************************/
// Guessing: every try of a password or a security code for an account is
// judged in its turn, the account's and the server's, in the order the
// tries came; see Options::guess_delay_ms.

void WorldServer::forgetQuietRow(Account& a, UInt now) {
  // (A try judged in this pass may have been judged after `now` was read.)
  const Long quiet = Long(Options::GuessQuietCaps) * Max(_options.guess_delay_cap_ms, 1);
  if (a.wrong_tries && Int(now - a.last_wrong) >= quiet) a.wrong_tries = 0;
}

// The least time between two wrong tries judged at a rate; 0: no bound.
static UInt RateStep(Flt per_s) { return per_s > 0 ? UInt(std::ceil(1000 / per_s)) : 0; }

// An account with no wrong try in its row takes a try at once; after a
// wrong one, the tries that wait for it share its cooling, and the next
// comes no sooner than a guess_rate's step after it. The server takes the
// next try of any account a guess_total_rate's step after the last wrong
// one. A right try leaves both as they were.
Bool WorldServer::turnCame(Account& a, Int waiting, UInt now, UInt& at) {
  forgetQuietRow(a, now);
  at = now;
  if (a.wrong_tries) {
    UInt share = UInt(a.cooling_ms / Max(waiting, 1));
    UInt account_at = a.last_wrong + Max(share, RateStep(_options.guess_rate));
    if (Int(account_at - at) > 0) at = account_at;
  }
  if (_any_wrong) {
    UInt server_at = _last_wrong_anywhere + RateStep(_options.guess_total_rate);
    if (Int(server_at - at) > 0) at = server_at;
  }
  return at == now;
}

// A try is judged at once only when no other waits anywhere: one that came
// later never passes one that waits, whatever account each is for.
Bool WorldServer::waitForTurn(Session& s, Account& a, File& m) {
  if (_judging_held) return false;
  Bool others = false;
  for (auto& p : _sessions) others |= !p->closed && p->holding;
  UInt at;
  if (!others && turnCame(a, 1, Time.curTimeMs(), at)) return false;
  s.holding = true;
  s.held_try = bytesOf(m);
  s.held_for = &a;
  s.held_order = _next_hold++;
  return true;
}

Str WorldServer::wrongTryText(const Account& a) const {
  return Str(" (wrong: ") + a.wrong_tries + " in a row for the account, which cools for " + a.cooling_ms + " ms)";
}

Bool WorldServer::countWrong(Session& s, Account* cools) {
  UInt now = Time.curTimeMs();
  if (cools) {
    forgetQuietRow(*cools, now);
    Long delay = Min<Long>(Long(_options.guess_delay_ms) << Min(cools->wrong_tries, 30), _options.guess_delay_cap_ms);
    cools->wrong_tries++;
    cools->last_wrong = now;
    cools->cooling_ms = Int(Max<Long>(delay, 0));
    _any_wrong = true;
    _last_wrong_anywhere = now;
  }
  s.last_wrong = now;
  s.wrong_tries++;
  return _options.guesses_per_connection > 0 && s.wrong_tries >= _options.guesses_per_connection;
}

void WorldServer::answerWrong(Session& s, File& answer, Bool last) {
  send(s, answer);
  if (last) close(s, Str() + _options.guesses_per_connection + " wrong passwords or codes on one connection");
}

// The held tries in their order, and how many wait for each account.
std::vector<WorldServer::Session*> WorldServer::heldInOrder(std::unordered_map<const Account*, Int>& waiting) const {
  std::vector<Session*> held;
  for (auto& p : _sessions)
    if (!p->closed && p->holding) {
      held.push_back(p.get());
      waiting[p->held_for]++;
    }
  std::sort(held.begin(), held.end(), [](auto* a, auto* b) { return a->held_order < b->held_order; });
  return held;
}

void WorldServer::releaseHeld(UInt now) {
  std::unordered_map<const Account*, Int> waiting;
  for (Session* s : heldInOrder(waiting)) {
    Int& w = waiting[s->held_for];
    UInt at;
    if (s->closed || !turnCame(*s->held_for, w, now, at)) continue;
    w--;
    std::vector<Byte> bytes = std::move(s->held_try);
    s->holding = false;
    s->held_try.clear();
    s->held_for = nullptr;
    _source = &quotaOf(*s);
    // Nothing is read from a session while its try waits, so it is still
    // logging in: a try is never judged for a session in the world.
    if (s->stage != Stage::Login) {
      close(*s, "a held try outlived its session's log-in");
    } else {
      File m(bytes.data(), Int(bytes.size()));
      Byte id = m.getByte();
      _judging_held = true;
      if (id == msgLogin) onLogin(*s, m);
      else onAccount(*s, m);
      _judging_held = false;
    }
    _source = nullptr;
    _more = true;  // what it sent after the try waits in its link, not in its socket
  }
}

Int WorldServer::heldWait(UInt now, Int wait_ms) {
  std::unordered_map<const Account*, Int> waiting;
  for (Session* s : heldInOrder(waiting)) {
    UInt at;
    if (turnCame(*s->held_for, waiting[s->held_for], now, at)) return 0;
    wait_ms = Min(wait_ms, Int(at - now));
  }
  return wait_ms;
}

void WorldServer::onLogin(Session& s, File& m) {
  Str name = m.getStr(), password = m.getStr();
  Account* a = _accounts.find(name);
  if (a && waitForTurn(s, *a, m)) return;
  Byte result;
  Str made;
  if (!a) {
    // A dome's owner is an account: its name is not free for the taking.
    Bool may = _options.open_signup && !ownsADome(name) && NameAllowed(name);
    Str full = may ? signupRefused() : Str();
    a = may && !full.is() ? _accounts.add(name, password) : nullptr;
    result = a ? LoginNoAvatar : LoginUnknownName;
    if (a) made = " (a new account)";
    else if (_options.open_signup && !NameAllowed(name)) made = NotAName;
    else made = full;
  } else if (!SamePassword(a->password, password)) {
    result = LoginWrongPassword;
  } else if (a->banned) {
    result = LoginBanned;
  } else if (a->kicked_hours) {
    result = LoginKicked;
  } else {
    result = a->has_avatar ? LoginAccepted : LoginNoAvatar;
  }

  File answer;
  PutLoginResult(answer, result, result == LoginKicked ? a->kicked_hours : 0);
  Bool wrong = result == LoginWrongPassword;
  Str line = Str("log-in ") + Quoted(name) + ": result " + result + made;
  if (result == LoginKicked) line += Str(" (") + a->kicked_hours + " hours)";
  if (wrong) {
    Bool last = countWrong(s, a);
    log(s, line + wrongTryText(*a));
    return answerWrong(s, answer, last);
  }
  send(s, answer);
  log(s, line);
  if (result != LoginAccepted && result != LoginNoAvatar) return;

  // One session per account: an earlier one gives way.
  for (auto& p : _sessions)
    if (p.get() != &s && p->account == a) close(*p, "its account logged in again");
  s.account = a;
  s.stage = result == LoginAccepted ? Stage::Entry : Stage::Avatar;
  s.logged_in = Time.curTimeMs();
  sendStatistics(s);
}

void WorldServer::sendStatistics(Session& s) {
  File m;
  PutStatisticsRecord(m, s.account->statistics);
  send(s, m);
}

void WorldServer::onCreateCharacter(Session& s, File& m) {
  Str name = m.getStr();
  Flt size;
  Vec colour;
  m.get(size);
  m.get(colour);
  // "Taken" is the only refusal the protocol has for a name.
  Bool allowed = NameAllowed(name);
  if (!allowed || !_accounts.createAvatar(*s.account, name, size, colour)) {
    File answer;
    PutNameTaken(answer);
    send(s, answer);
    return log(s, Str("avatar name ") + Quoted(name) + (allowed ? " is taken" : Str(" refused") + NotAName));
  }
  log(s, Str("avatar ") + Quoted(name) + " made");
  enterWorld(s);
}


// "Sent" only once the line is on the disk, whole: a full or failing disk
// refuses it at the write or the close, and a line written in part (a disk
// that fills on its way, a file size limit) is cut off again, so that the
// outbox holds whole lines only. The codes let anyone who reads them reset
// a password, so an outbox file is its owner's alone (0600) before a line
// goes in, whatever mode it had; one whose mode can not be changed takes
// no code. (Not a file, such as /dev/null, keeps its mode.)
static Bool AppendWhole(const std::string& file, const std::string& line) {
  int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  struct stat before;
  if (fstat(fd, &before) != 0 ||
      (S_ISREG(before.st_mode) && (before.st_mode & 07777) != 0600 && fchmod(fd, 0600) != 0)) {
    ::close(fd);
    return false;
  }
  Bool whole = ::write(fd, line.data(), line.size()) == ssize_t(line.size());
  if (::close(fd) != 0) whole = false;
  if (!whole && S_ISREG(before.st_mode) && ::truncate(file.c_str(), before.st_size) != 0) {
    // Nothing more to try: the answer says the code was not sent.
  }
  return whole;
}

// Accounts are made, their passwords changed, and forgotten passwords reset
// with a five-digit security code. The stand-in mails nothing: each code is
// appended to its outbox file as one line "address code", where tests and
// a developer read it. No password or code
// reaches the log.
void WorldServer::onAccount(Session& s, File& m) {
  Byte request = m.getByte();
  Byte result = AccountRecoverFailed;
  Account* tried = nullptr;  // the account whose password or code was tried wrong
  Bool wrong = false;        // a wrong password or code, or a code that was spent or expired
  Str why;                   // what the log adds to the answer
  UInt now = Time.curTimeMs();
  switch (request) {
    case AccountRegister: {
      Str name = m.getStr(), email = m.getStr(), password = m.getStr();
      if (!NameAllowed(name)) {
        result = AccountRegisterFailed;
        log(s, Str("account ") + Quoted(name) + " refused" + NotAName);
      } else if (_accounts.find(name) || ownsADome(name)) result = AccountLoginTaken;
      else if (_accounts.findEmail(email)) result = AccountEmailTaken;
      else if (Str full = signupRefused(); full.is()) {
        result = AccountRegisterFailed;
        log(s, Str("account ") + Quoted(name) + " refused" + full);
      } else if (_accounts.add(name, password, email)) result = AccountReady;
      else result = AccountRegisterFailed;
    } break;
    case AccountChangePassword: {
      Str name = m.getStr(), old_password = m.getStr(), password = m.getStr();
      Account* a = _accounts.find(name);
      if (a && waitForTurn(s, *a, m)) return;
      if (!a) result = AccountUnknownLogin;
      else if (Compare(a->password(), old_password(), true) || a->password.length() != old_password.length()) {
        result = AccountWrongPassword;
        tried = a;
        wrong = true;
      } else {
        a->password = password;
        result = AccountPasswordChanged;
      }
    } break;
    case AccountRequestCode: {
      Str email = m.getStr();
      Account* a = _accounts.findEmail(email);
      if (!a) {
        result = AccountNoSuchEmail;
        break;
      }
      UInt random;
      RandomBytes(&random, sizeof(random));
      a->recovery_code = Str() + Int(10000 + random % 90000);
      a->code_wrong = 0;
      a->code_sent = now;
      a->code_spent = false;
      std::string line = std::string(Str8(email)()) + " " + std::string(Str8(a->recovery_code)()) + "\n";
      if (AppendWhole(_options.outbox, line)) {
        result = AccountCodeSent;
      } else {
        a->recovery_code.del();
        result = AccountRecoverFailed;
        log(s, "the outbox refused a security code");
      }
    } break;
    case AccountResetPassword: {
      Str name = m.getStr(), code = m.getStr(), password = m.getStr();
      Account* a = _accounts.find(name);
      if (a && waitForTurn(s, *a, m)) return;
      if (a && a->recovery_code.is() && now - a->code_sent >= UInt(_options.code_lifetime_ms)) {
        a->recovery_code.del();
        a->code_spent = true;
        why = Str(" (its code expired ") + _options.code_lifetime_ms + " ms after it was sent)";
      }
      if (!a || (!a->recovery_code.is() && !a->code_spent)) result = AccountNotLinked;
      else if (!a->recovery_code.is()) {
        // The code typed is not correct (any more): the player asks for another.
        result = AccountWrongCode;
        wrong = true;
        if (!why.is()) why = " (its code was spent or expired)";
      } else if (a->recovery_code.length() != code.length() || Compare(a->recovery_code(), code(), true)) {
        result = AccountWrongCode;
        tried = a;
        wrong = true;
        if (++a->code_wrong >= _options.code_tries) {
          a->recovery_code.del();
          a->code_spent = true;
          why = Str(" (a wrong code: its code spent after ") + a->code_wrong + " wrong tries)";
        } else {
          why = Str(" (a wrong code: ") + a->code_wrong + " of the " + _options.code_tries + " that spend it)";
        }
      } else {
        a->password = password;
        a->recovery_code.del();
        a->code_spent = false;
        result = AccountPasswordReset;
      }
    } break;
    default: break;
  }
  File answer;
  PutAccountResult(answer, result);
  Bool last = wrong && countWrong(s, tried);
  if (tried) why += wrongTryText(*tried);
  // The line first: a connection's last wrong try closes it.
  log(s, Str("account request ") + request + " answered " + result + why);
  if (wrong) return answerWrong(s, answer, last);
  send(s, answer);
}


} // namespace ZR
