/*
 * Checks general helpers: path splitting and cleaning, URL and email syntax, power-of-two
 * rounding, id reuse, smoothing, clipboard access, program start and vector interpolation. Many
 * tests are tables of input and expected output. The clipboard and program tests replace a global
 * hook with a fake, drive the real front end through it and put the saved hook back afterwards, so
 * they can't share a process with code that uses those hooks at the same time.
 */
#include <gtest/gtest.h>

#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "core/fs.h"
#include "core/memory.h"
#include "core/util.h"

namespace ZR {
namespace {

// Null gets its own text, so a null result can't pass for an empty one and a failed expectation
// prints instead of crashing.
std::u16string S(CChar* t) { return t ? std::u16string(t) : std::u16string(u"<null>"); }
std::u16string S(const Str& t) { return t(); }

TEST(PathHelpers, FullPathsAndDriveRoots) {
  struct Case { CChar* path; Bool full, root; };
  // A drive needs a letter, so 1: is no full path. A name directly under /Volumes counts as a root
  // in any case of that folder and with or without a trailing slash, but /Volumes/ without a name
  // doesn't.
  const Case cases[] = {
      {u"C:", true, true},          {u"c:\\", true, true},        {u"c:/x", true, false},
      {u"/", true, true},           {u"\\", true, true},          {u"/a", true, false},
      {u"/Volumes/Disk", true, true}, {u"/volumes/Disk/", true, true}, {u"/Volumes/Disk/x", true, false},
      {u"/Volumes/", true, false},  {u"a/b", false, false},       {u"1:", false, false},
      {u"", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path, c.path + std::char_traits<char16_t>::length(c.path)));
    EXPECT_EQ(IsFullPath(c.path), c.full);
    EXPECT_EQ(IsDriveRoot(c.path), c.root);
  }
  EXPECT_FALSE(IsFullPath(nullptr));
  EXPECT_FALSE(IsDriveRoot(nullptr));
}

TEST(PathHelpers, BasePathStartAndExtension) {
  Char dest[PathBufferElms];
  CChar* text = u"a/b/";
  // Dropping the trailing slash means the result can't be a tail of the input, so this form needs
  // the buffer.
  EXPECT_EQ(S(GetBase(text, false, dest)), u"b");
  CChar* with = GetBase(text, true, dest);
  EXPECT_EQ(S(with), u"b/");
  EXPECT_EQ(with, text + 2);  // points into the text
  EXPECT_EQ(S(GetBase(u"C:\\", false, dest)), u"C:");
  EXPECT_EQ(S(GetBase(u"C:\\", true, dest)), u"C:\\");
  EXPECT_EQ(S(GetBase(u"x\\y.txt", false, dest)), u"y.txt");
  EXPECT_EQ(S(GetBase(u"name", false, dest)), u"name");
  EXPECT_EQ(GetBase(u"", false, dest), nullptr);
  EXPECT_EQ(GetBase(nullptr, false, dest), nullptr);
  EXPECT_EQ(S(GetBase(Str(u"a/b/"))), S(Str(u"b")));

  struct PathCase { CChar* path; Int tail; CChar* result; };
  // The middle number picks the trailing slash: 0 drops it, 1 keeps it, and -1 follows the input,
  // so a/b/c gives a/b but a/b/c/ gives a/b/. The slash of the root itself stays even with 0.
  const PathCase paths[] = {
      {u"a/b/c", 0, u"a/b"},  {u"a/b/c", 1, u"a/b/"}, {u"a/b/c", -1, u"a/b"},  {u"a/b/c/", -1, u"a/b/"},
      {u"a/b/c/", 0, u"a/b"}, {u"c", 1, u""},         {u"/c", 0, u"/"},         {u"/c", 1, u"/"},
      {u"C:\\", 1, u""},      {u"C:\\x", 0, u"C:"},   {u"", 1, u""},
  };
  for (const PathCase& c : paths) EXPECT_EQ(S(GetPath(c.path, c.tail, dest)), S(c.result)) << Str8(Str(c.path))() << " " << c.tail;
  EXPECT_EQ(S(GetPath(Str(u"a/b/c/"))), S(Str(u"a/b/")));

  EXPECT_EQ(S(GetStart(Str(u"abc\\d/e"))), S(Str(u"abc")));
  EXPECT_EQ(S(GetStart(Str(u"/x"))), S(Str()));

  // The dot belongs to a folder name, so there is no extension and the result is null; a name
  // ending in a dot has an empty one instead.
  EXPECT_EQ(GetExt(u"a.b/c", dest), nullptr);
  EXPECT_EQ(S(GetExt(u"x.tar.gz", dest)), u"gz");
  EXPECT_EQ(S(GetExt(u"dir.d/", dest)), u"d");
  EXPECT_EQ(S(GetExt(u"end.", dest)), u"");
  EXPECT_EQ(GetExt(u"", dest), nullptr);
}

TEST(PathHelpers, SimplifyAndClean) {
  struct Case { CChar* in; CChar* out; };
  // A .. cancels the folder before it and stays when there is none to cancel, while single dots
  // are left alone.
  const Case simplify[] = {
      {u"a/b/../c", u"a/c"}, {u"../x", u"../x"}, {u"a/..", u""},       {u"a\\b\\..\\..\\c", u"c"},
      {u"./a/./b", u"./a/./b"}, {u"/x/../y", u"/y"}, {u"a/b/..", u"a/"}, {u"C:\\a\\..\\b", u"C:\\b"},
  };
  for (const Case& c : simplify) EXPECT_EQ(S(SimplifyPath(Str(c.in))), S(Str(c.out))) << Str8(Str(c.in))();
  // Forbidden and control characters are removed, not replaced. Spaces go from both ends and dots
  // from the end, but leading dots stay.
  const Case clean[] = {
      {u" . . ", u""}, {u"a:b*c.txt", u"abc.txt"}, {u"  name  ", u"name"}, {u"x\x01y\\z|?", u"xyz"}, {u"..a", u"..a"},
  };
  for (const Case& c : clean) EXPECT_EQ(S(CleanFileName(Str(c.in))), S(Str(c.out))) << Str8(Str(c.in))();
}

TEST(Syntax, UrlsAndEmails) {
  EXPECT_TRUE(IsUrl(Str(u"http://x")));
  EXPECT_TRUE(IsUrl(Str(u"svn-ssh://")));
  EXPECT_TRUE(IsUrl(Str(u"://x")));
  EXPECT_FALSE(IsUrl(Str(u"c:/x")));
  EXPECT_FALSE(IsUrl(Str(u"mailto:x")));
  EXPECT_FALSE(IsUrl(Str(u"http")));
  EXPECT_FALSE(IsUrl(Str()));

  EXPECT_TRUE(IsEmail(Str(u"a@b.c")));
  for (CChar* bad : {u"a@bc.", u"a@.bc", u"@ab.c", u"a@b@c", u"a@bc", u" a@b.c", u"a@b.c ", u"abcdefg"})
    EXPECT_FALSE(IsEmail(Str(bad))) << Str8(Str(bad))();
}

TEST(Integers, RoundingAndPowersOfTwo) {
  EXPECT_EQ(Ceil2(3), 4);
  EXPECT_EQ(Ceil4(5), 8);
  EXPECT_EQ(Ceil8(8), 8);
  // Rounding goes up, not away from zero, so -3 becomes 0 and not -8.
  EXPECT_EQ(Ceil8(-3), 0);
  EXPECT_EQ(CeilLog2(0), 0);
  EXPECT_EQ(CeilLog2(1), 0);
  EXPECT_EQ(CeilLog2(2), 1);
  EXPECT_EQ(CeilLog2(5), 3);
  EXPECT_EQ(CeilLog2(0x80000001u), 32);
  EXPECT_EQ(CeilPow2(0), 1u);
  EXPECT_EQ(CeilPow2(1), 1u);
  EXPECT_EQ(CeilPow2(5), 8u);
  // 2^32 doesn't fit in 32 bits, so the result stops at the top power and is smaller than the
  // argument.
  EXPECT_EQ(CeilPow2(UInt(-1)), 0x80000000u);
  EXPECT_EQ(NearestPow2(5), 4u);
  // 6 lies midway between 4 and 8, and a tie goes down.
  EXPECT_EQ(NearestPow2(6), 4u);
  EXPECT_EQ(NearestPow2(7), 8u);
  EXPECT_EQ(NearestPow2(0), 0u);
  EXPECT_EQ(NearestPow2(0xFFFFFFFFu), 0x80000000u);
}

TEST(IDPool, ReleasedIdsComeBackAndTheTopShrinks) {
  IDPool pool;
  EXPECT_EQ(pool.New(), 0);
  EXPECT_EQ(pool.New(), 1);
  EXPECT_EQ(pool.New(), 2);
  pool.release(1);
  EXPECT_EQ(pool.New(), 1);
  // Releasing the highest id lowers the next fresh id instead of listing 2 as released.
  pool.release(2);
  EXPECT_EQ(pool.next(), 2);
  pool.release(7);  // never handed out
  EXPECT_EQ(pool.next(), 2);

  IDPool reset;
  for (Int i = 0; i < 3; i++) reset.New();
  reset.release(2);
  reset.release(0);
  // With no id left in use the pool starts over and empties its released list; a 0 left there
  // could be handed out twice.
  reset.release(1);  // every other id is free already
  EXPECT_EQ(reset.next(), 0);
  EXPECT_EQ(reset.released(), 0);
  EXPECT_EQ(reset.New(), 0);
}

TEST(Smoothers, SampleCountMeans) {
  SmoothValue mean(2);
  std::vector<Flt> got;
  // The window holds four samples and starts out as zeros, so the first mean is 4 / 4 = 1 and the
  // next 8 / 4 = 2.
  for (Int i = 0; i < 4; i++) got.push_back(mean.update(4));
  EXPECT_EQ(got, (std::vector<Flt>{1, 2, 3, 4}));

  SmoothValue none(0);
  EXPECT_EQ(none.update(7), 7);
  EXPECT_EQ(SmoothValue(99).type(), 6);

  SmoothValue bell(5);
  // The weights add up to 2.5 and the newest sample has weight 1; one step later the same sample
  // weighs 0.84375.
  EXPECT_FLOAT_EQ(bell.update(1), 1 / 2.5f);
  EXPECT_FLOAT_EQ(bell.update(0), 0.84375f / 2.5f);
  bell.fill(3);
  EXPECT_FLOAT_EQ(bell.update(3), 3);

  SmoothValue bell2(4);
  EXPECT_FLOAT_EQ(bell2.update(3), 2);  // weights 1 and 0.5
}

TEST(Smoothers, TimeBasedRate) {
  SmoothValueTime zero(0);
  EXPECT_EQ(zero.update(10, 0.5f), 20);
  // No time has passed, so the rate is 0 instead of a division by zero.
  EXPECT_EQ(zero.update(3, 0), 0);
  EXPECT_EQ(zero.value(), 0);

  SmoothValueTime s(0.8f);  // slots of 0.1 s
  EXPECT_FLOAT_EQ(s.update(1, 0.05f), 20);  // half a slot at 20 per second
  for (Int i = 0; i < 30; i++) s.update(1, 0.1f);  // 10 per second for 3 s
  EXPECT_NEAR(s.value(), 10, 1e-2);
  // Four idle slots: 3.5 slots' worth of amount over 7.5 slots of time.
  EXPECT_NEAR(s.update(0, 0.4f), 10 * 3.5f / 7.5f, 1e-2);
  s.forget(10);
  EXPECT_EQ(s.value(), 0);
}

TEST(Clipboard, WithoutAWindowLayerAndThroughTheHook) {
  ClipboardHooks saved = ClipboardHook;
  ClipboardHook = ClipboardHooks();
  EXPECT_FALSE(ClipSet(Str(u"x")));
  EXPECT_EQ(S(ClipGet()), S(Str()));

  // Static, so that the lambdas below can reach it without captures.
  static Str board;
  ClipboardHook.get = [](Str& t) { t = board; return true; };
  ClipboardHook.set = [](const Str& t) { board = t; return true; };
  // The text ends at the \0. Each \n becomes \r\n for the clipboard, and the stray \r at the end
  // is dropped.
  EXPECT_TRUE(ClipSet(Str(u"a\nb\r\0"), true));
  EXPECT_EQ(S(board), S(Str(u"a\r\nb")));
  EXPECT_EQ(S(ClipGet(true)), S(Str(u"a\nb")));
  EXPECT_EQ(S(ClipGet(false)), S(Str(u"a\r\nb")));
  EXPECT_TRUE(ClipSet(Str()));
  EXPECT_EQ(S(ClipGet()), S(Str()));
  board.del();
  ClipboardHook = saved;
}

struct Spawned {
  std::string program;
  std::vector<std::string> args;
  std::string dir;
};
Spawned LastSpawn;
Int Spawns = 0;
Bool RecordSpawn(CChar8* program, CChar8* const* argv, CChar8* work_dir, Bool) {
  Spawns++;
  LastSpawn = Spawned{program, {}, work_dir ? work_dir : ""};
  // Starts at 1 because argv[0] is the program itself; a null pointer ends the list.
  for (Int i = 1; argv[i]; i++) LastSpawn.args.push_back(argv[i]);
  return true;
}

// Arguments reach the program as a vector: nothing in them is ever read by
// a command interpreter.
TEST(Run, ProgramsGetArgumentVectorsDocumentsGoToTheOpener) {
  RunProcessFunc saved = RunProcessHook;
  RunProcessHook = RecordSpawn;
  Spawns = 0;
  EXPECT_TRUE(ZR::Run(Str()));
  EXPECT_EQ(Spawns, 0);

  // Only double quotes group words. Single quotes are ordinary characters, which splits 'a b' in
  // two, and \" yields a literal quote.
  EXPECT_TRUE(ZR::Run(Str(u"/bin/sh"), Str(u"-c \"echo hi; rm -rf x\" 'a b' \\\"q")));
  EXPECT_EQ(LastSpawn.program, "/bin/sh");
  EXPECT_EQ(LastSpawn.args, (std::vector<std::string>{"-c", "echo hi; rm -rf x", "'a", "b'", "\"q"}));
  EXPECT_EQ(LastSpawn.dir, "/bin");

  EXPECT_TRUE(ZR::Run(Str(u"https://example.com/?a=1;b=$(x)")));
  EXPECT_EQ(LastSpawn.program, RunOpener);
  EXPECT_EQ(LastSpawn.args, (std::vector<std::string>{"https://example.com/?a=1;b=$(x)"}));

  char doc[] = "/tmp/zr_run_doc_XXXXXX";
  Int fd = mkstemp(doc);
  ASSERT_GE(fd, 0);
  close(fd);
  // Without an execute bit the file counts as a document, so it goes to the opener and the given
  // arguments are dropped.
  chmod(doc, 0644);
  EXPECT_TRUE(ZR::Run(FromUtf8(doc), Str(u"ignored")));
  unlink(doc);
  EXPECT_EQ(LastSpawn.program, RunOpener);
  EXPECT_EQ(LastSpawn.args, (std::vector<std::string>{doc}));
  EXPECT_EQ(LastSpawn.dir, "/tmp");
  RunProcessHook = saved;

  // The real spawn starts a program. Its watcher thread ends with the
  // program; the test waits for it, so that no thread of it outlives the test.
  Int live = MemoryLiveCount();
  EXPECT_TRUE(ZR::Run(Str(u"/bin/true"), Str(u"a b"), true));
  // Polls every millisecond for at most about ten seconds, so a program that hangs fails the check
  // below instead of blocking the run.
  for (Int waited = 0; MemoryLiveCount() > live && waited < 10000; waited++) usleep(1000);
  EXPECT_EQ(MemoryLiveCount(), live);
}

TEST(Misc, OSVersionAndEqual) {
  OSVersionRecord v = OSVersion();
  EXPECT_GT(v.major, 0);
  EXPECT_EQ(v.reserved0, 0);
  EXPECT_TRUE(Equal(Str(u"Hello"), "hELLO"));
  EXPECT_FALSE(Equal(Str(u"Hello"), "Hell"));
}

} // namespace
} // namespace ZR

#include "core/util_vec.h"

namespace ZR {
namespace {

TEST(VecInterpolator, StartsAtTheFirstTargetThenBlendsFromWhereItStands) {
  IntervalEstimator est;
  VecInterpolator v;
  v.add(Vec(1, 2, 3), est);  // no sample yet
  EXPECT_EQ(v.value, Vec(1, 2, 3));
  EXPECT_EQ(v.to, Vec(1, 2, 3));
  est.first = false;
  est.frac = 0.5f;
  v.add(Vec(3, 2, 1), est);
  EXPECT_EQ(v.value, Vec(1, 2, 3));  // from == to: nothing to blend yet
  // The blend uses the old pair, (1,2,3) and (3,2,1) at 0.5, before the new target is stored. The
  // blended point then becomes the new start, so the value doesn't jump when the target changes.
  v.add(Vec(5, 2, 1), est);
  EXPECT_EQ(v.value, Vec(2, 2, 2));  // halfway from (1,2,3) to (3,2,1)
  EXPECT_EQ(v.from, Vec(2, 2, 2));
  EXPECT_EQ(v.to, Vec(5, 2, 1));
}

} // namespace
} // namespace ZR
