#pragma once
// Particles: a CPU particle emitter. A fixed number of particles spawn at a
// source (a shape, a skeleton point, the bones of a pose, a mesh), move with
// velocity, acceleration and damping, optionally stay glued to a moving
// source, live for a randomised time and are then spawned again. They are
// drawn as camera-facing sprites through the batcher (vertex types 11 and
// 12): optionally animated from a sprite sheet, coloured through a palette
// image, wobbling, and fading with their age and with the emitter's own life.
//
// The owner sets `matrix` when the emitter moves, calls `update` once a
// frame with the frame time and `draw` in the renderer's passes. An emitter
// is inactive (nothing updates or draws) until a source is set. Emitters
// are shared through the "Particles" cache (`ParticlesCache`) and stored in
// "PRTC" files:
//
//   4 bytes "PRTC", varint version: 0 (an inactive emitter, nothing
//   follows) or 1:
//     the 168-byte record below (`ParticlesRecord`)
//     u8 particles flag; varint particle count N
//     N x 44-byte `Particle`, only with the flag (without it the count only
//       sizes the array, zeroed, and may not exceed ParticlesUnstoredMax)
//     image, palette image: compact UIDs of the "Image" cache, resolved
//       against the file's folder
//     the source shape (the `Shape` record)
//
// `update` belongs here; `draw` to the renderer, which defines it
// (renderer/particles_draw.cpp) beside the queues and the camera it reads.

#include "core/mem_s.h"
#include "image/image.h"
#include "math/color.h"
#include "math/matrix.h"
#include "math/shape.h"
#include "mesh/mesh.h"

namespace ZR {

struct OrientPos;
struct SkelPose;

// One particle, as "PRTC" files store it (44 bytes):
//    0  u8 color_row  u8 frame  2 bytes padding
//    4  f32 life  f32 life_max  f32 radius  f32 ang_vel
//   20  Vec pos   Vec vel
struct Particle {
  Byte color_row;  // row of the palette image it takes its colour from
  Byte frame;      // sprite-sheet frame chosen at spawn
  Byte pad[2];
  Flt life;        // age in seconds
  Flt life_max;    // lifetime; 0: dead, not drawn
  Flt radius;
  Flt ang_vel;     // rotation speed, radians per second
  Vec pos;         // world position
  Vec vel;
};
static_assert(sizeof(Particle) == 44, "particles are stored as raw records");
template <> struct IsRelocatable<Particle> : std::true_type {};

// Where particles spawn (`Particles::source_kind`).
enum ParticlesSource : Byte {
  PARTICLES_NONE,       // inactive emitter
  PARTICLES_SHAPE,      // `shape` in the emitter's space
  PARTICLES_SHAPE_PTR,  // the Shape at src_ptr, in world space
  PARTICLES_SHAPES,     // one of the src_count Shapes at src_ptr
  PARTICLES_POINT,      // the OrientPos at src_ptr
  PARTICLES_BONES,      // the bones of the SkelPose at src_ptr (src_list: which)
  PARTICLES_MESH,       // the surface of src_mesh, placed by `matrix`
  PARTICLES_MESH_POSE,  // the surface of src_mesh posed by the SkelPose at src_ptr
};

// A "PRTC" file whose particles are not stored sizes the array by its count
// alone: a larger count fails the load rather than allocating for nothing.
constexpr UInt ParticlesUnstoredMax = 1u << 20;

// The parameters and source of an emitter, with the defaults `reset`
// restores.
struct ParticlesParams {
  Bool reborn = true;          // dead particles are spawned again
  Bool smooth_fade = false;    // the age fade curve: sin(t pi) rather than a quick rise and a long fall
  Bool tech_m = true;          // the "M" form of the particle techniques
  Byte glow = 0;               // the blend factor's alpha in the blend pass
  Color color{255, 255, 255, 255};
  Flt radius = 0.05f;
  Flt radius_random = 0;       // integer steps of size variation, see resetParticle
  Flt radius_growth = 1;       // factor per second
  Flt offset_range = 0;        // wobble amplitude
  Flt offset_speed = 1;
  Flt life = 1;                // particle lifetime
  Flt life_random = 0;
  Flt glue = 0;                // 0..1: how strongly particles follow the source's motion
  Flt damping = 0;             // fraction of velocity lost per second
  Flt ang_vel = 0;             // largest rotation speed
  Flt vel_random = 0;          // radius of the random velocity ball
  Vec vel_constant{0, 0, 0};   // added to every spawned velocity
  Vec accel{0, 0, 0};
  Flt emitter_life = 0;        // the emitter's lifetime; 0: endless
  Flt emitter_time = 0;        // since the emitter started
  Flt fade_in = 1, fade_out = 1;  // of the emitter, seconds
  Flt radius_scale_base = 1;   // drawn size factor: base + time x emitter_time
  Flt radius_scale_time = 0;
  Matrix matrix = MatrixIdentity;  // the emitter's placement
  Shape shape{Ball(1, Vec(0, 0, 0))};  // the source shape of kind 1, in the emitter's space
  Bool inside_shape = true;    // spawn inside shapes rather than on their surface
  UShort image_x_frames = 1, image_y_frames = 1;  // sprite-sheet layout
  Flt image_speed = 1;         // frames per second of age; 0 or less: the random frame
  Flt camera_offset = 0;       // pulls sprites toward the viewer by this many radii
  Flt (*fade_func)(Flt t) = nullptr;  // a custom age fade curve over 0..1
  Bool palette = false;        // drawn in a palette pass
  Bool palette_index = false;  // which of the renderer's two palettes
  Byte source_kind = PARTICLES_NONE;
  Int alpha_mode = 9;          // the render pass it draws in: 9, or 14 / 15 for palettes 0 / 1
  Flt fade = 1;                // the emitter's current fade, 0..1
  CPtr src_ptr = nullptr;      // the source object of kinds 2, 3, 4, 5, 7 (not owned)
  Int src_count = 0;           // shapes of kind 3, entries of src_list for kind 5
  Matrix matrix_prev = Matrix();  // the source matrix of the last update; zero before the first
};

class Particles : public ParticlesParams {
 public:
  Mems<Particle> particles;    // "Elements"
  ImagePtr image;              // the sprite; nothing draws without it
  ImagePtr palette_image;
  MeshPtr src_mesh;            // kinds 6, 7
  Byte* src_list = nullptr;    // owned: bone indexes of kind 5, src_count of them; null for every bone

