#include "game/items/particles_from_object.h"

#include "world/content_lookup.h"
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
  Int frames(CChar* name) const { Int v = num(name, 1); return v < 2 ? 1 : v >= 65535 ? 65535 : v; }
};

} // namespace

Bool createParticles(const UID& object_id, const Matrix& matrix, Particles& particles) {
  if (!object_id.valid()) return false;
  Object* t = Objects.get(object_id, nullptr, true);  // counted for the call
  if (!t) return false;
  TemplateParams r{*t};
  Particles& p = particles;

  if (const Param* image = r.find(u"Image")) FindAsset(p.image, image->asID(), "particles");
  p.image_x_frames = UShort(r.frames(u"Image Frames X"));
  p.image_y_frames = UShort(r.frames(u"Image Frames Y"));
  p.image_speed = r.flt(u"Image Speed", 1);
  p.reborn = r.flag(u"Reborn", true);
  p.setPaletteMode(r.flag(u"Palette Mode", true));
  p.setPaletteIndex(r.flag(u"Palette Index", false));
  p.smooth_fade = r.flag(u"Smooth Fade", false);
  Game::readParticleParams(*t, p, 1.31f);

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
