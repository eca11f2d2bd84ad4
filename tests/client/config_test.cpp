// The settings file: what is written reads back whole, keys in any case,
// damaged lines and values left out with a log line, the file private to
// its owner, and the password kept only in the secret store.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "client_fixture.h"
#include "core/text_file.h"
#include "core/text_number.h"
#include "game/client/config.h"

// A saving process killed at the rename that puts the settings in place:
// the C library's rename is replaced in this executable by one that passes
// the call on, unless a test asks it to end the process right before or
// right after the rename of a settings file, as a power cut or a kill
// would.
namespace {
enum class StopAt { Never, BeforeRename, AfterRename };
StopAt RenameStop = StopAt::Never;
} // namespace

extern "C" int rename(const char* from, const char* to) {
  bool stop = RenameStop != StopAt::Never && std::strstr(to, "configfile");
  if (stop && RenameStop == StopAt::BeforeRename) raise(SIGKILL);
  int result = renameat(AT_FDCWD, from, AT_FDCWD, to);
  if (stop && RenameStop == StopAt::AfterRename) raise(SIGKILL);
  return result;
}

namespace ZR {
namespace {

std::string Text(const Str& s) { return std::string(Str8(s)()); }

Str ValueOf(const Str& s) { return s; }
Str ValueOf(Int i) { return TextDec(i); }
Str ValueOf(Flt f) { return TextReal(f, 6); }
Str ValueOf(Bool b) { return Str(b ? u"1" : u"0"); }

// The settings file's fields compared one by one, named in the failure.
void ExpectSame(configRecord& a, configRecord& b) {
  std::vector<std::string> got, want;
  a.forEachKey([&](CChar* key, auto& field) { got.push_back(Text(Str(key) + u"=" + ValueOf(field))); });
  b.forEachKey([&](CChar* key, auto& field) { want.push_back(Text(Str(key) + u"=" + ValueOf(field))); });
  EXPECT_EQ(got, want);
}

struct ConfigFile : testing::Test {
  TempFolder temp;
  Str name = temp.path("save/configfile");
  // A store of passwords by account, standing in for the desktop's.
  static inline std::map<std::string, std::string> store;
  static inline bool store_works = true;

  void SetUp() override {
    store.clear();
    store_works = true;
    ConfigPasswordSeam.save = [](const Str& account, const Str& password) {
      if (!store_works) return false;
      if (password.is()) store[Text(account)] = Text(password);
      else store.erase(Text(account));
      return true;
    };
    ConfigPasswordSeam.load = [](const Str& account) {
      auto it = store.find(Text(account));
      return it == store.end() ? Str() : Str(it->second.c_str());
    };
  }
  void TearDown() override { ConfigPasswordSeam = ConfigPasswordHook(); }

