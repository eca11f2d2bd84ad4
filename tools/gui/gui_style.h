#pragma once
// The default skin's look in one place: the colours of its panels and of
// the text drawn on them, and the spacing the content's window files lay
// their widgets out by. The GUI data writer paints the skin from it, the
// content's writers place widgets and make text styles from it, and the
// tests that judge legibility read it, so a new look is an edit here.
//
// Every text colour stands at least `MinContrast` against every panel it
// is drawn on (the ratio of relative luminances, each plus 0.05, on
// sRGB-decoded channels): light panels carry the dark ink.

#include <algorithm>
#include <cmath>

#include "math/color.h"

namespace ZR::GuiTool::GuiStyle {

/******************************************************************************/
// Text

constexpr Color Ink{28, 28, 34, 255};        // captions, labels, titles, typed text
constexpr Color InkMuted{90, 70, 60, 255};   // secondary lines (comments)
constexpr Color InkTitle{60, 35, 30, 255};   // headings drawn larger

/******************************************************************************/
// Panels (light, under the ink). A pushed button is drawn through the
// skin's pushed colour (192 of 255), so its fill is the lighter one.

constexpr Color Border{30, 30, 35, 255};
constexpr Color WindowBody{232, 232, 237, 255};
constexpr Color WindowBar{196, 206, 222, 255}, WindowBarActive{160, 196, 240, 255};
constexpr Color ButtonNormal{150, 188, 232, 255}, ButtonPushed{170, 205, 245, 255};
constexpr Color ButtonDisabled{186, 186, 190, 255}, ButtonPushedDisabled{166, 166, 172, 255};
constexpr Color CheckOff{200, 60, 60, 255}, CheckOn{60, 180, 80, 255}, CheckMulti{210, 180, 40, 255};
constexpr Color ListCursor{150, 196, 255, 255}, ListHighlight{190, 216, 255, 255}, ListSelection{130, 175, 240, 255};
constexpr Color BarBackground{214, 214, 220, 255}, BarHighlight{160, 186, 236, 255};
constexpr Color ProgressBackground{206, 208, 216, 255}, ProgressBar{96, 206, 140, 255};
constexpr Color SlideBarBackground{176, 176, 186, 255};
constexpr Color SliderBackground{96, 96, 106, 255}, SliderProgress{230, 150, 50, 255}, SliderHandle{240, 240, 245, 255};
constexpr Color TextLineNormal{252, 252, 252, 255}, TextLineDisabled{208, 208, 208, 255};
constexpr Color Region{242, 242, 242, 255}, Menu{250, 250, 240, 255}, Desc{255, 255, 210, 255}, Imm{222, 240, 255, 255};
// Behind the in-game menu, over the whole screen: its captions read on it
// whatever the world and the windows behind show.
constexpr Color MenuBackdrop{250, 248, 244, 255};

/******************************************************************************/
// Spacing, in screen units (the screen is 2 high): the rows and margins of
// the content's window files.

constexpr Flt TitleBar = 0.06f;     // a window's title bar
constexpr Flt FrameEdge = 0.006f;   // a window's frame beside and below its client area
constexpr Flt Margin = 0.05f;       // client edge to the first widget
constexpr Flt RowHeight = 0.08f;    // a caption or text line
constexpr Flt RowStep = 0.11f;      // row top to the next row's top
constexpr Flt ButtonHeight = 0.1f;
constexpr Flt ButtonWidth = 0.4f;
constexpr Flt TextSize = 0.07f;     // the default style's character cell: a row holds one line

// The client height a window needs for content reaching depth below its
// client top, with the margin under it.
constexpr Flt WindowHeight(Flt depth, Bool bar = true) { return depth + Margin + (bar ? TitleBar : FrameEdge) + FrameEdge; }

/******************************************************************************/
// Contrast

constexpr Flt MinContrast = 4.5f;

inline Flt Linear(Byte channel) {
  Flt c = channel / 255.0f;
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}
inline Flt RelativeLuminance(const Color& c) {
  return 0.2126f * Linear(c.r) + 0.7152f * Linear(c.g) + 0.0722f * Linear(c.b);
}
inline Flt ContrastRatio(const Color& a, const Color& b) {
  Flt la = RelativeLuminance(a), lb = RelativeLuminance(b);
  return (std::max(la, lb) + 0.05f) / (std::min(la, lb) + 0.05f);
}

} // namespace ZR::GuiTool::GuiStyle
