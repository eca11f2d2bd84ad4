/*
 * Checks how a DateTime is written as text, ordered, read from the system clock and loaded from a
 * binary record. Expected values are built field by field with Make, and Compare then serves as
 * the equality check in the clock and loading tests, so those two rest on the ordering that the
 * compare test pins down.
 */
#include <gtest/gtest.h>

#include <ctime>

#include "core/date_time.h"
#include "core/file.h"

namespace ZR {
namespace {

std::u16string S(const Str& s) { return std::u16string(s()); }

DateTime Make(Int year, Int month, Int day, Int hour, Int minute, Int second) {
  DateTime d;
  d.year = year;
  d.month = Byte(month);
  d.day = Byte(day);
  d.hour = Byte(hour);
  d.minute = Byte(minute);
  d.second = Byte(second);
  return d;
}

TEST(DateTime, TextAndFileNameForms) {
  DateTime d = Make(2024, 3, 5, 7, 8, 9);
  EXPECT_EQ(S(d.asText(true)), u"2024-03-05 07:08:09");
  EXPECT_EQ(S(d.asText(false)), u"2024-03-05 07:08");
  // Same digits as the text form, but with commas, since Windows file names cannot hold colons.
  EXPECT_EQ(S(d.asFileName(true)), u"2024-03-05 07,08,09");
  EXPECT_EQ(S(d.asFileName(false)), u"2024-03-05 07,08");
  // The year takes as many digits as it has, no padding.
  EXPECT_EQ(S(Make(987, 12, 31, 23, 59, 58).asText(true)), u"987-12-31 23:59:58");
  EXPECT_EQ(S(Make(12345, 1, 1, 0, 0, 0).asText(false)), u"12345-01-01 00:00");
}

TEST(DateTime, CompareTakesFieldsFromYearDown) {
  // An earlier month wins over a later day, hour, minute and second.
  EXPECT_EQ(Compare(Make(2024, 2, 28, 23, 59, 59), Make(2024, 3, 1, 0, 0, 0)), -1);
  EXPECT_EQ(Compare(Make(2025, 1, 1, 0, 0, 0), Make(2024, 12, 31, 23, 59, 59)), 1);
  EXPECT_EQ(Compare(Make(2024, 3, 5, 7, 8, 9), Make(2024, 3, 5, 7, 8, 10)), -1);
  EXPECT_EQ(Compare(Make(2024, 3, 5, 7, 9, 0), Make(2024, 3, 5, 7, 8, 59)), 1);
  EXPECT_EQ(Compare(Make(2024, 3, 5, 7, 8, 9), Make(2024, 3, 5, 7, 8, 9)), 0);
}

TEST(DateTime, ClockReadingsMatchTheSystem) {
  // The reading is bracketed by two system times, so a second that ticks over in between cannot
  // fail the test.
  std::time_t before = std::time(nullptr);
  DateTime utc, local;
  utc.getUTC();
  local.getLocal();
  std::time_t after = std::time(nullptr);
  std::tm t;
  gmtime_r(&before, &t);
  DateTime low = Make(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  gmtime_r(&after, &t);
  DateTime high = Make(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
  EXPECT_LE(Compare(low, utc), 0);
  EXPECT_LE(Compare(utc, high), 0);
  // Local time depends on the machine's zone, so only plausible ranges are checked.
  EXPECT_GE(local.year, 2000);
  EXPECT_TRUE(local.month >= 1 && local.month <= 12 && local.day >= 1 && local.day <= 31);
}

TEST(DateTime, LoadsTheNineByteForm) {
  // Second, minute, hour, day and month take one byte each, then the year takes four, low byte
  // first: 0xE8 + 0x07 * 256 = 2024.
  const Byte rec[] = {9, 8, 7, 5, 3, 0xE8, 0x07, 0, 0, 0xAA};  // 2024, then one more byte
  File f(rec, 10);
  DateTime d;
  ASSERT_TRUE(d.load(f));
  EXPECT_EQ(Compare(d, Make(2024, 3, 5, 7, 8, 9)), 0);
  EXPECT_EQ(f.pos(), 9);

  // A truncated record zeroes everything.
  File short_f(rec, 8);
  // d still holds the date from the first load, so zeros here come from the failed load itself.
  EXPECT_FALSE(d.load(short_f));
  EXPECT_EQ(Compare(d, DateTime().zero()), 0);
  EXPECT_EQ(d.year, 0);
}

} // namespace
} // namespace ZR