  void writeFile(const std::string& text) {
    mkdir(temp.pathText("save").c_str(), 0700);
    temp.write("save/configfile", "\xEF\xBB\xBF" + text);
  }
};

TEST_F(ConfigFile, WhatIsWrittenReadsBackWhole) {
  configRecord written;
  written.Volume = 0.25f;
  written.Audit = false;
  written.Driver = u"pulseaudio";
  written.Output = u"Speakers `front` ~ \u00E9\nsecond line";
  written.Type = 7;
  written.FullScreen = false;
  written.ResolutionX = 1280;
  written.ResolutionY = 720;
  written.Brightness = 0.5f;
  written.Contrast = 0.45f;
  written.Shadows = false;
  written.Bloom = 0.125f;
  written.Detail = 0.75f;
  written.MouseInvert = true;
  written.DeferredRendering = false;
  written.headBob = false;
  written.DemoMode = true;
  written.AccountName = u"walker";
  written.AccountPassword = u"hunter2";
  written.customServer = u"example.org:9000";
  written.defaultServer = false;
  written.lastAddress = u"10.0.0.1:9872";
  ASSERT_TRUE(written.save(name()));  // the folder "save" is made

  configRecord read;
  ASSERT_TRUE(read.load(name()));
  ExpectSame(read, written);

  std::string file = temp.read("save/configfile");
  EXPECT_EQ(file.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(file.find("Fullscreen=0\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("Contrast=0.450\r\n"), std::string::npos) << file;
  EXPECT_NE(file.find("\r\nAccountPassword\r\n"), std::string::npos) << file;  // the key, empty
  EXPECT_EQ(file.find("hunter2"), std::string::npos) << file;
  EXPECT_EQ(store["walker"], "hunter2");

  struct stat st;
  ASSERT_EQ(stat(temp.pathText("save/configfile").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_FALSE(std::ifstream(temp.pathText("save/configfile@new")).good());  // no temporary left
}

// The settings are never readable by others, not even for the moment a
// save takes: a child that saves under the usual umask is killed right
// before or right after the rename, and what it leaves is whole and
// owner-only (the new file once renamed; before, the old file and the
// finished temporary one). An old file readable by others is replaced by
// one that is not.
TEST_F(ConfigFile, ASaveKilledAtTheRenameLeavesTheSettingsWholeAndOwnerOnly) {
  for (StopAt stop : {StopAt::BeforeRename, StopAt::AfterRename}) {
    Bool before = stop == StopAt::BeforeRename;
    SCOPED_TRACE(before ? "killed before the rename" : "killed after the rename");
    writeFile("Volume=0.5\r\n");
    ASSERT_EQ(chmod(temp.pathText("save/configfile").c_str(), 0644), 0);
    configRecord old_settings;
    ASSERT_TRUE(old_settings.load(name()));
    configRecord written;
    written.Volume = 0.25f;
    written.AccountName = u"walker";
    written.customServer = u"example.org:9000";

    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      umask(022);
      RenameStop = stop;
      written.save(name());
      _exit(3);  // never reached: the save stops at its rename
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the child's status: " << status;

    // The file that holds the new settings, whole, and only the owner's.
    const char* fresh = before ? "save/configfile@new" : "save/configfile";
    configRecord read;
    ASSERT_TRUE(read.load(temp.path(fresh)()));
    ExpectSame(read, written);
    struct stat st;
    ASSERT_EQ(stat(temp.pathText(fresh).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << fresh;
    if (before) {  // the old file stands as it was
      configRecord kept;
      ASSERT_TRUE(kept.load(name()));
      ExpectSame(kept, old_settings);
      std::remove(temp.pathText("save/configfile@new").c_str());
    } else {
      EXPECT_FALSE(std::ifstream(temp.pathText("save/configfile@new")).good());
    }
  }
}

TEST_F(ConfigFile, KeysMatchWithoutCaseAndTheFirstOfANameWins) {
  struct Case { const char* text; Flt volume; Bool full_screen; } cases[] = {
      {"volume=0.5\r\n", 0.5f, true},
      {"VOLUME=0.5\r\nVolume=0.75\r\n", 0.5f, true},
      {"FullScreen=0\r\n", 1.0f, false},
      {"fullscreen=false\r\n", 1.0f, false},
      {"Fullscreen=true\r\nFULLSCREEN=0\r\n", 1.0f, true},
  };
  for (const Case& c : cases) {
    writeFile(c.text);
    configRecord read;
    read.FullScreen = true;
    ASSERT_TRUE(read.load(name()));
    EXPECT_EQ(read.Volume, c.volume) << c.text;
    EXPECT_EQ(read.FullScreen, c.full_screen) << c.text;
  }
}

TEST_F(ConfigFile, NoFileLeavesTheDefaults) {
  configRecord read, defaults;
  EXPECT_FALSE(read.load(name()));
  ExpectSame(read, defaults);
  EXPECT_EQ(Text(read.lastAddress), "127.0.0.1:9872");
}

TEST_F(ConfigFile, DamagedLinesAndValuesAreLeftOutWithALogLine) {
  writeFile("Volume=0.5\r\n}}} not a setting\r\nType=abc\r\nDetail=0.25\r\nBloom={x=1}\r\nShadows=maybe\r\n"
            "ResolutionX=12x\r\nAccountName=walker\r\n");
  configRecord read, defaults;
  ASSERT_TRUE(read.load(name()));
  EXPECT_EQ(read.Volume, 0.5f);
  EXPECT_EQ(read.Detail, 0.25f);
  EXPECT_EQ(Text(read.AccountName), "walker");
  EXPECT_EQ(read.Type, defaults.Type);
  EXPECT_EQ(read.Bloom, defaults.Bloom);
  EXPECT_EQ(read.Shadows, defaults.Shadows);
  EXPECT_EQ(read.ResolutionX, defaults.ResolutionX);
  std::string log = temp.log();
  EXPECT_NE(log.find("configfile\": line 2 ignored, it does not read as settings"), std::string::npos) << log;
  EXPECT_NE(log.find("configfile\": line 5 ignored"), std::string::npos) << log;
  EXPECT_NE(log.find("Type ignored, its value `abc` does not read as one"), std::string::npos) << log;
  EXPECT_NE(log.find("Shadows ignored, its value `maybe`"), std::string::npos) << log;
  EXPECT_NE(log.find("ResolutionX ignored, its value `12x`"), std::string::npos) << log;
}

// A password found in an older file leaves it at once: into the store when
// there is one, else it is kept only in memory for this run.
TEST_F(ConfigFile, APasswordInAnOldFileMovesToTheStore) {
  for (bool works : {true, false}) {
    SCOPED_TRACE(works ? "store" : "no store");
    store.clear();
    store_works = works;
    writeFile("AccountName=walker\r\nAccountPassword=hunter2\r\n");
    configRecord read;
    ASSERT_TRUE(read.load(name()));
    EXPECT_EQ(Text(read.AccountPassword), "hunter2");
    EXPECT_EQ(store.count("walker"), works ? 1u : 0u);
    std::string file = temp.read("save/configfile");
    EXPECT_EQ(file.find("hunter2"), std::string::npos) << file;
    EXPECT_NE(file.find("AccountName=walker"), std::string::npos) << file;
    std::string log = temp.log();
    EXPECT_EQ(log.find("hunter2"), std::string::npos);
    EXPECT_NE(log.find(works ? "the remembered password moved to the secret store"
                             : "no secret store to keep the remembered password in"),
              std::string::npos)
        << log;
  }
}

TEST_F(ConfigFile, TheStoreRemembersAndForgetsByTheCheckBox) {
  configRecord written;
  written.AccountName = u"walker";
  written.AccountPassword = u"hunter2";
  ASSERT_TRUE(written.save(name()));

  configRecord read;
  ASSERT_TRUE(read.load(name()));
  EXPECT_EQ(Text(read.AccountPassword), "hunter2");  // recalled from the store

  read.SaveCredentials = false;
  ASSERT_TRUE(read.save(name()));
  EXPECT_EQ(store.count("walker"), 0u);
  configRecord again;
  ASSERT_TRUE(again.load(name()));
  EXPECT_FALSE(again.AccountPassword.is());

  // Without a store only the name is remembered, and the log says so.
  ConfigPasswordSeam.save = nullptr;
  ConfigPasswordSeam.load = nullptr;
  written.save(name());
  EXPECT_NE(temp.log().find("the password could not be remembered; only the account name is"), std::string::npos);
}

// A store that refused the password is not asked again in the run, so its
// failure is logged once however often the settings are saved.
TEST_F(ConfigFile, ARefusedPasswordIsNotOfferedAgain) {
  static Int asked;
  asked = 0;
  ConfigPasswordSeam.save = [](const Str&, const Str&) {
    asked++;
    return false;
  };
  configRecord c;
  c.AccountName = u"walker";
  c.AccountPassword = u"hunter2";
  for (Int i = 0; i < 3; i++) ASSERT_TRUE(c.save(name()));
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(c.passwordRefused);
  std::string log = temp.log();
  size_t first = log.find("the password could not be remembered");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(log.find("the password could not be remembered", first + 1), std::string::npos) << log;
}

} // namespace
} // namespace ZR
