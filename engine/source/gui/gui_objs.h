#pragma once
// GuiObjs: the widgets of one GUI object file ("GOBJ"), with their names and
// a table that says which widget sits in which container.
//
// The set owns the widgets, one block container per type code (stable
// addresses, so pointers into the set stay valid while it lives; a set makes
// a handful of allocations whatever its size). Loading links children to
// their parents; the game finds widgets by name and type and adds the set's
// root objects to a desktop or window with `GuiObj::addObjs`.
//
// A set is either completely loaded or empty: any damage (a bad magic or
// version, a count beyond the bytes left, a name offset outside the names,
// a type without a container, a widget record that fails) empties it.
//
// A container keeps its class through `del` and every load: a program that
// re-classes one (`_Memb::replaceClass` with a class derived from the
// type's widget class, before loading) gets objects of its own class for
// every widget of that type the file holds.
//
// File layout, little-endian (counts are raw 4-byte Ints; negative reads as 0):
//
//   "GOBJ" | VarUInt version 0..3 (3 written) | names and table | objects
//
//   version 3: Int n, n UTF-16 units of names (each zero-terminated);
//              Int m, m GuiObjRecord (20 bytes, below)
//   version 2: Int m, m records of 112 bytes:
//              +0 name: 48 UTF-16 units | +96 Byte type | +97 Byte parent type
//              +98 2 unused | +100 UInt index | +104 UInt parent index | +108 Int tab
//   version 1: as version 2 without the tab (108 bytes; tab -1)
//   version 0: Int b, b bytes of 8-bit descriptions; Int m, m records of 40 bytes:
//              +0 name: 24 8-bit characters | +24 Byte type | +25 Byte parent type
//              +26 2 unused | +28 UInt index | +32 UInt parent index
//              +36 Int description offset (negative: none)
//   objects:   per table record, Byte type code, then that widget's record
//              (the base record, then its own versioned part); the n-th
//              object of a type becomes index n - 1 of that type's container
//
// Fixed name fields end at their terminator or at their size, whichever
// comes first.

#include "core/mem_b.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "gui/gui_obj.h"

namespace ZR {

struct UID;

//   +0 Byte type | +1 Byte parent type (0: a root) | +2 2 unused | +4 UInt index
//   +8 UInt parent index | +12 Int tab (of a Tabs parent; -1 none) | +16 UInt name offset (characters)
struct GuiObjRecord {
  Byte type = 0, parentType = 0;
  Byte unused[2] = {};
  UInt index = 0, parentIndex = 0;
  Int tab = -1;
  UInt name = 0;
};
static_assert(sizeof(GuiObjRecord) == 20, "the GOBJ table record");

class GuiObjs {
 public:
  Memc<Char> names;           // every name, zero-terminated, one after another
  Memc<GuiObjRecord> table;   // in file order

  GuiObjs() = default;
  GuiObjs(const GuiObjs&) = delete;
  GuiObjs& operator=(const GuiObjs&) = delete;
  ~GuiObjs();

  Bool load(const UID& id);   // the id's file-name form; the zero id fails
  Bool load(const Str& name); // pak set, then disk; the file's folder is the path
  Bool load(File& f, const Str& path);
  void del();  // every widget destroyed (windows first, buttons last), names and table freed; the containers stay

  // The object of that type and name (case-insensitive, "/" equal to "\");
  // a later record wins. Null when none; `get` ends the program instead.
  GuiObj* find(const Str& name, Int type) const;
  GuiObj& get(const Str& name, Int type) const;
  template <typename T> T* find(const Str& name, Int type) const { return static_cast<T*>(find(name, type)); }
  template <typename T> T& get(const Str& name, Int type) const { return static_cast<T&>(get(name, type)); }
  // The object at index in the container of type; null out of range.
  GuiObj* object(Int type, UInt index, UInt tab) const;
  // The container of a type code 1..19 (null for other codes, and for
  // types whose widget does not exist yet).
  _Memb* container(Int type);
  Int objects(Int type) const { return InRange(type, GO_NUM) && _objs[type] ? _objs[type]->elms() : 0; }

  CChar* name(const GuiObjRecord& r) const { return names.data() + r.name; }

 private:
  _Memb* _objs[GO_NUM] = {};
  Bool readTable(File& f, UInt version, Memc<Char8>& descs, Memc<Int>& desc_offsets);
};

} // namespace ZR
