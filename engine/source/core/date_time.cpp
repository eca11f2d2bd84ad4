/*
 * Fills a DateTime from the system clock or a binary record, and formats and compares the result.
 * Both clock readers convert through FromTm and both text forms through Form. A failed conversion
 * or short record ends in zero(), whose month 0 and day 0 match no calendar date.
 */
#include "core/date_time.h"

#include <ctime>

#include "core/file.h"

namespace ZR {

DateTime& DateTime::zero() {
  second = minute = hour = day = month = 0;
  year = 0;
  return *this;
}

static void FromTm(DateTime& d, const std::tm& t) {
  d.second = Byte(Min(t.tm_sec, 59));  // a leap second reads as the 59th
  d.minute = Byte(t.tm_min);
  d.hour = Byte(t.tm_hour);
  d.day = Byte(t.tm_mday);
  // tm counts months from 0 and years from 1900, so tm_mon 0 with tm_year 124 becomes month 1 of
  // 2024.
  d.month = Byte(t.tm_mon + 1);
  d.year = t.tm_year + 1900;
}

DateTime& DateTime::getLocal() {
  std::time_t now = std::time(nullptr);
  std::tm t;
  if (localtime_r(&now, &t)) FromTm(*this, t); else zero();
  return *this;
}

DateTime& DateTime::getUTC() {
  std::time_t now = std::time(nullptr);
  std::tm t;
  if (gmtime_r(&now, &t)) FromTm(*this, t); else zero();
  return *this;
}

// Appends value with at least two digits.
static void Two(Str& s, Int value) {
  if (value >= 0 && value < 10) s += Char('0');
  s += value;
}

static Str Form(const DateTime& d, Bool seconds, Char time_separator) {
  Str s;
  s.reserve(20);
  s += d.year;
  s += Char('-');
  Two(s, d.month);
  s += Char('-');
  Two(s, d.day);
  s += Char(' ');
  Two(s, d.hour);
  s += time_separator;
  Two(s, d.minute);
  if (seconds) {
    s += time_separator;
    Two(s, d.second);
  }
  return s;
}

Str DateTime::asText(Bool seconds) const { return Form(*this, seconds, ':'); }
Str DateTime::asFileName(Bool seconds) const { return Form(*this, seconds, ','); }

Bool DateTime::load(File& f) {
  Byte b[5];
  Int y = 0;
  // Reads into locals first, so the fields are set only from a complete record.
  if (f.get(b, 5) && f.get(y) && f.ok()) {
    second = b[0];
    minute = b[1];
    hour = b[2];
    day = b[3];
    month = b[4];
    year = y;
    return true;
  }
  zero();
  return false;
}

// The first differing field decides: 2023-12-31 sorts before 2024-01-01 despite its larger month.
Int Compare(const DateTime& a, const DateTime& b) {
  if (a.year != b.year) return a.year < b.year ? -1 : 1;
  if (a.month != b.month) return a.month < b.month ? -1 : 1;
  if (a.day != b.day) return a.day < b.day ? -1 : 1;
  if (a.hour != b.hour) return a.hour < b.hour ? -1 : 1;
  if (a.minute != b.minute) return a.minute < b.minute ? -1 : 1;
  if (a.second != b.second) return a.second < b.second ? -1 : 1;
  return 0;
}

} // namespace ZR
