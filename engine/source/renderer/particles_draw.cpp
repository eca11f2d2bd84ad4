// Drawing particle emitters (mesh/particles.h): camera-facing sprites
// through the batcher, one quad of 4 vertexes per live particle, the draw
// state set once per emitter by its first drawn particle. The sprite's shape
// and its letters' meaning live in engine/shaders/particle.vs.

#include <cmath>

#include "core/time.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/renderer_hook.h"
#include "graphics/shader.h"
#include "math/half.h"
#include "mesh/particles.h"
#include "renderer/camera.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"

namespace ZR {

namespace {

// The vertexes of batcher types 11 and 12 (type 12 adds the frame):
//    0  Vec pos        12  4 Half velocity x, y, z, rotation
//   20  4 bytes corner (x, y: 0 or 255)   24  f32 size   28  Color colour
//   32  f32 sprite-sheet frame (type 12)
struct ParticleVtx {
  Vec pos;
  HalfVec4 vel_rot;
  Byte corner[4];
  Flt size;
  Color color;
};
struct ParticleSheetVtx : ParticleVtx {
  Flt frame;
};
static_assert(sizeof(ParticleVtx) == 32 && sizeof(ParticleSheetVtx) == 36, "the batcher's strides of types 11, 12");

constexpr Flt Alive = 3.5e-5f;  // a lifetime above it: the particle lives
const UID WobbleSeed(0x70617274, 0x69636c65, 0x776f6262, 0x6c650000);

// The palette substitution: the colour's four channels weigh the palette's
// rows 0..3 at column x; the mean gives the colour, opaque. False when every
// weight is 0.
Bool Substitute(Color& c, const Image& palette, Int x) {
  Int weight[4] = {c.r, c.g, c.b, c.a};
  Int sum = weight[0] + weight[1] + weight[2] + weight[3];
  if (!sum) return false;
  Int r = 0, g = 0, b = 0;
  for (Int row = 0; row < 4; row++) {
    Color p = palette.color(x, row);
    r += p.r * weight[row], g += p.g * weight[row], b += p.b * weight[row];
  }
  c = Color(Byte(r / sum), Byte(g / sum), Byte(b / sum), 255);
  return true;
}

// The column of age t (0..1) in an image w wide.
Int AgeColumn(Int w, Flt t) { return Round((w - 1) * Sat(t)); }

} // namespace

void Particles::draw(Flt opacity) const {
  Int mode = drawMode();
  if (source_kind == PARTICLES_NONE || !image || Renderer.mode != mode) return;
  Flt alpha = fade * opacity;
  if (alpha <= 0) return;

  Bool normal_pass = mode == RM_BLEND;
  const Image* substitute = nullptr;
  if (palette && normal_pass) {
    substitute = Renderer.colorPalette[palette_index];
    if (!substitute || substitute->h() < 4) return;
  }
  Bool soft = Display.particlesSoft && Renderer.depthReadable;
  Bool sheet = UInt(image_x_frames) * UInt(image_y_frames) > 1;
  Flt size_factor = radius_scale_time * emitter_time + radius_scale_base;
  Bool wobble = offset_range > 0.0002f;
  Bool pull = camera_offset > 0 && !soft;
  Vec view_dir = ActiveCamera.matrix.z;
  Dbl time = Time.appTimeD();
  Randomizer wobbles(WobbleSeed);  // the same directions and phases every frame

  const Image* pal = palette_image();
  if (pal && !pal->lockRead()) pal = nullptr;
  if (substitute && !substitute->lockRead()) {
    if (pal) pal->unlock();
    return;
  }

  Bool begun = false;
  for (Int i = particles.elms() - 1; i >= 0; i--) {
    const Particle& p = particles[i];
    if (!(p.life_max > Alive)) continue;
    Flt t = p.life / p.life_max;
    Vec pos = p.pos;
    if (wobble)
      for (Flt speed : {offset_speed * 0.7f, offset_speed}) {
        Flt phase = wobbles.flt(PI2);
        Vec d = wobbles.point(Ball(offset_range, Vec(0, 0, 0)), false);
        pos += d * Flt(std::sin(phase + time * speed));
      }
    Color c = color;
    if (pal) c = ColorMul(c, pal->color(AgeColumn(pal->w(), t), p.color_row));
    if (substitute && !Substitute(c, *substitute, substitute->w() - 1 - AgeColumn(substitute->w(), t))) continue;
    Flt size = p.radius * size_factor;
    if (pull) pos -= view_dir * (camera_offset * size);
    Flt a = ageFade(t) * alpha;
    if (normal_pass) c.a = Byte(Mid(c.a * a + 0.5f, 0.0f, 255.0f));
    else c = ColorMul(c, Sat(a));
    Flt rotation = Flt(Frac(Dbl(p.ang_vel) * p.life / PI2) * PI2);

    if (!begun) {
      begun = true;
      if (normal_pass) {
        Display.alpha(AlphaMode::BlendFactor);
        Display.alphaFactor(Color(0, 0, 0, glow));
        if (glow) RendererSeam.has_glow = true;
      } else {
        Display.alpha(AlphaMode::Add);
      }
      SetObjectMatrixNoVel(MatrixIdentity);
      Batcher.end();
      Int letters_a = sheet ? (Display.particlesSmoothAnim ? 2 : 1) : 0;
      Batcher.shader(MainShader.techs.ParticleTex[!normal_pass][soft][letters_a][tech_m ? 1 : 0]);
      Batcher.setType(sheet ? 12 : 11, BATCH_QUADS);
      Display.depthWrite(false);
      Batcher.image(image());
      if (sheet && MainShader.params.ParticleFrames)
        MainShader.params.ParticleFrames->set(Vec2(image_x_frames, image_y_frames));
    }
    Byte* v = static_cast<Byte*>(Batcher.addVtx(4));
    if (!v) break;
    Flt frame = image_speed > 0 ? image_speed * p.life : Flt(p.frame);
    static constexpr Byte Corners[4][2] = {{0, 0}, {255, 0}, {255, 255}, {0, 255}};
    Int stride = sheet ? sizeof(ParticleSheetVtx) : sizeof(ParticleVtx);
    for (Int k = 0; k < 4; k++, v += stride) {
      ParticleVtx& q = *reinterpret_cast<ParticleVtx*>(v);
      q.pos = pos;
      q.vel_rot = HalfVec4(Vec4(p.vel.x, p.vel.y, p.vel.z, rotation));
      q.corner[0] = Corners[k][0], q.corner[1] = Corners[k][1], q.corner[2] = q.corner[3] = 0;
      q.size = size;
      q.color = c;
      if (sheet) reinterpret_cast<ParticleSheetVtx*>(v)->frame = frame;
    }
  }
  if (begun) Batcher.end();
  if (substitute) substitute->unlock();
  if (pal) pal->unlock();
}

} // namespace ZR
