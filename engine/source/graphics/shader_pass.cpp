// Sections: names | forward and lit-blend sets | the enumeration

#include "graphics/shader_pass.h"
#include "core/global_order.h"

#include <cstring>

#include "graphics/display.h"
#include "graphics/shader.h"

namespace ZR {

// Turns feature sets and keys into a file, a name made of digits and a matching `ShaderShading`.
// The forward and lit-blend sets look such names up with `getTech`, and the enumeration reports
// them through the same naming functions, so a digit changed there changes on both sides. The
// order of this table matters: the first ten entries index `Enumeration::seen`, while "Forward"
// and "Blend Light" come last because their names are never looked up here.
CChar8* const ShaderPassFiles[12] = {"Simple", "Early Z", "Deferred", "Ambient", "Tattoo", "Set Color",
                                     "Behind", "Fur",     "Blend",    "Position", "Forward", "Blend Light"};

// Gives null for a pass out of range. Passes 2 and 3 share "Deferred", so the indices here differ
// from those of `ShaderPassFiles`. With fur, `DefaultShaderName` takes the technique of passes 2
// and 3 from "Fur" instead, so the file in its result is the one that goes with the name.
CChar8* ShaderPassFile(Int pass) {
  static CChar8* const files[RenderPasses] = {"Simple", "Early Z", "Deferred",  "Deferred", "Ambient", "Tattoo",
                                              "Set Color", "Behind", "Fur", "Blend", "Position"};
  return InRange(pass, RenderPasses) ? files[pass] : nullptr;
}

/******************************************************************************/
// Names
// A prefix, then each value in decimal.

namespace {

// Appends values to `out.name` and ends the string after each one, so the name is readable at any
// point of the chain. `at` is the index of the terminating zero.
struct NameWriter {
  ShaderTechName& out;
  Int at = 0;

