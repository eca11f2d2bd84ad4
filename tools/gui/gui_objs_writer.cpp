// The GUI object file writer.

#include "tools/gui/gui_objs_writer.h"

#include "gui/gui_objs.h"

namespace ZR::GuiTool {

namespace {

// The index of each entry in its type's container: its place among the
// entries of the same type.
Memc<UInt> IndexesOf(const Memc<GuiObjsEntry>& entries) {
  // Entries of types A, B, A get 0, 0, 1. Every entry needs a live obj whose type is below GO_NUM,
  // since the type indexes count.
  Memc<UInt> index;
  UInt count[GO_NUM] = {};
  for (const GuiObjsEntry& e : entries) index.New() = count[e.obj->type]++;
  return index;
}

// A fixed name field, cut to its size with room for the terminator.
template <typename C> void PutName(File& f, const Str& name, Int size) {
  Memc<C> field;
  field.setNumZero(size);
  // Stops one element short, so the last stays zero: a size of 24 keeps at most 23 characters.
  for (Int i = 0; i < Min(name.length(), size - 1); i++) field[i] = C(name()[i]);
  f.put(field.data(), size * Int(sizeof(C)));
}

} // namespace

void WriteGuiObjs(File& f, const Memc<GuiObjsEntry>& entries, UInt version, const Str& path) {
  f.put(UInt(0x4A424F47));  // "GOBJ"
  f.putVarUInt(version);
  Memc<UInt> index = IndexesOf(entries);
  auto record = [&](Int i) {
    const GuiObjsEntry& e = entries[i];
    GuiObjRecord r;
    r.type = e.obj->type;
    r.index = index[i];
    // Any parent outside the list, such as -1, leaves the record's default parent fields. A parent
    // may come later in the list, because all indexes were worked out beforehand.
    if (InRange(e.parent, entries.elms())) {
      r.parentType = entries[e.parent].obj->type;
      r.parentIndex = index[e.parent];
    }
    r.tab = e.tab;
    return r;
  };
  if (version == 3) {
    Memc<Char> names;
    Memc<GuiObjRecord> table;
    for (Int i = 0; i < entries.elms(); i++) {
      GuiObjRecord r = record(i);
      // The name is stored as its start in the shared text, counted in characters with
      // terminators: "ab" then "c" start at 0 and 3.
      r.name = UInt(names.elms());
      for (Int c = 0; c < entries[i].name.length(); c++) names.New() = entries[i].name()[c];
      names.New() = 0;
      table.New() = r;
    }
    f.put(names.elms());
    f.put(names.data(), names.elms() * Int(sizeof(Char)));
    f.put(table.elms());
    f.put(table.data(), table.elms() * Int(sizeof(GuiObjRecord)));
  } else {
    Memc<Int> desc_offsets;
    if (version == 0) {
      Memc<Char8> descs;
      for (const GuiObjsEntry& e : entries) {
        // An offset into the block of descriptions, or -1 for a widget without one, which adds
        // nothing to the block.
        desc_offsets.New() = e.obj->_desc.is() ? descs.elms() : -1;
        if (!e.obj->_desc.is()) continue;
        Str8 text = e.obj->_desc;
        for (Int c = 0; c < text.length(); c++) descs.New() = text()[c];
        descs.New() = 0;
      }
      f.put(descs.elms());
      f.put(descs.data(), descs.elms());
    }
    f.put(entries.elms());
    for (Int i = 0; i < entries.elms(); i++) {
      GuiObjRecord r = record(i);
      if (version == 0) PutName<Char8>(f, entries[i].name, 24);
      else PutName<Char>(f, entries[i].name, 48);
      f.putByte(r.type);
      f.putByte(r.parentType);
      f.put(r.unused, 2);
      f.put(r.index);
      f.put(r.parentIndex);
      // Version 3 carries the tab inside its record instead; versions 0 and 1 drop it.
      if (version == 2) f.put(r.tab);
      if (version == 0) f.put(desc_offsets[i]);
    }
  }
  // Same order as the table above, so the n-th widget record belongs to the n-th table entry.
  for (const GuiObjsEntry& e : entries) {
    f.putByte(e.obj->type);
    e.obj->save(f, path);
  }
}

} // namespace ZR::GuiTool
