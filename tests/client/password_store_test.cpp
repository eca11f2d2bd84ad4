// The password store against a real Secret Service, and without one.
//
// Each test runs again in a child process inside a session of its own: this
// executable filtered to that one test, with ZR_PASSWORD_STORE_SESSION set,
// HOME and the runtime folder a fresh temporary folder, and no display
// (nothing may prompt). A keyring session is a private D-Bus session bus
// (dbus-run-session) with a keyring daemon unlocked by a made-up password
// fed on its standard input; a bus without a keyring starts the daemon on
// demand, with no keyring of the user's. When the child ends,
// dbus-run-session stops its bus, the keyring daemon ends with the bus, and
// the test process waits for both. A session without a bus points the bus
// address at a socket that does not exist. Sessions never share a folder,
// so the tests may run in any order and in parallel with anything else.

#include <gtest/gtest.h>
#include <libsecret/secret.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/process.h"
#include "core/text.h"
#include "core/text_file.h"
#include "game/client/password_store.h"

namespace ZR {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr CChar8* SessionVariable = "ZR_PASSWORD_STORE_SESSION";  // the session's folder, in the child

enum class Session { NoBus, BusWithoutKeyring, Keyring };

// Whether a program is on the search path.
bool OnPath(const std::string& program) {
  std::string path = getenv("PATH") ? getenv("PATH") : "";
  for (size_t start = 0, end; start <= path.size(); start = end + 1) {
    end = path.find(':', start);
    if (end == std::string::npos) end = path.size();
    if (access((path.substr(start, end - start) + "/" + program).c_str(), X_OK) == 0) return true;
  }
  return false;
}

// The processes whose parent is this one.
std::vector<pid_t> Children() {
  std::vector<pid_t> out;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string line;
    size_t name_end;
    if (!std::getline(stat, line) || (name_end = line.rfind(')')) == std::string::npos) continue;
    std::istringstream fields(line.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0;
    fields >> state >> parent;
    if (parent == getpid()) out.push_back(pid_t(std::stoi(entry.path().filename())));
  }
  return out;
}

// Waits until every child of this process has ended; those still running
// after 10 s are killed. Returns how many had to be killed.
Int ReapSessionDaemons() {
  auto deadline = Clock::now() + std::chrono::seconds(10);
  Int killed = 0;
  for (;;) {
    pid_t pid = waitpid(-1, nullptr, WNOHANG);
    if (pid < 0) return killed;  // none left
    if (pid > 0) continue;
    if (Clock::now() > deadline) {
      for (pid_t p : Children()) killed += kill(p, SIGKILL) == 0;
      deadline = Clock::time_point::max();
    }
    usleep(10000);
  }
}

// In the test process: runs the current test again in a child inside a
// fresh session of that kind, checks that it passed and returns false. In
// that child: returns true, and the test goes on.
bool InSession(Session kind) {
  if (getenv(SessionVariable)) return true;
  if (kind != Session::NoBus) {
    for (CChar8* program : {"dbus-run-session", "gnome-keyring-daemon"}) {
      if (!OnPath(program)) {
        ADD_FAILURE() << program << " is not installed: the password store's tests need a private keyring "
                      << "session (scripts/setup installs the packages dbus and gnome-keyring)";
        return false;
      }
    }
  }
  char tmpl[] = "/tmp/zr_pwstore_XXXXXX";
  if (!mkdtemp(tmpl)) {
    ADD_FAILURE() << "no temporary folder";
    return false;
  }
  std::string dir = tmpl;
  fs::create_directory(dir + "/home");
  fs::create_directory(dir + "/run");
  fs::permissions(dir + "/run", fs::perms::owner_all, fs::perm_options::replace);

  Char8 exe[4096];
  EXPECT_TRUE(ProcessName(UInt(getpid()), exe, Int(sizeof(exe))));
  const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
  std::string filter = std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name();
  std::vector<std::string> args = {"env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "DBUS_SESSION_BUS_ADDRESS",
                                   "-u", "XDG_DATA_HOME", "-u", "XDG_CONFIG_HOME", "-u", "XDG_CACHE_HOME",
                                   "HOME=" + dir + "/home", "XDG_RUNTIME_DIR=" + dir + "/run",
                                   std::string(SessionVariable) + "=" + dir};
  if (kind == Session::NoBus) {
    args.push_back("DBUS_SESSION_BUS_ADDRESS=unix:path=" + dir + "/no-bus");
  } else if (kind == Session::BusWithoutKeyring) {
    args.insert(args.end(), {"dbus-run-session", "--"});
  } else {
    args.insert(args.end(), {"dbus-run-session", "--", "sh", "-c",
                             "printf %s \"$1\" | gnome-keyring-daemon --unlock --components=secrets >/dev/null"
                             " || { echo 'the keyring daemon did not start' >&2; exit 97; }\n"
                             "shift; exec \"$@\"",
                             "sh", "session keyring"});
  }
  // The test once in its session, whatever repeat the outer run makes: a
  // second pass would read the first's lines in the session's folder.
  args.insert(args.end(), {exe, filter, "--gtest_repeat=1"});
  std::vector<CChar8*> argv;
  for (const std::string& a : args) argv.push_back(a.c_str());
  argv.push_back(nullptr);

  // dbus-run-session does not wait for the bus daemon it stops, and the
  // keyring daemon detaches itself: as the subreaper, this process inherits
  // both, so it waits for exactly those before their folder goes.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  UInt child = ProcessStart(argv[0], argv.data());
  EXPECT_NE(child, 0u) << "the session did not start";
  Int code = -1;
  if (child && !ProcessWait(child, 120000, &code)) {
    kill(pid_t(child), SIGTERM);
    ProcessWait(child, -1);
    ADD_FAILURE() << "the session did not end within 2 minutes";
  }
  EXPECT_EQ(code, 0) << "the test failed inside its session (its output is above)";
  EXPECT_EQ(ReapSessionDaemons(), 0) << "a daemon outlived its session's bus and was ended";
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  std::error_code ignored;
  fs::remove_all(dir, ignored);
  return false;
}

// The session's folders, in the child.
std::string SessionFolder() { return getenv(SessionVariable); }

// The log goes to a file of the session's own, outside HOME; its lines are
// read back whole.
struct SessionLog {
  std::string path = SessionFolder() + "/log.txt";
  Char saved[1024];
  SessionLog() {
    Set(saved, LogFileName);
    Set(LogFileName, path.c_str());
  }
  ~SessionLog() { Set(LogFileName, saved); }
  std::vector<std::u16string> lines() const {
    std::vector<std::u16string> out;
    TextFile file;
    if (!file.read(Str(path.c_str())())) return out;
    for (Str line; !file.end();) {
      file.getLine(line);
      out.emplace_back(line());
    }
    return out;
  }
};

std::u16string U(const Str& s) { return s(); }

// What the service holds under our schema, looked at through libsecret
// itself: the items of one account, or of all of them (null).
struct Held {
  Int items = 0;
  std::vector<std::string> labels;
  Bool locked = false;
};
Held HeldFor(CChar8* account) {
  static const SecretSchema schema = [] {
    SecretSchema s{};
    s.name = "sorvk.AccountPassword";
    s.attributes[0] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
    return s;
  }();
  GHashTable* attributes = account ? secret_attributes_build(&schema, "account", account, nullptr)
                                   : secret_attributes_build(&schema, nullptr);
  GError* error = nullptr;
  GList* items = secret_service_search_sync(nullptr, &schema, attributes, SECRET_SEARCH_ALL, nullptr, &error);
  EXPECT_EQ(error, nullptr) << error->message;
  if (error) g_error_free(error);
  Held held;
  for (GList* i = items; i; i = i->next) {
    SecretItem* item = SECRET_ITEM(i->data);
    held.items++;
    gchar* label = secret_item_get_label(item);
    held.labels.push_back(label);
    g_free(label);
    held.locked |= Bool(secret_item_get_locked(item));
  }
  g_list_free_full(items, g_object_unref);
  g_hash_table_unref(attributes);
  return held;
}

const std::u16string Ada = u"ada", Bob = u"bob";
const std::u16string Zoe = u"Zo\u00EB \u0141ukasz \u540D\u524D";                // non-ASCII name
const std::u16string ZoePassword = u"p\u00E4ss w\u00F6rd \u5BC6\u7801 \U0001F600";  // with a surrogate pair

TEST(PasswordStore, KeepsOnePasswordPerAccount) {
  if (!InSession(Session::Keyring)) return;
  SessionLog log;
  enum Op { Save, Clear };
  struct Step {
    CChar8* what;
    Op op;
    std::u16string account, password;
    std::u16string ada, bob, zoe;  // each account's password afterwards
  };
  const Step steps[] = {
      {"first save", Save, Ada, u"first", u"first", u"", u""},
      {"overwrite", Save, Ada, u"second", u"second", u"", u""},
      {"another account", Save, Bob, u"other", u"second", u"other", u""},
      {"non-ASCII", Save, Zoe, ZoePassword, u"second", u"other", ZoePassword},
      {"empty clears", Save, Ada, u"", u"", u"other", ZoePassword},
      {"clear", Clear, Bob, u"", u"", u"", ZoePassword},
      {"clear of nothing", Clear, Bob, u"", u"", u"", ZoePassword},
      {"save after clear", Save, Bob, u"again", u"", u"again", ZoePassword},
  };
  for (const Step& s : steps) {
    bool ok = s.op == Save ? passwordStore::save(s.account.c_str(), s.password.c_str())
                           : passwordStore::clear(s.account.c_str());
    EXPECT_TRUE(ok) << s.what;
    EXPECT_EQ(U(passwordStore::load(Ada.c_str())), s.ada) << s.what;
    EXPECT_EQ(U(passwordStore::load(Bob.c_str())), s.bob) << s.what;
    EXPECT_EQ(U(passwordStore::load(Zoe.c_str())), s.zoe) << s.what;
  }
  EXPECT_EQ(U(passwordStore::load(u"nobody")), u"");

  // One item per account, overwrites included; labels name the account and
  // never hold the password.
  EXPECT_EQ(HeldFor(nullptr).items, 2);
  Held bob = HeldFor("bob");
  ASSERT_EQ(bob.items, 1);
  EXPECT_NE(bob.labels[0].find("bob"), std::string::npos);
  EXPECT_EQ(bob.labels[0].find("again"), std::string::npos);
  EXPECT_TRUE(log.lines().empty()) << "a call that worked logged";
}

// The failures: each call gives up within the bound, well before the time
// limit (nothing waits on a prompt or on the limit), logs one line that says
// the name alone is remembered, and neither the password nor the account
// name reaches the log.
void ExpectRefusals(const SessionLog& log, std::chrono::milliseconds bound) {
  CChar* password = u"Tr0ub4dor&3";
  auto timed = [&](CChar8* what, auto call) {
    auto start = Clock::now();
    call();
    EXPECT_LT(Clock::now() - start, bound) << what;
  };
  timed("save", [&] { EXPECT_FALSE(passwordStore::save(u"carol", password)); });
  timed("load", [&] { EXPECT_EQ(U(passwordStore::load(u"carol")), u""); });
  timed("clear", [&] { EXPECT_FALSE(passwordStore::clear(u"carol")); });

  std::vector<std::u16string> lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].find(u"The password is not remembered, only the account name (Secret Service: "), 0u);
  EXPECT_EQ(lines[1].find(u"No remembered password could be read (Secret Service: "), 0u);
  EXPECT_EQ(lines[2].find(u"The remembered password could not be removed (Secret Service: "), 0u);
  for (const std::u16string& line : lines) {
    EXPECT_EQ(line.find(password), std::u16string::npos);
    EXPECT_EQ(line.find(u"carol"), std::u16string::npos);
    EXPECT_EQ(line.find(u"time limit"), std::u16string::npos);
  }
}

