// "IMGA" image atlases of both versions, with soft pages.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "gui/image_atlas.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  File f(data, Int(size));
  ImageAtlas a;
  // Whether the atlas loads is not looked at: a refused input is fine, only a crash counts.
  a.load(f);
}

ZR_FUZZ_SEEDS(seeds) {
  Memc<ImageAtlasPart> parts;
  ImageAtlasPart& p = parts.New();
  p.byte0 = 1, p.byte1 = 2, p.block[1] = 3, p.pair2[0] = 4, p.name = u"part";
  std::vector<GuiTool::Picture> pages = {GuiTool::Picture(2, 2, Color(1, 2, 3, 4))};
  // Both versions get the same part and page; a new File each round keeps their bytes apart.
  for (Int v : {0, 1}) {
    File f;
    f.writeMem();
    GuiTool::WriteAtlas(f, parts, pages, v, true);
    seeds.add(v ? "v1" : "v0", f);
  }
}
