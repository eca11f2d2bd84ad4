/*
 * Checks what the log writes to its file, to standard error and, when switched on, to standard
 * output. The settings are global variables, so the fixture points LogFileName into a fresh folder
 * and clears the flags after each test. Tests write lines, then read the file back as raw bytes or
 * decoded UTF-16 and compare it with the captured streams. The last test has eight threads start
 * one log together and looks for torn or lost lines.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
// GCC 12 warns falsely inside libstdc++'s regex automaton under the sanitizers.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/date_time.h"
#include "core/log.h"
#include "core/text.h"
#include "core/text_file.h"

namespace ZR {
namespace {

// Units outside ASCII become "?", one for one, so positions in the narrow text match those in the
// original.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += char(c < 128 ? c : '?');
  return out;
}

// Every test writes its log into a fresh folder and restores the settings.
struct LogTest : ::testing::Test {
  std::string dir, path;
  Char saved_name[1024];
  void SetUp() override {
    char tmpl[] = "/tmp/zr_log_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/log.txt";
    // The old name must be saved before the next line overwrites it.
    Set(saved_name, LogFileName);
    Set(LogFileName, path.c_str());
  }
  void TearDown() override {
    Set(LogFileName, saved_name);
    // The flags go to false, not to saved values, so the next test starts with no prefixes and no
    // console output.
    LogThreadID = LogDate = LogTime = LogCurTime = LogConsole = false;
    std::system(("rm -rf '" + dir + "'").c_str());
  }
  // A file that can not be opened gives an empty result, the same as an empty file.
  std::vector<Byte> raw() {
    std::vector<Byte> d;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
      for (int c; (c = std::fgetc(f)) != EOF;) d.push_back(Byte(c));
      std::fclose(f);
    }
    return d;
  }
  // The file's text after its UTF-16 mark.
  std::u16string text() {
    std::vector<Byte> d = raw();
    EXPECT_GE(d.size(), 2u);
    EXPECT_EQ(d[0], 0xFF);
    EXPECT_EQ(d[1], 0xFE);
    std::u16string s;
    // The low byte comes first: 41 01 in the file becomes 0x0141.
    for (size_t i = 2; i + 1 < d.size(); i += 2) s += char16_t(d[i] | (d[i + 1] << 8));
    return s;
  }
};

TEST_F(LogTest, LinesAppendToAUtf16File) {
  testing::internal::CaptureStderr();
  // The second character lies outside the 16-bit range: a surrogate pair in the file, four UTF-8
  // bytes on standard error.
  LogLine(u"first \u0141 \U0001F600");
  LogLine(u"");  // still a line feed
  LogWrite(u"");  // nothing at all
  LogWrite(u"no end");
  std::string err = testing::internal::GetCapturedStderr();
  // The file gets \r\n where standard error gets a bare \n.
  EXPECT_EQ(text(), u"first \u0141 \U0001F600\r\n\r\nno end");
  EXPECT_EQ(err, "first \xC5\x81 \xF0\x9F\x98\x80\n\nno end");  // standard error takes UTF-8
}

TEST_F(LogTest, ExistingFileKeepsItsEncoding) {
  {
    TextFile f;
    // Starts the file as UTF-8 with a mark, so that LogLine has to go by what is already there and
    // not by its UTF-16 default.
    ASSERT_TRUE(f.write(std::u16string(path.begin(), path.end()).c_str(), TextEncoding::Utf8));
    f.putText(u"old\n");
  }
  LogLine(u"\u00E9");
  std::vector<Byte> d = raw();
  EXPECT_EQ(std::string(d.begin(), d.end()), "\xEF\xBB\xBFold\r\n\xC3\xA9\r\n");
  LogDelete();
  EXPECT_TRUE(raw().empty());
  // raw() is also empty for a file of no bytes, so this proves that the file itself is gone.
  EXPECT_NE(access(path.c_str(), F_OK), 0);
}

TEST_F(LogTest, Prefixes) {
  DateTime before;
  before.getLocal();
  // Date and time together share one DateTime prefix; each alone, tested below, has its own.
  LogThreadID = LogDate = LogTime = true;
  LogLine(u"both");
  LogThreadID = LogTime = false;
  LogLine(u"date");
  LogDate = false;
  LogTime = true;
  LogLine(u"time");
  LogTime = false;
  LogCurTime = true;
  LogLine(u"cur");
  LogCurTime = false;
  LogThreadID = true;
  // Any thread but the main one is labelled Secondary. The join makes sure its line is written
  // before the file is read.
  std::thread([] { LogLine(u"side"); }).join();

  std::string all = Narrow(text());
  char id[9];
  // Eight hexadecimal digits and the ending zero fill the nine bytes exactly.
  std::snprintf(id, sizeof(id), "%08X", unsigned(gettid()));
  std::string y = std::to_string(before.year);
  std::regex form(
      "ThreadID: Main      \\(0x" + std::string(id) + "\\), DateTime \\(" + y +
      "-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\), both\r\n"
      "Date \\(" + y + "-\\d\\d-\\d\\d\\), date\r\n"
      "Time \\(\\d\\d:\\d\\d:\\d\\d\\), time\r\n"
      "CurTime \\(-?\\d+\\.\\d\\d\\d\\), cur\r\n"
      "ThreadID: Secondary \\(0x[0-9A-F]{8}\\), side\r\n");
  // regex_match has to cover the whole text, so an extra, lost or misplaced line fails too.
  EXPECT_TRUE(std::regex_match(all, form)) << all;
  // The date and time are the clock's at the moment of writing.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(all, m, std::regex("DateTime \\(([^)]*)\\)")));
  DateTime after;
  after.getLocal();
  // Fields of fixed width, from year down to second, make text order the same as time order, so
  // plain string comparison will do.
  EXPECT_GE(m[1].str(), Narrow(before.asText(true)()));
  EXPECT_LE(m[1].str(), Narrow(after.asText(true)()));
}

TEST_F(LogTest, ConsoleAndNoFile) {
  LogFileName[0] = 0;  // the file output off: lines still reach the other outputs
  LogConsole = true;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  LogLine(u"to the screen \u00E9");
  std::string err = testing::internal::GetCapturedStderr();
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "to the screen \xC3\xA9\n");
  EXPECT_EQ(out, "to the screen \xE9\n");  // 8-bit text of the code page
  // The path of the fixture must stay unused when the name is empty.
  EXPECT_TRUE(raw().empty());
}

// Many threads start the same new log at once: one mark, and every line whole.
TEST_F(LogTest, LinesFromManyThreadsNeverMix) {
  constexpr Int threads = 8, lines = 150;
  std::string err;
  testing::internal::CaptureStderr();
  std::vector<std::thread> workers;
  for (Int t = 0; t < threads; t++)
    workers.emplace_back([t] {
      for (Int i = 0; i < lines; i++) {
        std::u16string line = u"thread " + std::u16string(1, char16_t('A' + t)) + u" line ";
        for (char c : std::to_string(i)) line += char16_t(c);
        line += u' ';
        line += std::u16string(200, char16_t('a' + t));  // long enough to show any mixing
        LogLine(line.c_str());
      }
    });
  for (auto& w : workers) w.join();
  // Taken after all the joins, so no thread is still writing when the capture ends.
  err = testing::internal::GetCapturedStderr();

  std::u16string all = text();
  EXPECT_EQ(all.find(u'\uFEFF'), std::u16string::npos);  // no second mark inside
  // The line number due next from each thread. Threads may interleave in any order, but the lines
  // of one thread must appear as 0, 1, 2 and so on.
  std::vector<Int> next(threads, 0);
  size_t at = 0, count = 0;
  while (at < all.size()) {
    size_t end = all.find(u"\r\n", at);
    ASSERT_NE(end, std::u16string::npos);
    std::string line = Narrow(all.substr(at, end - at));
    at = end + 2;
    // The thread's letter follows the seven characters of "thread ", so "C" gives 2. A shorter
    // line gives -1 and fails the check below.
    Int t = line.size() > 7 ? line[7] - 'A' : -1;
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    std::string expect = "thread " + std::string(1, char('A' + t)) + " line " + std::to_string(next[t]++) + " " +
                         std::string(200, char('a' + t));
    ASSERT_EQ(line, expect);
    count++;
  }
  // 8 threads with 150 lines each make 1200.
  EXPECT_EQ(count, size_t(threads * lines));
  // Standard error got the same lines, each whole.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), threads * lines);
  // Here the shape of each line is checked but not the order of its numbers.
  for (size_t p = 0, e; (e = err.find('\n', p)) != std::string::npos; p = e + 1) {
    std::string line = err.substr(p, e - p);
    Int t = line.size() > 7 ? line[7] - 'A' : -1;
    ASSERT_TRUE(t >= 0 && t < threads) << line;
    ASSERT_TRUE(std::regex_match(line, std::regex("thread [A-H] line \\d+ " + std::string(200, char('a' + t))))) << line;
  }
}

} // namespace
} // namespace ZR
