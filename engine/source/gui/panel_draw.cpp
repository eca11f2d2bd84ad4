// Drawing panels: the shadow, the blurred background or the centre fill,
// the border and the side and corner images, in that order.

#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "gui/panel.h"
#include "image/render_target.h"
#include "renderer/draw_2d.h"

namespace ZR {

namespace {

constexpr Color Clear(0, 0, 0, 0);

void Shadow(const Panel& p, Byte alpha, const Rect& rect) {
  if (!alpha) return;
  if (p.shadowShifted) {
    Rect moved(rect.min.x + p.shadowOffset, rect.min.y - p.shadowOffset, rect.max.x + p.shadowOffset,
               rect.max.y - p.shadowOffset);
    DrawGuiShadow(alpha, moved, p.shadowSize);
  } else {
    DrawGuiShadowFrame(alpha, rect, p.shadowSize);
  }
}

// The background behind r blurred in place of the centre fill: the bound
// target's area around r (9 pixels more, which the blur reads) copied into
// a pair of half-resolution targets, blurred across and down, then drawn
// back over r tinted by l. Costs two half-size passes and two copies.
// Drawing into another target than the renderer's main colour one, the
// area is also copied into the main target, and the result drawn there
// weighted by the blur's alpha.
void BlurredBackground(const Panel& p, const Rect& rect, const Rect& r, const Color& c, const Color& l, Byte shadow) {
  Image *bound = RendererSeam.cur[0], *main_color = RendererSeam.back_buffer;
  ShaderTech *blur_x = MainShader.techs.BlurX[1], *blur_y = MainShader.techs.BlurY[1];
  if (!bound || !main_color || !RendererSeam.setTargets || !blur_x || !blur_y) return;
  RenderTargetDesc desc(Max(1, bound->w() / 2), Max(1, bound->h() / 2), RenderTargetKind::RGB);
  RenderTargetPtr half0, half1;
  half0.get(desc);
  half1.get(desc);
  Rect r9 = r;
  r9.extend(Display.pixelToScreenSize(IntVec2(9, 9)));
  Bool main = bound == main_color;
  bound->copyHw(*half0, false, r9);
  if (!main) bound->copyHw(*main_color, false, r);

  AlphaMode previous = Display.alpha(AlphaMode::Off);
  RendererSeam.setTargets(half1(), nullptr, nullptr, nullptr, nullptr, false, false);
  blur_x->draw(half0(), &r9);
  RendererSeam.setTargets(half0(), nullptr, nullptr, nullptr, nullptr, false, false);
  blur_y->draw(half1(), &r9);
  RendererSeam.setTargets(main_color, nullptr, nullptr, nullptr, RendererSeam.main_depth, true, false);

  Display.alpha(AlphaMode::Blend);
  Shadow(p, shadow, rect);
  if (!main) {
    Display.alphaFactor(Color(l.a, l.a, l.a, 255));
    Display.alpha(AlphaMode::Factor);
    DrawColored(half0(), Color(c.r, c.g, c.b, 0), Color(l.r, l.g, l.b, 255), &r);
  } else {
    DrawColored(half0(), Color(c.r, c.g, c.b, 0), l, &r);
  }
  Display.alpha(previous);
}

} // namespace

void Panel::draw(const Color& color, const Rect& rect) const {
  Color c = ColorMul(centerColor, color), b = ColorMul(borderColor, color), s = ColorMul(sideColor, color);
  Color l = ColorMul(blurColor, color);
  Byte shadow = Byte((color.a * shadowOpacity + 128) / 255);
  Rect r = rect;
  if (sideFrame) r.min.x -= sideOffset.x, r.max.x += sideOffset.x, r.min.y += bottomOffset, r.max.y += topOffset;

  if (l.a) {
    BlurredBackground(*this, rect, r, c, l, shadow);
  } else {
    Shadow(*this, shadow, rect);
    if (c.a) {
      if (panelImage) panelImage->draw(c, Clear, r);
      else if (!centerImage) r.draw(c, true);
      else if (centerStretch) centerImage->draw(c, Clear, r);
      else centerImage->drawTile(c, Clear, r, centerScale);
    }
  }
  if (b.a) {
    if (borderImage) borderImage->drawEdges(b, Clear, r, borderSize, 1, 0, false);
    else if (borderSize == 0) r.draw(b, false);
    else r.drawBorder(b, borderSize);
  }
  if (s.a) {
    PanelSideImage sides[9];
    for (Int i = 0, n = sideImages(rect, sides); i < n; i++) sides[i].image->draw(s, Clear, sides[i].rect);
  }
}

void Panel::draw(const Rect& rect) const { draw(Color(255, 255, 255, 255), rect); }

} // namespace ZR
