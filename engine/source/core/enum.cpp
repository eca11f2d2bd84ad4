/*
 * Loads or builds enum element lists and looks elements up by id or name. Both load and create
 * fill _elms and then call sort(), which builds the index orders that the binary searches walk;
 * the elements themselves stay in their given order, so an index keeps its meaning. Any change to
 * names or ids needs a new sort() before the next lookup.
 */
#include "core/enum.h"
#include "core/global_order.h"

#include <cstring>

#include "core/char.h"
#include "core/exit.h"
#include "core/file.h"
#include "core/md5.h"
#include "core/sort.h"
#include "core/text.h"

namespace ZR {

static Bool LoadEnum(Enum& e, const Str& file) { return e.load(file()); }

Cache<Enum> Enums ZR_GLOBAL(Enums)("Enum", 64, LoadEnum);
ZR_GLOBAL_CACHE(Enums);

void Enum::del() {
  _name[0] = 0;
  _order.del();
  _elms.del();
}

// Ids order by their words as unsigned numbers, the last word first.
static Int CompareId(const UID& a, const UID& b) {
  // findByIdLast relies on word 3 being compared first: it makes the id order ascending in that
  // word as well.
  for (Int w = 3; w >= 0; w--)
    if (a.i[w] != b.i[w]) return (a.i[w] < b.i[w]) ? -1 : 1;
  return 0;
}

namespace {
struct SortPair {
  const Enum::Elm* elm;
  Int index;
};
Int CompareName(const SortPair& a, const SortPair& b) { return Compare(a.elm->name, b.elm->name); }
Int ComparePairId(const SortPair& a, const SortPair& b) { return CompareId(a.elm->id, b.elm->id); }
} // namespace

// Sorts pairs of element pointer and index, then keeps just the indexes. With 3 elements _order
// holds 6 entries: 0 to 2 by name, 3 to 5 by id, which is why byId() starts at elms(). The
// pointers require _elms not to be resized meanwhile.
void Enum::sort() {
  Int n = elms();
  Memc<SortPair> pairs;
  pairs.setNum(n);
  for (Int i = 0; i < n; i++) pairs[i] = SortPair{&_elms[i], i};
  _order.setNum(2 * n);
  Sort(pairs.data(), n, CompareName);
  for (Int i = 0; i < n; i++) _order[i] = pairs[i].index;
  Sort(pairs.data(), n, ComparePairId);  // the name order is where it starts from
  for (Int i = 0; i < n; i++) _order[n + i] = pairs[i].index;
}

// The elms array must not belong to this enum, since del() runs before the copy. A negative count
// is taken as 0.
Enum& Enum::create(CChar* name, const Elm* elms, Int count) {
  del();
  Set(_name, name);
  count = Max(count, 0);
  _elms.setNum(count);
  if (count) std::memcpy(_elms.data(), elms, size_t(count) * sizeof(Elm));
  // Ends each copied name within its 64 bytes before sort() compares them.
  for (Elm& e : _elms) e.name[63] = 0;
  sort();
  return *this;
}

Bool Enum::load(File& f) {
  del();
  Byte magic[4];
  f.get(magic, 4);
  UInt version = f.getVarUInt();
  if (!f.ok() || std::memcmp(magic, "ENUM", 4) || version > 2) {
    del();
    return false;
  }
  switch (version) {
    case 0: {
      f.getByte();
      f.get(_name, 64);
      _name[63] = 0;
      // The count is checked against the bytes left before anything is allocated: 10 elements need
      // 680 bytes. The product is taken in 64 bits so that a huge count cannot wrap past the test.
      UInt n = f.getT<UInt>();
      // Each element takes 68 bytes of the file: its name and a skipped word.
      if (!f.ok() || ULong(n) * 68 > ULong(Max<Long>(0, f.left()))) {
        f.clearOk();
        break;
      }
      _elms.setNum(Int(n));
      for (Elm& e : _elms) {
        f.get(e.name, 64);
        e.name[63] = 0;
        // Version 0 stores no ids, so each is the MD5 of the terminated name; equal names
        // therefore get equal ids.
        MD5(e.name, Length(e.name), e.id.b);
      }
      f.get(nullptr, Int(n * 4));
    } break;
    default: {
      Str8 text;
      if (version == 1) f.getStr32(text);
      else f.getStr(text);
      Set(_name, text());
      UInt n = f.getVarUInt();
      // Every element takes at least 17 bytes (a count and its id).
      if (!f.ok() || ULong(n) * 17 > ULong(Max<Long>(0, f.left()))) {
        f.clearOk();
        break;
      }
      _elms.setNum(Int(n));
      for (Elm& e : _elms) {
        if (version == 1) {
          f.getStr32(text);
          Set(e.name, text());
        } else {
          f.getStr(e.name, Elms(e.name));
        }
        f.get(e.id);
      }
    } break;
  }
  // Catches failures from both branches, including reads that ran short midway, so no partly
  // filled list reaches sort().
  if (!f.ok()) {
    del();
    return false;
  }
  sort();
  return true;
}

Bool Enum::load(CChar* name) {
  File f;
  if (!f.readTry(name)) {
    del();
    return false;
  }
  return load(f);
}

Int Enum::find(const UID& id) const {
  if (!id.valid() || !elms()) return -1;
  const Int* order = byId();
  UInt lo = 0, hi = UInt(elms());
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    Int c = CompareId(id, _elms[order[mid]].id);
    // Among elements with equal ids, the one returned is whichever the halving meets first, not
    // necessarily the lowest index.
    if (!c) return order[mid];
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  return -1;
}

template <typename T> static Int FindName(const Enum& e, const Int* order, const T* name) {
  if (!name || !name[0]) return -1;
  UInt lo = 0, hi = UInt(e.elms());
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    // Must order names as CompareName does, or the halving would turn the wrong way.
    Int c = Compare(name, e[order[mid]].name);
    if (!c) return order[mid];
    if (c < 0) hi = mid;
    else lo = mid + 1;
  }
  return -1;
}

Int Enum::find(CChar8* name) const { return FindName(*this, byName(), name); }
Int Enum::find(CChar* name) const { return FindName(*this, byName(), name); }

Int Enum::findByIdLast(UInt v) const {
  if (!v) return -1;
  const Int* order = byId();
  UInt lo = 0, hi = UInt(elms());
  while (lo < hi) {
    UInt mid = (lo + hi) / 2;
    UInt w = _elms[order[mid]].id.i[3];
    if (w == v) return order[mid];
    if (v < w) hi = mid;
    else lo = mid + 1;
  }
  return -1;
}

Int Enum::require(const UID& id) const {
  Int i = find(id);
  if (i >= 0) return i;
  Str file(Enums.name(this));
  // Exit does not return, so this path needs no return value.
  Exit(Str("Element \"") + id.asHex() + "\" not found in enum \"" + file + '"');
}

} // namespace ZR
