/*
 * Serialises a MaterialSource into one of nine body layouts, picked by version. Versions 0 to 3
 * write the values one by one, 4 to 7 write a 64-byte block followed by flags and names, and 8
 * puts the flags first. The name helpers differ only in how a string is framed, and each branch
 * picks the framing its version reads. MaterialFile runs the same path on a File in memory.
 */
#include "tools/material/material_writer.h"

#include <cstring>
#include <initializer_list>

#include "core/file.h"
#include "tools/file_bytes.h"

namespace ZR {

namespace {

// Writes 16 + 12 + 9 * 4 = 64 bytes. Versions 0 to 3 don't use it and have no place for tex_scale.
void Block(File& f, const MaterialSource& m) {
  f.put(&m.color, 16);
  f.put(&m.ambient, 12);
  const Flt rest[9] = {m.specular, m.extra, m.glow, m.normal, m.bump, m.tex_scale, m.det_scale, m.det_power, m.reflect};
  f.put(rest, sizeof(rest));
}

void Fixed80(File& f, const Str8& s) {
  // The zeroed field and the limit of 79 keep a terminator after the longest name.
  Char8 field[80] = {};
  std::strncpy(field, s(), 79);
  f.put(field, 80);
}
// Int32 length n, then the n characters and a terminator.
void StrZ8(File& f, const Str8& s) {
  f.put(Int(s.length()));
  f.put(s(), s.length() + 1);
}
// Int32 count (8-bit characters: bit 31 clear), then the characters.
void Str32(File& f, const Str8& s) {
  f.put(UInt(s.length()));
  f.put(s(), s.length());
}
void StrCurrent(File& f, const Str8& s) { f.putStr(Str(s)); }

} // namespace

Bool SaveMaterial(File& f, const MaterialSource& m, Int version) {
  if (version < 0 || version > MaterialVersionLast) return false;
  f.put("MTRL", 4);
  f.putVarUInt(UInt(version));
  if (version <= 3) {
    Vec4 color = m.color;
    if (version <= 2 && m.technique == 2) color.w = m.det_power;
    if (version <= 2) f.putByte(0);  // the reader skips it
    f.put(&color, 16);
    if (version == 3) f.put(&m.ambient, 12);
    f.put(m.specular);
    if (version >= 2) f.put(m.extra);
    const Flt rest[6] = {m.glow, m.normal, m.bump, m.det_scale, m.det_power, m.reflect};
    f.put(rest, sizeof(rest));
    f.putByte(m.cull);
    Byte code = m.technique;
    if (!version) code = m.technique == 1 ? 1 : m.technique == 2 ? 4 : m.technique == 3 ? 5 : 0;
    f.putByte(code);
    void (*name)(File&, const Str8&) = version ? StrZ8 : Fixed80;
    name(f, m.col), name(f, m.nrm), name(f, m.det), name(f, m.rfl);
    if (version == 3) StrZ8(f, m.lum);
  } else if (version <= 7) {
    Block(f, m);
    f.putByte(m.cull);
    f.putByte(m.technique);
    Str32(f, m.col), Str32(f, m.nrm), Str32(f, m.det);
    // Version 4 has neither mac nor a user shader, 5 adds the shader, 6 adds mac, and 7 adds
    // user_type.
    if (version >= 6) Str32(f, m.mac);
    Str32(f, m.rfl), Str32(f, m.lum);
    if (version == 7) {
      Str32(f, m.user_shader);
      Str32(f, m.user_type);
    } else if (version >= 5) {
      StrZ8(f, m.user_shader);
    }
  } else {
    // The low byte is cull and the high byte technique: cull with technique 2 gives 0x0201.
    f.put(UShort(m.cull | m.technique << 8));
    Block(f, m);
    for (const Str8* s : {&m.col, &m.nrm, &m.det, &m.mac, &m.rfl, &m.lum, &m.user_shader, &m.user_type})
      StrCurrent(f, *s);
  }
  return f.ok();
}

Memc<Byte> MaterialFile(const MaterialSource& m, Int version) {
  Memc<Byte> out;
  File f;
  f.writeMem();
  if (!SaveMaterial(f, m, version)) return out;
  return FileBytes(f);
}

} // namespace ZR
