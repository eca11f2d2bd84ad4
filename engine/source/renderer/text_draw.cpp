// The glyph renderer: lines of text through the batcher, with colour and
// shadow spans, the edit cursor and the selection.
//
// One pass over the characters, one quad per visible glyph; the batch is
// drawn only where a span changes the colour or shadow or the glyph page
// changes (the batcher draws on an image change), and the lines of one
// rectangle share it. Ordinary fonts draw "Font" quads (coverage and
// shadow of L8A8 pages, shaded by a coordinate running from 3.5 at the
// quad's top to -1.5 at its bottom); sub-pixel fonts draw plain textured
// quads whose per-channel coverage blends against the text colour held as
// the blend factor.

#include <cmath>
#include <cstring>

#include "app/application.h"
#include "app/keyboard.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/sampler.h"
#include "renderer/renderer.h"
#include "renderer/text_style.h"

namespace ZR {

namespace {

const Color White(255, 255, 255, 255), Clear(0, 0, 0, 0);

Char Wide(Char c) { return c; }
Char Wide(Char8 c) { return Char8To16Safe(c); }

// A value for the shaders: when it changes, what the open batch holds is
// drawn first with the old one.
void SetParam(ShaderParam* p, Flt v) {
  if (!p || !std::memcmp(p->data, &v, sizeof(v))) return;
  Batcher.flush();
  p->set(v);
}

// The style's values, or a span's where it sets its own: a sub-pixel font
// takes its colour as the blend factor (the batch colour carries only its
// alpha), an ordinary one as the batch colour with the shadow strength.
// Only a value that changes draws the open batch.
void ApplySpan(const TextCodeSpan* span, const TextStyleParams& style, const Font& font) {
  Color c = (span && span->colorMode != TextCodeMode::Default) ? span->color : style.color;
  if (font.subPixel) {
    if (Display._alpha_factor_color != c) {
      Batcher.flush();
      Display.alphaFactor(c);
    }
    Batcher.color(Color(c.a, c.a, c.a, c.a));
  } else {
    Batcher.color(c);
    Byte shadow = (span && span->shadowMode != TextCodeMode::Default) ? span->shadow : style.shadow;
    SetParam(MainShader.params.FontShadow, shadow / 255.0f);
  }
}

// Small text gains contrast: up to sqrt(32 / p) for cells of p < 32 pixels,
// in proportion to the colour's brightness.
Flt FontContrast(const TextStyleParams& style) {
  Byte m = Max(style.color.r, style.color.g, style.color.b);
  Vec2 px = Renderer.screenToPixelSize(style.size);
  Flt p = Min(px.x, px.y);
  if (!m || p >= 32) return 1;
  return 1 + m / 255.0f * (Max(std::sqrt(32 / p), 1.0f) - 1);
}

// Lines of one style drawn as one batch: the text sampler and the blending
// are set when the first glyphs come, and given back (the batch drawn) at
// the run's end, or before a cursor or selection is drawn over a line.
struct TextRun {
  Bool open = false;
  AlphaMode alpha = AlphaMode::Off;  // the blending a sub-pixel font replaced

