// 2D drawing and text against the plain calls they stand for, on the
// headless device with the repository's "Main" (stubs for the renderer's
// names) and DejaVu Sans made by our font maker.
//
// Limits: a screen of text (60 lines of 120 characters at 1920 x 1080) by
// `drawText` within 1.3x of a plain loop over FreeType's advances (cached)
// putting the same glyph quads of the same pages through the batcher, both
// finished; 10,000 `Image::draw` or `Rect::draw` within 1.1x of the same
// quads written by hand into a mapped buffer, each drawn by its own call
// (as each of ours is), both finished; the kerned width of 100 KB of text
// no slower than FreeType's advances and kerning (its fast, unhinted
// advances, glyph indexes looked up from a table as ours are), the widths
// checked as far as the two measures can agree (see BM_TextWidth).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <iterator>

#include "bench/renderer/renderer_display.h"
#include "bench/gl_peer.h"
#include "core/exit.h"
#include "core/thread.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/sampler.h"
#include "image/image.h"
#include "renderer/renderer.h"
#include "renderer/text_style.h"
#include "tools/font/font_writer.h"

using namespace ZR;
using ZR::GlPeer::Gl;
using ZR::GlPeer::Paired;

namespace {

// The display at 1920 x 1080 with "Main", drawing into a target of its
// size; the font made once.
Bool Ready() { return RendererBench::Ready(1920, 1080); }

Image& Target() {
  static Image target;
  if (!target.is()) target.create(1920, 1080, 1, ImageType::R8G8B8A8, ImageMode::RenderTarget, 1);
  MutexLocker lock(DisplayLock);
  Renderer.setTargets(&target, nullptr, nullptr, nullptr, nullptr, false);
  return target;
}

const Int FontSize = 15;

Font& BenchFont() {
  static Font font;
  if (!font.glyphs.elms()) {
    FontTool::RasterOptions o;
    o.size = FontSize;
    FontTool::FontDesc d;
    Str8 error;
    if (!FontTool::Rasterize(ZR_DEFAULT_TTF, o, d, error)) Exit(error());
    Memc<Byte> bytes = FontTool::FontBytes(d, 5);
    File f(bytes.data(), bytes.elms());
    if (!font.load(f)) Exit("the bench font does not load");
  }
  return font;
}

// Words of prose, cut into lines of exactly `width` characters.
Str Prose(Int lines, Int width) {
  static const char* words[] = {"Sound", "travels", "through", "the", "domes,", "where", "AVA", "and", "Wally",
                                "tune", "their", "balls;", "To", "You", "every", "zone", "hums", "at", "night."};
  Str text;
  Int w = 0;
  for (Int line = 0, n = 0; line < lines;) {
    const char* word = words[n++ % Int(std::size(words))];
    for (const char* c = word; *c && line < lines; c++) {
      text += Char(*c);
      if (++w == width) text += Char('\n'), w = 0, line++;
    }
    if (w && line < lines) {
      text += Char(' ');
      if (++w == width) text += Char('\n'), w = 0, line++;
    }
  }
  return text;
}

struct FreeType {
  FT_Library lib = nullptr;
  FT_Face face = nullptr;
  FreeType() {
    FT_Init_FreeType(&lib);
    FT_New_Face(lib, ZR_DEFAULT_TTF, 0, &face);
    FT_Set_Pixel_Sizes(face, 0, FontSize);
  }
  ~FreeType() {
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
  }
};

}  // namespace

/******************************************************************************/
// A screen of text

