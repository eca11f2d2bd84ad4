// What a peer that knows an account's name (and e-mail address) can make of
// guessing: every try of a password or security code waits its account's
// turn, in the order the tries came, and nothing more is read from its
// connection meanwhile; a wrong one makes the account cool, the tries that
// wait share the cooling, and an account, and all of them together, have a
// rate of wrong tries whatever the connections; a security code is spent
// by a few wrong tries and expires; a connection that keeps guessing is
// closed, and one that only guessed wrong gives its place to a waiting
// one; and the owner, who knows the password, still logs in. Each bound is
// set low by its option.

#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "raw_client.h"
#include "world_server_process.h"

using namespace ZR;
using namespace ZR::Test;

namespace {

using Clock = std::chrono::steady_clock;

Int MsSince(Clock::time_point t) {
  return Int(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count());
}

// Ann's right password; no guesser's list holds it.
constexpr char16_t Right[] = u"Right1234";
const std::string Ann = "account={name=Ann password=Right1234}\n";

Bytes Login(const std::u16string& name, const std::u16string& password) {
  return Cat(Cat(Bytes{3}, StrField(name.c_str())), StrField(password.c_str()));
}
Bytes Reset(const std::u16string& name, const std::u16string& code, const std::u16string& password) {
  return Cat(Cat(Cat(Bytes{45, 13}, StrField(name.c_str())), StrField(code.c_str())), StrField(password.c_str()));
}
Bytes RequestCode(const char16_t* email) { return Cat(Bytes{45, 10}, StrField(email)); }
Bytes Register(const char16_t* name, const char16_t* email) {
  return Cat(Cat(Cat(Bytes{45, 0}, StrField(name)), StrField(email)), StrField(u"Secret123"));
}

Bool Keyed(RawClient& c, const WorldServerProcess& server) {
  return c.open(server.port()).size() == 38 && c.version() && c.session();
}

std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The code the outbox holds last for an address.
std::string LastCode(const WorldServerProcess& server, const std::string& email) {
  std::string outbox = server.outbox();
  size_t at = outbox.rfind(email + " ");
  return at == std::string::npos ? std::string() : outbox.substr(at + email.size() + 1, 5);
}

// Guessing threads, stopped and joined however the test ends (a failed
// assertion returns while they run); made after the server, so gone first.
struct GuessingThreads {
  std::atomic<Bool> going{true};
  std::vector<std::thread> threads;
  ~GuessingThreads() { stop(); }
  void stop() {
    going = false;
    for (std::thread& t : threads)
      if (t.joinable()) t.join();
  }
};

// A code that is not `right`.
std::u16string WrongCode(const std::string& right, Int n) {
  Int v = 10000 + n;
  if (std::to_string(v) == right) v++;
  return Wide(std::to_string(v));
}

} // namespace

// Each wrong password in a row cools the account for twice as long as the
// one before, up to the cap: the next try for it, from any connection,
// waits for the cooling (never less), the owner's too, and is then judged:
// the right password gets in. A right password leaves the row as it was
// (the owner's log-ins would else shorten the guessers' coolings); a quiet
// spell of four caps ends it.
TEST(WorldServerGuessing, WrongPasswordsCoolTheAccountForLongerEachTimeUpToTheCap) {
  constexpr Int Delay = 100, Cap = 400;
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--guess-delay", Delay).limit("--guess-delay-cap", Cap)
                                .limit("--guess-rate", 0).limit("--guesses-per-connection", 0));
  RawClient guesser, owner;
  ASSERT_TRUE(Keyed(guesser, server));
  ASSERT_TRUE(Keyed(owner, server));
  const Int began[] = {100, 200, 400, 400, 400};  // the cooling each wrong try begins
  auto previous = Clock::now(), sent = previous;
  for (Int i = 0; i < 5; i++) {
    previous = sent;
    sent = Clock::now();
    EXPECT_EQ(guesser.ask(Login(u"Ann", u"Guess" + Wide(std::to_string(i)))), (Bytes{3, 1})) << i;
    // The first is judged at once; each other one the cooling after the one
    // before it, judged after it was sent. (Less a millisecond or two: the
    // two clocks count whole milliseconds apart.)
    if (i) {
      EXPECT_GE(MsSince(previous), began[i - 1] - 2) << "the try waited for the cooling, " << i;
    }
    EXPECT_TRUE(server.waitLog(std::to_string(i + 1) + " in a row for the account, which cools for " +
                               std::to_string(began[i]) + " ms"))
        << server.log();
  }
  // The owner's try comes while the account cools after the fifth (judged
  // after `sent`): it waits for the rest of the cooling and gets in.
  EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6}));
  EXPECT_GE(MsSince(sent), Cap - 2) << "the owner's try waited for the cooling";
  // The row goes on: the next wrong try makes six.
  RawClient again;
  ASSERT_TRUE(Keyed(again, server));
  EXPECT_EQ(again.login(u"Ann", u"Guess5"), (Bytes{3, 1}));
  EXPECT_TRUE(server.waitLog("6 in a row for the account, which cools for 400 ms")) << server.log();
  // Four caps without a wrong try end it: the next cools for the least.
  std::this_thread::sleep_for(std::chrono::milliseconds(4 * Cap + 100));
  EXPECT_EQ(again.login(u"Ann", u"Guess6"), (Bytes{3, 1}));
  EXPECT_TRUE(server.waitLogWhere([](const std::string& log) {
    const std::string first = "1 in a row for the account, which cools for 100 ms";
    size_t at = log.find(first);
    return at != std::string::npos && log.find(first, at + 1) != std::string::npos;
  })) << server.log();
}

