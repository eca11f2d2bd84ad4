#pragma once
// How the content writes its GUI object files: a rectangle given by its
// top-left corner and size, and the widget entries of one file (each
// widget's parent an earlier entry) written into the archive.

#include "core/file.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_objs_writer.h"

namespace ZR::ContentTool {

inline Rect At(Flt x, Flt y, Flt w, Flt h) { return Rect(x, y - h, x + w, y); }

struct GuiFile {
  Memc<GuiTool::GuiObjsEntry> entries;

  // The entry's index, for its children.
  Int add(const Str& name, const GuiObj& obj, Int parent = -1) {
    GuiTool::GuiObjsEntry& e = entries.New();
    e.name = name;
    e.obj = &obj;
    e.parent = parent;
    return entries.elms() - 1;
  }
  Bool save(PakWriter& pak, const Str8& path, Str8& error) const {
    File f;
    f.writeMem();
    GuiTool::WriteGuiObjs(f, entries);
    return AddEntry(pak, path, FileBytes(f), error);
  }
  Bool save(PakWriter& pak, const UID& id, Str8& error) const { return save(pak, IdPath(id), error); }
};

} // namespace ZR::ContentTool
