#pragma once
// Lights of the frame. While the renderer prepares a frame (render mode 16)
// the sun, lamps and light objects add their lights: each add tests whether
// the light can contribute at all (its strength times its brightest colour
// component above 0.0002) and whether its volume is on screen, and records a
// fixed-size `Light` in the frame's list `FrameLights`. Before the lights are
// used the list is cut to the display's light limit by importance
// (directional lights first, then the nearest to the camera's look-at point)
// and every light of a known owner fades in over a third of a second.
//
// Deferred rendering applies each light into the light target over the
// screen rectangle its volume covers, with its shadow (renderer/shadow_map.h)
// and its volumetric glow; forward rendering draws the solid lists again for
// each light with the technique of its kind (`RenderForwardLights`).
//
// Main thread only, inside the frame under the display lock.
//
// Sections: light kinds | Light | frame operations | volumetric glow

#include "core/mem_c.h"
#include "graphics/display_state.h"
#include "math/color.h"
#include "math/rect.h"
#include "math/shapes.h"

namespace ZR {

class Image;
struct MeshRender;
struct VolumetricLightsShaders;

/******************************************************************************/
// Light kinds
// What objects fill and add. Colours are linear. Each add does nothing while
// the forward pass queues objects again for a further light
// (`Renderer.extraLight`), and adds nothing that cannot be seen.

enum LightKind : Int {
  LIGHT_NONE = 0,
  LIGHT_DIR = 1,
  LIGHT_POINT = 2,  // given by power
  LIGHT_SQR = 3,    // given by range
  LIGHT_CONE = 4,
};

// The radius of a point light's sphere of influence for its power.
inline Flt LightPointRange(Flt power) { return SqrtS(power * 31.874998f); }

// Shadow is the argument and the shadow test (shadows on, perspective view,
// not the simple render type); opacity 1 with it.
struct LightDir {
  Vec dir;                       // the direction the light travels
  Vec color;
  Flt vol;                       // volumetric amount
  Flt vol_exponent, vol_steam;   // passed to the shader as they are

  void add(Bool shadow = true, CPtr owner = nullptr);
};

// Shadows when the shadow test holds and shadow_opacity exceeds 0.01;
// opacity then shadow_opacity clamped to 0..1.
struct LightPoint {
  Flt power;  // the sphere of influence has radius LightPointRange(power)
  Flt vol;
  Flt vol_max;  // passed to the shader as it is
  Vec pos;
  Vec color;

  void add(Flt shadow_opacity = 1, CPtr owner = nullptr);
};

struct LightSqr {
  Flt range;  // the radius of its sphere of influence
  Flt vol;
  Flt vol_max;
  Vec pos;
  Vec color;

  void add(Flt shadow_opacity = 1, CPtr owner = nullptr);
};

// A light in a pyramid: apex at its position, along its direction, base
// half-size `pyramid.scale` per unit of height, height the range.
struct LightCone {
  Flt falloff;  // how much of the way from the axis to the edge is dimmed (0..1)
  Flt vol;
  Flt vol_max;
  Vec color;
  Pyramid pyramid;

  LightCone() = default;
  // falloff 0.5, half-size 1 per unit of height, height = range.
  LightCone(Flt range, const Vec& pos, const Vec& dir, const Vec& color, Flt vol = 0, Flt vol_max = 0.5f);