// Guessers on many connections at once: the tries that wait share the
// account's cooling, so each connection has one try a cooling, and the
// owner's try among them gets in however long the guessing goes on. So the
// tries judged in a stretch of time are bounded by the connections times
// the coolings in it, whatever the guessers send.
TEST(WorldServerGuessing, GuessingAPasswordFromManyConnectionsIsBoundedAndTheOwnerStillLogsIn) {
  constexpr Int Delay = 100, Cap = 400, Guessers = 8, GuessMs = 2500;
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--guess-delay", Delay).limit("--guess-delay-cap", Cap)
                                .limit("--guesses-per-connection", 0));
  std::atomic<Long> answered{0}, taken{0};
  GuessingThreads guessers;
  auto began = Clock::now();
  for (Int g = 0; g < Guessers; g++)
    guessers.threads.emplace_back([&, g] {
      RawClient c;
      if (!Keyed(c, server)) return;
      for (Int i = 0; guessers.going; i++) {
        Bytes answer = c.ask(Login(u"Ann", Wide("Guess" + std::to_string(g) + "x" + std::to_string(i))));
        if (answer.empty()) return;
        answered++;
        taken += answer != Bytes{3, 1};
      }
    });
  std::this_thread::sleep_for(std::chrono::milliseconds(GuessMs));  // the stretch the guessing lasts: its length is measured
  RawClient owner;
  ASSERT_TRUE(Keyed(owner, server));
  EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6})) << "the owner logs in while the guessing goes on";
  guessers.stop();
  const Int elapsed = MsSince(began);
  EXPECT_EQ(taken.load(), 0);
  // One try a connection when the guessing begins, then one a cooling, a
  // cooling lasting the cap once a few were wrong (the first ones shorter:
  // Delay, 2 Delay, ...); the last round's answers besides.
  const Long bound = Long(Guessers) * (2 + elapsed / Cap + 3);
  EXPECT_GT(answered.load(), 0);
  EXPECT_LE(answered.load(), bound) << "in " << elapsed << " ms";
}

// A connection is closed with its N-th wrong password or code, once it has
// its answer.
TEST(WorldServerGuessing, AConnectionThatKeepsGuessingIsClosed) {
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--guess-delay", 1).limit("--guess-delay-cap", 1)
                                .limit("--guesses-per-connection", 3));
  RawClient c;
  ASSERT_TRUE(Keyed(c, server));
  EXPECT_EQ(c.login(u"Ann", u"Guess0"), (Bytes{3, 1}));
  EXPECT_EQ(c.ask(Reset(u"Ann", u"12345", u"Taken1234")), (Bytes{45, 14})) << "no code was sent: nothing to guess";
  EXPECT_EQ(c.ask(Cat(Cat(Cat(Bytes{45, 5}, StrField(u"Ann")), StrField(u"Guess1")), StrField(u"Taken1234"))),
            (Bytes{45, 7}));
  EXPECT_EQ(c.login(u"Ann", u"Guess2"), (Bytes{3, 1})) << "the last wrong try is answered";
  EXPECT_TRUE(server.waitLog("[1] closed: 3 wrong passwords or codes on one connection")) << server.log();
  EXPECT_TRUE(c.next(2000).empty());
  RawClient owner;
  ASSERT_TRUE(Keyed(owner, server));
  EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6}));
}

