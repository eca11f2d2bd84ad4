#pragma once
// Text styles: how text looks (font, cell size, colour, shadow and shading
// strengths, alignment, character and line spacing, selection colour, and
// the edit state whose cursor and selection are drawn with the text), and
// everything that measures, splits and draws text with a style.
//
// `TextStyleParams` is the plain part that widgets and game code copy and
// change freely before drawing; it holds its font as a raw pointer, kept
// alive by the style or skin it was copied from. `TextStyle` adds the
// counted font reference and is what the "Text Style" cache holds ("TXDS"
// files). A style without a font uses the GUI skin's default font.
//
// Measuring and drawing walk the characters with the same advance rule
// (`Font::charAdvance` for the style's spacing, plus the gap), so a measured
// width is what is drawn. One glyph per UTF-16 unit: no shaping, ligatures
// or right-to-left text.
//
// Units: screen units, y up. h = the font's cell height in pixels; sx =
// size.x / h and sy = size.y / h turn font pixels into screen units; the
// gap between characters is space x size.x.
//
// Main thread only: `TextLines` and the batcher are shared.

#include "app/input_devices.h"
#include "core/cache.h"
#include "core/mem_c.h"
#include "core/mem_p.h"
#include "math/color.h"
#include "math/rect.h"
#include "renderer/font.h"
#include "renderer/text_codes.h"

namespace ZR {

class Image;
struct TextStyleParams;

// How characters advance.
enum class TextSpacing : Int {
  Constant,  // every character in a cell of space x size.x, its glyph centred in it
  Width,     // by its glyph's width
  Kerned,    // by its glyph's width less the kerning against the next character
};

// Line breaking of a text in a width (widgets store it as one byte; other
// values behave as None).
namespace AutoLine {
enum : Int {
  None,        // only at '\n'
  Words,       // also at spaces; a word wider than the line stays whole on its own line
  WordsSplit,  // at spaces, cutting a word wider than the line
  Chars,       // at any character
};
}

// One line of a split text.
struct TextLineRange {
  CChar* text;  // its first character, inside the whole text
  Int length;   // characters; -1 up to the terminator
  Int offset;   // index of its first character in the whole text
};

// What the renderer reads of the GUI, which sits above it and fills this
// when its manager starts: the current skin's default font and its two
// text styles, and the shadow image of `DrawGuiShadow`. Null members: no
// skin (the built-in defaults, no default font, no shadow).
struct GuiSkinHooks {
  Font* (*font)() = nullptr;
  const TextStyleParams* (*textStyle)() = nullptr;  // of plain text
  const TextStyleParams* (*text)() = nullptr;       // of GUI text widgets
  const Image* (*shadow)() = nullptr;
};
extern GuiSkinHooks GuiSkinHook;

struct TextStyleParams {
  TextSpacing spacing = TextSpacing::Kerned;
  Bool pixelAlign = true;  // the start of the text, and each glyph's x, on pixel boundaries
  Byte shadow = 255;       // shadow strength of the font shader
  Byte shade = 230;        // vertical shading strength of the font shader
  Color color{255, 255, 255, 255};
  Color selectionColor{51, 153, 255, 64};
  Vec2 align{0, 0};        // around the draw position, each axis -1..1
  Vec2 size{0.08f, 0.08f}; // character cell; size.y is one line's height
  Flt space = 0.06f;       // gap between characters as a fraction of size.x (Constant: the cell)
  Flt lineSpacing = 1;     // distance between lines in size.y
  TextEditState* edit = nullptr;  // cursor and selection drawn with the text (not owned)
  Font* font = nullptr;           // null: the GUI skin's default font

  // The skin's style (gui: its GUI text style, else its plain one), or the
  // defaults above when there is none.
  void reset(Bool gui = false);

  // The font drawing and measuring use: the style's, else the skin's.
  Font* fontUsed() const { return font ? font : GuiSkinHook.font ? GuiSkinHook.font() : nullptr; }

  // Measuring (0 for null or empty text). max_length < 0 measures it all.
  Flt textWidth(const Str& text, Int max_length = -1) const;
  Flt textWidth(CChar* text, Int max_length = -1) const;
  Flt textWidth(CChar8* text, Int max_length = -1) const;
  // How many leading characters fit in width; with half the character
  // boundary nearest to a click at that distance.
  Int textFit(CChar* text, Flt width, Bool half = false) const;
  // Lines SplitTextLines makes; max_width receives the widest line's width.
  Int textLines(CChar* text, Flt width, Int auto_line, Flt* max_width = nullptr) const;
  // The y at which the top of a glyph cell stands when a line is drawn at y.
  Flt posY(Flt y) const;

  // Drawing. One line at (x, y), aligned around it by align: text8 when it
  // is not null, else text; at most max_length characters (< 0: all);
  // spans (sorted, may be null) index the whole text, of which this line
  // starts at character offset (also for the edit cursor and selection).
  void drawText(Flt x, Flt y, CChar8* text8, CChar* text, Int max_length, const TextCodeSpan* spans,
                Int span_count, Int offset) const;
  void drawText(Flt x, Flt y, CChar* text) const { drawText(x, y, nullptr, text, -1, nullptr, 0, 0); }
  // Split into `TextLines` for the rectangle's width, then placed in it.
  void drawText(const Rect& rect, CChar* text, Int auto_line, const TextCodeSpan* spans = nullptr,
                Int span_count = 0) const;
  void drawLines(const Rect& rect, const Memc<TextLineRange>& lines, const TextCodeSpan* spans,
                 Int span_count) const;
};

struct TextStyle : TextStyleParams {
  FontPtr fontPtr;  // keeps `font` alive; equal to it after every load or reset

  TextStyle() { reset(false); }
  void reset(Bool gui = false);

  // "TXDS" files; path is the folder the font's name is resolved against.
  // A named font that can not be loaded ends the program (it is required).
  // Failure resets the style and gives false. The name form resolves
  // against the file's own folder.
  Bool load(File& f, const Str& path);
  Bool load(const Str& name);
};

// The record of a "TXDS" file (the parameters and the font's name) without
// requiring the font: false for a bad magic, an unknown version or a short
// read. `TextStyle::load` is this, then the font.
Bool ReadTextStyle(File& f, TextStyleParams& params, Str& font_name);

extern Cache<TextStyle> TextStyles;  // "Text Style"
using TextStylePtr = CachePtr<TextStyle, TextStyles>;

// Empties lines, then splits text (null or empty: no lines) for width.
void SplitTextLines(Memp<TextLineRange> lines, CChar* text, const TextStyleParams& style, Flt width, Int auto_line);

// The lines the rectangle forms of drawText fill and reuse.
extern Memc<TextLineRange> TextLines;

// drawText with the GUI skin's plain text style; nothing without one.
void DrawText(Flt x, Flt y, CChar* text);

// The edit cursors, drawn inverting, hanging height down from pos: a bar
// height / 11 wide centred on pos.x; the overwrite form covers the
// character c from pos.x (0: no character) and is at least 0.2 x height wide.
void DrawTextCursor(const Vec2& pos, Flt height);
void DrawTextCursorOverwrite(const Vec2& pos, Flt height, const TextStyleParams& style, Char c);

} // namespace ZR