  NameWriter(ShaderTechName& o, CChar8* file, CChar8* prefix) : out(o) {
    // Only the pointer is kept, so the file name must outlive `out`; the callers pass literals.
    out.file = file;
    // Clears what an earlier name left in a reused `out`. Callers must therefore fill in the
    // shading after constructing the writer, or their values are lost here.
    out.shading = ShaderShading();
    for (; *prefix; prefix++) out.name[at++] = *prefix;
    out.name[at] = 0;
  }
  NameWriter& operator<<(Int v) {
    Char8 digits[12];
    Int n = 0;
    UInt u = UInt(v);  // the values are small and never negative
    // Digits come out lowest first and are then copied backwards. The do-while writes one digit
    // even for 0, which keeps every position of the name filled. When the buffer is full, the
    // remaining digits are dropped.
    do digits[n++] = Char8('0' + u % 10), u /= 10;
    while (u);
    while (n && at < Int(sizeof(out.name)) - 1) out.name[at++] = digits[--n];
    out.name[at] = 0;
    return *this;
  }
};

} // namespace

// Returns false when the pass has no technique for these features, and then leaves `out`
// untouched, since each refusal comes before a `NameWriter` is made. The number and order of
// digits is fixed for each prefix, so a feature that a branch does not support is written as a
// constant instead of being left out. `R` reaches the name in pass 0 only.
Bool DefaultShaderName(Int pass, const ShaderFeatures& f, Byte R, ShaderTechName& out) {
  Int skin = f.skin, materials = f.materials, textures = f.textures, at = f.alpha_test, lm = f.light_map,
      vc = f.vertex_color, group = f.group, tess = f.tess;
  Int at_textures = at ? textures : 0;  // alpha-tested parts read their colour image
  // A reference taken before the writer resets the shading; it stays valid because the reset
  // assigns to the same object.
  ShaderShading& s = out.shading;
  switch (pass) {
    case 0: {
      if (f.blend) return false;
      NameWriter w(out, "Simple", "T");
      if (group) {
        // All three branches write eleven digits in one order: skin, materials, textures, bump,
        // alpha test, light map, reflect, vertex colour, group, `R`, tess. With normals, one
        // skinned material, two textures and a light map, and all else 0, the name is
        // "T11210100000".
        w << skin << materials << textures << 1 << at << lm << 0 << vc << group << R << tess;
        s.materials = Byte(materials), s.textures = Byte(textures), s.bump = 1, s.alpha_test = Byte(at);
        s.group = Byte(group);
      } else if (f.normal) {
        // Several materials share one texture digit of 1, so their variants with 0, 1 or 2
        // textures fall together into one name.
        Int t = materials > 1 ? 1 : textures;
        w << skin << materials << t << 1 << at << lm << f.reflect << vc << 0 << R << tess;
        s.materials = Byte(materials), s.textures = Byte(t), s.bump = 1, s.alpha_test = Byte(at);
        s.reflect = f.reflect;
      } else {
        w << skin << 1 << 0 << 0 << 0 << lm << f.reflect << vc << 0 << R << 0;
        s.reflect = f.reflect;
      }
      s.skin = Byte(skin), s.light_map = Byte(lm), s.vertex_color = Byte(vc);
      return true;
    }
    case 1:
      // The name has only a skin digit, so anything else that would change the depth or the
      // coverage of the part is refused.
      if (group || at || f.blend || tess) return false;
      NameWriter(out, "Early Z", "T") << skin;
      s.skin = Byte(skin);
      return true;
    case 2:
    case 3: {
      if (f.blend) return false;
      // Tested before the group, so a fur part gets its "Base" technique whatever its group is.
      // Pass 8 draws the "Soft" one, and `s.fur` tells the two apart as 1 and 2.
      if (f.fur) {
        NameWriter(out, "Fur", "Base") << skin << (textures > 0);
        s.skin = Byte(skin), s.textures = Byte(textures > 0), s.bump = 1, s.fur = 1;
        return true;
      }
      NameWriter w(out, "Deferred", "T");
      if (group) {
        // Grouped parts have no bump digit above 2, so 3, 4 and 5 all become 2. Their detail,
        // macro and reflect digits are always 0.
        Int bump = Min(Int(f.bump), 2);
        w << skin << materials << textures << bump << at << lm << 0 << 0 << 0 << vc << group << tess;
        s.materials = Byte(materials), s.textures = Byte(textures), s.bump = Byte(bump), s.alpha_test = Byte(at);
        s.group = Byte(group);
      } else if (f.normal) {
        w << skin << materials << textures << f.bump << at << lm << f.detail << f.macro << f.reflect << vc << 0
          << tess;
        s.materials = Byte(materials), s.textures = Byte(textures), s.bump = f.bump, s.alpha_test = Byte(at);
        s.detail = f.detail, s.macro = f.macro, s.reflect = f.reflect;
      } else {
        // Without normals, only skin, light map and vertex colour vary; the material digit stays 1
        // and tessellation is dropped.
        w << skin << 1 << 0 << 0 << 0 << lm << 0 << 0 << 0 << vc << 0 << 0;
      }
      s.skin = Byte(skin), s.light_map = Byte(lm), s.vertex_color = Byte(vc);
      return true;
    }
    case 4:
      if (group || f.blend || materials > 1 || !f.ambient) return false;
      NameWriter(out, "Ambient", "T") << skin << at_textures;
      // Leaves the switch for the shared lines at its end, which fill in skin, textures and alpha
      // test. Cases that return directly must set their own shading.
      break;
    case 5:
      NameWriter(out, "Tattoo", "T") << skin << tess;
      s.skin = Byte(skin);
      return true;
    case 6:
      if (group || f.blend) return false;
      NameWriter(out, "Set Color", "T") << skin << at_textures << tess;
      break;
    case 7:
      if (group) return false;
      NameWriter(out, "Behind", "T") << skin << at_textures;
      break;
    case 8:
      if (!f.fur) return false;
      NameWriter(out, "Fur", "Soft") << skin << f.size << (textures > 0);
      s.skin = Byte(skin), s.size = f.size, s.textures = Byte(textures > 0), s.bump = 1, s.fur = 2;
      return true;
    case 9:
      if (f.technique != 5) return false;
      NameWriter(out, "Blend", "T") << skin << vc << f.reflect << textures << lm;
      s.skin = Byte(skin), s.vertex_color = Byte(vc), s.reflect = f.reflect, s.textures = Byte(textures);
      s.light_map = Byte(lm);
      return true;
    case 10: {
      Int t = f.technique;
      // Blended techniques get a position name only if they also alpha test.
      if (TechniqueBlend(t) && !TechniqueAlphaTest(t)) return false;
      // 1 only if the part really alpha tests and its technique has the blend variant; it is both
      // the third digit and `alpha_blend`.
      Int variant = at && TechniqueBlendVariant(t) && TechniqueAlphaTest(t);
      NameWriter(out, "Position", "T") << skin << at_textures << variant << group << tess;
      s.alpha_blend = Byte(variant), s.group = Byte(group);
      break;
    }
    default: return false;
  }
  // The passes whose one texture digit is there only for alpha testing.
  s.skin = Byte(skin), s.textures = Byte(at_textures), s.alpha_test = Byte(at_textures > 0);
  // Reached only by passes 4, 6, 7 and 10, the ones that leave the switch with `break`.
  return true;
}

/******************************************************************************/
// Forward and lit-blend sets

Bool ForwardShaderKeyOf(const ShaderFeatures& f, ForwardShaderKey& key) {
  if (f.blend) return false;
  // Detail and reflect are cleared for several materials, and bump is capped at 2, so feature sets
  // that differ only in these share one key and one `ForwardShaderSet`.
  Byte detail = f.detail, reflect = f.reflect;
  if (f.materials > 1) detail = reflect = 0;
  Byte bump = Byte(Min(Int(f.bump), 2));
  if (f.group) {
    // Key order: skin, materials, textures, bump, alpha test, light map, detail, reflect, vertex
    // colour, group, tess. Grouped parts keep neither skin, light map, detail, reflect nor tess.
    const Byte k[11] = {0, f.materials, f.textures, bump, f.alpha_test, 0, 0, 0, f.vertex_color, f.group, 0};
    std::memcpy(key.k, k, sizeof(k));
  } else if (!f.normal) {
    // The bump of 0 is what `CreateForwardSet` and `passes` take as the sign of an unlit key.
    const Byte k[11] = {f.skin, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(key.k, k, sizeof(k));
  } else {
    const Byte k[11] = {f.skin, f.materials, f.textures, bump, f.alpha_test, f.light_map, detail, reflect,
                        f.vertex_color, 0, f.tess};
    std::memcpy(key.k, k, sizeof(k));
  }
  return true;
}

// What the names' digits switch in the mesh sources: the surface, then
// the light of the nine light digits (dir, dir_shadow, dir_shadow_maps,
// point, point_shadow, sqr, sqr_shadow, cone, cone_shadow).
void ForwardTechName(const ForwardShaderKey& key, const Byte (&lights)[9], ShaderTechName& out) {
  // Ten surface digits, nine light digits, then tess from `key.k[10]` at the very end, so the key
  // is not written in one run.
  NameWriter w(out, "Forward", "T");
  for (Int i = 0; i < 10; i++) w << key.k[i];
  for (Byte l : lights) w << l;
  w << key.k[10];
  ShaderShading& s = out.shading;
  s.skin = key.k[0], s.materials = key.k[1], s.textures = key.k[2], s.bump = key.k[3], s.alpha_test = key.k[4];
  s.light_map = key.k[5], s.detail = key.k[6], s.reflect = key.k[7], s.vertex_color = key.k[8], s.group = key.k[9];
  // The first light kind found wins. A directional light stores its number of shadow maps, 1 to 6,
  // and the other kinds store 1 if shadowed; with no light digit set, the reset values stay.
  if (lights[0]) s.light = SHADER_LIGHT_DIR, s.shadow_maps = lights[1] ? lights[2] : 0;
  else if (lights[3]) s.light = SHADER_LIGHT_POINT, s.shadow_maps = lights[4];
  else if (lights[5]) s.light = SHADER_LIGHT_SQR, s.shadow_maps = lights[6];
  else if (lights[7]) s.light = SHADER_LIGHT_CONE, s.shadow_maps = lights[8];
}

// The ten key digits are followed by the number of shadow maps. `key.k[9]` appears in the name but
// not in the shading.
void BlendLightTechName(const BlendLightShaderKey& key, Int shadow_maps, ShaderTechName& out) {
  NameWriter w(out, "Blend Light", "T");
  for (Byte v : key.k) w << v;
  w << shadow_maps;
  ShaderShading& s = out.shading;
  s.skin = key.k[0], s.vertex_color = key.k[1], s.textures = key.k[2], s.bump = key.k[3], s.alpha_test = key.k[4];
  s.alpha = key.k[5], s.light_map = key.k[6], s.reflect = key.k[7], s.group = key.k[8];
  s.light = SHADER_LIGHT_DIR, s.shadow_maps = Byte(shadow_maps);
}

namespace {

// The light digits of a forward set's fields: none, dir, dir_shadow with
// 1..6 maps, point, point_shadow, sqr, sqr_shadow, cone, cone_shadow.
constexpr Int ForwardLights = 14;
// For example, 4 gives dir, dir_shadow and 3 maps; 11 gives kind 3 + 3 / 2 * 2 = 5 and an odd
// remainder, so sqr and sqr_shadow. `CreateForwardSet` uses these same numbers as literals, so
// both must change together.
void ForwardLightDigits(Int i, Byte (&d)[9]) {
  std::memset(d, 0, sizeof(d));
  if (i == 1) d[0] = 1;
  else if (i >= 2 && i <= 7) d[0] = 1, d[1] = 1, d[2] = Byte(i - 1);
  else if (i >= 8) {
    Int kind = 3 + (i - 8) / 2 * 2;  // point 3, sqr 5, cone 7
    d[kind] = 1;
    if ((i - 8) & 1) d[kind + 1] = 1;  // its shadowed form
  }
}

ShaderTech* ForwardTech(ShaderFile& file, const ForwardShaderKey& key, Int light) {
  Byte d[9];
  ForwardLightDigits(light, d);
  ShaderTechName n;
  ForwardTechName(key, d, n);
  return file.getTech(n.name);
}

// Looks up one technique for each light choice of the key. With bump 0 there is no lighting to
// vary, so every member gets the single unlit technique and a caller may pick any of them.
Bool CreateForwardSet(ForwardShaderSet& set, const ForwardShaderKey& key, Ptr) {
  ShaderFile* file = Shaders.require(u"Forward");
  if (!key.k[3]) {
    ForwardShaderKey k = key;
    // Unlit techniques are named without tessellation.
    k.k[10] = 0;
    ShaderTech* t = ForwardTech(*file, k, 0);
    set.unlit = true;
    set.none = set.dir = set.point = set.sqr = set.cone = t;
    set.point_shadow = set.sqr_shadow = set.cone_shadow = t;
    for (ShaderTech*& s : set.dir_shadow) s = t;
    return true;
  }
  set.none = ForwardTech(*file, key, 0);
  set.dir = ForwardTech(*file, key, 1);
  set.point = ForwardTech(*file, key, 8);
  set.sqr = ForwardTech(*file, key, 10);
  set.cone = ForwardTech(*file, key, 12);
  // Under shader model 4 the shadowed members are not assigned here.
  if (Display.shaderModel != 4) {
    // The technique for n maps is stored at n - 1 and has light number 1 + n: one map is light 2
    // at index 0, six maps are light 7 at index 5.
    for (Int n = 6; n >= 1; n--) set.dir_shadow[n - 1] = ForwardTech(*file, key, 1 + n);
    set.point_shadow = ForwardTech(*file, key, 9);
    set.sqr_shadow = ForwardTech(*file, key, 11);
    set.cone_shadow = ForwardTech(*file, key, 13);
  }
  return true;
}

Bool CreateBlendLightSet(BlendLightShaderSet& set, const BlendLightShaderKey& key, Ptr) {
  ShaderFile* file = Shaders.require(u"Blend Light");
  ShaderTechName n;
  BlendLightTechName(key, 0, n);
  // Every entry starts as the technique without shadows, so an index by map count still finds one
  // when the loop below does not run. Here the index is the count itself, unlike `dir_shadow`.
  for (ShaderTech*& t : set.tech) t = file->getTech(n.name);
  if (Display.shaderModel != 4 && key.k[9])
    for (Int c = 6; c >= 1; c--) {
      BlendLightTechName(key, c, n);
      set.tech[c] = file->getTech(n.name);
    }
  return true;
}

// Orders keys byte by byte, the first difference deciding. The maps and `SeenKeys` both rely on
// it, so a key field outside `k` would not tell two keys apart.
template <typename KEY> Int CompareKey(const KEY& a, const KEY& b) {
  for (Int i = 0; i < Int(sizeof(a.k)); i++)
    if (a.k[i] != b.k[i]) return a.k[i] < b.k[i] ? -1 : 1;
  return 0;
}

} // namespace

// Keys must come from `ForwardShaderKeyOf` or be reduced the same way, or equal surfaces end up
// with separate sets.
Map<ForwardShaderKey, ForwardShaderSet> ForwardShaders ZR_GLOBAL(PassShaders)(CompareKey<ForwardShaderKey>, CreateForwardSet);
Map<BlendLightShaderKey, BlendLightShaderSet> BlendLightShaders ZR_GLOBAL(PassShaders)(CompareKey<BlendLightShaderKey>,
                                                                                      CreateBlendLightSet);
ZR_GLOBAL_MARK(PassShaders);

void ShaderSetsDel() {
  ForwardShaders.del();
  BlendLightShaders.del();
}

/******************************************************************************/
// The enumeration
// Walks every combination of features that the selection can compute, in
// the order it computes them, each loop limited by what the earlier choices
// allow (under any display settings, any renderer state and any level of
// detail). Names repeat across combinations: each file keeps the names it
// has reported, packed into a number (every value of a name is one digit).

namespace {

// Keeps the numbers sorted: a failed search leaves in `at` the place where the new value belongs,
// and inserting it there keeps the next binary search valid.
struct Seen {
  Memc<ULong> names;

  // Compares instead of subtracting, since the difference of two unsigned values would never be
  // negative.
  static Int Cmp(const ULong& x, const ULong& y) { return x < y ? -1 : x > y; }
  // True the first time.
  Bool add(ULong v) {
    Int at;
    if (names.binarySearch(v, at, Cmp)) return false;
    names.NewAt(at) = v;
    return true;
  }
};

// The leading 1, 2 or 3 separates the prefixes and preserves zeros at the front: "T012" becomes
// 1012 and "Base10" becomes 210. A value of two digits would make different names collide.
ULong Packed(CChar8* name) {
  ULong v = name[0] == 'T' ? 1 : name[0] == 'B' ? 2 : 3;  // "T", "Base", "Soft"
  for (CChar8* c = name; *c; c++)
    if (*c >= '0' && *c <= '9') v = v * 10 + ULong(*c - '0');
  return v;
}

template <typename KEY> struct SeenKeys {
  Memc<KEY> keys;

  Bool add(const KEY& k) {
    Int at;
    if (keys.binarySearch(k, at, CompareKey<KEY>)) return false;
    keys.NewAt(at) = k;
    return true;
  }
};

// Holds the state of one run. `defaults` feeds feature sets to `passes`, which goes through
// `report` for the pass files, while forward and lit-blend names go straight to `add` after their
// keys have been checked for repeats.
struct Enumeration {
  ShaderNameFunc add = nullptr;
  Ptr user = nullptr;
  Seen seen[10];  // the pass files, in ShaderPassFiles order
  SeenKeys<ForwardShaderKey> forward;

  // The search has no end test, so the file of every name that `DefaultShaderName` makes must be
  // among the first ten of `ShaderPassFiles`.
  void report(const ShaderTechName& n) {
    Int file = 0;
    while (std::strcmp(ShaderPassFiles[file], n.file)) file++;
    if (seen[file].add(Packed(n.name))) add(n.file, n.name, n.shading, user);
  }

  void passes(const ShaderFeatures& f) {
    ShaderTechName n;
    for (Int pass = 0; pass < RenderPasses; pass++) {
      if (pass == 3 && f.hq) continue;  // the second deferred pass never has high quality
      for (Int r = 0; r < ShaderFlagValues; r++) {
        if (DefaultShaderName(pass, f, Byte(r), n)) report(n);
        if (pass) break;  // only "Simple" names carry the flag
      }
    }
    ForwardShaderKey k;
    // Repeats are caught by key, because a forward name has twenty digits, too many for `Packed`.
    // A new key then gives all its light variants at once: 14 if lit, 1 if not.
    if (ForwardShaderKeyOf(f, k) && forward.add(k)) {
      for (Int light = 0; light < (k.k[3] ? ForwardLights : 1); light++) {
        Byte d[9];
        ForwardLightDigits(light, d);
        ForwardTechName(k, d, n);
        add(n.file, n.name, n.shading, user);
      }
    }
  }

  // The features of DefaultShader (and of the forward key).
  void defaults() {
    // One object is reused through all the loops, so each field must be set again before `passes`
    // is reached. A feature added to `DefaultShaderName` needs its own loop or assignment here, or
    // its names are not reported.
    ShaderFeatures f;
    for (f.technique = 0; f.technique <= 11; f.technique++) {
      Int t = f.technique;
      f.blend = TechniqueBlend(t);
      for (Int hq = 0; hq <= 1; hq++)
        for (Int normal = 0; normal <= 1; normal++)
          for (Int materials = 1; materials <= 3; materials++)
            for (Int textures = 0; textures <= 2; textures++) {
              Bool single = materials == 1;
              f.hq = hq, f.normal = normal, f.materials = Byte(materials), f.textures = Byte(textures);
              f.alpha_test = single && textures >= 1 && TechniqueAlphaTest(t);
              // Without normals, bump is 0 only. With normals it starts at 1: two textures without
              // high quality allow 1 and 2, and fewer textures allow just 1.
              for (Int bump = normal ? 1 : 0; bump <= (normal ? 5 : 0); bump++) {
                if (bump >= 2 && textures != 2) continue;  // bump maps come with colour and normal images
                if (bump >= 3 && !hq) continue;
                if (bump == 4 && !single) continue;       // several materials take 3
                f.bump = Byte(bump);
                for (Int group = 0; group <= 3; group++) {
                  if (group && !(normal && single && textures >= 1)) continue;
                  if (group == 1 && !TechniqueGroupA(t)) continue;
                  if (group >= 2 && !TechniqueGroupB(t)) continue;
                  f.group = Byte(group);
                  for (Int size = 0; size <= (single ? 1 : 0); size++) {
                    // Group 2 goes with size 0 and group 3 with size 1; groups 0 and 1 take either
                    // size.
                    if (group >= 2 && size != (group == 3)) continue;
                    f.size = size;
                    for (Int fur = 0; fur <= (normal && single && t == 2); fur++) {
                      f.fur = fur;
                      Bool plain = single && !group;  // what skinning, light maps and tessellation need
                      for (Int skin = 0; skin <= plain; skin++)
                        for (Int tess = 0; tess <= (hq && !group); tess++)
                          for (Int lm = 0; lm <= (plain && textures >= 1); lm++) {
                            f.skin = skin, f.tess = tess, f.light_map = lm;
                            for (Int detail = 0; detail <= hq; detail++)
                              for (Int macro = 0; macro <= !hq; macro++)
                                for (Int reflect = 0; reflect <= (normal && single); reflect++)
                                  for (Int vc = 0; vc <= 1; vc++)
                                    for (Int ambient = 0; ambient <= 1; ambient++) {
                                      f.detail = detail, f.macro = macro, f.reflect = reflect;
                                      f.vertex_color = vc, f.ambient = ambient;
                                      passes(f);
                                    }
                          }
                    }
                  }
                }
              }
            }
    }
  }

  // The lit-blend keys: the first material alone, always with normals.
  void blendLight() {
    // Techniques that agree in alpha test, alpha and groups lead to the same keys, so repeats are
    // dropped here before any name is built.
    SeenKeys<BlendLightShaderKey> keys;
    for (Int t = 0; t <= 11; t++)
      for (Int textures = 0; textures <= 2; textures++)
        for (Int bump = 1; bump <= 2; bump++) {
          if (bump == 2 && textures != 2) continue;
          Byte at = textures >= 1 && TechniqueAlphaTest(t), alpha = textures >= 1 && TechniqueAlpha(t);
          for (Int group = 0; group <= 3; group++) {
            if (group && textures < 1) continue;
            if (group == 1 && !TechniqueGroupA(t)) continue;
            if (group >= 2 && !TechniqueGroupB(t)) continue;
            for (Int skin = 0; skin <= !group; skin++)
              for (Int lm = 0; lm <= (!group && textures >= 1); lm++)
                for (Int reflect = 0; reflect <= !group; reflect++)
                  for (Int vc = 0; vc <= 1; vc++)
                    for (Int shadows = 0; shadows < ShaderFlagValues; shadows++) {
                      BlendLightShaderKey k = {{Byte(skin), Byte(vc), Byte(textures), Byte(bump), at, alpha, Byte(lm),
                                                Byte(reflect), Byte(group), Byte(shadows)}};
                      if (!keys.add(k)) continue;
                      ShaderTechName n;
                      // Matches what `CreateBlendLightSet` looks up: the name with 0 maps for
                      // every key, and those with 1 to 6 only if the key has shadows.
                      for (Int c = 0; c <= (shadows ? 6 : 0); c++) {
                        BlendLightTechName(k, c, n);
                        add(n.file, n.name, n.shading, user);
                      }
                    }
          }
        }
  }
};

} // namespace

// Calls `add` during the call, once for each name, and passes `user` through unchanged. The name
// lies in a local buffer that later names overwrite, so a callback that keeps it must copy it. The
// record of seen names is local too, so a second call reports everything again.
void ShaderPassNames(ShaderNameFunc add, Ptr user) {
  Enumeration e;
  e.add = add;
  e.user = user;
  e.defaults();
  e.blendLight();
}

} // namespace ZR
