#pragma once
// Calendar date and time: read from the system clock, compared, written for
// people and for file names, and read from its 9-byte binary form.

#include "core/str.h"
#include "core/types.h"

namespace ZR {

class File;

struct DateTime {
  Byte second = 0, minute = 0, hour = 0;  // 0..59, 0..59, 0..23
  Byte day = 0, month = 0;                // 1..31, 1..12
  Int  year = 0;                          // full year, e.g. 2024

  DateTime& zero();
  DateTime& getLocal();  // local time of the system clock
  DateTime& getUTC();

  // "YYYY-MM-DD HH:MM" and ":SS" with seconds; the year has as many digits as it needs.
  Str asText(Bool seconds = false) const;
  // The same with ',' for both ':', a form that file systems accept.
  Str asFileName(Bool seconds = false) const;

  // Reads second, minute, hour, day, month (a byte each), then the year
  // (32-bit little-endian). A short record zeroes everything and returns false.
  Bool load(File& f);
};

// -1, 0 or 1: year, then month, day, hour, minute and second.
Int Compare(const DateTime& a, const DateTime& b);

} // namespace ZR
