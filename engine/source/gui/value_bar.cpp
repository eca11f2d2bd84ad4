// Value bars: the track and the filled part of progress bars and sliders.

#include "gui/value_bar.h"

namespace ZR {

namespace {
const Color None(0, 0, 0, 0);
}

// Starts from r, so a bar without a background still reports its track; the progress image is
// merged only when its own call succeeds.
Rect ValueBar::outerRect(const Rect& r) const {
  Rect outer = r, bar_outer;
  if (background) background->outerRect(r, outer);
  if (progress && progress->extend && progress->outerRect(r, bar_outer)) outer.include(bar_outer);
  return outer;
}

// The alpha test guards the plain fill only: a panel image gets its draw call whatever c is.
void ValueBar::drawPanel(const PanelImage* p, const Color& c, const Rect& r) const {
  if (p) {
    if (vertical) p->drawVertical(c, None, r);
    else p->draw(c, None, r);
  } else if (c.a) {
    r.draw(c);
  }
}

void ValueBar::drawTrack(const Rect& t) const { drawPanel(background, backgroundColor, t); }

// value is a fraction of the track and is not clamped here: 0.25 of a track 2 wide fills 0.5.
void ValueBar::drawValue(const Rect& t, Flt value, Bool outer, Bool thin) const {
  if (progress && partial) {
    if (vertical) progress->drawVerticalPartial(progressColor, None, t, value, outer);
    else progress->drawPartial(progressColor, None, t, value, outer);
    return;
  }
  Rect f = t;
  if (vertical) f.max.y = t.min.y + value * t.h();
  else f.max.x = t.min.x + value * t.w();
  if (thin && progress && progress->extend) {
    Flt least = vertical ? progress->minSize.y : progress->minSize.x, scale;
    if (progress->scale(t, scale)) least *= scale;
    Flt length = vertical ? f.h() : f.w();
    // With length 0.02 and least 0.08, k is 0.25, so a bar 0.04 thick is drawn 0.01 thick; least >
    // 0 keeps the division valid.
    if (least > length && least > 0) {
      Flt k = length / least;
      if (vertical) {
        // Centre and half are taken before either edge changes, since both read f.
        Flt c = f.center().x, half = f.w() * k / 2;
        f.min.x = c - half, f.max.x = c + half;
      } else {
        Flt c = f.center().y, half = f.h() * k / 2;
        f.min.y = c - half, f.max.y = c + half;
      }
    }
  }
  drawPanel(progress, progressColor, f);
}

} // namespace ZR