  Particles() = default;
  Particles(const Particles& src) { *this = src; }
  ~Particles() { del(); }
  // Every parameter, the source and the particles; the images and the mesh
  // are counted again, src_list copied (zeroed when the source has none).
  Particles& operator=(const Particles& src);

  Particles& reset();  // every parameter to its default; particles, images, mesh and list kept
  Particles& del();    // particles, images, mesh and list freed, then reset

  Particles& source(const Shape& shape);        // kind 1
  Particles& source(const OrientPos* point);    // kind 4
  Particles& setPaletteMode(Bool on);
  Particles& setPaletteIndex(Bool index);
  Int drawMode() const;  // alpha_mode with the display's palette passes on, else 9

  // Spawning: resetParticle ignores indexes out of range; respawnAll starts
  // the emitter again with every particle alive.
  Particles& resetParticle(Int i);
  Particles& resetAll();
  Particles& respawnAll();

  // False while inactive and once the emitter's life is over.
  Bool update(Flt dt);
  // A particle's alpha by its age t = life / life_max (0..1): fade_func when
  // set, sin(t pi) with smooth_fade, else the root of a quick rise to 1 at
  // a tenth of its life and a long fall to 0 at its end.
  Flt ageFade(Flt t) const;
  // Sprites of the live particles, in the pass drawMode names (renderer).
  void draw(Flt opacity = 1) const;

  // save: version 0 for an inactive emitter. load: path is the folder image
  // names are resolved against; a failure leaves the emitter deleted. A
  // missing image ends the program, once the rest read well.
  Bool save(File& f, Bool with_particles = true) const;
  Bool load(File& f, CChar* path);
  Bool load(const Str& name);  // pak set, then disk

 private:
  Vec spawnPos();
  Matrix sourceMatrix();
  void updateAlphaMode();
};
template <> struct IsRelocatable<Particles> : std::true_type {};

// The fixed part of a version 1 "PRTC" file (168 bytes, no padding):
//     0  u8 reborn, tech_m, palette, palette_index, inside_shape, glow
//     6  Color color (r, g, b, a)
//    10  u8 smooth_fade, source_kind
//    12  f32 radius, radius_random, radius_growth, offset_range,
//        offset_speed, life, life_random, glue, damping, ang_vel, vel_random
//    56  Vec vel_constant, accel
//    80  Matrix matrix (x, y, z axes, position)
//   128  f32 emitter_life, emitter_time, fade, fade_in, fade_out,
//        radius_scale_base, radius_scale_time
//   156  u16 image_x_frames, image_y_frames
//   160  f32 image_speed, camera_offset
struct ParticlesRecord {
  Byte reborn, tech_m, palette, palette_index, inside_shape, glow;
  Color color;
  Byte smooth_fade, source_kind;
  Flt radius, radius_random, radius_growth, offset_range, offset_speed, life, life_random, glue, damping, ang_vel,
      vel_random;
  Vec vel_constant, accel;
  Matrix matrix;
  Flt emitter_life, emitter_time, fade, fade_in, fade_out, radius_scale_base, radius_scale_time;
  UShort image_x_frames, image_y_frames;
  Flt image_speed, camera_offset;
};
static_assert(sizeof(ParticlesRecord) == 168, "stored as raw bytes");

// Reads a "PRTC" file as load does, but the images it names are read and
// dropped, not required: checking files whose images may not exist.
Bool ReadParticlesFile(File& f, Particles& particles);

extern Cache<Particles> ParticlesCache;  // "Particles"
void ShutParticles();  // empties the cache (the renderer's shut)

} // namespace ZR