// A security code is spent by a few wrong tries, from any connections: the
// right code is then refused as not correct, and so is a code past its
// lifetime; a fresh code, used in time, resets the password. Guessers on
// many connections, the right code among their guesses after the others,
// take nothing.
TEST(WorldServerGuessing, ACodeIsSpentByWrongTriesFromAnyConnectionAndExpires) {
  constexpr Int Lifetime = 1500;
  WorldServerProcess server(ServerOptions().limit("--code-tries", 3).limit("--code-lifetime", Lifetime)
                                .limit("--guess-delay", 20).limit("--guess-delay-cap", 50).limit("--guesses-per-connection", 0));
  RawClient owner;
  ASSERT_TRUE(Keyed(owner, server));
  ASSERT_EQ(owner.ask(Register(u"Newbie", u"new@y.z")), (Bytes{45, 3}));
  ASSERT_EQ(owner.ask(RequestCode(u"new@y.z")), (Bytes{45, 11}));
  const std::string right = LastCode(server, "new@y.z");
  ASSERT_EQ(right.size(), 5u) << server.outbox();

  // Ten guessers at once, each with a wrong code; then the right one.
  std::vector<std::thread> guessers;
  std::atomic<Long> refused{0};
  for (Int g = 0; g < 10; g++)
    guessers.emplace_back([&, g] {
      RawClient c;
      if (Keyed(c, server) && c.ask(Reset(u"Newbie", WrongCode(right, g), u"Taken1234")) == Bytes{45, 15}) refused++;
    });
  for (std::thread& t : guessers) t.join();
  EXPECT_EQ(refused.load(), 10);
  RawClient late;
  ASSERT_TRUE(Keyed(late, server));
  EXPECT_EQ(late.ask(Reset(u"Newbie", Wide(right), u"Taken1234")), (Bytes{45, 15})) << "spent by the wrong ones";
  std::string log = server.log();
  size_t wrong_judged = 0;
  for (size_t at = log.find("(a wrong code"); at != std::string::npos; at = log.find("(a wrong code", at + 1)) wrong_judged++;
  EXPECT_EQ(wrong_judged, 3u) << "three tries were judged against the code, the rest found it spent\n" << log;
  EXPECT_NE(log.find("its code spent after 3 wrong tries"), std::string::npos) << log;

  // A new code, used after its lifetime: refused, as not correct.
  ASSERT_EQ(owner.ask(RequestCode(u"new@y.z")), (Bytes{45, 11}));
  const std::string expired = LastCode(server, "new@y.z");
  std::this_thread::sleep_for(std::chrono::milliseconds(Lifetime + 100));  // past the lifetime, which the server counts from before its answer
  EXPECT_EQ(owner.ask(Reset(u"Newbie", Wide(expired), u"Taken1234")), (Bytes{45, 15}));
  EXPECT_TRUE(server.waitLog("(its code expired 1500 ms after it was sent)")) << server.log();

  // A new code used in time resets the password; it serves once.
  ASSERT_EQ(owner.ask(RequestCode(u"new@y.z")), (Bytes{45, 11}));
  const std::string fresh = LastCode(server, "new@y.z");
  EXPECT_EQ(owner.ask(Reset(u"Newbie", Wide(fresh), u"Mine12345")), (Bytes{45, 17}));
  EXPECT_EQ(owner.ask(Reset(u"Newbie", Wide(fresh), u"Again1234")), (Bytes{45, 14}));
  RawClient in;
  ASSERT_TRUE(Keyed(in, server));
  EXPECT_EQ(in.login(u"Newbie", u"Mine12345"), (Bytes{3, 6}));
  EXPECT_EQ(server.log().find("Taken1234"), std::string::npos);
}

