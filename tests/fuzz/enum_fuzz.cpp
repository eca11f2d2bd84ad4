// Enum files of every version, then lookups over the orders built from them.
#include "fuzz/fuzz.h"

#include "core/enum.h"
#include "core/file.h"
#include "tools/enum/enum_writer.h"

using namespace ZR;

// Loads an enum from the input and, when that succeeds, looks up each element by the name and ids
// it reports, then tries a fixed name that may be absent.
ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  Enum e;
  if (!e.load(f)) return;
  for (Int i = 0; i < e.elms(); i++) {
    e.find(e[i].name);
    e.find(e.id(i));
    e.findByIdLast(e.idLast(i));
  }
  e.find("missing");
}

ZR_FUZZ_SEEDS(seeds) {
  // Two names differ only in case, which gives the name order a near tie.
  const EnumFileItem items[] = {
      {"Tree", UID(1, 2, 3, 4)}, {"rock", UID(9, 9, 9, 9)}, {"Bush", UID(0, 0, 0, 0)}, {"bush", UID(1, 2, 3, 5)}};
  for (Int version = 0; version <= 2; version++) {
    File f;
    f.writeMem();
    WriteEnumFile(f, version, "OBJ_TYPE", items, Int(sizeof(items) / sizeof(items[0])));
    seeds.add(("v" + std::to_string(version)).c_str(), f);
  }
}
