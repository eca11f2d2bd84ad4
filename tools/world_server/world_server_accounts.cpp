// The local world server's accounts: log-in, the avatar, and the account
// requests (sign-up, password change, recovery through the outbox).

#include "tools/world_server/world_server.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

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

void WorldServer::onLogin(Session& s, File& m) {
  Str name = m.getStr(), password = m.getStr();
  Account* a = _accounts.find(name);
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
  send(s, answer);
  Str line = Str("log-in ") + Quoted(name) + ": result " + result + made;
  if (result == LoginKicked) line += Str(" (") + a->kicked_hours + " hours)";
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
      if (!a) result = AccountUnknownLogin;
      else if (Compare(a->password(), old_password(), true) || a->password.length() != old_password.length())
        result = AccountWrongPassword;
      else {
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
      if (!a || !a->recovery_code.is()) result = AccountNotLinked;
      else if (a->recovery_code.length() != code.length() || Compare(a->recovery_code(), code(), true))
        result = AccountWrongCode;
      else {
        a->password = password;
        a->recovery_code.del();
        result = AccountPasswordReset;
      }
    } break;
    default: break;
  }
  File answer;
  PutAccountResult(answer, result);
  send(s, answer);
  log(s, Str("account request ") + request + " answered " + result);
}


} // namespace ZR