// The wait for an account's turn is a timer of the server's one loop, not a
// sleep: while a guesser's next try waits, a player in the world is
// answered, and so is another account's log-in.
TEST(WorldServerGuessing, ATrysWaitHoldsNobodyElseBack) {
  WorldServerProcess server(ServerOptions().openSignup().accounts(Ann).limit("--guess-delay", 60000).limit("--guess-delay-cap", 60000));
  RawClient player, guesser, other;
  ASSERT_TRUE(player.enter(server.port(), u"Player"));
  ASSERT_TRUE(Keyed(guesser, server));
  ASSERT_TRUE(Keyed(other, server));
  EXPECT_EQ(guesser.login(u"Ann", u"Guess0"), (Bytes{3, 1}));
  ASSERT_TRUE(server.waitLog("1 in a row for the account, which cools for 60000 ms")) << server.log();
  guesser.sendMessage(Login(u"Ann", u"Guess1"));
  // The statistics lines say which sessions have a try waiting.
  ASSERT_TRUE(server.waitLogWhere([&](const std::string&) {
    server.signal(SIGUSR1);
    return server.waitLogWhere(
        [](const std::string& log) {
          for (size_t at = log.find("[2] sent "); at != std::string::npos; at = log.find("[2] sent ", at + 1))
            if (log.substr(at, log.find('\n', at) - at).find(", a try waiting its turn") != std::string::npos) return true;
          return false;
        },
        100);
  })) << server.log();
  const Bytes check = Cat(Bytes{35}, StrField(u"Band"));
  player.sendMessage(check);
  EXPECT_EQ(player.nextStarting({35}), Cat(check, Bytes{1}));
  EXPECT_EQ(other.login(u"Other", u"pw"), (Bytes{3, 6}));
  EXPECT_TRUE(guesser.next(0).empty()) << "the try still waits";
}

// A client that writes its tries at once (a pipeline) meets the bounds of
// one that waits for each answer: nothing more is read from a connection
// while its try waits its turn, so each try is judged in its turn and
// answered in the order sent, and what follows a waiting try (another
// request, the right password) is answered after it.
TEST(WorldServerGuessing, TriesSentInOneWriteAreEachJudgedAndAnsweredInTheirOrder) {
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--guess-delay", 20).limit("--guess-delay-cap", 40)
                                .limit("--guess-rate", 100).limit("--guesses-per-connection", 0));
  RawClient c;
  ASSERT_TRUE(Keyed(c, server));
  std::vector<Bytes> write;
  for (Int i = 0; i < 9; i++) write.push_back(Login(u"Ann", Wide("Guess" + std::to_string(i))));
  write.push_back(RequestCode(u"nobody@y.z"));
  write.push_back(Login(u"Ann", Right));
  ASSERT_TRUE(c.sendTogether(write));
  for (Int i = 0; i < 9; i++) EXPECT_EQ(c.next(), (Bytes{3, 1})) << "try " << i;
  EXPECT_EQ(c.next(), (Bytes{45, 12})) << "the request sent after the tries is answered after them";
  EXPECT_EQ(c.next(), (Bytes{3, 6})) << "and the right password last";
  ASSERT_TRUE(server.waitLog("log-in \"Ann\": result 6")) << server.log();
  const std::string log = server.log();
  size_t at = 0;
  for (Int i = 1; i <= 9; i++) {
    at = log.find("log-in \"Ann\": result 1 (wrong: " + std::to_string(i) + " in a row", at);
    ASSERT_NE(at, std::string::npos) << "the " << i << "th wrong try judged in its order\n" << log;
  }
  EXPECT_LT(at, log.find("account request 10 answered 12")) << log;
  EXPECT_LT(log.find("account request 10 answered 12"), log.find("log-in \"Ann\": result 6")) << log;
}

// Wrong passwords for many accounts in one write: the connection is closed
// with its tenth, each of the ten answered first, and nothing after it is
// judged.
TEST(WorldServerGuessing, TriesForManyAccountsInOneWriteMeetTheBoundOfTheConnection) {
  constexpr Int Accounts = 48, PerConnection = 10;
  std::string seeds;
  for (Int i = 0; i < Accounts; i++) seeds += "account={name=Acc" + std::to_string(i) + " password=Right1234}\n";
  WorldServerProcess server(ServerOptions().accounts(seeds).limit("--guess-total-rate", 200)
                                .limit("--guesses-per-connection", PerConnection));
  RawClient c;
  ASSERT_TRUE(Keyed(c, server));
  std::vector<Bytes> write;
  for (Int i = 0; i < Accounts; i++) write.push_back(Login(Wide("Acc" + std::to_string(i)), u"Guess"));
  ASSERT_TRUE(c.sendTogether(write));
  for (Int i = 0; i < PerConnection; i++) EXPECT_EQ(c.next(), (Bytes{3, 1})) << "try " << i;
  EXPECT_TRUE(c.next().empty()) << "closed after its last answer";
  ASSERT_TRUE(server.waitLog("[1] closed: 10 wrong passwords or codes on one connection")) << server.log();
  const std::string log = server.log();
  size_t judged = 0;
  for (size_t at = log.find(": result 1 (wrong"); at != std::string::npos; at = log.find(": result 1 (wrong", at + 1)) judged++;
  EXPECT_EQ(judged, size_t(PerConnection)) << log;
  EXPECT_EQ(log.find("log-in \"Acc10\""), std::string::npos) << "nothing after the tenth is judged\n" << log;
}