  void begin(const Font& font) {
    if (open) return;
    open = true;
    SamplerLinearClampBias.setPS(0);
    Bool frame = Renderer.renderCallback != nullptr;
    if (font.subPixel) {
      alpha = Display.alpha(frame ? AlphaMode::FactorColorKeep : AlphaMode::FactorColor);
      Batcher.colorAdd(Clear);
    } else if (frame) {
      Display.alpha(AlphaMode::BlendDec);
    }
  }
  void end(const Font& font) {
    if (!open) return;
    open = false;
    Batcher.end();
    PixelSampler0(Display._sampler_clamp_on);
    if (font.subPixel) Display.alpha(alpha);
  }
};

template <typename C>
void DrawLine(const TextStyleParams& s, const Font& font, Flt x, Flt y, const C* text, Int max_length,
              const TextCodeSpan* spans, Int span_count, Int offset, Int cr, Int sr, TextRun& run) {
  Flt sx = s.size.x / font.height, sy = s.size.y / font.height, gap = s.space * s.size.x;
  Bool constant = s.spacing == TextSpacing::Constant;
  Flt ax = s.align.x * 0.5f - 0.5f;
  Flt w = Equal(ax, 0.0f) ? 0 : s.textWidth(text, max_length);
  Vec2 pos(x + w * ax - sx * font.paddingLeft, y + sy * font.paddingTop + s.size.y * (s.align.y + 1) * 0.5f);
  if (constant) pos.x += gap * 0.5f;
  if (s.pixelAlign) Display.screenAlignToPixel(pos);

  // pos runs at the padded quads' corner (and a constant cell's centre):
  // the cursor and the selection stand on the character cells themselves.
  Flt edge = sx * font.paddingLeft - (constant ? gap * 0.5f : 0), top = pos.y - sy * font.paddingTop;
  Flt cursor_x = 0, sel_x = 0;
  Bool has_cursor = false, has_sel = false;
  Char cursor_c = 0;
  Int count = 0;
  if (text && text[0]) {
    run.begin(font);
    const TextCodeSpan* span = TextCodeSpanFind(spans, span_count, offset);
    Int next = span ? Int(span - spans) + 1 : 0;
    SetParam(MainShader.params.FontContrast, FontContrast(s));
    SetParam(MainShader.params.FontShade, s.shade / 255.0f);
    ApplySpan(span, s, font);

    Int spacing = Int(s.spacing);
    const Font::Glyph* g = font.glyph(text[0]);
    for (; (max_length < 0 || count < max_length) && text[count]; count++) {
      C c = text[count];
      while (next < span_count && spans[next].pos <= offset + count) ApplySpan(&spans[next++], s, font);
      const Font::Glyph* following = font.glyph(text[count + 1]);
      if (g && c != ' ') {
        Flt gx = constant ? pos.x - g->width * sx * 0.5f : pos.x, gy = pos.y - g->offsetY * sy;
        if (s.pixelAlign) Display.screenAlignXToPixel(gx);
        Batcher.image(font.page(*g));
        Rect quad(gx, gy - g->heightPadded * sy, gx + g->widthPadded * sx, gy);
        if (font.subPixel) Batcher.texQuad(quad, g->tex);
        else Batcher.fontQuad(quad, g->tex);
      }
      if (count == cr) has_cursor = true, cursor_x = pos.x + edge, cursor_c = Wide(c);
      if (count == sr) has_sel = true, sel_x = pos.x + edge;
      Int advance = !g ? 0 : spacing == 1 ? g->width
                           : spacing == 2 ? Font::Kerned(*g, following, CharFlagsPair(c, text[count + 1]) & CharFlag::NotLetter)
                                          : 0;
      pos.x += sx * advance + gap;
      g = following;
    }
  }

  if (count == cr) has_cursor = true, cursor_x = pos.x + edge;
  if (count == sr) has_sel = true, sel_x = pos.x + edge;
  if (!has_cursor) return;
  run.end(font);
  if (sr >= 0) {
    if (!has_sel) sel_x = pos.x + edge;  // the selection runs on past this line
    Rect(Min(cursor_x, sel_x), top - s.size.y, Max(cursor_x, sel_x), top).draw(s.selectionColor);
  }
  if (Keyboard.caret_phase) return;  // the hidden half of the blink
  if (s.edit->overwrite) DrawTextCursorOverwrite(Vec2(cursor_x, top), s.size.y, s, cursor_c);
  else DrawTextCursor(Vec2(cursor_x, top), s.size.y);
}

template <typename C>
void LineOfText(const TextStyleParams& s, Flt x, Flt y, const C* text, Int max_length, const TextCodeSpan* spans,
              Int span_count, Int offset, TextRun& run) {
  Int cr = -1, sr = -1;
  if (s.edit && Application.active) cr = s.edit->cursor - offset, sr = s.edit->sel - offset;
  if ((!text || !text[0]) && cr < 0) return;
  if (const Font* font = s.fontUsed()) DrawLine(s, *font, x, y, text, max_length, spans, span_count, offset, cr, sr, run);
}

// The inverting white bar of a cursor, hanging height down from top.
void CursorBar(Flt left, Flt right, Flt top, Flt height) {
  AlphaMode prev = Display.alpha(AlphaMode::MulInverse);
  Rect(left, top - height, right, top).draw(White);
  Display.alpha(prev);
}

} // namespace

void TextStyleParams::drawText(Flt x, Flt y, CChar8* text8, CChar* text, Int max_length, const TextCodeSpan* spans,
                               Int span_count, Int offset) const {
  TextRun run;
  if (text8) LineOfText(*this, x, y, text8, max_length, spans, span_count, offset, run);
  else LineOfText(*this, x, y, text, max_length, spans, span_count, offset, run);
  if (const Font* font = fontUsed()) run.end(*font);
}

// The lines of a rectangle form one run: one batch unless spans, pages or a
// cursor break it. Under a scissor, lines wholly above it are skipped and
// drawing stops after the last one it shows (a line reaches its cell and
// the font's padding).
void TextStyleParams::drawLines(const Rect& rect, const Memc<TextLineRange>& lines, const TextCodeSpan* spans,
                                Int span_count) const {
  const Font* font = fontUsed();
  if (!font) return;
  Flt step = lineSpacing * size.y;
  Flt y0 = Flt(lines.elms() - 1) * step + rect.min.y;
  Flt y = (0.5f - align.y * 0.5f) * (rect.max.y - y0) + y0;
  Flt x = (0.5f - align.x * 0.5f) * rect.w() + rect.min.x;
  Bool clipped = Display._clip_on && Display._clip_allowed && step > 0;
  Flt sy = size.y / font->height;
  Flt top = (align.y + 1) * 0.5f * size.y + sy * font->paddingTop;  // of a line's drawing, from its position
  Flt bottom = top - size.y - sy * (font->paddingTop + font->paddingBottom);
  TextRun run;
  for (Int i = 0; i < lines.elms(); i++) {
    Flt at = y - Flt(i) * step;
    if (clipped && at + bottom > Display._clip_rect.max.y) continue;
    if (clipped && at + top < Display._clip_rect.min.y) break;
    const TextLineRange& l = lines[i];
    LineOfText(*this, x, at, l.text, l.length, spans, span_count, l.offset, run);
  }
  run.end(*font);
}

void DrawTextCursor(const Vec2& pos, Flt height) { CursorBar(pos.x - height / 22, pos.x + height / 22, pos.y, height); }

void DrawTextCursorOverwrite(const Vec2& pos, Flt height, const TextStyleParams& style, Char c) {
  const Font* font = style.fontUsed();
  Flt w = (c && font) ? style.size.x / font->height * font->charWidth(c)
          : style.spacing == TextSpacing::Constant ? style.space * style.size.x
                                                   : height * 0.5f;
  Flt widen = Max((0.2f * height - w) / 2, 0.0f);
  CursorBar(pos.x - widen, pos.x + w + widen, pos.y, height);
}

} // namespace ZR
