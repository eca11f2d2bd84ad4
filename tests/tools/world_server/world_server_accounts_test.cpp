// The world server's accounts as a sign-up meets them: names by the log-in
// window's rule (no blank, control, format or ignorable character
// anywhere), one account for names and addresses that differ only by case,
// a cap on the accounts in all, and an outbox only its owner may read.

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/file.h"
#include "tools/world_server/world_server.h"

using namespace ZR;

namespace {

// A server without sockets, its log lines kept; each sign-up comes on a
// session of its own, past its version and session request.
struct Server {
  std::vector<std::string> lines;  // before the server: its end logs too
  WorldServer server;
  Int next = 0;  // sessions attached

  explicit Server(WorldServer::Options options) {
    options.open_signup = true;
    if (options.outbox == "outbox") options.outbox = "/dev/null";
    server.logTo([](const Str& line, Ptr user) { static_cast<Server*>(user)->lines.emplace_back(Str8(line)()); }, this);
    server.load(options);
  }

  UInt session() {
    SockAddr remote;
    remote.setIPv4(0x0100007F, UShort(40000 + next++));
    UInt s = server.attach(remote);
    File version, request;
    GameWire::PutVersion(version);
    GameWire::SessionRequest r;
    r.udp_port = 5000;
    GameWire::PutSessionRequest(request, r);
    EXPECT_TRUE(server.feed(s, version) && server.feed(s, request));
    return s;
  }
  // An unknown name's first log-in (open sign-up); the session.
  UInt login(const Str& name, const Str& password = u"pw") {
    UInt s = session();
    File m;
    GameWire::PutLogin(m, name, password);
    EXPECT_TRUE(server.feed(s, m));
    return s;
  }
  void registerAccount(const Str& name, const Str& email) {
    UInt s = session();
    File m;
    Str password = u"Secret123";
    GameWire::PutAccountRequest(m, GameWire::AccountRegister, name, &email, &password);
    EXPECT_TRUE(server.feed(s, m));
  }
  void requestCode(const Str& email) {
    UInt s = session();
    File m;
    GameWire::PutAccountRequest(m, GameWire::AccountRequestCode, email);
    EXPECT_TRUE(server.feed(s, m));
  }
  Int count(const std::string& text) const {
    Int n = 0;
    for (const std::string& l : lines) n += l.find(text) != std::string::npos;
    return n;
  }
  Bool logged(const std::string& text) const { return count(text) > 0; }
  std::string log() const {
    std::string all;
    for (const std::string& l : lines) all += l + "\n";
    return all;
  }
};

} // namespace

// Each kind of hidden character before, after and inside "alice" and
// "bob": no account by open sign-up or by registration, no avatar, and
// each refusal logged with its reason.
TEST(WorldServerAccounts, NamesWithHiddenCharactersAreRefusedEverywhere) {
  Server s{WorldServer::Options()};
  UInt alice = s.login(u"alice");
  File avatar;
  GameWire::PutCreateCharacter(avatar, u"Alice", 1, Vec(1, 1, 1));
  ASSERT_TRUE(s.server.feed(alice, avatar));
  UInt bob = s.login(u"bob");
  ASSERT_EQ(s.server.accounts().count(), 2);
  const struct {
    const char16_t* unit;
    const char* what;
  } hidden[] = {
      {u"\u00A0", "no-break space"}, {u"\u2003", "em space"},        {u"\u3000", "ideographic space"},
      {u"\u202F", "narrow no-break"}, {u"\u1680", "ogham space"},     {u"\u200B", "zero-width space"},
      {u"\u2060", "word joiner"},     {u"\uFEFF", "byte order mark"}, {u"\u202E", "right-to-left override"},
      {u"\u2066", "isolate"},         {u"\u007F", "DEL"},             {u"\u0085", "C1 next line"},
      {u"\u0009", "tab"},
      {u"\u034F", "combining grapheme joiner"}, {u"\uFE00", "variation selector 1"},
      {u"\uFE0F", "variation selector 16"},     {u"\U000E0100", "variation selector 17 (a pair)"},
      {u"\u180B", "Mongolian selector"},        {u"\u17B4", "Khmer inherent vowel"},
      {u"\u2065", "reserved ignorable"},        {u"\u2800", "Braille blank"},
      {u"\uFFFC", "object replacement"},        {u"\xD83D", "a pair's high half alone"},
  };
  for (const auto& h : hidden) {
    std::u16string unit = h.unit;
    for (const std::u16string& name : {unit + u"alice", u"alice" + unit, u"ali" + unit + u"ce"}) {
      SCOPED_TRACE(std::string(h.what) + " at " + std::to_string(name.find(unit)));
      Str text(name.c_str());
      s.login(text);
      s.registerAccount(text, u"new@y.z");
      EXPECT_EQ(s.server.accounts().count(), 2) << s.log();
      File m;
      GameWire::PutCreateCharacter(m, Str((u"Bob" + unit).c_str()), 1, Vec(1, 1, 1));
      ASSERT_TRUE(s.server.feed(bob, m));
      EXPECT_FALSE(s.server.accounts().find(u"bob")->has_avatar);
    }
  }
  EXPECT_TRUE(s.logged("result 0 (not a name: the log-in window's rule refuses it)")) << s.log();
  EXPECT_TRUE(s.logged("refused (not a name")) << s.log();
  EXPECT_TRUE(s.logged("avatar name \"Bob")) << s.log();
  EXPECT_EQ(s.count("(a new account)"), 2) << "alice and bob alone";
}

