// Text style files of every version ("TXDS" 0 to 4): the record and the
// font's name (requiring the named font is the cache's rule: a name that
// can not be loaded ends the program, so it is not fuzzed here), then
// measuring with what was read.
#include "fuzz/fuzz.h"

#include "core/file.h"
#include "renderer/text_style.h"
#include "tools/text_style/text_style_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  File f(data, Int(size));
  TextStyleParams style;
  Str font;
  if (!ReadTextStyle(f, style, font)) return;
  style.textWidth(u"fuzzed style");  // no font: measures nothing, without reading one
  style.posY(0.5f);
}

ZR_FUZZ_SEEDS(seeds) {
  TextStyleParams s;
  s.spacing = TextSpacing::Width;
  s.color = Color(10, 20, 30, 40);
  s.align.set(-1, 1);
  for (Int v = 0; v <= 4; v++) {
    seeds.add(("named_v" + std::to_string(v)).c_str(), TextStyleBytes(s, Str(u"Gui/Default.font"), v));
    seeds.add(("unnamed_v" + std::to_string(v)).c_str(), TextStyleBytes(s, Str(), v));
  }
}
