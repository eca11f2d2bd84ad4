// DateTime's 9-byte form, and its texts for whatever values it holds.
#include "fuzz/fuzz.h"

#include "core/date_time.h"
#include "core/file.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  DateTime a, b;
  a.load(f);
  b.load(f);
  a.asText(true);
  a.asFileName(false);
  Compare(a, b);
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem();
  for (DateTime d : {DateTime{5, 4, 3, 29, 2, 2024}, DateTime{59, 59, 23, 31, 12, -1}}) {
    f.put(d.second), f.put(d.minute), f.put(d.hour), f.put(d.day), f.put(d.month);
    f.put(d.year);
  }
  seeds.add("two_dates", f);
}
