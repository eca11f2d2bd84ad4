/*
 * Puts lambdas into the global SceneSeam for the lifetime of one object, and each of them appends
 * its arguments to one shared static list. The constructor takes copies of the seam and the
 * display settings before it changes anything, and the destructor writes them back. The list is
 * emptied at construction but not at destruction, so its entries stay readable until the next
 * recorder starts. Nested recorders therefore share and clear the same list, and must end in the
 * reverse order of their creation.
 */
#pragma once
// A recording double of the renderer's scene seam: every call, in order, by
// name with the values it carried, so tests read what an environment handed
// over. The seam and the display's ambient and bloom settings are put back
// afterwards.

#include <string>
#include <vector>

#include "graphics/display.h"
#include "graphics/scene_hook.h"

namespace ZR::WorldTest {

// Numbers and flags are flattened to Flt in the order the lambda lists them, a flag as 0 or 1. The
// image stays a bare pointer, null for calls that carry none.
struct SceneCall {
  std::string name;
  std::vector<Flt> values;
  Image* image = nullptr;
};

class SceneRecorder {
 public:
  static inline std::vector<SceneCall> calls;

  SceneRecorder() {
    saved_ = SceneSeam;
    ambient_ = Display.ambientColor();
    bloom_[0] = Display.bloomOriginal(), bloom_[1] = Display.bloomScale(), bloom_[2] = Display.bloomCut();
    bloom_[3] = Display.bloomContrast();
    blurs_ = Display.bloomBlurs(), half_ = Display.bloomHalf(), extra_ = Display.bloomExtraPass();
    calls.clear();
    // A reference, so the assignments below change the global seam itself and not a copy.
    SceneHook& s = SceneSeam;
    s.cloudsLayer = [](Int i, Flt scale, const Vec2& v, const Color& c, Image* img) {
      add("cloudsLayer", {Flt(i), scale, v.x, v.y, Flt(c.r), Flt(c.g), Flt(c.b), Flt(c.a)}, img);
    };
    s.cloudsSet = [](Int n) { add("cloudsSet", {Flt(n)}); };
    s.cloudsScaleY = [](Flt v) { add("cloudsScaleY", {v}); };
    s.cloudsMaskContrast = [](Flt v) { add("cloudsMaskContrast", {v}); };
    s.fog = [](Bool on, Bool affect, Flt density, const Vec& c) { add("fog", {Flt(on), Flt(affect), density, c.x, c.y, c.z}); };
    s.skyFrac = [](Flt v) { add("skyFrac", {v}); };
    s.skyDensity = [](Flt v) { add("skyDensity", {v}); };
    s.skyHorizonExp = [](Flt v) { add("skyHorizonExp", {v}); };
    s.skyHorizonColor = [](const Vec4& c) { add("skyHorizonColor", {c.x, c.y, c.z, c.w}); };
    s.skySkyColor = [](const Vec4& c) { add("skySkyColor", {c.x, c.y, c.z, c.w}); };
    s.skyStars = [](Image* img) { add("skyStars", {}, img); };
    // Only the diagonal is kept, so turns by +a and -a about y record the same cos a, 1, cos a.
    s.skyStarOrientation = [](const Matrix3& m) { add("skyStarOrientation", {m.x.x, m.y.y, m.z.z}); };
    s.skyClear = [] { add("skyClear", {}); };
    s.skySkybox = [](Image* img) { add("skySkybox", {}, img); };
    s.skyAtmospheric = [] { add("skyAtmospheric", {}); };
    // Vectors and colours are sampled by their first component: size is values[3], direction.x
    // values[6] and the image's red values[9].
    s.sun = [](const SceneSun& u) {
      add("sun", {Flt(u.on), Flt(u.blend), Flt(u.glow), u.size, u.highlight.x, u.highlight.y, u.direction.x, u.light_color.x,
                  u.rays_color.x, Flt(u.image_color.r)},
          u.image);
    };
  }
  ~SceneRecorder() {
    SceneSeam = saved_;
    Display.ambientColor(ambient_);
    Display.bloomOriginal(bloom_[0]).bloomScale(bloom_[1]).bloomCut(bloom_[2]).bloomContrast(bloom_[3]);
    Display.bloomBlurs(blurs_).bloomHalf(half_).bloomExtraPass(extra_);
  }
  SceneRecorder(const SceneRecorder&) = delete;
  SceneRecorder& operator=(const SceneRecorder&) = delete;

  // The names of the calls, in order.
  static std::vector<std::string> names() {
    std::vector<std::string> out;
    for (const SceneCall& c : calls) out.push_back(c.name);
    return out;
  }

 private:
  // Static, because the lambdas capture no recorder.
  static void add(const char* name, std::vector<Flt> values, Image* image = nullptr) {
    calls.push_back({name, std::move(values), image});
  }

  SceneHook saved_;
  Vec ambient_;
  // Original, scale, cut, contrast: the destructor reads them back by these indices.
  Flt bloom_[4];
  Byte blurs_;
  Bool half_, extra_;
};

} // namespace ZR::WorldTest