TEST(PasswordStore, NoBusRefusesAtOnceAndWritesNothing) {
  if (!InSession(Session::NoBus)) return;
  SessionLog log;
  ExpectRefusals(log, std::chrono::milliseconds(2000));
  EXPECT_TRUE(fs::is_empty(SessionFolder() + "/home"));
}

// A bus whose keyring daemon starts on demand but holds no keyring of the
// user's yet: none is made (that would prompt for its password), so saving
// refuses at once; the service itself answers, holding nothing.
TEST(PasswordStore, BusWithoutKeyringRefusesToSave) {
  if (!InSession(Session::BusWithoutKeyring)) return;
  SessionLog log;
  auto start = Clock::now();
  EXPECT_FALSE(passwordStore::save(u"carol", u"Tr0ub4dor&3"));
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(3000));  // the daemon's start included
  EXPECT_EQ(U(passwordStore::load(u"carol")), u"");
  EXPECT_TRUE(passwordStore::clear(u"carol"));
  std::vector<std::u16string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], u"The password is not remembered, only the account name (Secret Service: no default keyring)");
}

TEST(PasswordStore, LockedKeyringRefusesWithoutPrompting) {
  if (!InSession(Session::Keyring)) return;
  ASSERT_TRUE(passwordStore::save(u"carol", u"kept"));
  // The keyring's owner locks it; nothing of ours may unlock it.
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr) << error->message;
  SecretCollection* keyring =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(keyring, nullptr);
  GList* objects = g_list_append(nullptr, keyring);
  EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);
  g_object_unref(keyring);
  g_object_unref(service);

  SessionLog log;
  ExpectRefusals(log, std::chrono::milliseconds(2000));
  Held carol = HeldFor("carol");
  EXPECT_EQ(carol.items, 1);  // the clear removed nothing it could not reach
  EXPECT_TRUE(carol.locked);
}

