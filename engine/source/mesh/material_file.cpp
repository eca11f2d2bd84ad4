// The "MTRL" reader (the layout is drawn in material.h).

#include <cstring>

#include "core/enum.h"
#include "core/exit.h"
#include "core/file.h"
#include "core/log.h"
#include "core/util.h"
#include "app/application.h"
#include "mesh/material.h"

namespace ZR {

namespace {

constexpr Int NameElms = 1024;  // names of the counted forms keep at most 1023 characters

// An 80-byte field of the oldest version: terminated within the field,
// whatever the file held.
Str Fixed80(File& f) {
  Char8 field[80];
  f.get(field, 80);
  field[79] = 0;
  return Str(field);
}
Str StrZ8(File& f) {
  Str8 s;
  f.getStrZ8(s);
  return Str(s);
}
Str Str32(File& f) {
  Char s[NameElms];
  f.getStr32(s, NameElms);
  return Str(s);
}
Str StrCurrent(File& f) {
  Char s[NameElms];
  f.getStr(s, NameElms);
  return Str(s);
}

// The floats of versions 0 to 3 after the colour (and ambient).
void OldParams(File& f, Material& m, Bool with_extra) {
  f.get(m.specular);
  if (with_extra) f.get(m.extra);
  f.get(m.glow);
  f.get(m.normal);
  f.get(m.bump);
  f.get(m.det_scale);
  f.get(m.det_power);
  f.get(m.reflect);
}

Int UserIndex(Enum* e, const Str8& name) { return e ? e->find(name()) : 0; }

} // namespace

Bool Material::load(const Str& name) {
  File f;
  if (f.readTry(name())) {
    Byte magic[4];
    if (f.get(magic, 4) && !std::memcmp(magic, "MTRL", 4)) return load(f, GetPath(name)());
  }
  reset();
  return false;
}

Bool ReadMaterialBody(File& f, Material& m, MaterialNames& n) {
  n = MaterialNames();
  UInt version = f.getVarUInt();
  if (!f.ok() || version > 8) return false;
  m.ambient.set(0, 0, 0);
  m.extra = 0;
  m.tex_scale = 1;
  m.user_shader_name.clear();
  m.user_type_name.clear();
  Bool has_shader_name = false, has_type_name = false;
  if (version <= 3) {
    if (version <= 2) f.getByte();  // skipped
    f.get(&m.color, 16);
    if (version == 3) f.get(&m.ambient, 12);
    OldParams(f, m, version >= 2);
    m.cull = f.getByte() != 0;
    Byte code = f.getByte();
    m.technique = version ? code : (code == 1 ? 1 : code == 4 ? 2 : code == 5 ? 3 : 0);
    Str (*name)(File&) = version ? StrZ8 : Fixed80;
    n.col = name(f), n.nrm = name(f), n.det = name(f), n.rfl = name(f);
    if (version == 3) n.lum = StrZ8(f), n.has_lum = true;
    // Technique 2 kept its detail power in the colour's alpha.
    if (version <= 2 && m.technique == 2) {
      m.det_power = m.color.w;
      m.color.w = 1;
    }
  } else if (version <= 7) {
    f.get(&m.color, 64);
    m.cull = f.getByte() != 0;
    m.technique = f.getByte();
    n.col = Str32(f), n.nrm = Str32(f), n.det = Str32(f);
    if (version >= 6) n.mac = Str32(f), n.has_mac = true;
    n.rfl = Str32(f), n.lum = Str32(f), n.has_lum = true;
    if (version == 7) {
      f.getStr32(m.user_shader_name);
      f.getStr32(m.user_type_name);
      has_shader_name = has_type_name = true;
    } else if (version >= 5) {
      f.getStrZ8(m.user_shader_name);
      has_shader_name = true;
    }
  } else {
    UShort word = f.getT<UShort>();
    m.cull = (word & 0xFF) != 0;
    m.technique = word >> 8;
    f.get(&m.color, 64);
    n.col = StrCurrent(f), n.nrm = StrCurrent(f), n.det = StrCurrent(f);
    n.mac = StrCurrent(f), n.rfl = StrCurrent(f), n.lum = StrCurrent(f);
    n.has_mac = n.has_lum = true;
    f.getStr(m.user_shader_name);
    f.getStr(m.user_type_name);
    has_shader_name = has_type_name = true;
  }
  m.user_shader = has_shader_name ? UserIndex(MaterialUserShaders(), m.user_shader_name) : 0;
  m.user_type = has_type_name ? UserIndex(MaterialUserTypes(), m.user_type_name) : 0;
  return f.ok();
}

Bool Material::load(File& f, CChar* path) {
  MaterialNames n;
  // A damaged file fails before any of its names reaches the image cache;
  // an image the archives lack is told once and the material goes without
  // that map.
  if (!ReadMaterialBody(f, *this, n)) {
    reset();
    return false;
  }
  auto map = [path](ImagePtr& image, const Str& name) {
    if (!image.get(name, path) && name.is())
      LogOnce(Str("material: Can't load Image \"") + name + "\". Drawn without it.");
  };
  map(col_map, n.col);
  map(nrm_map, n.nrm);
  map(det_map, n.det);
  map(rfl_map, n.rfl);
  if (n.has_mac) map(mac_map, n.mac);
  else mac_map.clear();
  if (n.has_lum) map(lum_map, n.lum);
  else lum_map.clear();
  if (!(Application.flags & APPF_MATERIAL_LOADER) || !blendAlphaTest(false)) validate();
  return true;
}

} // namespace ZR
