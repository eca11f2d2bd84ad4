// Widgets written into memory by the GUI object writer and loaded back as a
// set, the way a GUI object file brings them to the program.
#pragma once

#include "core/file.h"
#include "gui/gui_objs.h"
#include "tools/gui/gui_objs_writer.h"

namespace ZR::GuiTest {

// False when the set refuses what the writer wrote.
inline Bool LoadBack(GuiObjs& set, const Memc<GuiTool::GuiObjsEntry>& entries) {
  File f;
  f.writeMem();
  GuiTool::WriteGuiObjs(f, entries);
  f.pos(0);
  return set.load(f, Str());
}

} // namespace ZR::GuiTest
