#pragma once
// A value bar: the track and the part filled up to a value, as progress
// bars and sliders (and, track only, slide bars) draw them from their skin
// records. The background panel image covers the track, or its colour fills
// it; the progress panel image is cut at the value (`partial`) or drawn over
// the filled part, or its colour fills that part. A vertical bar fills from
// its bottom and turns its panel images a quarter turn. Colours without a
// panel image draw nothing when fully transparent.

#include "gui/panel_image.h"

namespace ZR {

struct ValueBar {
  const PanelImage* background = nullptr;
  const PanelImage* progress = nullptr;
  Color backgroundColor{0, 0, 0, 0}, progressColor{0, 0, 0, 0};
  Bool partial = false;   // the progress image cut at the value, not squeezed
  Bool vertical = false;

  // From a skin record with background and progress images and colours.
  template <class Record> static ValueBar of(const Record& look, Bool vertical) {
    return ValueBar{look.background(), look.progress(), look.backgroundColor, look.progressColor, look.partial, vertical};
  }

  // What a draw over r may cover: the background's outer rectangle (or r),
  // grown to include the progress image's when that one extends.
  Rect outerRect(const Rect& r) const;
  void drawTrack(const Rect& t) const;
  // The part of track t up to value. A partial cut is measured across the
  // progress image's outer rectangle when `outer`, else across t. With
  // `thin`, a filled part shorter than an extending progress image's least
  // length is thinned across the bar (keeping its centre line) instead of
  // drawn squeezed.
  void drawValue(const Rect& t, Flt value, Bool outer, Bool thin) const;

 private:
  // One panel image along the bar over r, or r filled with c without one.
  void drawPanel(const PanelImage* p, const Color& c, const Rect& r) const;
};

} // namespace ZR
