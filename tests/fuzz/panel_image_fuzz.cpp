// "PIMG" panel images: the layout record and the texture after it (soft
// textures, so the image body is read without a device).
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "gui/panel_image.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  PanelImage p;
  if (!p.load(f)) return;
  Rect padding;
  p.padding(Rect(-1, -1, 1, 1), padding);
  p.outerRect(Rect(0, 0, 0.1f, 0.1f), padding);
}

ZR_FUZZ_SEEDS(seeds) {
  for (Bool uniform : {false, true}) {
    GuiTool::PanelImageSource s;
    s.uniformColumns = uniform, s.extend = true, s.extendRelativeX = true;
    s.layout.topLeft = s.layout.topRight = s.layout.top = s.layout.bottom = 0.02f;
    s.layout.texTopLeft = 0.25f, s.layout.texTopRight = 0.75f, s.layout.texTop = 0.25f, s.layout.texBottom = 0.75f;
    s.layout.minSize = Vec2(0.04f, 0.04f), s.layout.extendSize = Vec2(0.1f, 0.01f);
    s.picture = GuiTool::Picture(4, 4, Color(10, 20, 30, 255));
    s.soft = true;
    File f;
    f.writeMem();
    GuiTool::WritePanelImage(f, s);
    seeds.add(uniform ? "uniform" : "bands", f);
  }
}
