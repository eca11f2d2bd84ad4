// zr_font [options] <ttf> <output>: a "FONT" file from a TrueType font.
//   --size N       FreeType pixel size, the em (default 32); the cell is the
//                  font's ascender to descender at that size
//   --padding N    pixels around every glyph (default: what the ink and the
//                  shadow need, combining marks aside: they are cut to it)
//   --range A-B    characters A to B (decimal or 0x hex), repeatable
//                  (default: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and
//                  the 8-bit code page's punctuation)
//   --version V    file version 0..5 (default 5; older ones for fixtures)
//   --subpixel     per-channel coverage (FreeType's LCD rendering)
//   --page N       page width in pixels (default 512)

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/font/font_writer.h"

using namespace ZR;

namespace {

Int Usage() {
  std::fprintf(stderr,
               "usage: zr_font [--size N] [--padding N] [--range A-B]... [--version 0..5] [--subpixel] [--page N] "
               "<ttf> <output>\n");
  return 2;
}

Bool Number(CChar8* text, Long& out) {
  char* end = nullptr;
  out = std::strtol(text, &end, 0);
  return end && end != text;
}

} // namespace

int main(int argc, char** argv) {
  FontTool::RasterOptions o;
  Int version = 5;
  CChar8* paths[2] = {};
  Int n = 0;
  for (Int i = 1; i < argc; i++) {
    CChar8* a = argv[i];
    Long v = 0;
    Bool value = i + 1 < argc;
    if (!std::strcmp(a, "--subpixel")) {
      o.subpixel = true;
    } else if (!std::strcmp(a, "--range") && value) {
      CChar8* text = argv[++i];
      CChar8* dash = std::strchr(text + 1, '-');
      Long first, last;
      if (!Number(text, first) || !dash || !Number(dash + 1, last) || first < 0 || last > 0xFFFF || first > last)
        return Usage();
      o.ranges.New() = FontTool::CharRange{Char(first), Char(last)};
    } else if (a[0] == '-' && a[1] == '-' && value && Number(argv[i + 1], v)) {
      i++;
      if (!std::strcmp(a, "--size") && v > 0 && v <= 1024) o.size = Int(v);
      else if (!std::strcmp(a, "--padding") && v >= 0 && v <= 64) o.padding = Int(v);
      else if (!std::strcmp(a, "--version") && v >= 0 && v <= 5) version = Int(v);
      else if (!std::strcmp(a, "--page") && v >= 16 && v <= 16384) o.page = Int(v);
      else return Usage();
    } else if (a[0] != '-' && n < 2) {
      paths[n++] = a;
    } else {
      return Usage();
    }
  }
  if (n != 2) return Usage();

  FontTool::FontDesc font;
  Str8 error;
  if (!FontTool::Rasterize(paths[0], o, font, error)) {
    std::fprintf(stderr, "zr_font: %s\n", error());
    return 1;
  }
  File f;
  if (!f.writeTry(FromUtf8(paths[1])())) {
    std::fprintf(stderr, "zr_font: can't write \"%s\"\n", paths[1]);
    return 1;
  }
  FontTool::WriteFont(font, version, f);
  if (!f.flush() || !f.ok()) {
    std::fprintf(stderr, "zr_font: writing \"%s\" failed\n", paths[1]);
    return 1;
  }
  return 0;
}