// A guess that waits its turn, followed in the same write by a log-in to
// the sender's own account and its entry: the guess is judged first, while
// its session still logs in, and only then is the log-in read. A guess is
// never judged for a session in the world, so the guesses that wait are
// bounded by the places of sessions logging in, not by the guesser's
// accounts.
TEST(WorldServerGuessing, AWaitingGuessIsJudgedBeforeTheLogInThatFollowsIt) {
  WorldServerProcess server(ServerOptions().accounts(Ann + "account={name=Mal password=Mal12345 avatar=Mal}\n")
                                .limit("--guess-delay", 300).limit("--guess-delay-cap", 300).limit("--guess-rate", 0));
  RawClient c;
  ASSERT_TRUE(Keyed(c, server));
  const Bytes enter = {6, 1, 127, 0, 0, 1, 0x34, 0x12};
  ASSERT_TRUE(c.sendTogether({Login(u"Ann", u"Guess0"), Login(u"Ann", u"Guess1"), Login(u"Mal", u"Mal12345"), enter}));
  EXPECT_EQ(c.next(), (Bytes{3, 1}));
  EXPECT_EQ(c.next(), (Bytes{3, 1})) << "the waiting guess is answered before the log-in after it";
  EXPECT_EQ(c.next(), (Bytes{3, 2}));
  EXPECT_EQ(c.next()[0], 34) << "the statistics record";
  EXPECT_EQ(c.next()[0], 6) << "the entry";
  ASSERT_TRUE(server.waitLog("entered the world as \"Mal\"")) << server.log();
  const std::string log = server.log();
  const size_t second = log.find("log-in \"Ann\": result 1 (wrong: 2 in a row");
  ASSERT_NE(second, std::string::npos) << log;
  EXPECT_LT(second, log.find("log-in \"Mal\": result 2")) << log;
  EXPECT_EQ(log.find("log-in \"Ann\"", second + 1), std::string::npos) << log;
}

// The wait for an account's turn is the server's, not the client's: a
// try that waits past its connection's log-in deadline is still judged,
// and the owner's gets in.
TEST(WorldServerGuessing, ATryWaitingItsTurnOutlastsTheLogInDeadline) {
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--login-timeout", 300).limit("--guess-delay", 1500)
                                .limit("--guess-delay-cap", 1500).limit("--guess-rate", 0));
  RawClient guesser, owner;
  ASSERT_TRUE(Keyed(guesser, server));
  ASSERT_TRUE(Keyed(owner, server));
  EXPECT_EQ(guesser.login(u"Ann", u"Guess0"), (Bytes{3, 1}));
  EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6})) << server.log();
  EXPECT_TRUE(server.waitLog("[1] closed: not in the world within 300 ms")) << "the guesser's deadline holds\n" << server.log();
  EXPECT_EQ(server.log().find("[2] closed"), std::string::npos) << server.log();
}

// A connection whose every try was wrong gives its place to one that waits
// behind the cap of sessions not in the world; one that asked for
// something else keeps its own.
TEST(WorldServerGuessing, AConnectionThatOnlyGuessedWrongGivesItsPlaceToAWaitingOne) {
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--unlogged-cap", 2).limit("--login-idle", 600000)
                                .limit("--guesses-per-connection", 0));
  RawClient guesser, asker, owner;
  ASSERT_TRUE(Keyed(guesser, server));
  ASSERT_TRUE(Keyed(asker, server));
  EXPECT_EQ(guesser.login(u"Ann", u"Guess0"), (Bytes{3, 1}));
  EXPECT_EQ(asker.ask(RequestCode(u"nobody@y.z")), (Bytes{45, 12}));
  ASSERT_TRUE(Keyed(owner, server)) << "taken in the guesser's place\n" << server.log();
  EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6}));
  EXPECT_TRUE(server.waitLog("[1] closed: held a place with 1 wrong try and no right one while a connection waited "
                             "(the 2 sessions not in the world the cap allows)"))
      << server.log();
  EXPECT_TRUE(guesser.next().empty());
  EXPECT_EQ(asker.ask(RequestCode(u"other@y.z")), (Bytes{45, 12})) << "the asker keeps its place";
}