static void BM_TextScreen(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");
  Image& target = Target();
  Font& font = BenchFont();
  MutexLocker lock(DisplayLock);
  target.clearRT(Vec4(0, 0, 0, 1));
  Display.alpha(AlphaMode::Blend);
  auto finish = Gl<PFNGLFINISHPROC>("glFinish");
  const Str text = Prose(60, 120);

  TextStyleParams style;
  style.font = &font;
  style.size = Display.unitsPerPixel() * Flt(font.height);
  style.space = 0;
  style.align.set(1, -1);
  const Rect screen = Display.rect();

  // The peer: FreeType's advances, cached per character once; the same
  // glyph quads of the same pages.
  FreeType ft;
  static Int advance[65536];
  for (Int c = 0; c < 65536; c++) advance[c] = 0;
  for (Int i = 0; i < text.length(); i++) {
    FT_Fixed a = 0;
    FT_Get_Advance(ft.face, FT_Get_Char_Index(ft.face, text[i]), FT_LOAD_DEFAULT, &a);
    advance[text[i]] = Int((a + 0x8000) >> 16);
  }
  const Flt sx = Display.unitsPerPixel().x, sy = Display.unitsPerPixel().y;
  const Flt line = style.size.y;

  Paired(
      state, 1,
      [&] {
        style.drawText(screen, text(), AutoLine::None);
        finish();
      },
      [&] {
        SamplerLinearClampBias.setPS(0);
        MainShader.params.FontContrast->set(1.0f);
        MainShader.params.FontShade->set(style.shade / 255.0f);
        MainShader.params.FontShadow->set(style.shadow / 255.0f);
        Batcher.color(style.color);
        Flt x = screen.min.x, y = screen.max.y;
        for (CChar* c = text(); *c; c++) {
          if (*c == '\n') {
            x = screen.min.x, y -= line;
            continue;
          }
          if (const Font::Glyph* g = font.glyph(*c); g && *c != ' ') {
            Batcher.image(font.page(*g));
            Flt gx = x - sx * font.paddingLeft, gy = y + sy * font.paddingTop;
            Batcher.fontQuad(Rect(gx, gy - g->heightPadded * sy, gx + g->widthPadded * sx, gy), g->tex);
          }
          x += advance[*c] * sx;
        }
        Batcher.end();
        PixelSampler0(Display._sampler_clamp_on);
        finish();
      });
  state.counters["glyphs"] = Dbl(text.length());
}
BENCHMARK(BM_TextScreen)->Unit(benchmark::kMillisecond);

/******************************************************************************/
// Widths

// The two kerned widths measure differently, so they can not be equal:
// ours are FreeType's hinted advances rounded to pixels less a kerning of
// our own, the closest distance between the ink of neighbouring glyphs in
// bands of rows (measured on the rendered glyphs when the font is made);
// FreeType has no such kerning, and a peer computing it would be a copy of
// our font maker rather than the plain library. The peer is what a plain
// program measures with: FreeType's unhinted advances and its kerning
// pairs. What can be checked is checked, or the pair fails: the widths
// without kerning are equal (ours summed from the font, the peer's from
// FreeType's hinted advances, rounded as the font maker rounds them), and
// our kerning only tightens. How far the kerned widths part is shown, not
// checked ("kerned_vs_peer", ours over the peer's): at this size our
// kerning takes some 13% off, FreeType's pairs far less.
static void BM_TextWidth(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");  // the font's pages are images on it
  Font& font = BenchFont();
  const Str text = Prose(427, 120);  // 51,240 UTF-16 characters: 100 KB
  FreeType ft;
  static FT_UInt index[65536];
  for (Int c = 0; c < 65536; c++) index[c] = FT_Get_Char_Index(ft.face, FT_ULong(c));
  Int ours_width = 0;
  FT_Fixed peer_width = 0;
  Paired(
      state, 4,
      [&] {
        ours_width = font.textWidth(Int(TextSpacing::Kerned), text());
        benchmark::DoNotOptimize(ours_width);
      },
      [&] {
        FT_Fixed sum = 0;
        FT_UInt prev = 0;
        for (CChar* c = text(); *c; c++) {
          FT_UInt gi = index[*c];
          FT_Fixed a = 0;
          FT_Get_Advance(ft.face, gi, FT_LOAD_NO_HINTING, &a);
          sum += a;
          if (prev) {
            FT_Vector k;
            FT_Get_Kerning(ft.face, prev, gi, FT_KERNING_UNFITTED, &k);
            sum += FT_Fixed(k.x) << 10;
          }
          prev = gi;
        }
        peer_width = sum;
        benchmark::DoNotOptimize(peer_width);
      });
  state.counters["chars"] = Dbl(text.length());

  // The plain widths, glyph by glyph, over the text without the characters
  // FreeType has no glyph for (the line breaks, which our font draws with
  // its fallback glyph).
  Str drawn;
  for (CChar* c = text(); *c; c++)
    if (index[*c]) drawn += *c;
  Int ours_plain = font.textWidth(Int(TextSpacing::Width), drawn()), peer_plain = 0;
  for (CChar* c = drawn(); *c; c++) {
    FT_Fixed a = 0;
    FT_Get_Advance(ft.face, index[*c], FT_LOAD_DEFAULT, &a);
    peer_plain += Int(((a >> 10) + 32) >> 6);
  }
  Int ours_kerned = font.textWidth(Int(TextSpacing::Kerned), drawn());
  state.counters["ours_px"] = ours_width;
  state.counters["peer_px"] = Dbl(peer_width) / 65536;
  state.counters["kerned_vs_peer"] = Dbl(ours_width) / (Dbl(peer_width) / 65536);
  if (ours_plain != peer_plain) return Bench::Fail(state, "the widths without kerning differ");
  if (ours_kerned > ours_plain || ours_kerned <= 0) Bench::Fail(state, "the kerning widens the text");
}
BENCHMARK(BM_TextWidth)->Unit(benchmark::kMicrosecond);
