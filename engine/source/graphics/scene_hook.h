#pragma once
// What the world hands to the renderer's scene objects: an environment's
// clouds, fog, sky and sun (world/environment.h applies them in this
// order). The renderer's sky and cloud code fills the record when it starts;
// a null member means that part of the scene does not exist yet, and what is
// handed to it is dropped.
//
// Images are elements of the `Images` cache, or null for none; a receiver
// that keeps one takes its own reference.

#include "core/types.h"
#include "math/color.h"
#include "math/matrix.h"

namespace ZR {

class Image;

// The sun as an environment sets it.
struct SceneSun {
  Bool on;          // drawn
  Bool blend;       // which of the two drawing modes the sun image uses
  Byte glow;        // of the sun image; non-zero also tells the bloom that glow is present
  Flt size;
  Vec2 highlight;   // the sun's highlight factors on the sky
  Vec direction;
  Vec light_color;  // of the directional light it casts
  Vec rays_color;
  Color image_color;
  Image* image;
};

struct SceneHook {
  // Layered clouds: layer i (0..3) takes its values and image; set gives the
  // number of layers drawn; then the vertical scale and the mask contrast.
  void (*cloudsLayer)(Int i, Flt scale, const Vec2& velocity, const Color& color, Image* image) = nullptr;
  void (*cloudsSet)(Int layers) = nullptr;
  void (*cloudsScaleY)(Flt scale) = nullptr;
  void (*cloudsMaskContrast)(Flt contrast) = nullptr;

  // The distance fog.
  void (*fog)(Bool on, Bool affect_sky, Flt density, const Vec& color) = nullptr;

  // The sky: its setters, then one of clear (off), a skybox image, or the
  // atmospheric sky.
  void (*skyFrac)(Flt frac) = nullptr;
  void (*skyDensity)(Flt density) = nullptr;
  void (*skyHorizonExp)(Flt exp) = nullptr;
  void (*skyHorizonColor)(const Vec4& color) = nullptr;
  void (*skySkyColor)(const Vec4& color) = nullptr;
  void (*skyStars)(Image* image) = nullptr;
  void (*skyStarOrientation)(const Matrix3& orientation) = nullptr;
  void (*skyClear)() = nullptr;
  void (*skySkybox)(Image* image) = nullptr;
  void (*skyAtmospheric)() = nullptr;

  void (*sun)(const SceneSun& sun) = nullptr;
};
extern SceneHook SceneSeam;

} // namespace ZR
