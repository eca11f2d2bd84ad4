// 2D drawing and text against the plain calls they stand for, on the
// headless device with the repository's "Main" (stubs for the renderer's
// names) and DejaVu Sans made by our font maker.
//
// Limits: a screen of text (60 lines of 120 characters at 1920 x 1080) by
// `drawText` (spaced by the glyphs' widths) within 1.3x of a plain loop over
// FreeType's advances (cached) writing the same glyph quads into a GL buffer
// of its own, drawn page by page with the program ours uses, both finished,
// the two pictures the same (or the pair fails); 10,000 `Image::draw` or `Rect::draw` within 1.1x of the same
// quads written by hand into a mapped buffer, each drawn by its own call
// (as each of ours is), both finished; the kerned width of 100 KB of text
// no slower than FreeType's advances and kerning (its unhinted advances
// cached per character as a careful engine keeps them, its kerning asked
// per pair or cached for ASCII pairs too; glyph indexes looked up from a
// table as ours are), the widths
// checked as far as the two measures can agree (see BM_TextWidth).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H

#include <cstdlib>
#include <iterator>
#include <vector>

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
  const Str text = Prose(60, 120);

  TextStyleParams style;
  style.font = &font;
  style.size = Display.unitsPerPixel() * Flt(font.height);
  style.space = 0;
  style.align.set(1, -1);
  // By the glyphs' widths, which are FreeType's hinted advances (checked by
  // BM_TextWidth): both sides place every glyph alike, so the pictures must
  // match. Kerning would add work of ours the peer has no counterpart for.
  style.spacing = TextSpacing::Width;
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

  // The peer's GL: its vertexes (position, texture corner and the shade
  // the font's program reads, by corner) in a buffer of its own, its quads'
  // indexes, its sampler (the text's: linear through the mip levels,
  // clamped, the display's bias), and the program ours draws text with,
  // whose constants (colour, shade, shadow, contrast) ours' draw sets.
  struct FontVertex {
    Vec2 pos, tex;
    Flt shade;
  };
  GlPeer::VertexArrayCalls gl;
  const Int most = text.length();
  GLuint buffers[2], array, sampler;
  gl.createBuffers(2, buffers);
  gl.bufferData(buffers[0], GLsizeiptr(sizeof(FontVertex) * 4 * size_t(most)), nullptr, GL_DYNAMIC_DRAW);
  std::vector<UInt> quad_indexes;
  for (UInt q = 0; q < UInt(most); q++)
    for (UInt i : {0u, 1u, 2u, 0u, 2u, 3u}) quad_indexes.push_back(q * 4 + i);
  gl.bufferData(buffers[1], GLsizeiptr(quad_indexes.size() * sizeof(UInt)), quad_indexes.data(), GL_STATIC_DRAW);
  gl.createArrays(1, &array);
  const GLuint locs[3] = {GLuint(Gpu::SemanticLocation("POSITION", 0)), GLuint(Gpu::SemanticLocation("TEXCOORD", 0)),
                          GLuint(Gpu::SemanticLocation("PSIZE", 0))};
  for (Int i = 0; i < 3; i++) {
    gl.enable(array, locs[i]);
    gl.format(array, locs[i], i < 2 ? 2 : 1, GL_FLOAT, GL_FALSE, GLuint(i * sizeof(Vec2)));
    gl.attribBinding(array, locs[i], 0);
  }
  gl.vertexBuffer(array, 0, buffers[0], 0, sizeof(FontVertex));
  gl.elementBuffer(array, buffers[1]);
  Gl<PFNGLCREATESAMPLERSPROC>("glCreateSamplers")(1, &sampler);
  auto sampler_i = Gl<PFNGLSAMPLERPARAMETERIPROC>("glSamplerParameteri");
  sampler_i(sampler, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  sampler_i(sampler, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  sampler_i(sampler, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  sampler_i(sampler, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  Gl<PFNGLSAMPLERPARAMETERFPROC>("glSamplerParameterf")(sampler, GL_TEXTURE_LOD_BIAS, -Flt(Display.texBias()));
  style.drawText(screen, u"x", AutoLine::None);
  Batcher.end();
  GLint pipeline = 0;
  gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &pipeline);
  const GLuint unit = GLuint(Gpu::TextureUnit(Gpu::Stage::Pixel, 0));

  // Per page, the quads of its glyphs (most text lives on one page).
  std::vector<std::vector<FontVertex>> pages;
  std::vector<GLuint> page_names;
  std::vector<FontVertex> all;
  all.reserve(size_t(most) * 4);
  auto ours = [&] {
    style.drawText(screen, text(), AutoLine::None);
    gl.finish();
  };
  auto peer = [&] {
    for (auto& p : pages) p.clear();
    Flt x = screen.min.x, y = screen.max.y;
    for (CChar* c = text(); *c; c++) {
      if (*c == '\n') {
        x = screen.min.x, y -= line;
        continue;
      }
      if (const Font::Glyph* g = font.glyph(*c); g && *c != ' ') {
        size_t page = g->image;
        if (page >= pages.size()) {
          pages.resize(page + 1);
          page_names.resize(page + 1);
          page_names[page] = GlPeer::TextureName(font.page(*g)->srv);
        }
        Flt gx = x - sx * font.paddingLeft, gy = y + sy * font.paddingTop;
        Flt right = gx + g->widthPadded * sx, bottom = gy - g->heightPadded * sy;
        std::vector<FontVertex>& v = pages[page];
        v.push_back({Vec2(gx, gy), Vec2(g->tex.min.x, g->tex.min.y), 3.5f});
        v.push_back({Vec2(right, gy), Vec2(g->tex.max.x, g->tex.min.y), 3.5f});
        v.push_back({Vec2(right, bottom), Vec2(g->tex.max.x, g->tex.max.y), -1.5f});
        v.push_back({Vec2(gx, bottom), Vec2(g->tex.min.x, g->tex.max.y), -1.5f});
      }
      x += advance[*c] * sx;
    }
    all.clear();
    for (auto& p : pages) all.insert(all.end(), p.begin(), p.end());
    GLint old_pipeline = 0, old_array = 0, old_active = 0, old_texture = 0, old_sampler = 0;
    gl.getInteger(GL_PROGRAM_PIPELINE_BINDING, &old_pipeline);
    gl.getInteger(GL_VERTEX_ARRAY_BINDING, &old_array);
    gl.getInteger(GL_ACTIVE_TEXTURE, &old_active);
    gl.activeTexture(GL_TEXTURE0 + unit);
    gl.getInteger(GL_TEXTURE_BINDING_2D, &old_texture);
    gl.getInteger(GL_SAMPLER_BINDING, &old_sampler);
    gl.activeTexture(GLenum(old_active));
    gl.subData(buffers[0], 0, GLsizeiptr(all.size() * sizeof(FontVertex)), all.data());
    gl.bindPipeline(GLuint(pipeline));
    gl.bindArray(array);
    gl.bindSampler(unit, sampler);
    GLint first = 0;
    for (size_t p = 0; p < pages.size(); p++) {
      if (pages[p].empty()) continue;
      gl.bindUnit(unit, page_names[p]);
      gl.drawElementsBaseVertex(GL_TRIANGLES, GLsizei(pages[p].size() / 4 * 6), GL_UNSIGNED_INT, nullptr, first);
      first += GLint(pages[p].size());
    }
    gl.finish();
    gl.bindPipeline(GLuint(old_pipeline));
    gl.bindArray(GLuint(old_array));
    gl.bindUnit(unit, GLuint(old_texture));
    gl.bindSampler(unit, GLuint(old_sampler));
  };

  // One screen of each on the cleared target: the same picture.
  const GLuint target_name = GlPeer::TextureName(target.srv);
  auto picture = [&] { return gl.pixels(target_name, 1920, 1080); };
  target.clearRT(Vec4(0, 0, 0, 1));
  ours();
  std::vector<Byte> ours_picture = picture();
  target.clearRT(Vec4(0, 0, 0, 1));
  peer();
  std::vector<Byte> peer_picture = picture();
  Long same = 0, inked = 0;
  for (size_t i = 0; i < ours_picture.size(); i += 4) {
    same += std::abs(ours_picture[i] - peer_picture[i]) <= 4 && std::abs(ours_picture[i + 1] - peer_picture[i + 1]) <= 4 &&
            std::abs(ours_picture[i + 2] - peer_picture[i + 2]) <= 4;
    inked += ours_picture[i] > 64;
  }
  const Dbl share = Dbl(same) / (1920.0 * 1080);
  state.counters["inked"] = Dbl(inked) / (1920.0 * 1080);  // a blank screen would match trivially
  if (inked < 1920 * 1080 / 100) return Bench::Fail(state, "the text drew nothing");

  Paired(state, 1, ours, peer);
  state.counters["glyphs"] = Dbl(text.length());
  Bench::RequireSame(state, share, 0.99);
  gl.deleteArrays(1, &array);
  gl.deleteBuffers(2, buffers);
  Gl<PFNGLDELETESAMPLERSPROC>("glDeleteSamplers")(1, &sampler);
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
// pairs, as a careful engine keeps them: each glyph's advance fetched from
// FreeType once and cached (here for every character, before the timing,
// as a cache warmed by earlier text holds them). Arg 0: the kerning of each
// pair asked of FreeType as it comes; arg 1: the kerning of pairs of ASCII
// characters cached in a table as well (other pairs still ask FreeType).
// The cached peer's width is checked against one made through FreeType's
// calls for every character. What can be checked is checked, or the pair
// fails: the widths without kerning are equal (ours summed from the font, the peer's from
// FreeType's hinted advances, rounded as the font maker rounds them), and
// our kerning only tightens. How far the kerned widths part is shown, not
// checked ("kerned_vs_peer", ours over the peer's): at this size our
// kerning takes some 13% off, FreeType's pairs far less.
static void BM_TextWidth(benchmark::State& state) {
  if (!Ready()) return state.SkipWithError("no device");  // the font's pages are images on it
  const Bool kerning_cached = state.range(0) != 0;
  state.SetLabel(kerning_cached ? "advances and ASCII kerning cached" : "advances cached");
  Font& font = BenchFont();
  const Str text = Prose(427, 120);  // 51,240 UTF-16 characters: 100 KB
  FreeType ft;
  static FT_UInt index[65536];
  static FT_Fixed advance[65536];  // 16.16, unhinted
  for (Int c = 0; c < 65536; c++) {
    index[c] = FT_Get_Char_Index(ft.face, FT_ULong(c));
    FT_Get_Advance(ft.face, index[c], FT_LOAD_NO_HINTING, &advance[c]);
  }
  // The kerning (16.16) of ASCII pairs, previous character first.
  constexpr Int Ascii = 128;
  static FT_Fixed kerning[Ascii][Ascii];
  auto kern = [&](FT_UInt left, FT_UInt right) -> FT_Fixed {
    if (!left) return 0;  // after a character without a glyph (the line breaks)
    FT_Vector k;
    FT_Get_Kerning(ft.face, left, right, FT_KERNING_UNFITTED, &k);
    return FT_Fixed(k.x) << 10;
  };
  for (Int a = 0; a < Ascii; a++)
    for (Int b = 0; b < Ascii; b++) kerning[a][b] = kern(index[a], index[b]);
  // Through FreeType's calls for every character: what the cache must give.
  auto uncached = [&] {
    FT_Fixed sum = 0;
    FT_UInt prev = 0;
    for (CChar* c = text(); *c; c++) {
      FT_UInt gi = index[*c];
      FT_Fixed a = 0;
      FT_Get_Advance(ft.face, gi, FT_LOAD_NO_HINTING, &a);
      sum += a;
      sum += kern(prev, gi);
      prev = gi;
    }
    return sum;
  };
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
        Char prev = 0;
        for (CChar* c = text(); *c; c++) {
          sum += advance[*c];
          if (prev)
            sum += (kerning_cached && prev < Ascii && *c < Ascii) ? kerning[prev][*c] : kern(index[prev], index[*c]);
          prev = *c;
        }
        peer_width = sum;
        benchmark::DoNotOptimize(peer_width);
      });
  if (peer_width != uncached()) return Bench::Fail(state, "the cached advances give another width");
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
BENCHMARK(BM_TextWidth)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);
