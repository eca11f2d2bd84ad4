// "GSKN" skins, read into their description (names only: the assets a
// skin names are required only after a whole file read well).
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "core/uid.h"
#include "gui/gui_skin_records.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  GuiSkinSource s;
  ReadGuiSkin(f, s);
}

ZR_FUZZ_SEEDS(seeds) {
  GuiSkinSource s;
  s.font = u"Gui/Default.font", s.button.normal = u"Gui/b.pimg", s.window.normal = u"Gui/w.gstl";
  s.textLine.normal = UID(5, 6, 7, 8).asFileName();
  for (UInt v : {0u, 1u}) {
    File f;
    f.writeMem();
    GuiTool::WriteGuiSkin(f, s, v);
    seeds.add(v ? "text_line_v1" : "text_line_v0", f);
  }
}
