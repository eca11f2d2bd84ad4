/*
 * Writes engine data in binary forms, field by field in a fixed order. No field carries a name, so
 * a reader must follow the same sequence; the version numbers decide which fields are present and
 * how strings are stored. The Save functions append to a File the caller has opened, while the two
 * Write functions build each file in memory and then pass it to WriteFile for the disk. Templates
 * contain parameter records and further templates, so SaveOldTemplate calls the parameter writers
 * and itself.
 */
#include "tools/world/world_writer.h"

#include <cstring>

#include "core/file.h"
#include "core/fs.h"
#include "tools/water/water_writer.h"
#include "world/environment.h"
#include "world/game/world.h"
#include "world/waypoint.h"

namespace ZR {

namespace {

// The older string forms: Int32 length n, then n + 1 units with the zero.
void PutStrZ16(File& f, const Str& s) {
  // The count leaves out the closing zero: "ab" gives 2 and then three units, an empty string 0
  // and one unit.
  f.put<Int>(s.length());
  f.put(s(), (s.length() + 1) * Int(sizeof(Char)));
}
void PutStrZ8(File& f, const Str& s) {
  // Both the count and the bytes come from the converted text, so they agree.
  Str8 s8 = s;
  f.put<Int>(s8.length());
  f.put(s8(), s8.length() + 1);
}
// A fixed field of n bytes, zero-padded (cut to n - 1 characters).
void PutFixed(File& f, const Str& s, Int n) {
  Str8 s8 = s;
  std::vector<Char8> field(size_t(n), 0);
  // At most n - 1 bytes are copied over the zeros, so the field stays terminated: 300 characters
  // in a field of 256 keep the first 255.
  std::memcpy(field.data(), s8(), size_t(Min(s8.length(), n - 1)));
  f.put(field.data(), n);
}

// The string form of a template body's version (3: StrZ16, 1 and 2: StrZ8,
// 0: a 256-byte field, else Str32).
void PutTemplateText(File& f, UInt version, const Str& s) {
  if (version >= 4) f.putStr32(s);
  else if (version == 3) PutStrZ16(f, s);
  else if (version >= 1) PutStrZ8(f, s);
  else PutFixed(f, s, 256);
}

// The string form of a parameter record's version (2, 3: Str32, 1: StrZ16, 0: StrZ8).
void PutParamText(File& f, UInt version, const Str& s) {
  if (version >= 2) f.putStr32(s);
  else if (version == 1) PutStrZ16(f, s);
  else PutStrZ8(f, s);
}

} // namespace

/******************************************************************************/
// Environments, waypoints, settings.

void SaveEnvironment(File& f, const Environment& env, const EnvImageNames& images, UInt bloom_version,
                     UInt file_version) {
  f.put<UInt>(0x00564E45);
  f.putVarUInt(file_version);

  // Each section opens with its own version number, and only that of bloom is chosen by the
  // caller.
  f.putVarUInt(0);
  f.putByte(env.ambient.on);
  f.put(env.ambient.color);

  const Environment::Bloom& b = env.bloom;
  // The number alone changes: the same fields follow it for either bloom version.
  f.putVarUInt(bloom_version);
  for (Bool v : {b.on, b.half, b.extraPass}) f.putByte(v);
  f.putByte(b.blurs);
  for (Flt v : {b.unblurred, b.scale, b.cut, b.contrast}) f.put(v);

  f.putVarUInt(0);
  f.putByte(env.clouds.on);
  f.put(env.clouds.scaleY);
  f.put(env.clouds.maskContrast);
  // All four layers are written whether clouds are on or not, each followed directly by its image
  // name.
  for (Int i = 0; i < 4; i++) {
    const Environment::Clouds::Layer& l = env.clouds.layers[i];
    f.put(l.scale);
    f.put(l.velocity);
    f.put(l.color);
    f.putStr32(images.clouds[i]);
  }

  f.putVarUInt(0);
  f.putByte(env.fog.on);
  f.putByte(env.fog.affectSky);
  f.put(env.fog.density);
  f.put(env.fog.color);

  const Environment::Sky& s = env.sky;
  f.putVarUInt(0);
  f.putByte(s.on);
  for (Flt v : {s.frac, s.density, s.horizonExp}) f.put(v);
  f.put(s.horizonColor);
  f.put(s.skyColor);
  f.put(s.starOrientation);
  f.putStr32(images.stars);
  f.putStr32(images.skybox);

  const Environment::Sun& u = env.sun;
  f.putVarUInt(0);
  f.putByte(u.on);
  f.putByte(u.blend);
  f.putByte(u.glow);
  f.put(u.size);
  f.put(u.skyHighlight);
  f.put(u.direction);
  f.put(u.lightColor);
  f.put(u.raysColor);
  f.put(u.imageColor);
  f.putStr32(images.sun);
}

void SaveWaypoint(File& f, const Waypoint& path, UInt version) {
  f.put<UInt>(0x544E5057);
  f.putVarUInt(version);
  f.put<UInt>(UInt(path.points.elms()));
  // The points go out as they lie in memory, so a change to the layout of Waypoint::Point changes
  // the file format.
  f.put(path.points.data(), path.points.elms() * Int(sizeof(Waypoint::Point)));
  f.putByte(Byte(path.loopMode));
}

void SaveWorldSettings(File& f, UInt version, Flt area_size, Int second, Int path_res, const Str& environment) {
  f.putVarUInt(version);
  f.put(area_size);
  f.put(second);
  f.put(path_res);
  // At other versions the record ends with path_res, and a name passed in is dropped.
  if (version == 1) f.putStr32(environment);
}

void SaveMiniMapSettings(File& f, Int areas_per_image, Int second, Flt area_size, UInt version) {
  f.putVarUInt(version);
  f.put(areas_per_image);
  f.put(second);
  f.put(area_size);
}

static Bool WriteFile(const Str& name, File& src) {
  File out;
  if (!out.writeTry(name())) return false;
  // Writing left the position at the end of src, so it goes back to the start for the whole
  // content to be copied.
  src.pos(0);
  return src.copy(out) && out.flush() && out.ok();
}

Bool WriteWorldFolder(const Str& folder, Flt area_size, const std::vector<WorldFolderArea>& areas, Int path_res,
                      const Str& environment) {
  Str path = folder;
  path.tailSlash(true);
  CreateDirs(path + u"Area");
  File settings;
  settings.writeMem();
  // The version follows from the name: an empty environment gives version 0, which has no field
  // for it.
  SaveWorldSettings(settings, environment.is() ? 1 : 0, area_size, 65, path_res, environment);
  if (!WriteFile(path + u"Settings", settings)) return false;
  for (const WorldFolderArea& a : areas) {
    File f;
    f.writeMem();
    // The area is saved to memory first, so a failed save puts no partial file on disk. The first
    // failure ends the loop, and files written before it stay.
    if (!a.data->save(f) || !WriteFile(path + u"Area/" + AreaKeyText(a.key), f)) return false;
  }
  return true;
}

WaterMaterialPtr WriteWorldWaterMaterial(const Str& folder, const Str& name, const WaterMaterialSource& m) {
  Str path = folder;
  path.tailSlash(true);
  CreateDirs(path);
  File f;
  f.writeMem();
  SaveWaterMaterial(f, m);
  WaterMaterialPtr material;
  // The material is loaded from the file just written; if the write fails, the pointer returned is
  // empty.
  if (WriteFile(path + name, f)) material.get(path + name);
  return material;
}

/******************************************************************************/
// Parameters.

void SaveParamVersion(File& f, const Param& p, UInt version, const Str& enumeration) {
  f.putVarUInt(version);
  f.putByte(Byte(p.type));
  // The enumeration's name comes before the parameter's own name here; SaveParamOld puts it after.
  if (p.type == ParamType::Enum) PutParamText(f, version, enumeration);
  PutParamText(f, version, p.name);
  f.put(p.value.raw, Param::ValueBytes(p.type));
  switch (p.type) {
    case ParamType::Text:
      // Version 0 keeps the text in a fixed 256-byte field, although its names use the counted
      // 8-bit form.
      if (version) PutParamText(f, version, p.text);
      else PutFixed(f, p.text, 256);
      break;
    case ParamType::Enum:
      // Only version 3 has an id between an Enum's value and its text.
      if (version == 3) f.put(p.value.id);
      if (version) PutParamText(f, version, p.text);
      else PutFixed(f, p.text, 256);
      break;
    default: break;
  }
}

// This record has no version number of its own; the version 0 template around it implies the form.
// Names are cut to 39 characters.
void SaveParamOld(File& f, const Param& p, const Str& enumeration) {
  f.putByte(Byte(p.type));
  PutFixed(f, p.name, 40);
  if (p.type == ParamType::Enum) PutFixed(f, enumeration, 256);
  // Types numbered after Real get no value bytes; of those, Text and Enum carry their content in
  // the text field below.
  if (UInt(p.type) <= UInt(ParamType::Real)) f.put(p.value.raw, Param::ValueBytes(p.type));
  switch (p.type) {
    case ParamType::Text:
    case ParamType::Enum: PutFixed(f, p.text, 256); break;
    default: break;
  }
}

/******************************************************************************/
// Templates.

void SaveOldTemplate(File& f, const OldTemplate& t) {
  UInt v = t.version;
  auto has = [&](UShort flag) { return (t.flags & flag) != 0; };
  f.putVarUInt(v);
  if (v <= 1) f.putByte(t.ignored);
  if (v == 0) f.putByte(t.kind);
  // Flags take 16 bits from version 6 on; older bodies keep only the low 8.
  if (v >= 6) f.put<UShort>(t.flags);
  else f.putByte(Byte(t.flags));
  f.put(t.matrix);
  PutTemplateText(f, v, t.base);
  // Version 0 has no type name and has written its kind byte instead.
  if (v >= 1 && has(Object::OwnType)) {
    PutTemplateText(f, v, t.type_name);
    if (v == 6) f.put(t.type);
  }
  if (has(Object::OwnMesh)) PutTemplateText(f, v, t.mesh);
  if (has(Object::OwnVariation)) PutTemplateText(f, v, u"variation");
  // Bit 0x80 means a skeleton in versions 3 and 4, and the extra byte from version 5 on.
  if ((v == 3 || v == 4) && has(0x80)) PutTemplateText(f, v, t.skeleton);
  if (has(Object::OwnPhys)) PutTemplateText(f, v, t.phys);
  if (v >= 2 && has(Object::OwnPlacement)) f.putByte(t.placement);
  if (v >= 5 && has(Object::OwnExtra)) f.putByte(t.extra);
  if (has(Object::OwnAlign)) f.putByte(t.align);

  f.put<Int>(Int(t.params.size()));
  for (size_t i = 0; i < t.params.size(); i++) {
    // param_enums may be shorter than params; a missing entry gives an empty name.
    Str enumeration = (i < t.param_enums.size()) ? t.param_enums[i] : Str();
    // Version 0 is tested first, so param_version has no effect on such a template.
    if (v == 0) SaveParamOld(f, t.params[i], enumeration);
    else if (t.param_version >= 4) t.params[i].save(f, nullptr);
    else SaveParamVersion(f, t.params[i], t.param_version, enumeration);
  }
  f.put<Int>(Int(t.subs.size()));
  // Each sub-template writes its own version, which may differ from its parent's.
  for (const OldTemplate& sub : t.subs) SaveOldTemplate(f, sub);
}

} // namespace ZR
