#include "game/items/particles_from_object.h"

#include "world/game/obj_particles.h"
#include "world/object.h"

using namespace ZR;

namespace {

// A parameter of the template (or its bases), or the value it takes when
// absent.
struct TemplateParams {
  Object& t;
  const Param* find(CChar* name) const { return t.findParam(name); }
  Flt flt(CChar* name, Flt absent) const { const Param* p = find(name); return p ? p->asFlt() : absent; }
  Int num(CChar* name, Int absent) const { const Param* p = find(name); return p ? p->asInt() : absent; }
  Bool flag(CChar* name, Bool absent) const { const Param* p = find(name); return p ? p->asBool() : absent; }
  Flt atLeast0(CChar* name, Flt absent) const { Flt v = flt(name, absent); return v < 0 ? 0 : v; }
  Flt unit(CChar* name, Flt absent) const { return Mid(flt(name, absent), 0.0f, 1.0f); }
  Int frames(CChar* name) const { Int v = num(name, 1); return v < 2 ? 1 : v >= 65535 ? 65535 : v; }
};

} // namespace

Bool createParticles(const UID& object_id, const Matrix& matrix, Particles& particles) {
  if (!object_id.valid()) return false;
  Object* t = Objects.get(object_id, nullptr, true);  // counted for the call
  if (!t) return false;
  TemplateParams r{*t};
  Particles& p = particles;

  if (const Param* image = r.find(u"Image")) p.image.require(image->asID());
  p.image_x_frames = UShort(r.frames(u"Image Frames X"));
  p.image_y_frames = UShort(r.frames(u"Image Frames Y"));
  p.image_speed = r.flt(u"Image Speed", 1);
  p.reborn = r.flag(u"Reborn", true);
  p.setPaletteMode(r.flag(u"Palette Mode", true));
  p.setPaletteIndex(r.flag(u"Palette Index", false));
  p.smooth_fade = r.flag(u"Smooth Fade", false);
  Int elements = r.num(u"Elements", 40), had = p.particles.elms();
  p.particles.setNum(elements < 1 ? 0 : elements);
  for (Int i = had; i < p.particles.elms(); i++) p.particles[i] = Particle{};
  const Param* color = r.find(u"Color");
  p.color = color ? color->asColor() : Color(158, 0, 0, 0);
  p.glow = Byte(Mid(r.num(u"Glow", 0), 0, 255));
  p.radius = r.flt(u"Radius", 0.048f);
  p.radius_random = r.atLeast0(u"Radius Random", 0);
  p.radius_growth = r.atLeast0(u"Radius Growth", 1);
  p.offset_range = r.flt(u"Offset Range", 0);
  p.offset_speed = r.flt(u"Offset Speed", 1);
  p.life = r.atLeast0(u"Life", 1.31f);
  p.life_random = r.atLeast0(u"Life Random", 1.31f);
  p.glue = r.unit(u"Glue", 0);
  p.damping = r.unit(u"Velocity Damping", 0);
  p.ang_vel = r.flt(u"Angular Velocity", 0);
  p.vel_random = r.flt(u"Random Velocity", 0);
  p.vel_constant.set(r.flt(u"Initial Velocity X", 0), r.flt(u"Initial Velocity Y", 0), r.flt(u"Initial Velocity Z", 0));
  p.accel.set(r.flt(u"Acceleration X", 0), r.flt(u"Acceleration Y", 0), r.flt(u"Acceleration Z", 0));
  p.inside_shape = r.flag(u"Inside Source", true);
  const Param* shape = r.find(u"Source Shape");
  Int value = shape ? shape->asEnum() : 0;
  p.source(Game::ParticleSourceShape(value < 0 ? 0 : value));

  // Sizes grow with the matrix's mean axis length; velocities turn and grow
  // with its axes, while its position only places the source.
  p.matrix = matrix;
  Flt s = matrix.orn().avgScale();
  p.radius *= s;
  p.offset_range *= s;
  p.vel_random *= s;
  p.vel_constant *= matrix.orn();
  p.accel *= matrix.orn();

  if (!p.reborn) {  // starts full, then empties as its particles die
    p.reborn = true;
    p.emitter_life = 0;
    p.emitter_time = 0;
    for (Int i = p.particles.elms() - 1; i >= 0; i--) p.resetParticle(i);
    p.reborn = false;
  }
  Objects.decRef(t);
  return true;
}
