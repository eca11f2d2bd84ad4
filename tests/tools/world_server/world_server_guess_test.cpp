// What a peer that knows an account's name (and e-mail address) can make of
// guessing: every wrong password or security code makes the account cool,
// so that tries for it, from any connection, are judged one cooling apart;
// a security code is spent by a few wrong tries and expires; a connection
// that keeps guessing is closed; and the owner, who knows the password,
// still logs in. Each bound is set low by its option.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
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

// A code that is not `right`.
std::u16string WrongCode(const std::string& right, Int n) {
  Int v = 10000 + n;
  if (std::to_string(v) == right) v++;
  return Wide(std::to_string(v));
}

} // namespace

// Each wrong password in a row cools the account for twice as long as the
// one before, up to the cap; the answer to a wrong try waits for the
// cooling (never less), and so does any other try meanwhile, the owner's
// too: it is then judged, and the right password gets in.
TEST(WorldServerGuessing, WrongPasswordsCoolTheAccountForLongerEachTimeUpToTheCap) {
  WorldServerProcess server(
      ServerOptions().accounts(Ann).limit("--guess-delay", 200).limit("--guess-delay-cap", 800).limit("--guesses-per-connection", 0));
  RawClient guesser, owner;
  ASSERT_TRUE(Keyed(guesser, server));
  ASSERT_TRUE(Keyed(owner, server));
  const Int cooling[] = {200, 400, 800, 800};
  for (Int i = 0; i < 4; i++) {
    auto sent = Clock::now();
    EXPECT_EQ(guesser.ask(Login(u"Ann", u"Guess" + Wide(std::to_string(i)))), (Bytes{3, 1})) << i;
    // (Less a millisecond or two: the two clocks count whole milliseconds
    // apart.)
    EXPECT_GE(MsSince(sent), cooling[i] - 2) << "the wrong try's answer waited for the cooling, " << i;
    EXPECT_TRUE(server.waitLog(std::to_string(i + 1) + " in a row for the account, which cools for " +
                               std::to_string(cooling[i]) + " ms"))
        << server.log();
  }
  // The account cools again after a fifth wrong try: the owner's try comes
  // meanwhile, waits for the rest of it and gets in.
  auto sent = Clock::now();
  guesser.sendMessage(Login(u"Ann", u"Guess4"));
  ASSERT_TRUE(server.waitLog("5 in a row for the account")) << server.log();
  EXPECT_EQ(owner.login(u"Ann", Right), (Bytes{3, 6}));
  EXPECT_GE(MsSince(sent), 800 - 2) << "the owner's try waited for the cooling";
  EXPECT_EQ(guesser.next(), (Bytes{3, 1}));
  // The right password ended the row: the next wrong try cools for the least.
  RawClient again;
  ASSERT_TRUE(Keyed(again, server));
  EXPECT_EQ(again.login(u"Ann", u"Guess5"), (Bytes{3, 1}));
  EXPECT_TRUE(server.waitLogWhere([](const std::string& log) {
    const std::string first = "1 in a row for the account, which cools for 200 ms";
    size_t at = log.find(first);
    return at != std::string::npos && log.find(first, at + 1) != std::string::npos;
  })) << server.log();
}

// Guessers on many connections at once: each has one try a cooling, the
// tries that waited are judged together, and the owner's try among them
// gets in however long the guessing goes on. So the tries judged in a
// stretch of time are bounded by the connections times the coolings in it,
// whatever the guessers send.
TEST(WorldServerGuessing, GuessingAPasswordFromManyConnectionsIsBoundedAndTheOwnerStillLogsIn) {
  constexpr Int Delay = 100, Cap = 400, Guessers = 8, GuessMs = 2500;
  WorldServerProcess server(ServerOptions().accounts(Ann).limit("--guess-delay", Delay).limit("--guess-delay-cap", Cap)
                                .limit("--guesses-per-connection", 0));
  std::atomic<Bool> going{true};
  std::atomic<Long> answered{0}, taken{0};
  std::vector<std::thread> guessers;
  auto began = Clock::now();
  for (Int g = 0; g < Guessers; g++)
    guessers.emplace_back([&, g] {
      RawClient c;
      if (!Keyed(c, server)) return;
      for (Int i = 0; going; i++) {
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
  going = false;
  for (std::thread& t : guessers) t.join();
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

// The wait for a wrong try is a timer of the server's one loop, not a
// sleep: while the answer waits, a player in the world is answered, and so
// is another account's log-in.
TEST(WorldServerGuessing, AWrongTrysWaitHoldsNobodyElseBack) {
  WorldServerProcess server(ServerOptions().openSignup().accounts(Ann).limit("--guess-delay", 60000).limit("--guess-delay-cap", 60000));
  RawClient player, guesser, other;
  ASSERT_TRUE(player.enter(server.port(), u"Player"));
  ASSERT_TRUE(Keyed(guesser, server));
  ASSERT_TRUE(Keyed(other, server));
  guesser.sendMessage(Login(u"Ann", u"Guess0"));
  ASSERT_TRUE(server.waitLog("1 in a row for the account, which cools for 60000 ms")) << server.log();
  const Bytes check = Cat(Bytes{35}, StrField(u"Band"));
  player.sendMessage(check);
  EXPECT_EQ(player.nextStarting({35}), Cat(check, Bytes{1}));
  EXPECT_EQ(other.login(u"Other", u"pw"), (Bytes{3, 6}));
  EXPECT_TRUE(guesser.next(0).empty()) << "the wrong try's answer still waits";
}
