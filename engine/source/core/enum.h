#pragma once
// Enums: named lists of elements, each with a name and a 16-byte id, loaded
// from "ENUM" files or built in code. Content refers to elements by id, code
// and text by name; both lookups are binary searches over orders built once.

#include "core/cache.h"
#include "core/mem_c.h"
#include "core/uid.h"

namespace ZR {

class File;

struct Enum {
  struct Elm {
    Char8 name[64];  // at most 63 characters, terminated
    UID id;
  };
  static_assert(sizeof(Elm) == 80, "enum elements are stored as raw records");

  Enum() { _name[0] = 0; }
  ~Enum() { del(); }
  Enum(const Enum&) = delete;
  Enum& operator=(const Enum&) = delete;

  Bool load(File& f);     // versions 0 to 2; a failure leaves the enum empty
  Bool load(CChar* name); // through the pak set, then the disk
  Enum& create(CChar* name, const Elm* elms, Int count);
  void del();

  CChar8* name() const { return _name; }
  Int elms() const { return _elms.elms(); }
  const Elm& operator[](Int i) const { return _elms[i]; }

  // Element index or -1. The zero id and empty names find nothing.
  Int find(const UID& id) const;
  Int find(CChar8* name) const;
  Int find(CChar* name) const;
  Int require(const UID& id) const;  // a missing element ends the program
  UID id(Int i) const { return InRange(i, elms()) ? _elms[i].id : UIDZero; }
  UInt idLast(Int i) const { return InRange(i, elms()) ? _elms[i].id.i[3] : 0; }
  Int findByIdLast(UInt v) const;  // an element whose id ends with the word v

 private:
  Char8 _name[64];
  Memc<Int> _order;  // elms() indexes by name, then elms() indexes by id
  Memc<Elm> _elms;

  void sort();
  const Int* byName() const { return _order.data(); }
  const Int* byId() const { return _order.data() + elms(); }
};

// The shared enums, by file name.
extern Cache<Enum> Enums;

} // namespace ZR
