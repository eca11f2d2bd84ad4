#pragma once
// Our writer of GUI object files ("GOBJ"), for tests, fuzz seeds and data
// sets: the header, the names and the table in any version 0 to 3, then
// each widget's record through its own `save` (always its newest record,
// which every reader version takes). The engine only reads these files.

#include "core/file.h"
#include "core/mem_c.h"
#include "gui/gui_obj.h"

namespace ZR::GuiTool {

// One object of the file: its name, the live widget whose record is
// written, and its parent as the index of an earlier or later entry (-1: a
// root). Version 0 stores the widget's description in its own text block.
struct GuiObjsEntry {
  Str name;
  const GuiObj* obj = nullptr;
  Int parent = -1;
  Int tab = -1;  // page of a Tabs parent (versions 2 and 3)
};

constexpr UInt GuiObjsVersionLast = 3;
void WriteGuiObjs(File& f, const Memc<GuiObjsEntry>& entries, UInt version = GuiObjsVersionLast,
                  const Str& path = Str());

} // namespace ZR::GuiTool

namespace ZR {
template <> struct IsRelocatable<GuiTool::GuiObjsEntry> : std::true_type {};
}
