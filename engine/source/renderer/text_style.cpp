// Sections: the cache and the skin | resets | files
//
// "TXDS" files (little-endian): magic "TXDS", varint version 0..4, one fixed
// block, then the font's name.
//   4   35 bytes: spacing, shadow, shade, colour r g b a, selection colour
//       r g b a, align (2 Flt), size (2 Flt), space, lineSpacing; the name
//       an asset reference
//   3   31 bytes: as 4 without the selection colour; the name a 32-bit
//       counted string (also in 1 and 2)
//   2   32 bytes: spacing, shadow, shade, 1 unused byte, colour r g b a, the
//       six Flt of 3
//   1   32 bytes: as 2 with the colour stored b g r a
//   0   32 bytes: spacing, shadow, 2 unused bytes, colour b g r a, the six
//       Flt; shade 230; the name an old 8-bit string (a 32-bit length, the
//       characters and a zero)
// Versions 0..3 take the default selection colour.

#include "renderer/text_style.h"
#include "core/global_order.h"

#include <cstring>

#include "core/util.h"
#include "mesh/asset_file.h"

namespace ZR {

/******************************************************************************/
// The cache and the skin

GuiSkinHooks GuiSkinHook;

static Bool LoadTextStyle(TextStyle& style, const Str& file) { return style.load(file); }

Cache<TextStyle> TextStyles ZR_GLOBAL(TextStyles)("Text Style", 64, LoadTextStyle);
ZR_GLOBAL_CACHE(TextStyles);
ZR_CACHE_FRAME_UPDATE(TextStyles);

/******************************************************************************/
// Resets

void TextStyleParams::reset(Bool gui) {
  const TextStyleParams* skin = nullptr;
  if (auto get = gui ? GuiSkinHook.text : GuiSkinHook.textStyle) skin = get();
  *this = skin ? *skin : TextStyleParams();
}

void TextStyle::reset(Bool gui) {
  TextStyleParams::reset(gui);
  fontPtr = font;
}

/******************************************************************************/
// Files

namespace {

constexpr Color DefaultSelection(51, 153, 255, 64);

// The fixed block of version v in its bytes.
constexpr Int BlockBytes[5] = {32, 32, 32, 31, 35};

Color ColorAt(const Byte* p, Bool bgra) { return bgra ? Color(p[2], p[1], p[0], p[3]) : Color(p[0], p[1], p[2], p[3]); }

// align, size, space, lineSpacing: six Flt.
void FloatsAt(const Byte* p, TextStyleParams& s) {
  Flt v[6];
  std::memcpy(v, p, sizeof(v));
  s.align.set(v[0], v[1]);
  s.size.set(v[2], v[3]);
  s.space = v[4];
  s.lineSpacing = v[5];
}

} // namespace

Bool ReadTextStyle(File& f, TextStyleParams& s, Str& font_name) {
  font_name.clear();
  UInt version;
  if (!GetHeader(f, "TXDS", 4, version)) return false;
  Byte b[35];
  if (!f.get(b, BlockBytes[version])) return false;
  s.pixelAlign = true;
  s.edit = nullptr;
  s.font = nullptr;
  s.spacing = TextSpacing(b[0]);
  s.shadow = b[1];
  s.selectionColor = DefaultSelection;
  switch (version) {
    case 0:
      s.shade = 230;
      s.color = ColorAt(b + 4, true);
      FloatsAt(b + 8, s);
      break;
    case 1:
    case 2:
      s.shade = b[2];
      s.color = ColorAt(b + 4, version == 1);
      FloatsAt(b + 8, s);
      break;
    default:
      s.shade = b[2];
      s.color = ColorAt(b + 3, false);
      if (version == 4) s.selectionColor = ColorAt(b + 7, false);
      FloatsAt(b + ((version == 4) ? 11 : 7), s);
      break;
  }
  if (version == 4) {
    f.getAsset(font_name);
  } else if (version >= 1) {
    f.getStr32(font_name);
  } else {
    Str8 name;
    f.getStrZ8(name);
    font_name = name;
  }
  return f.ok();
}

// The font is required only once the whole record read well: a damaged
// file fails instead of ending the program over a garbled name.
Bool TextStyle::load(File& f, const Str& path) {
  Str font_name;
  if (!ReadTextStyle(f, *this, font_name)) {
    reset(false);
    return false;
  }
  fontPtr.require(font_name, path());
  font = fontPtr();
  return true;
}

Bool TextStyle::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name));
  reset(false);
  return false;
}

} // namespace ZR
