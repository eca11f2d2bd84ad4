#include "world/game/obj_particles.h"

#include "core/file.h"
#include "core/time.h"
#include "world/content_lookup.h"
#include "world/object.h"

namespace ZR::Game {

Shape ParticleSourceShape(Int value) {
  const Vec up(0, 1, 0), origin(0, 0, 0);
  switch (value) {
    case 1: return Shape(origin);
    case 2: return Shape(Edge(Vec(-0.5f, 0, 0), Vec(0.5f, 0, 0)));
    case 3: return Shape(Rect(-0.5f, -0.5f, 0.5f, 0.5f));
    case 4: return Shape(Box(Vec(-0.5f), Vec(0.5f)));
    case 5: return Shape(OrientedBox(Box(Vec(-0.5f), Vec(0.5f)), MatrixIdentity));
    case 6: return Shape(Circle(0.5f, Vec2(0, 0)));
    case 8: return Shape(Capsule(0.3f, 1, origin, up));
    case 9: return Shape(Tube(0.3f, 1, origin, up));
    case 10: return Shape(Torus(0.3f, 0.1f, origin, up));
    case 11: return Shape(Cone(0.5f, 0, 1, Vec(0, -0.5f, 0), up));
    case 12: return Shape(Pyramid(OrientPos(Vec(0, 0.5f, 0), Vec(0, -1, 0)), 0.5f, 1));
    default: return Shape(Ball(0.5f, origin));
  }
}

namespace {

// The template's parameter as each setting reads it: its default when
// missing. Clamps: AtLeast0 turns anything not above 0 into 0, Unit keeps
// 0..1, and Int ranges are inclusive.
struct Reader {
  Object& t;
  const Param* find(CChar* name) const { return t.findParam(name); }
  Flt flt(CChar* name, Flt def) const { const Param* p = find(name); return p ? p->asFlt() : def; }
  Int num(CChar* name, Int def) const { const Param* p = find(name); return p ? p->asInt() : def; }
  Bool flag(CChar* name, Bool def) const { const Param* p = find(name); return p ? p->asBool() : def; }
  Flt atLeast0(CChar* name, Flt def) const { Flt v = flt(name, def); return v > 0 ? v : 0; }
  Flt unit(CChar* name, Flt def) const { Flt v = flt(name, def); return v >= 1 ? 1 : v > 0 ? v : 0; }
  // An asset named by text (its file name) or by id; other types leave it.
  // One that does not load is told once and left out.
  template <typename PTR> void asset(CChar* name, PTR& ptr) const {
    const Param* p = find(name);
    if (!p) return;
    if (p->type == ParamType::Text) FindAsset(ptr, p->asText(), "particles");
    else if (p->type == ParamType::Id) FindAsset(ptr, p->asID(), "particles");
  }
};

// The settings every emitter reads alike: count, colour, sizes, life,
// motion and the source's shape.
void ReadParticleParams(const Reader& r, Particles& p, Flt life_random) {
  Int elements = r.num(u"Elements", 40), had = p.particles.elms();
  p.particles.setNum(elements > 0 ? elements : 0);
  for (Int i = had; i < p.particles.elms(); i++) p.particles[i] = Particle{};  // new ones zeroed
  const Param* color = r.find(u"Color");
  p.color = color ? color->asColor() : Color(158, 0, 0, 0);
  p.glow = Byte(Mid(r.num(u"Glow", 0), 0, 255));
  p.radius = r.flt(u"Radius", 0.048f);
  p.radius_random = r.atLeast0(u"Radius Random", 0);
  p.radius_growth = r.atLeast0(u"Radius Growth", 1);
  p.offset_range = r.flt(u"Offset Range", 0);
  p.offset_speed = r.flt(u"Offset Speed", 1);
  p.life = r.atLeast0(u"Life", 1.31f);
  p.life_random = r.atLeast0(u"Life Random", life_random);
  p.glue = r.unit(u"Glue", 0);
  p.damping = r.unit(u"Velocity Damping", 0);
  p.ang_vel = r.flt(u"Angular Velocity", 0);
  p.vel_random = r.flt(u"Random Velocity", 0);
  p.vel_constant.set(r.flt(u"Initial Velocity X", 0), r.flt(u"Initial Velocity Y", 0), r.flt(u"Initial Velocity Z", 0));
  p.accel.set(r.flt(u"Acceleration X", 0), r.flt(u"Acceleration Y", 0), r.flt(u"Acceleration Z", 0));
  p.inside_shape = r.flag(u"Inside Source", true);
  const Param* shape = r.find(u"Source Shape");
  Int value = shape ? shape->asEnum() : 0;
  p.source(ParticleSourceShape(value < 0 ? 0 : value));
}

} // namespace

void readParticleParams(Object& t, Particles& p, Flt life_random) { ReadParticleParams(Reader{t}, p, life_random); }

void ObjParticles::create(Object& t) {
  Reader r{t};
  Particles& p = particles;
  const Param* asset = r.find(u"particles");
  Particles* copied = nullptr;
  // A particles asset that does not load is told once; the parameters
  // stand in for it.
  Str asset_name;
  if (asset && asset->type == ParamType::Text) asset_name = asset->asText();
  else if (asset && asset->type == ParamType::Id && asset->asID().valid()) asset_name = asset->asID().asFileName();
  if (asset_name.is() && !(copied = ParticlesCache.get(asset_name(), nullptr, false)))
    TellMissingAsset("particles", ParticlesCache.typeName(), asset_name);
  if (copied) {
    p = *copied;
  } else {
    r.asset(u"Image", p.image);
    r.asset(u"Palette Image", p.palette_image);
    p.image_x_frames = UShort(Mid(r.num(u"Image Frames X", 1), 1, 65535));
    p.image_y_frames = UShort(Mid(r.num(u"Image Frames Y", 1), 1, 65535));
    p.image_speed = r.flt(u"Image Speed", 1);
    p.reborn = r.flag(u"Reborn", true);
    p.emitter_life = r.atLeast0(u"Emitter Life", 0);
    p.fade_in = r.atLeast0(u"Fade In Time", 1);
    p.fade_out = r.atLeast0(u"Fade Out Time", 1);
    p.setPaletteMode(r.flag(u"Palette Mode", true));
    p.setPaletteIndex(r.flag(u"Palette Index", false));
    p.smooth_fade = r.flag(u"Smooth Fade", false);
    ReadParticleParams(r, p, 0);
  }
  // The template's scale and placement: sizes grow with it, vectors turn
  // and grow with its axes.
  Flt s = t.scale();
  Matrix m = t.matrixFinal();
  p.matrix = m;
  p.radius *= s;
  p.offset_range *= s;
  p.vel_random *= s;
  p.vel_constant = p.vel_constant * m.orn();
  p.accel = p.accel * m.orn();
  p.respawnAll();  // the emitter starts full
}

Bool ObjParticles::update() {
  particles.update(Time.d());
  return true;
}

Bool ObjParticles::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putVarUInt(0);
  return particles.save(f) && f.ok();
}

Bool ObjParticles::load(File& f) {
  if (!Obj::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  return particles.load(f, nullptr) && f.ok();
}

} // namespace ZR::Game
