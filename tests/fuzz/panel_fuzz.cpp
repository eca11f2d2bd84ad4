// "GSTL" panels of every version, read without requiring the images they
// name (a named image that is missing ends the program by design).
#include "fuzz/fuzz.h"

#include <string>

#include "core/file.h"
#include "gui/panel.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  PanelParams p;
  PanelNames n;
  ReadPanel(f, p, n);
}

ZR_FUZZ_SEEDS(seeds) {
  PanelParams p;
  p.shadowOffset = 0.01f, p.blurColor = Color(1, 2, 3, 4), p.sideFrame = true;
  PanelNames n;
  n.topImage = u"Gui/top.gfx", n.centerImage = u"c.gfx", n.topCornerImage = u"corner.gfx";
  n.panelImage = u"Gui/p.pimg", n.sideImage = u"s.gfx";
  for (Int v = 0; v <= GuiTool::PanelVersionLast; v++) {
    File f;
    f.writeMem();
    GuiTool::WritePanel(f, p, n, v);
    seeds.add(("v" + std::to_string(v)).c_str(), f);
  }
}