// Names, addresses and avatar names are one whatever their case: "ALICE"
// logs in to "alice", registers nothing beside her, her address in capitals
// is taken, and so is her avatar's name.
TEST(WorldServerAccounts, FoldedNamesAndAddressesAreOneAccount) {
  Server s{WorldServer::Options()};
  s.registerAccount(u"Alice", u"Alice@Example.org");
  ASSERT_EQ(s.server.accounts().count(), 1);
  Account* alice = s.server.accounts().find(u"alice");
  ASSERT_NE(alice, nullptr);
  s.registerAccount(u"ALICE", u"other@example.org");
  s.registerAccount(u"Bob", u"aLICE@example.ORG");
  EXPECT_EQ(s.server.accounts().count(), 1) << s.log();
  EXPECT_TRUE(s.logged("account request 0 answered 1")) << "login taken\n" << s.log();
  EXPECT_TRUE(s.logged("account request 0 answered 2")) << "e-mail taken\n" << s.log();
  EXPECT_EQ(s.server.accounts().findEmail(u"ALICE@EXAMPLE.ORG"), alice);

  s.login(u"aLiCe", u"Secret123");
  EXPECT_EQ(s.server.accounts().count(), 1) << "no second account by open sign-up";
  EXPECT_TRUE(s.logged("log-in \"aLiCe\": result 6")) << s.log();

  Accounts& accounts = s.server.accounts();
  ASSERT_TRUE(accounts.createAvatar(*alice, u"Wanda", 1, Vec(1, 1, 1)));
  Account* bob = accounts.add(u"bob", u"pw");
  ASSERT_NE(bob, nullptr);
  EXPECT_FALSE(accounts.createAvatar(*bob, u"WANDA", 1, Vec(1, 1, 1)));
  EXPECT_EQ(accounts.findAvatar(u"wanda"), alice);
  // An avatar made again under another name frees the old one.
  ASSERT_TRUE(accounts.createAvatar(*alice, u"Vera", 1, Vec(1, 1, 1)));
  EXPECT_EQ(accounts.findAvatar(u"wanda"), nullptr);
  EXPECT_TRUE(accounts.createAvatar(*bob, u"Wanda", 1, Vec(1, 1, 1)));
}

// Once the world holds account_cap accounts (seeds count), neither open
// sign-up nor registration makes another, each refusal says why, and the
// accounts there still log in.
TEST(WorldServerAccounts, PastTheAccountCapASignUpIsRefused) {
  WorldServer::Options options;
  options.account_cap = 3;
  Server s{options};
  ASSERT_NE(s.server.accounts().add(u"Seed", u"pw"), nullptr);
  s.login(u"Ann");
  s.registerAccount(u"Ben", u"ben@y.z");
  ASSERT_EQ(s.server.accounts().count(), 3) << s.log();
  s.login(u"Cat");
  s.registerAccount(u"Dan", u"dan@y.z");
  EXPECT_EQ(s.server.accounts().count(), 3);
  EXPECT_TRUE(s.logged("log-in \"Cat\": result 0 (not made: the world holds 3 accounts, its cap)")) << s.log();
  EXPECT_TRUE(s.logged("account \"Dan\" refused (not made: the world holds 3 accounts, its cap)")) << s.log();
  s.login(u"ann");
  EXPECT_TRUE(s.logged("log-in \"ann\": result 6")) << s.log();
}

// A code goes into an outbox only its owner reads, whatever mode the file
// had: made new, or there before as 0644, 0666 or 0640.
TEST(WorldServerAccounts, TheOutboxIsMadeTheOwnersAloneWhenACodeGoesIn) {
  namespace fs = std::filesystem;
  fs::path folder = fs::temp_directory_path() / ("zr_outbox_mode_" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  for (Int before : {-1, 0644, 0666, 0640}) {
    SCOPED_TRACE(before);
    fs::path outbox = folder / ("outbox" + std::to_string(before));
    if (before >= 0) {
      std::ofstream(outbox.string()) << "old@y.z 12345\n";
      ASSERT_EQ(chmod(outbox.c_str(), mode_t(before)), 0);
    }
    WorldServer::Options options;
    options.outbox = outbox.string();
    Server s{options};
    s.registerAccount(u"Newbie", u"new@y.z");
    s.requestCode(u"new@y.z");
    ASSERT_TRUE(s.logged("account request 10 answered 11")) << s.log();
    struct stat st {};
    ASSERT_EQ(stat(outbox.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    std::ifstream f(outbox.string());
    std::string first, second;
    std::getline(f, first);
    if (before >= 0) {
      EXPECT_EQ(first, "old@y.z 12345") << "the earlier lines stay";
      std::getline(f, second);
    } else second = first;
    EXPECT_EQ(second.rfind("new@y.z ", 0), 0u) << second;
  }
  fs::remove_all(folder);
}
