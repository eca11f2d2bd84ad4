#pragma once
// Environment: the look of a world's surroundings: ambient light, bloom, up
// to four layered cloud sheets, distance fog, the sky and the sun. A world's
// "Settings" name one (world/world_settings.h); `set` pushes every value into
// the display (ambient, bloom) and the renderer's scene objects
// (graphics/scene_hook.h), in the order of the sections. Environments are
// shared through the "Environment" cache; the client only reads their files.
//
// File "ENV" (little-endian; a varint is the engine's variable-length
// unsigned integer, a string the File's 32-bit counted form, an empty image
// name no image; image names are relative to the file's folder):
//   u32   magic 0x00564E45 ("ENV" and 0)
//   var   file version, 0
//   each section: var section version, then its fields
//   ambient 0:  u8 on; Vec color
//   bloom 0,1:  u8 on, half, extraPass, blurs; Flt unblurred, scale, cut,
//               contrast (version 0 stored half the scale: it is doubled)
//   clouds 0:   u8 on; Flt scaleY, maskContrast; 4 layers of {Flt scale;
//               Vec2 velocity; Vec4 color; string image}
//   fog 0:      u8 on, affectSky; Flt density; Vec color
//   sky 0:      u8 on; Flt frac, density, horizonExp; Vec4 horizonColor,
//               skyColor; Matrix3 starOrientation (rows x, y, z); string
//               stars; string skybox
//   sun 0:      u8 on, blend, glow; Flt size; Flt skyHighlight[2]; Vec
//               direction, lightColor, raysColor; Vec4 imageColor; string image
// Any other version, another magic or a short read resets the whole
// environment to its defaults and fails the load. A section's images are
// required once the section has read well.

#include "core/cache.h"
#include "image/image.h"
#include "math/matrix.h"

namespace ZR {

class File;

struct Environment {
  struct Ambient {
    Bool on = true;
    Vec color = Vec(0.4f, 0.4f, 0.4f);

    void reset() { *this = Ambient(); }
    Bool load(File& f);
  };

  struct Bloom {
    Bool on = true;
    Bool half = true;        // buffers of half the screen size, else a quarter
    Bool extraPass = false;  // one more pair of passes between the buffers before the blurs
    Byte blurs = 2;          // the display clamps it to 1..4
    Flt unblurred = 1.0f;    // weight of the unblurred image
    Flt scale = 0.6f;        // weight of the bloom
    Flt cut = 0.3f;          // brightness threshold
    Flt contrast = 1.0f;

    void reset() { *this = Bloom(); }
    Bool load(File& f);
  };

  struct Clouds {
    struct Layer {
      Flt scale;
      Vec2 velocity;
      Vec4 color;
      ImagePtr image;
    };
    Bool on = true;
    Flt scaleY = 1.05f;       // the renderer clamps it to 1..2
    Flt maskContrast = 4.0f;  // the renderer raises it to at least 1
    Layer layers[4];

    Clouds();
    void reset() { *this = Clouds(); }
    Bool load(File& f, CChar* path);
  };

  struct Fog {
    Bool on = false;
    Bool affectSky = false;  // the fog also dims the sun's rays
    Flt density = 0.02f;
    Vec color = Vec(0.5f, 0.5f, 0.5f);

    void reset() { *this = Fog(); }
    Bool load(File& f);
  };

  struct Sky {
    Bool on = true;
    Flt frac = 0.8f;  // the sky clamps it to 0.0002..1
    Flt density = 1.0f;
    Flt horizonExp = 4.0f;
    Vec4 horizonColor = Vec4(0.4f, 0.48f, 0.64f, 1.0f);
    Vec4 skyColor = Vec4(0.27f, 0.34f, 0.49f, 0.9f);
    ImagePtr stars;
    Matrix3 starOrientation = Matrix3(Vec(1, 0, 0), Vec(0, 1, 0), Vec(0, 0, 1));
    ImagePtr skybox;

    void reset() { *this = Sky(); }
    Bool load(File& f, CChar* path);
  };

  struct Sun {
    Bool on = true;
    Bool blend = true;  // which of the renderer's two drawing modes the sun image uses
    Byte glow = 128;    // non-zero also tells the bloom that glow is present
    Flt size = 0.15f;
    Vec2 skyHighlight = Vec2(0.1f, 0.07f);
    Vec direction = Vec(-0.57735f, 0.57735f, -0.57735f);
    Vec lightColor = Vec(0.7f, 0.7f, 0.7f);
    Vec raysColor = Vec(0.1f, 0.1f, 0.1f);
    Vec4 imageColor = Vec4(1, 1, 1, 1);
    ImagePtr image;

    void reset() { *this = Sun(); }
    Bool load(File& f, CChar* path);
  };

  Ambient ambient;
  Bloom bloom;
  Clouds clouds;
  Fog fog;
  Sky sky;
  Sun sun;

  Environment& reset();  // every section at its defaults, the images released

  // name: through the pak set, then the disk; images relative to its folder.
  Bool load(const Str& name);
  Bool load(File& f, CChar* path);

  void set() const;  // applies the environment; it does not change it
};

// A name in the 32-bit counted form that must be whole: File::getStr32 cuts a
// count past the data to what is left, which would name another file; here
// that is a short read (ok cleared, the name empty).
void GetWholeStr32(File& f, Str& name);

// The environments, by file name ("Environment").
extern Cache<Environment> Environments;
using EnvironmentPtr = CachePtr<Environment, Environments>;

} // namespace ZR
