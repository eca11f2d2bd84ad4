// Images drawn in screen units through the batcher, and the GUI's shadow.
//
// Texture coordinates: u right, v down, 0..1 over the image's used area;
// an image in a larger texture (partial) scales them to the part it uses.
// Quads are triangle strips in the order top-left, top-right, bottom-left,
// bottom-right.
//
// Sections: helpers | plain quads | frames and edges | filtered, masked,
// billboards | the GUI's shadow

#include <cmath>

#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/vertex_format.h"
#include "math/half.h"
#include "renderer/draw_2d.h"
#include "renderer/renderer.h"
#include "renderer/text_style.h"

namespace ZR {

/******************************************************************************/
// Helpers

namespace {

struct TexVertex {
  Vec2 pos, tex;
};
struct MaskVertex {
  Vec2 pos, tex, mask;
};
// The billboard vertex:
//   offset size
//        0   12  position
//       12    8  four half floats: 0, 0, 0, the third argument
//       20    4  corner code: its low two bytes are the corner's u and v
//       24    4  size
//       28    4  colour
struct BillboardVertex {
  Vec pos;
  HalfVec4 extra;
  UInt corner;
  Flt size;
  Color color;
};
static_assert(sizeof(BillboardVertex) == 32, "billboard vertex size");

const Color White(255, 255, 255, 255), Clear(0, 0, 0, 0);

Vec2 TexScale(const Image& img) { return img.partial ? Vec2(img.partial_uv.x, img.partial_uv.y) : Vec2(1, 1); }

// A batch of type 3 with this image: coloured (Draw2DTexC) when the
// colours are given, else the texture as it is (Draw2DTex).
TexVertex* BeginTex(const Image& img, const Color* color, const Color* color_add, UInt flags, Int vertexes) {
  if (color) {
    Batcher.color(*color);
    Batcher.colorAdd(*color_add);
  }
  Batcher.image(&img);
  Batcher.setType(3, color ? flags | BATCH_COLORED : flags);
  return static_cast<TexVertex*>(Batcher.addVtx(vertexes));
}

// One strip of four vertexes with the corner texture coordinates given
// top-left, top-right, bottom-left, bottom-right.
void StripQuad(const Image& img, const Color* color, const Color* color_add, const Vec2 (&pos)[4],
               const Vec2 (&tex)[4]) {
  if (TexVertex* v = BeginTex(img, color, color_add, BATCH_STRIP, 4)) {
    Vec2 scale = TexScale(img);
    for (Int i = 0; i < 4; i++) v[i] = TexVertex{pos[i], tex[i] * scale};
  }
  Batcher.end();
}

void RectQuad(const Image& img, const Color* color, const Color* color_add, const Rect& r, const Vec2 (&tex)[4]) {
  const Vec2 pos[4] = {{r.min.x, r.max.y}, {r.max.x, r.max.y}, {r.min.x, r.min.y}, {r.max.x, r.min.y}};
  StripQuad(img, color, color_add, pos, tex);
}

const Vec2 WholeTex[4] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};

Vec2 PartTex(const Rect& t, Int corner) {
  return Vec2((corner & 1) ? t.max.x : t.min.x, (corner & 2) ? t.max.y : t.min.y);
}

void Rotated(const Image& img, const Color* color, const Color* color_add, const Vec2& center, const Vec2& size,
             Flt angle, const Vec2* pivot) {
  Vec2 p = pivot ? *pivot : Vec2(0.5f, 0.5f);
  Flt c = std::cos(angle), s = std::sin(angle);
  auto rotate = [&](const Vec2& v) { return Vec2(v.x * c - v.y * s, v.x * s + v.y * c); };
  Vec2 t = center - rotate(Vec2(size.x * p.x, -size.y * p.y));
  const Vec2 corners[4] = {{0, 0}, {size.x, 0}, {0, -size.y}, {size.x, -size.y}};
  Vec2 pos[4];
  for (Int i = 0; i < 4; i++) pos[i] = rotate(corners[i]) + t;
  StripQuad(img, color, color_add, pos, WholeTex);
}

// The corner size along one axis: border, at most half the extent (of an
// inverted rectangle, whose half extent is negative, no less than it).
Flt CornerSize(Flt border, Flt extent) {
  Flt half = extent * 0.5f;
  return (half >= 0) ? Min(border, half) : Max(half, -border);
}

void NineCells(const Image& img, const Color& color, const Color& color_add, const Rect& r, Flt border,
               Flt tex_border, Int indexes) {
  if (TexVertex* v = BeginTex(img, &color, &color_add, 0, 16)) {
    Flt f = CornerSize(border, r.w()), l = CornerSize(border, r.h());
    const Flt xs[4] = {r.min.x, r.min.x + f, r.max.x - f, r.max.x};
    const Flt ys[4] = {r.max.y, r.max.y - l, r.min.y + l, r.min.y};
    const Flt ts[4] = {0, tex_border, 1 - tex_border, 1};
    Vec2 scale = TexScale(img);
    for (Int row = 0; row < 4; row++)
      for (Int col = 0; col < 4; col++)
        v[row * 4 + col] = TexVertex{Vec2(xs[col], ys[row]), Vec2(ts[col], ts[row]) * scale};
  }
  Batcher.flushIndexed(IndexBufferNinePatch, indexes);
  Batcher.clear();
}

} // namespace

