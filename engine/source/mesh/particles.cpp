// Sections: parameters | spawning | update | files | globals
// (drawing is the renderer's: renderer/particles_draw.cpp)

#include "mesh/particles.h"
#include "core/global_order.h"

#include <cmath>
#include <cstring>

#include "core/file.h"
#include "core/log.h"
#include "graphics/display.h"
#include "math/scalar.h"
#include "mesh/asset_file.h"
#include "mesh/skel_pose.h"

namespace ZR {

namespace {

constexpr Flt Alive = 3.5e-5f;  // a lifetime above it: the particle lives

// An integer drawn uniformly from -trunc(|range|) to trunc(|range|), for the
// scale factors of sizes and lifetimes: a range below 1 gives 0. The bound
// keeps the conversion defined for any stored value.
Int RandomStep(Flt range) {
  Flt r = std::fabs(range);
  Int n = (r < 1e6f) ? Int(r) : (r >= 1e6f) ? 1000000 : 0;  // NaN: no steps
  return Random(-n, n);
}

} // namespace

/******************************************************************************/
// Parameters

Particles& Particles::operator=(const Particles& src) {
  // Without this test the del below would free the very list and particles that are about to be
  // copied.
  if (&src == this) return *this;
  del();
  // Copies the parameter base only. src_ptr comes along as a bare address, so both emitters then
  // read the same source object, which neither owns.
  static_cast<ParticlesParams&>(*this) = src;
  image = src.image;
  palette_image = src.palette_image;
  src_mesh = src.src_mesh;
  if (src_count > 0) {
    src_list = static_cast<Byte*>(Alloc(UInt(src_count)));
    if (src.src_list) std::memcpy(src_list, src.src_list, size_t(src_count));
    else std::memset(src_list, 0, size_t(src_count));
  }
  particles.setNum(src.particles.elms());
  if (particles.elms()) std::memcpy(particles.data(), src.particles.data(), size_t(particles.elms()) * sizeof(Particle));
  return *this;
}

Particles& Particles::reset() {
  // This also sets source_kind back to none, so the emitter is inactive, and zeroes matrix_prev,
  // so glue waits for a fresh source matrix.
  static_cast<ParticlesParams&>(*this) = ParticlesParams();
  return *this;
}

Particles& Particles::del() {
  particles.del();
  image.clear();
  palette_image.clear();
  src_mesh.clear();
  Free(src_list);
  // reset touches only the parameters, so the pointer has to be cleared here; otherwise a second
  // del, such as the destructor's, would free the list twice.
  src_list = nullptr;
  return reset();
}

Particles& Particles::source(const Shape& s) {
  // The shape is copied, so the caller's own may go away afterwards. The overload for a point
  // keeps the address instead: the point must outlive its use, and moving it moves the place of
  // later spawns.
  source_kind = PARTICLES_SHAPE;
  src_ptr = nullptr;
  src_mesh.clear();
  shape = s;
  return *this;
}

Particles& Particles::source(const OrientPos* point) {
  source_kind = PARTICLES_POINT;
  src_ptr = point;
  src_mesh.clear();
  src_count = 1;
  return *this;
}

// alpha_mode is derived from the two palette flags and is not part of the file record, so the
// setters and load call this after changing them.
void Particles::updateAlphaMode() { alpha_mode = !palette ? 9 : palette_index ? 15 : 14; }

Particles& Particles::setPaletteMode(Bool on) {
  palette = on;
  updateAlphaMode();
  return *this;
}

Particles& Particles::setPaletteIndex(Bool index) {
  palette_index = index;
  updateAlphaMode();
  return *this;
}

Int Particles::drawMode() const { return Display.particlesPalette ? alpha_mode : 9; }

/******************************************************************************/
// Spawning

// Where a particle is born, in world space; the emitter's position when the
// source is missing.
Vec Particles::spawnPos() {
  // The cast is made before the kind is known; pose is used only in the cases whose src_ptr is a
  // SkelPose.
  const SkelPose* pose = static_cast<const SkelPose*>(src_ptr);
  switch (source_kind) {
    case PARTICLES_SHAPE:
      return Random.point(shape, inside_shape) * matrix;
    case PARTICLES_SHAPE_PTR:
      if (src_ptr) return Random.point(*static_cast<const Shape*>(src_ptr), inside_shape);
      break;
    case PARTICLES_SHAPES:
      if (src_ptr && src_count > 0)
        return Random.point(static_cast<const Shape*>(src_ptr)[Random(UInt(src_count))], inside_shape);
      break;
    case PARTICLES_POINT:
      if (src_ptr) return static_cast<const OrientPos*>(src_ptr)->pos;
      break;
    case PARTICLES_BONES: {
      if (!pose || !pose->skeleton) break;
      const Mems<SkelBone>& bones = pose->skeleton->bones;
      Int n = Min(pose->bones.elms(), bones.elms());
      if (n <= 0) break;
      // A list entry past the last bone is held to it: with 30 bones, the byte 40 picks bone 29.
      // Without a list, the draw is over the n bones present in both pose and skeleton.
      Int b = (src_list && src_count > 0) ? Min(Int(src_list[Random(UInt(src_count))]), n - 1) : Int(Random(UInt(n)));
      const SkelBone& bone = bones[b];
      // The point lies on the bone's rest line, at a random distance from its start, and the
      // bone's pose matrix then carries it into the world.
      return (bone.orn.pos + bone.orn.dir * Random.flt(bone.length)) * pose->bones[b].matrix;
    }
    case PARTICLES_MESH:
      if (src_mesh) return Random.point(MeshRandomSource(*src_mesh), nullptr) * matrix;
      break;
    case PARTICLES_MESH_POSE:
      if (src_mesh && pose) {
        SkinPose skin = pose->skinPose();
        // The skin matrices already lead to world space, so the emitter's matrix is not applied
        // here as it is for the unposed mesh.
        return Random.point(MeshRandomSource(*src_mesh), &skin);
      }
      break;
  }
  return matrix.pos;
}

Particles& Particles::resetParticle(Int i) {
  if (!InRange(i, particles.elms())) return *this;
  Particle& p = particles[i];
  // With both values 0 the particle stays dead: the next update finds its age above life_max,
  // comes back here and zeroes it again. Once reborn is switched on, the same path spawns it as a
  // fresh particle.
  if (!reborn) {
    p.life = p.life_max = 0;
    return *this;
  }
  p.pos = spawnPos();
  // The row is stored in a byte, so at most the first 256 rows of the palette image are drawn
  // from.
  p.color_row = palette_image ? Byte(Random(UInt(Min(palette_image->h(), 256)))) : 0;
  p.frame = Byte(Random(Min(UInt(image_x_frames) * image_y_frames, 256u)));  // a byte: 0..255
  p.vel = Random.point(Ball(vel_random, Vec(0, 0, 0)), true) + vel_constant;
  p.ang_vel = Random.flt(-ang_vel, ang_vel);
  p.radius = radius * ScaleFactor(Flt(RandomStep(radius_random)));
  Flt w = life * ScaleFactor(Flt(RandomStep(life_random)));
  // A particle that lived carries the overshoot of its death into its new
  // life; a fresh one takes a random age, so that a new emitter does not
  // emit in bursts.
  if (p.life_max > Alive && w != 0) p.life = Flt(Frac(Dbl(p.life - p.life_max) / w) * w);
  else p.life = Random.flt(w);
  // Written last, because the test above needs the old life_max. With life 1.3, old life_max 1 and
  // w 0.2, the overshoot of 0.3 spans one and a half new lives, so the particle starts at age 0.1.
  p.life_max = w;
  return *this;
}

Particles& Particles::resetAll() {
  // With reborn off this kills the particles instead of spawning them, since resetParticle then
  // only zeroes their lives.
  for (Int i = particles.elms() - 1; i >= 0; i--) resetParticle(i);
  return *this;
}

Particles& Particles::respawnAll() {
  Bool kept = reborn;
  // Forced on for the reset, as resetParticle would otherwise kill each particle. Restoring it
  // afterwards makes an emitter with reborn off a single burst: every particle lives once and then
  // stays dead.
  reborn = true;
  emitter_time = 0;
  resetAll();
  reborn = kept;
  return *this;
}

/******************************************************************************/
// Update

// The matrix of the source, which glued particles follow; the identity when
// the source is missing.
Matrix Particles::sourceMatrix() {
  const SkelPose* pose = static_cast<const SkelPose*>(src_ptr);
  switch (source_kind) {
    case PARTICLES_SHAPE: return shape.asMatrix() * matrix;
    case PARTICLES_SHAPE_PTR:
      if (src_ptr) return static_cast<const Shape*>(src_ptr)->asMatrix();
      break;
    case PARTICLES_SHAPES:
      if (src_ptr && src_count > 0) return static_cast<const Shape*>(src_ptr)[Random(UInt(src_count))].asMatrix();
      break;
    case PARTICLES_POINT:
      if (src_ptr) return Matrix(*static_cast<const OrientPos*>(src_ptr));
      break;
    case PARTICLES_BONES:
    case PARTICLES_MESH_POSE:
      // Glue on a posed source follows the root of the pose, not the single bone or surface point
      // a particle was born on.
      if (pose) return pose->root.matrix;
      break;
    case PARTICLES_MESH: return matrix;
  }
  return MatrixIdentity;
}

Bool Particles::update(Flt dt) {
  if (source_kind == PARTICLES_NONE) return false;
  if (emitter_life > 0) {
    emitter_time += dt;
    if (emitter_life <= emitter_time) {
      // The particles are not moved any more and matrix_prev keeps its value; only the fade drops
      // to 0.
      fade = 0;
      return false;
    }
    Flt left = emitter_life - emitter_time;
    // With emitter_life 10, fade_in 2 and fade_out 4, the fade is 0.5 at time 1, 1 at time 5 and
    // 0.5 again at time 8. The fade-in wins where the two overlap, and a fade of 0 seconds fails
    // its comparison before it could divide.
    fade = (emitter_time < fade_in) ? emitter_time / fade_in : (left < fade_out) ? left / fade_out : 1;
  } else {
    fade = 1;
  }

  Matrix source = sourceMatrix(), glue_transform;
  Bool glued = glue > Alive && matrix_prev.x != Vec(0, 0, 0), full = glue >= 0.999965f;
  // The transform that takes the previous source matrix to the present one; applied to a world
  // position, it moves the particle as if it were fixed to the source.
  if (glued) GetTransform(glue_transform, matrix_prev, source);
  // Factors per second are raised to dt, so the growth over a second does not depend on the frame
  // count: radius_growth 4 gives a factor of 2 in each of two half-second steps.
  Flt damp = PowOneMinus(damping, dt), grow = Pow(radius_growth, dt);
  Vec a = accel * dt;
  // Partial glue moves newborn particles most: by r² k1 + k0 of the way,
  // r the fraction of life left.
  Flt k1 = 1 - std::fabs(glue - 0.5f) * 2, k0 = Sat(glue * 2 - 1);

  // Every particle, from the last; the dead are spawned again. The glue
  // mode is a constant of each loop, so that the loop tests nothing else.
  enum { Free, Full, Partial };
  auto move = [&]<Int glue_mode>() {
    for (Int i = particles.elms() - 1; i >= 0; i--) {
      Particle& p = particles[i];
      p.life += dt;
      if (p.life_max < p.life) {
        // The new position comes from the source as it stands now, so glue must not be applied on
        // top of it; the particle starts to move in the next update.
        resetParticle(i);
        continue;
      }
      if constexpr (glue_mode == Full) {
        p.pos = p.pos * glue_transform;
      } else if constexpr (glue_mode == Partial) {
        Flt r = 1 - p.life / p.life_max;
        // At glue 0.75 both k1 and k0 are 0.5: a newborn particle makes the whole move, one at its
        // end half of it. At glue 0.25 k1 is 0.5 and k0 is 0, so the share falls from half to
        // nothing.
        p.pos += (p.pos * glue_transform - p.pos) * (r * r * k1 + k0);
      }
      // The velocity is brought up to date first and then used for the position. The acceleration
      // in a is already multiplied by dt.
      p.vel = p.vel * damp + a;
      p.pos += p.vel * dt;
      p.radius *= grow;
    }
  };
  if (!glued) move.template operator()<Free>();
  else if (full) move.template operator()<Full>();
  else move.template operator()<Partial>();
  // Stored for unglued emitters too, so that glue raised later measures from the last update and
  // not from an old matrix.
  matrix_prev = source;
  return true;
}

Flt Particles::ageFade(Flt t) const {
  if (fade_func) return fade_func(t);
  if (smooth_fade) return Sin(t * PI);
  // The two parts meet at t 0.1 with the value 1. At t 0.05 and at t 0.55 the term under the root
  // is 0.5, which gives about 0.71.
  return SqrtS((t < 0.1f) ? 10 * t : 1 - (t - 0.1f) * 1.1111112f);
}

/******************************************************************************/
// Files

namespace {

constexpr UInt ParticlesVersion = 1;

// Checked before the array is sized, so a damaged count fails the load instead of causing a huge
// allocation. The product is formed in ULong to keep a large count from wrapping.
Bool Fits(File& f, ULong count, ULong bytes) { return f.ok() && count * bytes <= ULong(Max(f.left(), Long(0))); }

void ToRecord(const ParticlesParams& p, ParticlesRecord& r) {
  // The values are matched to the record by position, so their order must be that of its fields.
  // fade_func, alpha_mode, src_ptr, src_count and matrix_prev are not stored; the shape is written
  // separately.
  r = ParticlesRecord{p.reborn,        p.tech_m,        p.palette,       p.palette_index, p.inside_shape,
                      p.glow,          p.color,         p.smooth_fade,   p.source_kind,   p.radius,
                      p.radius_random, p.radius_growth, p.offset_range,  p.offset_speed,  p.life,
                      p.life_random,   p.glue,          p.damping,       p.ang_vel,       p.vel_random,
                      p.vel_constant,  p.accel,         p.matrix,        p.emitter_life,  p.emitter_time,
                      p.fade,          p.fade_in,       p.fade_out,      p.radius_scale_base,
                      p.radius_scale_time,              p.image_x_frames, p.image_y_frames,
                      p.image_speed,   p.camera_offset};
}

void FromRecord(const ParticlesRecord& r, ParticlesParams& p) {
  // Comparing with 0 turns any nonzero byte of a file into a proper true.
  p.reborn = r.reborn != 0, p.tech_m = r.tech_m != 0, p.palette = r.palette != 0;
  p.palette_index = r.palette_index != 0, p.inside_shape = r.inside_shape != 0, p.glow = r.glow;
  p.color = r.color, p.smooth_fade = r.smooth_fade != 0, p.source_kind = r.source_kind;
  p.radius = r.radius, p.radius_random = r.radius_random, p.radius_growth = r.radius_growth;
  p.offset_range = r.offset_range, p.offset_speed = r.offset_speed, p.life = r.life, p.life_random = r.life_random;
  p.glue = r.glue, p.damping = r.damping, p.ang_vel = r.ang_vel, p.vel_random = r.vel_random;
  p.vel_constant = r.vel_constant, p.accel = r.accel, p.matrix = r.matrix;
  p.emitter_life = r.emitter_life, p.emitter_time = r.emitter_time, p.fade = r.fade;
  p.fade_in = r.fade_in, p.fade_out = r.fade_out;
  p.radius_scale_base = r.radius_scale_base, p.radius_scale_time = r.radius_scale_time;
  p.image_x_frames = r.image_x_frames, p.image_y_frames = r.image_y_frames;
  p.image_speed = r.image_speed, p.camera_offset = r.camera_offset;
}

// The body after the magic. The images are read as ids and required (with
// resolve) only once everything else read well.
Bool ReadParticles(File& f, Particles& p, CChar* path, Bool resolve) {
  p.del();
  UInt version = f.getVarUInt();
  if (!f.ok() || version > ParticlesVersion) return false;
  // The del above has already left an inactive emitter, which is just what version 0 stands for.
  if (version == 0) return true;
  ParticlesRecord r;
  f.get(r);
  Bool stored = f.getByte() != 0;
  UInt count = f.getVarUInt();
  if (stored ? !Fits(f, count, sizeof(Particle)) : (!f.ok() || count > ParticlesUnstoredMax)) return false;
  FromRecord(r, p);
  p.particles.setNum(Int(count));
  Int bytes = Int(count * sizeof(Particle));
  // Unstored particles are zeroed, and a life_max of 0 means dead, so the first updates spawn them
  // at random ages.
  if (stored) f.get(p.particles.data(), bytes);
  else if (bytes) std::memset(static_cast<void*>(p.particles.data()), 0, size_t(bytes));
  UID image = f.getUID(), palette = f.getUID();
  // A failure here leaves the emitter partly filled; both callers delete it when this function
  // returns false.
  if (!f.ok() || !p.shape.load(f)) return false;
  if (resolve) {
    // An image the archives lack is told once; the particles go without it.
    for (auto [ptr, id] : {std::pair{&p.image, image}, std::pair{&p.palette_image, palette}}) {
      Str name = IDName(id);
      if (!ptr->get(name, path) && name.is()) LogOnce(Str("particles: Can't load Image \"") + name + "\". Drawn without it.");
    }
  }
  return true;
}

} // namespace

Bool Particles::save(File& f, Bool with_particles) const {
  f.put("PRTC", 4);
  // An emitter without a source loses its parameters and particles in the file; it loads back with
  // the defaults.
  if (source_kind == PARTICLES_NONE) {
    f.putVarUInt(0);
    return f.ok();
  }
  f.putVarUInt(ParticlesVersion);
  ParticlesRecord r;
  ToRecord(*this, r);
  f.put(r);
  f.putByte(with_particles);
  // The count is written even without the particles, since load sizes the array by it.
  f.putVarUInt(UInt(particles.elms()));
  if (with_particles && particles.elms()) f.put(particles.data(), particles.elms() * Int(sizeof(Particle)));
  f.putUID(image ? Images.id(image()) : UIDZero);
  f.putUID(palette_image ? Images.id(palette_image()) : UIDZero);
  shape.save(f);
  return f.ok();
}

Bool Particles::load(File& f, CChar* path) {
  Byte m[4];
  if (f.get(m, 4) && !std::memcmp(m, "PRTC", 4) && ReadParticles(f, *this, path, true)) {
    updateAlphaMode();
    return true;
  }
  del();
  return false;
}

Bool Particles::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name)());
  del();
  return false;
}

Bool ReadParticlesFile(File& f, Particles& particles) {
  Byte m[4];
  if (f.get(m, 4) && !std::memcmp(m, "PRTC", 4) && ReadParticles(f, particles, nullptr, false)) return true;
  particles.del();
  return false;
}

/******************************************************************************/
// Globals

Cache<Particles> ParticlesCache ZR_GLOBAL(ParticlesCache)("Particles", 64,
                                                          [](Particles& p, const Str& name) { return p.load(name); });
ZR_GLOBAL_CACHE(ParticlesCache);

void ShutParticles() { ParticlesCache.del(); }

} // namespace ZR
