/*
 * Writes a text style field by field, branching on the version where layouts differ, into the
 * caller's File or into one in memory.
 */
#include "tools/text_style/text_style_writer.h"

#include "tools/file_bytes.h"

namespace ZR {

void WriteTextStyle(const TextStyleParams& s, const Str& font, Int version, File& f) {
  f.put(UInt(0x53445854));  // "TXDS"
  f.putVarUInt(UInt(version));
  auto color = [&](const Color& c, Bool bgra) {
    if (bgra) f.put(c.b), f.put(c.g), f.put(c.r), f.put(c.a);
    else f.put(c);
  };
  f.put(Byte(s.spacing));
  f.put(s.shadow);
  // Versions 0 to 2 all spend two bytes here, versions 3 and 4 only the shade.
  if (version == 0) {
    f.put(UShort(0));
  } else {
    f.put(s.shade);
    if (version <= 2) f.put(Byte(0));
  }
  // Versions 0 and 1 store the colour as blue, green, red, alpha.
  color(s.color, version <= 1);
  if (version == 4) color(s.selectionColor, false);
  f.put(s.align), f.put(s.size), f.put(s.space), f.put(s.lineSpacing);
  if (version == 4) {
    f.putAsset(font);
  } else if (version >= 1) {
    f.putStr32(font);
  } else {
    Str8 name(font);  // a 32-bit length, the characters and a zero
    f.put(name.length());
    f.put(name(), name.length());
    f.putByte(0);
  }
}

Memc<Byte> TextStyleBytes(const TextStyleParams& style, const Str& font, Int version) {
  File f;
  f.writeMem();
  WriteTextStyle(style, font, version, f);
  return FileBytes(f);
}

} // namespace ZR