/******************************************************************************/
// Plain quads

void Image::draw(const Rect& rect) const { RectQuad(*this, nullptr, nullptr, rect, WholeTex); }

void Image::draw(const Color& color, const Color& color_add, const Rect& rect) const {
  RectQuad(*this, &color, &color_add, rect, WholeTex);
}

void Image::drawVertical(const Color& color, const Color& color_add, const Rect& rect) const {
  const Vec2 tex[4] = {{1, 0}, {1, 1}, {0, 0}, {0, 1}};
  RectQuad(*this, &color, &color_add, rect, tex);
}

void Image::drawFit(const Color& color, const Color& color_add, const Rect& rect) const {
  Rect r;
  draw(color, color_add, FitAspect(r, Flt(w()) / Max(h(), 1), rect, 0));
}

void Image::drawFitVertical(const Color& color, const Color& color_add, const Rect& rect) const {
  Rect r;
  drawVertical(color, color_add, FitAspect(r, Flt(h()) / Max(w(), 1), rect, 0));
}

void Image::drawPart(const Rect& screen_rect, const Rect& tex_rect) const {
  const Vec2 tex[4] = {PartTex(tex_rect, 0), PartTex(tex_rect, 1), PartTex(tex_rect, 2), PartTex(tex_rect, 3)};
  RectQuad(*this, nullptr, nullptr, screen_rect, tex);
}

void Image::drawPart(const Color& color, const Color& color_add, const Rect& screen_rect, const Rect& tex_rect) const {
  const Vec2 tex[4] = {PartTex(tex_rect, 0), PartTex(tex_rect, 1), PartTex(tex_rect, 2), PartTex(tex_rect, 3)};
  RectQuad(*this, &color, &color_add, screen_rect, tex);
}

void Image::drawRotate(const Vec2& center, const Vec2& size, Flt angle, const Vec2* pivot) const {
  Rotated(*this, nullptr, nullptr, center, size, angle, pivot);
}

void Image::drawRotate(const Color& color, const Color& color_add, const Vec2& center, const Vec2& size, Flt angle,
                       const Vec2* pivot) const {
  Rotated(*this, &color, &color_add, center, size, angle, pivot);
}

// The texture repeats with the wrapping sampler; v follows the image's
// aspect so that texels stay square.
void Image::drawTile(const Color& color, const Color& color_add, const Rect& rect, Flt scale) const {
  if (TexVertex* v = BeginTex(*this, &color, &color_add, BATCH_STRIP, 4)) {
    Batcher.samplerLinearWrap();
    Flt u = rect.w() * scale, vv = Flt(w()) / Flt(h()) * rect.h() * scale;
    const Vec2 pos[4] = {{rect.min.x, rect.max.y}, {rect.max.x, rect.max.y}, {rect.min.x, rect.min.y},
                         {rect.max.x, rect.min.y}};
    const Vec2 tex[4] = {{0, 0}, {u, 0}, {0, vv}, {u, vv}};
    Vec2 s = TexScale(*this);
    for (Int i = 0; i < 4; i++) v[i] = TexVertex{pos[i], tex[i] * s};
  }
  Batcher.end();
}

void Image::drawFullScreen(Int fit, Int filter) const {
  Rect r;
  FitAspect(r, Flt(w()) / Flt(h()), Display.rect(), fit);
  if (filter) drawFilter(White, Clear, r);
  else draw(r);
}

/******************************************************************************/
// Frames and edges

void Image::drawBorder(const Color& color, const Color& color_add, const Rect& rect, Flt border, Flt tex_border) const {
  NineCells(*this, color, color_add, rect, border, tex_border, 54);
}

void Image::drawFrame(const Color& color, const Color& color_add, const Rect& rect, Flt border, Flt tex_border) const {
  NineCells(*this, color, color_add, rect, border, tex_border, 48);
}

