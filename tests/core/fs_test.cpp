/*
 * Runs the file, folder, path and attribute calls against real files on disk. The fixture gives
 * each test a fresh folder under /tmp and afterwards puts back the current and data folders, which
 * the whole process shares. A test prepares files with the write helper, makes a call with a
 * UTF-16 name, then checks the outcome through POSIX calls, a search or the read helper. The later
 * tests follow SafeOverwrite through its temporary file, kept attributes, lock and access mode.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "core/date_time.h"
#include "core/file.h"
#include "core/fs.h"
#include "core/thread.h"

namespace ZR {
namespace {

// Each byte becomes one UTF-16 unit with no UTF-8 decoding, so the result is right for ASCII paths
// alone.
std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }
std::u16string S(const Str& s) { return s(); }

// Tests change the current and data folders; each gets them back as they were.
struct FsTest : ::testing::Test {
  std::string dir, cwd;
  // Copied while the fixture is constructed, before a test body can change the data folder.
  Str data_path = DataPath();
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char tmpl[] = "/tmp/zr_fs_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof(here)), nullptr);
    cwd = here;
  }
  void TearDown() override {
    DataPath() = data_path;
    EXPECT_EQ(chdir(cwd.c_str()), 0);
    // Write permission comes back first, because rm can not empty a folder its owner may not write
    // to. The chdir above has already left the folder if a test moved into it.
    std::system(("chmod -R u+w '" + dir + "'; rm -rf '" + dir + "'").c_str());
  }
  Str name(const std::string& leaf) { return Str(U16(dir + "/" + leaf).c_str()); }
  // The narrow path for POSIX calls, which tell upper from lower case, unlike the calls under
  // test.
  std::string disk(const std::string& leaf) { return dir + "/" + leaf; }
  // A failed ASSERT here leaves just this helper; the calling test is marked failed but goes on.
  void write(const std::string& leaf, const std::string& text) {
    File f;
    ASSERT_TRUE(f.writeTry(name(leaf)()));
    f.put(text.data(), Int(text.size()));
  }
  std::string read(const std::string& leaf) {
    File f;
    // A file that can not be opened gives a marker text, so the caller's comparison fails with a
    // readable message.
    if (!f.readStdTry(name(leaf)())) return "<missing>";
    std::string s(size_t(f.size()), '\0');
    f.get(s.data(), Int(s.size()));
    return s;
  }
  Bool exists(const std::string& leaf) {
    struct stat st;
    // lstat wants the exact spelling, so this shows which case a name really has on disk. It does
    // not follow links.
    return lstat(disk(leaf).c_str(), &st) == 0;
  }
};

TEST_F(FsTest, FileFindFiltersByExtensionAndSkipsDots) {
  write("a.txt", "1");
  write("b.TXT", "22");
  write("c.dat", "333");
  ASSERT_TRUE(CreateDir(name("sub.txt")));
  std::vector<std::u16string> names;
  // The extension matches without case and applies to folders too, so b.TXT and sub.txt are both
  // expected while c.dat is left out.
  for (FileFind ff(name(""), Str(u"txt")); ff.next();) {
    names.push_back(S(ff.name));
    if (S(ff.name) == u"b.TXT") {
      EXPECT_EQ(ff.type, FSTD_FILE);
      EXPECT_EQ(ff.size, 2);
      DateTime now;
      now.getUTC();
      EXPECT_EQ(ff.modify_time.year, now.year);
    }
    if (S(ff.name) == u"sub.txt") {
      EXPECT_EQ(ff.type, FSTD_DIR);
      EXPECT_EQ(ff.size, 0);
    }
  }
  // A folder is listed in no fixed order, so the names are sorted before they are compared.
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::u16string>{u"a.txt", u"b.TXT", u"sub.txt"}));

  Int all = 0;
  FileFind ff(Str(U16(dir).c_str()));
  EXPECT_EQ(S(ff.path), U16(dir) + u"\\");  // a separator added
  while (ff.next()) {
    EXPECT_NE(S(ff.name), u".");
    EXPECT_NE(S(ff.name), u"..");
    all++;
  }
  // Three files and the folder sub.txt; "." and ".." are not counted.
  EXPECT_EQ(all, 4);
  EXPECT_FALSE(ff.next());

  // A folder that does not exist behaves as an empty search.
  FileFind missing(name("nothing here"));
  EXPECT_FALSE(missing.next());
}

TEST_F(FsTest, CreateDirsBuildsTheChainOnce) {
  EXPECT_TRUE(CreateDirs(name("x/y/z/")));
  EXPECT_TRUE(exists("x/y/z"));
  EXPECT_FALSE(CreateDirs(name("x/y/z")));  // the last one exists
  // An empty path has nothing to create and counts as success.
  EXPECT_TRUE(CreateDirs(Str()));
  // Backslashes separate folders as well, and the existing parent "x" is no failure: just an
  // existing last folder is.
  EXPECT_TRUE(CreateDirs(name("x\\Y2\\w")));
  EXPECT_TRUE(exists("x/Y2/w"));
  EXPECT_FALSE(CreateDir(name("x/Y")));  // "y" exists: names match without case
}

TEST_F(FsTest, RenameChangesCaseMovesAndKeepsItself) {
  ASSERT_TRUE(CreateDir(name("Dir")));
  write("Dir/file.txt", "data");
  // Only the case of the file name changes. The folder is given as "dir" in the target, yet the
  // existing "Dir" is used and no second folder appears.
  EXPECT_TRUE(RenameFile(name("Dir/file.txt"), name("dir/FILE.txt")));
  EXPECT_TRUE(exists("Dir/FILE.txt"));
  EXPECT_FALSE(exists("Dir/file.txt"));
  // Renaming a file to its own exact name must succeed without losing the contents.
  EXPECT_TRUE(RenameFile(name("Dir/FILE.txt"), name("Dir/FILE.txt")));
  EXPECT_EQ(read("Dir/FILE.txt"), "data");
  EXPECT_TRUE(RenameFile(name("dir/file.TXT"), name("moved.txt")));
  EXPECT_EQ(read("moved.txt"), "data");
  EXPECT_FALSE(RenameFile(name("no such"), name("other")));

  EXPECT_TRUE(DelFile(name("MOVED.txt")));
  EXPECT_FALSE(DelFile(name("moved.txt")));
  EXPECT_FALSE(DelFile(name("Dir")));  // not a file
}

TEST_F(FsTest, UniqueNamesExistenceAndAttributes) {
  Str base = name("shot");
  EXPECT_EQ(S(UniqueFileName(base, Str(u"png"))), S(name("shot0.png")));
  write("shot0.png", "");
  write("shot1.png", "");
  // The number counts up from 0 to the first free name: shot0.png and shot1.png are taken, so 2 is
  // next.
  EXPECT_EQ(S(UniqueFileName(base, Str(u"png"))), S(name("shot2.png")));
  // No extension means no dot either. "shot0" is free although "shot0.png" exists, since whole
  // names are compared.
  EXPECT_EQ(S(UniqueFileName(base, Str())), S(name("shot0")));

  EXPECT_TRUE(FileExistsStd(name("SHOT0.png")));
  EXPECT_TRUE(FileExists(name("shot1.png")));
  EXPECT_FALSE(FileExistsStd(Str()));
  EXPECT_FALSE(FileExists(name("shot9.png")));

  EXPECT_EQ(FileAttribs(name("shot0.png")), 0u);
  EXPECT_TRUE(SetFileAttribs(name("shot0.png"), 1 | 4));
  // Of the bits 1 and 4 set above, just 1 is reported back.
  EXPECT_EQ(FileAttribs(name("shot0.png")), 1u);
  EXPECT_TRUE(SetFileAttribs(name("shot0.png"), 0));
  EXPECT_EQ(FileAttribs(name("shot0.png")), 0u);
  write(".hidden", "");
  // The leading dot alone gives the value 2; no attribute was set on this file.
  EXPECT_EQ(FileAttribs(name(".hidden")), 2u);
  EXPECT_EQ(FileAttribs(Str()), 0u);
  EXPECT_FALSE(SetFileAttribs(name("none"), 1));
}

TEST_F(FsTest, PathsAgainstTheCurrentAndDataFolders) {
  ASSERT_EQ(chdir(dir.c_str()), 0);
  EXPECT_EQ(S(GetCurDir()), U16(dir));
  // The current folder keeps its slashes, while the separator added and the one in the name are
  // backslashes.
  EXPECT_EQ(S(MakeFullPath(Str(u"a\\b"))), U16(dir) + u"\\a\\b");
  EXPECT_EQ(S(MakeFullPath(Str(u"/abs"))), u"/abs");
  EXPECT_EQ(S(MakeFullPath(Str(), 0, true)), u"");
  EXPECT_EQ(S(MakeFullPath(Str(u"x"), 2)), u"x");
  DataPath() = Str(u"Data\\");
  // With 1 the data path is simply put in front, so the result stays relative; with 2 above, the
  // name comes back unchanged.
  EXPECT_EQ(S(MakeFullPath(Str(u"x"), 1)), u"Data\\x");

  // Relative names are also found under the data folder.
  ASSERT_TRUE(CreateDir(Str(u"Data")));
  write("Data/inside.txt", "in");
  // FileExists falls back to the data folder, while FileExistsStd looks just where the name itself
  // points.
  EXPECT_TRUE(FileExists(Str(u"inside.txt")));
  EXPECT_FALSE(FileExistsStd(Str(u"inside.txt")));
  File f;
  EXPECT_TRUE(f.readTry(u"inside.txt"));
  EXPECT_TRUE(f.underDataFolder());
  f.del();
  DataPath().del();
  // The file is still on disk, but with an empty data path the bare name no longer leads to it.
  EXPECT_FALSE(FileExists(Str(u"inside.txt")));

  SetCurDirToExe();
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof(exe) - 1);
  ASSERT_GT(n, 0);
  // readlink adds no ending zero; the size passed above leaves one byte for it.
  exe[n] = 0;
  std::string exe_dir(exe);
  exe_dir.resize(exe_dir.rfind('/'));
  EXPECT_EQ(S(GetCurDir()), U16(exe_dir));
}

TEST_F(FsTest, ModifyTimeIsSetInUTC) {
  write("t.txt", "x");
  DateTime t;
  t.year = 2020;
  t.month = 2;
  t.day = 29;
  t.hour = 13;
  t.minute = 14;
  t.second = 15;
  ASSERT_TRUE(SetFileModifyTime(name("t.txt"), t));
  struct stat st;
  ASSERT_EQ(stat(disk("t.txt").c_str(), &st), 0);
  // 2020-02-29 13:14:15 UTC in seconds since 1970: 1582934400 for the day plus 47655 for the time.
  // Treating the fields as local time would shift it by the zone's offset.
  EXPECT_EQ(st.st_mtime, 1582982055);
  FileFind ff(name(""), Str(u"txt"));
  ASSERT_TRUE(ff.next());
  EXPECT_EQ(Compare(ff.modify_time, t), 0);
  EXPECT_FALSE(SetFileModifyTime(Str(), t));
  EXPECT_FALSE(SetFileModifyTime(name("none"), t));
}

TEST_F(FsTest, SafeOverwriteReplacesOnlyWhenComplete) {
  write("save.cfg", "old");
  // The target starts read-only, so the save has to get past that and set it again afterwards.
  ASSERT_TRUE(SetFileAttribs(name("save.cfg"), 1));
  File src;
  src.readMem("new contents", 12);
  // Skips "new " in the 12 bytes, which leaves the 8 of "contents".
  src.pos(4);  // the rest of the source is written
  DateTime t;
  t.year = 2001; t.month = 1; t.day = 2; t.hour = 3; t.minute = 4; t.second = 5;
  ReadWriteLock lock;
  EXPECT_TRUE(SafeOverwrite(src, name("save.cfg"), &t, nullptr, Str(u"@new"), &lock));
  EXPECT_EQ(read("save.cfg"), "contents");
  EXPECT_EQ(FileAttribs(name("save.cfg")), 1u);  // read-only again
  EXPECT_FALSE(exists("save.cfg@new"));
  struct stat st;
  ASSERT_EQ(stat(disk("save.cfg").c_str(), &st), 0);
  // 2001-01-02 03:04:05 UTC, the time passed in, not the moment of the save.
  EXPECT_EQ(st.st_mtime, 978404645);

  // Straight onto the name without a temporary one.
  src.readMem("direct", 6);
  EXPECT_TRUE(SafeOverwrite(src, name("plain.cfg"), nullptr, nullptr, Str(), &lock));
  EXPECT_EQ(read("plain.cfg"), "direct");

  // A target that can not be written leaves the original and no temporary file.
  ASSERT_TRUE(CreateDir(name("blocked@new")));
  // The folder made above occupies the temporary file's name, so the save fails while the original
  // is still whole.
  write("blocked", "original");
  src.readMem("replacement", 11);
  EXPECT_FALSE(SafeOverwrite(src, name("blocked"), nullptr, nullptr, Str(u"@new"), nullptr));
  EXPECT_EQ(read("blocked"), "original");
  EXPECT_FALSE(SafeOverwrite(src, Str(), nullptr, nullptr, Str(u"@new"), nullptr));

  // Readers under the lock never see a half-replaced file.
  write("shared", std::string(4096, 'a'));
  std::atomic<Bool> stop{false};
  std::atomic<Int> bad{0};
  std::thread reader([&] {
    while (!stop) {
      lock.enterRead();
      std::string s = read("shared");
      if (s.size() != 4096 || (s != std::string(4096, 'a') && s != std::string(4096, 'b'))) bad++;
      lock.leaveRead();
    }
  });
  std::string b(4096, 'b'), a(4096, 'a');
  for (Int i = 0; i < 50; i++) {
    // Even rounds write b and odd ones a. Both have 4096 bytes, so a mixture of the two shows in
    // the contents and not in the size.
    const std::string& text = (i & 1) ? a : b;
    src.readMem(text.data(), Int(text.size()));
    // EXPECT and not ASSERT: an early return would destroy the running thread object, which ends
    // the process.
    EXPECT_TRUE(SafeOverwrite(src, name("shared"), nullptr, nullptr, Str(u"@new"), &lock));
  }
  stop = true;
  reader.join();
  EXPECT_EQ(bad, 0);
}

// An owner-only file is never readable by others: made 0600 whatever the
// umask allows, an existing one (the file itself, or a temporary file a
// killed save left) made so when it is opened, before a byte is written,
// and the replacement of a safe write keeps the mode. A shared file stays
// as the umask makes it.
TEST_F(FsTest, OwnerOnlyFilesAreNeverReadableByOthers) {
  // Fixed for the whole process so that the modes below can be foretold: 0666 without 022 is 0644.
  // The old mask is set again at the end.
  mode_t umask_was = umask(022);
  auto mode = [&](const std::string& leaf) {
    struct stat st;
    return stat(disk(leaf).c_str(), &st) == 0 ? UInt(st.st_mode & 0777) : 0u;
  };
  {
    write("left", "before");
    ASSERT_EQ(chmod(disk("left").c_str(), 0666), 0);
    File f;
    ASSERT_TRUE(f.writeTry(name("left")(), nullptr, FileAccess::OwnerOnly));
    // Checked while f is still open and nothing has been written, since a mode tightened later
    // would leave a moment when others could read.
    EXPECT_EQ(mode("left"), 0600u) << "before the first byte";
    EXPECT_EQ(read("left"), "");
  }
  struct Case {
    const char* what;
    const char* existing;  // the file there before, null: none
    // A left_temp_mode of 0 means that no temporary file was left behind.
    mode_t existing_mode, left_temp_mode;
  } cases[] = {
      {"a new file", nullptr, 0, 0},
      {"a file readable by others", "old", 0644, 0},
      {"a temporary file left by a killed save", "old", 0600, 0666},
  };
  File src;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The results are ignored, because in the first round neither file exists yet.
    DelFile(name("owner.cfg"));
    DelFile(name("owner.cfg@new"));
    if (c.existing) {
      write("owner.cfg", c.existing);
      ASSERT_EQ(chmod(disk("owner.cfg").c_str(), c.existing_mode), 0);
    }
    if (c.left_temp_mode) {
      write("owner.cfg@new", "half a save");
      ASSERT_EQ(chmod(disk("owner.cfg@new").c_str(), c.left_temp_mode), 0);
    }
    src.readMem("secret", 6);
    EXPECT_TRUE(SafeOverwrite(src, name("owner.cfg"), nullptr, nullptr, Str(u"@new"), nullptr, FileAccess::OwnerOnly));
    EXPECT_EQ(read("owner.cfg"), "secret");
    EXPECT_EQ(mode("owner.cfg"), 0600u);
    EXPECT_FALSE(exists("owner.cfg@new"));
  }
  src.readMem("public", 6);
  EXPECT_TRUE(SafeOverwrite(src, name("shared.cfg")));
  // The default access leaves the mode to the umask: 0666 without 022.
  EXPECT_EQ(mode("shared.cfg"), 0644u);
  umask(umask_was);
}

} // namespace
} // namespace ZR