namespace {

// The log's judged wrong log-ins: in all, and for each account.
struct Judged {
  Long all = 0;
  std::map<std::string, Long> by_account;
};
Judged WrongLogIns(const std::string& log, size_t from = 0, size_t to = std::string::npos) {
  Judged j;
  const std::string mark = ": result 1 (wrong";
  for (size_t at = log.find(mark, from); at != std::string::npos && at < to; at = log.find(mark, at + 1)) {
    size_t name = log.rfind("log-in \"", at);
    if (name == std::string::npos) continue;
    name += 8;
    j.all++;
    j.by_account[log.substr(name, log.find('"', name) - name)]++;
  }
  return j;
}

} // namespace

// Guessers on more connections than the server takes at once, beside the
// owner, who tries now and then from a fresh connection as a person would:
// the wrong tries judged stay within the account's rate and the server's,
// however many connections guess, and each of the owner's tries gets in,
// behind a bounded number of the guessers' (their connections ahead of its
// own, each with a try or two). Once for guessers of the owner's account,
// once for guessers that go round many.
TEST(WorldServerGuessing, GuessersOnManyConnectionsMeetTheRatesAndTheOwnerStillGetsIn) {
  constexpr Int Cap = 6, Guessers = 16, Rate = 10, Total = 25, OwnerTries = 3;
  const struct {
    const char* what;
    Int accounts;  // Ann and Acc1.. the guessers go round
  } cases[] = {{"one account", 1}, {"many accounts", 24}};
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::vector<std::u16string> names = {u"Ann"};
    std::string seeds = Ann;
    for (Int i = 1; i < k.accounts; i++) {
      names.push_back(Wide("Acc" + std::to_string(i)));
      seeds += "account={name=Acc" + std::to_string(i) + " password=Right1234}\n";
    }
    WorldServerProcess server(ServerOptions().accounts(seeds).limit("--unlogged-cap", Cap).limit("--guess-rate", Rate)
                                  .limit("--guess-total-rate", Total).limit("--guess-delay", 50).limit("--guess-delay-cap", 200)
                                  .limit("--guesses-per-connection", 0).limit("--log-rate", 0).limit("--log-total-rate", 0));
    std::atomic<Long> taken{0};
    GuessingThreads guessers;
    auto began = Clock::now();
    for (Int g = 0; g < Guessers; g++)
      guessers.threads.emplace_back([&, g] {
        for (Int i = 0; guessers.going; i++) {
          RawClient c;  // a fresh connection each time the server closes one
          if (!Keyed(c, server)) continue;
          for (; guessers.going; i++) {
            Bytes answer = c.ask(Login(names[size_t(g + i) % names.size()], Wide("Guess" + std::to_string(i))));
            if (answer.empty()) break;
            taken += answer != Bytes{3, 1};
          }
        }
      });
    for (Int o = 0; o < OwnerTries; o++) {
      const size_t from = server.log().size();
      RawClient owner;
      if (!Keyed(owner, server)) {
        ADD_FAILURE() << "the owner's connection " << o << " was not taken";
        continue;
      }
      EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6})) << "the owner's try " << o;
      const std::string log = server.log();
      const Long ahead = WrongLogIns(log, from, log.find("log-in \"Ann\": result 6", from)).all;
      EXPECT_LE(ahead, 2 * Guessers) << "wrong tries judged between the owner's connecting and its log-in, try " << o;
    }
    guessers.stop();
    const std::string log = server.log();
    const Dbl seconds = std::chrono::duration<Dbl>(Clock::now() - began).count();
    EXPECT_EQ(taken.load(), 0);
    // One at once, then one a rate's step at the most (whole milliseconds).
    const Judged judged = WrongLogIns(log);
    EXPECT_GT(judged.all, 0);
    EXPECT_LE(judged.all, 1 + Long(Total * seconds)) << "in " << seconds << " s";
    for (const auto& [name, n] : judged.by_account) EXPECT_LE(n, 1 + Long(Rate * seconds)) << name << " in " << seconds << " s";
    EXPECT_NE(log.find("and no right one while a connection waited"), std::string::npos) << "guessers gave their places";
  }
}