// The strip repeats along u (t times per screen unit, keeping its aspect at
// the given width) and spans v across the border. Mitred: ten vertexes for
// the split frame list (the bottom edge has its own two corners, 8 and 9);
// continuous: one strip round the rectangle. u is never scaled to a used
// area, only v.
void Image::drawEdges(const Color& color, const Color& color_add, const Rect& rect, Flt width, Flt u_scale,
                      Flt u_offset, Bool continuous) const {
  Flt hw = Flt(h()) / Flt(w());  // one texture repeat in widths
  Flt t = hw / width, U = rect.w() * t, V = rect.h() * t;
  Flt v1 = partial ? partial_uv.y : 1;
  Rect in = rect;
  in.extend(-width);
  const Vec2 outer[4] = {{rect.min.x, rect.max.y}, {rect.max.x, rect.max.y}, {rect.max.x, rect.min.y},
                         {rect.min.x, rect.min.y}};
  const Vec2 inner[4] = {{in.min.x, in.max.y}, {in.max.x, in.max.y}, {in.max.x, in.min.y}, {in.min.x, in.min.y}};
  Bool shift = u_scale != 1 || u_offset != 0;
  auto u = [&](Flt x) { return shift ? x * u_scale + u_offset : x; };
  if (continuous) {
    if (TexVertex* v = BeginTex(*this, &color, &color_add, BATCH_STRIP, 10)) {
      Batcher.samplerLinearWCC();
      const Flt us[5] = {0, U, U + V, 2 * U + V, 2 * U + 2 * V};
      for (Int i = 0; i < 5; i++) {
        v[2 * i] = TexVertex{outer[i & 3], Vec2(u(us[i]), 0)};
        v[2 * i + 1] = TexVertex{inner[i & 3], Vec2(u(us[i]), v1)};
      }
    }
    Batcher.end();
    return;
  }
  if (TexVertex* v = BeginTex(*this, &color, &color_add, 0, 10)) {
    Batcher.samplerLinearWCC();
    const Flt uo[4] = {0, U, U - V, V}, ui[4] = {hw, U - hw, U - V + hw, V - hw};
    for (Int i = 0; i < 4; i++) {
      v[i] = TexVertex{outer[i], Vec2(u(uo[i]), 0)};
      v[4 + i] = TexVertex{inner[i], Vec2(u(ui[i]), v1)};
    }
    v[8] = TexVertex{outer[2], Vec2(u(V - U), 0)};
    v[9] = TexVertex{inner[2], Vec2(u(V - U + hw), v1)};
  }
  Batcher.flushIndexed(IndexBufferFrameSplit, 24);
  Batcher.clear();
}

/******************************************************************************/
// Filtered, masked, billboards

// Magnified images sample with a bicubic filter, which needs the texel
// grid ("ImgSize"); drawn at their size or smaller, the plain quad.
void Image::drawFilter(const Color& color, const Color& color_add, const Rect& rect) const {
  Vec2 pixels = Renderer.screenToPixelSize(rect.size());
  if (w() >= Round(pixels.x) && h() >= Round(pixels.y)) return draw(color, color_add, rect);
  Batcher.shader(MainShader.techs.DrawTexHQC);
  if (ShaderParam* p = MainShader.params.ImgSize) p->set(Vec2(Flt(hw_size.x), Flt(hw_size.y)));
  RectQuad(*this, &color, &color_add, rect, WholeTex);
}

void Image::drawMask(const Color& color, const Color& color_add, const Rect& rect, const Image& mask,
                     const Rect& mask_rect) const {
  Rect r = rect;
  r &= mask_rect;
  if (r.min.x > r.max.x || r.min.y > r.max.y) return;
  Batcher.color(color);
  Batcher.colorAdd(color_add);
  Batcher.image(this);
  if (ShaderImage* col1 = MainShader.images.Col1) col1->set(&mask);
  Batcher.setType(5, BATCH_STRIP);
  if (auto* v = static_cast<MaskVertex*>(Batcher.addVtx(4))) {
    // Each corner relative to the image's and to the mask's rectangle.
    auto rel = [](const Vec2& p, const Rect& q, const Vec2& scale) {
      return Vec2((p.x - q.min.x) / q.w(), (p.y - q.max.y) / (q.min.y - q.max.y)) * scale;
    };
    const Vec2 pos[4] = {{r.min.x, r.max.y}, {r.max.x, r.max.y}, {r.min.x, r.min.y}, {r.max.x, r.min.y}};
    for (Int i = 0; i < 4; i++)
      v[i] = MaskVertex{pos[i], rel(pos[i], rect, TexScale(*this)), rel(pos[i], mask_rect, TexScale(mask))};
  }
  Batcher.end();
}

void Image::drawBillboard(const Color& color, Flt size, Flt third, const Vec& pos, AlphaMode alpha) const {
  Display.alpha(alpha);
  Batcher.image(this);
  Batcher.setType(11, BATCH_STRIP);
  if (auto* v = static_cast<BillboardVertex*>(Batcher.addVtx(4))) {
    const UInt corners[4] = {0x0000, 0x00FF, 0xFF00, 0xFFFF};
    for (Int i = 0; i < 4; i++) v[i] = BillboardVertex{pos, HalfVec4(Vec4(0, 0, 0, third)), corners[i], size, color};
  }
  Batcher.end();
}

/******************************************************************************/
// The GUI's shadow

namespace {

void GuiShadow(Byte alpha, const Rect& rect, Flt size, Bool centre) {
  const Image* shadow = GuiSkinHook.shadow ? GuiSkinHook.shadow() : nullptr;
  if (!shadow) return;
  Rect r = rect;
  r.extend(size);
  if (centre) shadow->drawBorder(Color(0, 0, 0, alpha), Clear, r, size, 0.33f);
  else shadow->drawFrame(Color(0, 0, 0, alpha), Clear, r, size, 0.33f);
}

} // namespace

void DrawGuiShadow(Byte alpha, const Rect& rect, Flt size) { GuiShadow(alpha, rect, size, true); }
void DrawGuiShadowFrame(Byte alpha, const Rect& rect, Flt size) { GuiShadow(alpha, rect, size, false); }

} // namespace ZR
