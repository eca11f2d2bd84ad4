/*
 * Reads an environment file into six sections and later hands their values to the display and the
 * renderer. The cache loads by name through LoadEnvironment; that load opens the file and passes
 * its folder on to the stream load, which checks the header and runs the section loaders one after
 * another on the same File. Loading changes only the Environment itself, and nothing is shown
 * until set is called, which can be repeated since it is const.
 */
#include "world/environment.h"
#include "core/global_order.h"

#include "core/file.h"
#include "core/util.h"
#include "graphics/display.h"
#include "graphics/scene_hook.h"

namespace ZR {

static Bool LoadEnvironment(Environment& env, const Str& name) { return env.load(name); }

Cache<Environment> Environments ZR_GLOBAL(Environments)("Environment", 64, LoadEnvironment);
ZR_GLOBAL_CACHE(Environments);
ZR_CACHE_FRAME_UPDATE(Environments);

static constexpr UInt EnvMagic = 0x00564E45;  // "ENV" and 0

/******************************************************************************/
// Sections. Each reads its version and fields; another version or a short
// read puts the section back to its defaults and fails.

static Bool Version(File& f, UInt last) {
  // The read is tested along with the number, so what a failed read returns is not taken for a
  // version; last itself is accepted.
  UInt version = f.getVarUInt();
  return f.ok() && version <= last;
}
static Bool Flag(File& f) { return f.getByte() != 0; }

// Looks at the count before reading the text. The top bit marks two bytes per character and the
// other 31 bits are the count: 0x80000005 needs 10 bytes, 0x00000005 needs 5. The product is made
// in Long because twice 0x7FFFFFFF does not fit a signed 32-bit integer.
void GetWholeStr32(File& f, Str& name) {
  Long at = f.pos();
  UInt count = 0;
  f.get(count);
  Long bytes = Long(count & 0x7FFFFFFF) * ((count & 0x80000000u) ? 2 : 1);
  if (!f.ok() || bytes > f.left()) {
    f.clearOk();
    name.clear();
    return;
  }
  // Back to the count, since getStr32 reads it again itself.
  f.pos(at);
  f.getStr32(name);
}

Bool Environment::Ambient::load(File& f) {
  if (Version(f, 0)) {
    on = Flag(f);
    f.get(color);
    // One test after the last field covers all the reads before it; the fields may hold partial
    // values until then, which the reset below wipes.
    if (f.ok()) return true;
  }
  reset();
  return false;
}

Bool Environment::Bloom::load(File& f) {
  UInt version = f.getVarUInt();
  if (f.ok() && version <= 1) {
    on = Flag(f);
    half = Flag(f);
    extraPass = Flag(f);
    blurs = f.getByte();
    f.get(unblurred);
    f.get(scale);
    f.get(cut);
    f.get(contrast);
    // A stored 0.3 becomes 0.6, the same weight a version 1 file stores as 0.6.
    if (version == 0) scale *= 2;  // the first version stored half the weight
    if (f.ok()) return true;
  }
  reset();
  return false;
}

// Layer has no initial values of its own for these fields, so reset, which assigns a fresh Clouds,
// depends on this constructor to fill them.
Environment::Clouds::Clouds() {
  static constexpr Flt scales[4] = {1 / 2.8f, 1 / 2.4f, 0.5f, 0.625f};
  static constexpr Flt speeds[4] = {0.01f, 0.008f, 0.006f, 0.004f};
  for (Int i = 0; i < 4; i++) {
    layers[i].scale = scales[i];
    layers[i].velocity = Vec2(speeds[i], speeds[i]);
    layers[i].color = Vec4(1, 1, 1, 1);
  }
}

Bool Environment::Clouds::load(File& f, CChar* path) {
  if (Version(f, 0)) {
    on = Flag(f);
    f.get(scaleY);
    f.get(maskContrast);
    // The names wait here until all four layers have read, so a file cut in the last layer
    // requires none of the images.
    Str images[4];
    for (Int i = 0; i < 4; i++) {
      f.get(layers[i].scale);
      f.get(layers[i].velocity);
      f.get(layers[i].color);
      GetWholeStr32(f, images[i]);
    }
    if (f.ok()) {
      for (Int i = 0; i < 4; i++) layers[i].image.require(images[i], path);
      return true;
    }
  }
  reset();
  return false;
}

Bool Environment::Fog::load(File& f) {
  if (Version(f, 0)) {
    on = Flag(f);
    affectSky = Flag(f);
    f.get(density);
    f.get(color);
    if (f.ok()) return true;
  }
  reset();
  return false;
}

Bool Environment::Sky::load(File& f, CChar* path) {
  if (Version(f, 0)) {
    on = Flag(f);
    f.get(frac);
    f.get(density);
    f.get(horizonExp);
    f.get(horizonColor);
    f.get(skyColor);
    f.get(starOrientation);
    Str stars_name, skybox_name;
    GetWholeStr32(f, stars_name);
    GetWholeStr32(f, skybox_name);
    if (f.ok()) {
      stars.require(stars_name, path);
      skybox.require(skybox_name, path);
      return true;
    }
  }
  reset();
  return false;
}

Bool Environment::Sun::load(File& f, CChar* path) {
  if (Version(f, 0)) {
    on = Flag(f);
    blend = Flag(f);
    glow = f.getByte();
    f.get(size);
    f.get(skyHighlight);
    f.get(direction);
    f.get(lightColor);
    f.get(raysColor);
    f.get(imageColor);
    Str image_name;
    GetWholeStr32(f, image_name);
    if (f.ok()) {
      image.require(image_name, path);
      return true;
    }
  }
  reset();
  return false;
}

/******************************************************************************/
// The whole environment.

Environment& Environment::reset() {
  ambient.reset();
  bloom.reset();
  clouds.reset();
  fog.reset();
  sky.reset();
  sun.reset();
  return *this;
}

Bool Environment::load(File& f, CChar* path) {
  UInt magic = 0;
  f.get(magic);
  UInt version = f.getVarUInt();
  // The sections carry no length, so each must start exactly where the previous one stopped, and
  // the first failure ends the chain. If clouds fails, it has reset only itself while ambient and
  // bloom already hold values from the file; the full reset below clears those too.
  Bool ok = f.ok() && magic == EnvMagic && version == 0 && ambient.load(f) && bloom.load(f) && clouds.load(f, path) &&
            fog.load(f) && sky.load(f, path) && sun.load(f, path) && f.ok();
  if (!ok) reset();
  return ok;
}

Bool Environment::load(const Str& name) {
  File f;
  if (!f.readTry(name())) {
    // A file that can not be read leaves the defaults, not the values held before the call.
    reset();
    return false;
  }
  return load(f, GetPath(name)());
}

/******************************************************************************/
// Applying.

// A member of the scene seam, when the renderer filled it.
template <typename... Args, typename... Values> static void Send(void (*fn)(Args...), Values&&... values) {
  // A null member is skipped, but the arguments at the call have been evaluated by then, side
  // effects included.
  if (fn) fn(static_cast<Values&&>(values)...);
}

void Environment::set() const {
  Display.ambientColor(ambient.on ? ambient.color : Vec(0));

  if (bloom.on) {
    Display.bloomOriginal(bloom.unblurred).bloomScale(bloom.scale).bloomCut(bloom.cut).bloomContrast(bloom.contrast);
  } else {
    // Off is expressed through the weights: the unblurred image at 1 and the bloom at 0.
    Display.bloomOriginal(1).bloomScale(0).bloomCut(bloom.cut).bloomContrast(1);
  }
  Display.bloomExtraPass(bloom.extraPass).bloomHalf(bloom.half).bloomBlurs(bloom.blurs);

  // The layers with an image, packed from the renderer's first layer on.
  const SceneHook& scene = SceneSeam;
  Int layers = 0;
  // With images in layers 0 and 2 only, they go out as 0 and 1 and the count ends at 2. They are
  // sent even with the clouds off, when the count passed below is 0.
  for (const Clouds::Layer& l : clouds.layers)
    if (l.image) Send(scene.cloudsLayer, layers++, l.scale, l.velocity, Color(l.color), l.image());
  Send(scene.cloudsSet, clouds.on ? layers : 0);
  Send(scene.cloudsScaleY, clouds.scaleY);
  Send(scene.cloudsMaskContrast, clouds.maskContrast);

  Send(scene.fog, fog.on, fog.affectSky, fog.density, fog.color);

  Send(scene.skyFrac, sky.frac);
  Send(scene.skyDensity, sky.density);
  Send(scene.skyHorizonExp, sky.horizonExp);
  Send(scene.skyHorizonColor, sky.horizonColor);
  Send(scene.skySkyColor, sky.skyColor);
  Send(scene.skyStars, sky.stars());
  Send(scene.skyStarOrientation, sky.starOrientation);
  // One of three modes is chosen: off wins over a skybox, and a skybox over the atmospheric sky.
  if (!sky.on) Send(scene.skyClear);
  else if (sky.skybox) Send(scene.skySkybox, sky.skybox());
  else Send(scene.skyAtmospheric);

  // The values are matched to SceneSun by position, so their order here must follow its members.
  Send(scene.sun, SceneSun{sun.on, sun.blend, sun.glow, sun.size, sun.skyHighlight, sun.direction, sun.lightColor,
                           sun.raysColor, Color(sun.imageColor), sun.image()});
}

} // namespace ZR
