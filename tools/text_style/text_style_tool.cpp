// zr_textstyle [options] <output>: a "TXDS" text style file.
//   --font NAME        the font, relative to the style's folder (default none:
//                      the GUI skin's default font)
//   --version V        file version 0..4 (default 4)
//   --size X,Y         cell size in screen units (default 0.08,0.08)
//   --color RRGGBBAA   text colour (hex, as text codes take it)
//   --shadow N, --shade N   0..255 (defaults 255 and 230)
//   --spacing N        0 constant, 1 width, 2 kerned (default)
//   --align X,Y        each -1..1 (default 0,0)
//   --space F, --line F     gap as a fraction of the width (0.06), line distance (1)

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "tools/text_style/text_style_writer.h"

using namespace ZR;

namespace {

Int Usage() {
  std::fprintf(stderr,
               "usage: zr_textstyle [--font NAME] [--version 0..4] [--size X,Y] [--color RRGGBBAA] [--shadow N] "
               "[--shade N] [--spacing 0..2] [--align X,Y] [--space F] [--line F] <output>\n");
  return 2;
}

Bool Pair(CChar8* text, Vec2& out) {
  char* end = nullptr;
  out.x = std::strtof(text, &end);
  if (!end || *end != ',') return false;
  CChar8* second = end + 1;
  out.y = std::strtof(second, &end);
  return end != second && !*end;
}

Bool Number(CChar8* text, Flt& out, Flt lo, Flt hi) {
  char* end = nullptr;
  out = std::strtof(text, &end);
  return end != text && !*end && out >= lo && out <= hi;
}

} // namespace

int main(int argc, char** argv) {
  TextStyleParams s;
  Str font;
  Int version = 4;
  CChar8* output = nullptr;
  for (Int i = 1; i < argc; i++) {
    CChar8* a = argv[i];
    if (a[0] != '-') {
      if (output) return Usage();
      output = a;
      continue;
    }
    if (i + 1 >= argc) return Usage();
    CChar8* v = argv[++i];
    Flt f;
    if (!std::strcmp(a, "--font")) font = FromUtf8(v);
    else if (!std::strcmp(a, "--version") && Number(v, f, 0, 4)) version = Int(f);
    else if (!std::strcmp(a, "--size") && Pair(v, s.size)) {}
    else if (!std::strcmp(a, "--align") && Pair(v, s.align)) {}
    else if (!std::strcmp(a, "--color")) s.color = ParseHexColor(FromUtf8(v)());
    else if (!std::strcmp(a, "--shadow") && Number(v, f, 0, 255)) s.shadow = Byte(f);
    else if (!std::strcmp(a, "--shade") && Number(v, f, 0, 255)) s.shade = Byte(f);
    else if (!std::strcmp(a, "--spacing") && Number(v, f, 0, 2)) s.spacing = TextSpacing(Int(f));
    else if (!std::strcmp(a, "--space") && Number(v, f, -10, 10)) s.space = f;
    else if (!std::strcmp(a, "--line") && Number(v, f, 0, 100)) s.lineSpacing = f;
    else return Usage();
  }
  if (!output) return Usage();
  File f;
  if (!f.writeTry(FromUtf8(output)())) {
    std::fprintf(stderr, "zr_textstyle: can't write \"%s\"\n", output);
    return 1;
  }
  WriteTextStyle(s, font, version, f);
  if (!f.flush() || !f.ok()) {
    std::fprintf(stderr, "zr_textstyle: writing \"%s\" failed\n", output);
    return 1;
  }
  return 0;
}