  // light_map, when given, is projected through the cone: its colour times
  // scale plus col_add, with specular the specular it lets through.
  void add(Flt shadow_opacity = 1, CPtr owner = nullptr, const Image* light_map = nullptr, Flt light_map_scale = 1,
           const Color& light_map_col_add = Color(0, 0, 0, 0), Flt light_map_specular = 0);
};

static_assert(sizeof(LightDir) == 36 && sizeof(LightPoint) == 36 && sizeof(LightSqr) == 36, "the shader's blocks");
static_assert(sizeof(LightCone) == 68, "a cone's record");

/******************************************************************************/
// Light
// The frame's record of one light; a new one starts zero-filled.

struct Light {
  Int kind;            // LightKind
  Bool shadow;         // casts shadows this frame
  Flt shadow_opacity;  // 0..1; 0 without shadow
  Color light_map_col_add;  // cones: the light map's colour added
  Flt light_map_specular;
  Flt light_map_scale;
  Rect rect;           // screen units its volume covers; directional lights the view rectangle
  CPtr owner;          // finds the light again next frame (fading); may be null
  const Image* light_map;
  union {
    LightDir dir;
    LightPoint point;
    LightSqr sqr;
    LightCone cone;
  };

  // The screen rectangle of its volume (false: off screen), its position
  // (directional: zero) and its volumetric amount.
  Bool screenRect(Rect& rect) const;
  Vec pos() const;
  Flt volumetric() const;
  // Its brightest colour component (the strength of a directional light).
  Flt brightness() const;
  // The strength that culling and fading scale: a directional light's
  // colour, a point light's power, the range of the others.
  void scale(Flt f);

  // The light's block of the main shader ("Light_dir", "Light_point",
  // "Light_sqr" or "Light_cone") in the space of camera, with the
  // volumetric amount of the others times the shadow opacity.
  void setShaderParams(const Matrix& camera) const;
  // Deferred: the light, its shadow and its glow added into the light
  // target (DrawLights calls it for every light).
  void apply();
};
static_assert(std::is_trivially_copyable_v<Light> && std::is_trivially_destructible_v<Light>, "a plain record");

/******************************************************************************/
// Frame operations

extern Memc<Light> FrameLights;  // this frame's lights; emptied by the frame's end
extern Light CurrentLight;       // the light being applied or drawn forward (the shadow maps read it)

// Cut to the display's light limit (maxLights, 0: all) by importance, then
// fade every owned light: 3 x the frame's time step more each frame it is
// found again (a light missing for one frame starts from zero). Once per
// frame, before the lights are used; nothing fades while the limit is 0.
void LimitLights();
// The brightest directional light becomes the first entry (ties: the later
// one): the main light that blending and the forward pass read.
void BrightestDirFirst();
// Deferred: every light applied, from the last to the first; the centre
// eye's camera and the main frustum afterwards.
void DrawLights();
// Forward: the solid lists drawn lit by light into rt with the given
// blending, its shadow maps made first (the light becomes the current one);
// a further light (`Renderer.extraLight`) first queues the objects inside
// its volume. The base light's pass builds the frame's linear depth.
void RenderForwardLights(const Light& light, Image* rt, AlphaMode alpha);
// The forward technique entry of light (ForwardEntry) with or without a
// shadow map; directional lights of `cascades` maps.
Int ForwardLightEntry(const Light& light, Bool shadow_map, Int cascades);
void FrameLightsDel();  // frees the list and the fade history (renderer shut)

// What the renderer's stages install: the per-frame flags reset and the
// list emptied (RendererStages.lightsFrameBegin, lightsClear).
void LightsFrameBegin();
void LightsClear();

// The group of the volumetric techniques, loaded before their first use.
extern VolumetricLightsShaders VolumetricLights;

// The renderer's shared volumes (made at its start): a box from -1 to 1,
// the same inside out, and a ball of radius 1.
const MeshRender& LightVolumeBox();
const MeshRender& LightVolumeBoxReversed();
const MeshRender& LightVolumeBall();

/******************************************************************************/
// Volumetric glow
// The current light's glow added into the quarter-size volumetric target
// (`Renderer.rtVolumetric`), for each eye its shadow resolve marked
// visible; only while volumetric lights are on and the frame has a linear
// depth. Directional glow needs its cascades.

void DrawVolumetricDir(Int cascades, Bool clouds);
void DrawVolumetricPoint();
void DrawVolumetricSqr();
void DrawVolumetricCone();

} // namespace ZR