// A service that stops answering: the call gives up at its limit.
TEST(PasswordStore, SilentServiceIsGivenUpAtTheLimit) {
  if (!InSession(Session::Keyring)) return;
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  ASSERT_NE(bus, nullptr) << error->message;
  GVariant* owner = g_dbus_connection_call_sync(
      bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", "GetConnectionUnixProcessID",
      g_variant_new("(s)", "org.freedesktop.secrets"), G_VARIANT_TYPE("(u)"), G_DBUS_CALL_FLAGS_NONE, -1, nullptr,
      &error);
  ASSERT_NE(owner, nullptr) << error->message;
  guint32 daemon = 0;
  g_variant_get(owner, "(u)", &daemon);
  g_variant_unref(owner);
  g_object_unref(bus);

  SessionLog log;
  ASSERT_EQ(kill(pid_t(daemon), SIGSTOP), 0);
  auto start = Clock::now();
  bool saved = passwordStore::save(u"erin", u"Tr0ub4dor&3");
  auto took = Clock::now() - start;
  kill(pid_t(daemon), SIGCONT);
  EXPECT_FALSE(saved);
  EXPECT_GE(took, std::chrono::milliseconds(passwordStore::callLimitMs));
  EXPECT_LT(took, std::chrono::milliseconds(passwordStore::callLimitMs + 2000));
  std::vector<std::u16string> lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0],
            u"The password is not remembered, only the account name (Secret Service: no answer within the time limit)");
  EXPECT_EQ(U(passwordStore::load(u"erin")), u"");  // answering again
}

} // namespace
} // namespace ZR
