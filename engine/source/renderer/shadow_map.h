#pragma once
// Shadow maps. A light that casts shadows gets its views rendered into one
// depth atlas just before it is applied: a directional light one
// orthographic view per cascade, a point or square light six cube faces, a
// cone light one perspective view. Each view runs render mode 10, in which
// objects queue or draw their shadow geometry (the shadow lists of
// renderer/draw_queue.h). Deferred rendering then resolves the shadow per
// eye into a one-channel target the light's technique reads; forward
// rendering reads the atlas itself through the shadow matrices.
//
// The atlas is 2s x 3s texels of s x s tiles (s the renderer's
// `shadowMapSize`), tile t at column t & 1, row t >> 1:
//
//   +---+---+   directional cascades 0..5 in tiles 4, 5, 0, 1, 2, 3
//   | 0 | 1 |   point and square faces: +x 0, -x 1, +y 2, -y 3, +z 4, -z 5
//   +---+---+   a cone: the 2s x 2s square of tiles 0 to 3
//   | 2 | 3 |
//   +---+---+
//   | 4 | 5 |
//   +---+---+
//
// The shaders read, per eye, "ShdMatrix4[i]" (view i: the eye's camera
// space to atlas coordinates u, v, depth, w; divide by w) and "ShdMatrix"
// (point lights: the eye's camera space to the light's position, world
// axes, for the face), "ShdStep[i]" (cascade i ends at that view depth) and
// "ShdOpacity", "ShdRange", "ShdRangeMulAdd" of the light and the frame.
//
// Directional cascades split the view from its near plane to the shadow
// range: fraction f(i / n) of the way, f(x) = (x^2.3 - 0.035x)x + 0.035x
// or the display's split function. Each cascade's box is snapped to whole
// texels, so that a moving camera does not make its shadow shimmer.
//
// Main thread only, inside the frame under the display lock.

#include "math/matrix.h"
#include "math/rect.h"

namespace ZR {

struct LightCone;

// Result bits of the light operations.
enum ShadowResult : Int {
  SHADOW_MADE = 1,    // a map was made
  SHADOW_CLOUDS = 4,  // directional: the clouds cast shadows too
};

constexpr Int ShadowViewsMax = 6;
constexpr Int ShadowConeArea = -1;  // the tile argument of a cone's view: tiles 0 to 3 as one square
extern const Int ShadowCascadeTile[ShadowViewsMax];  // {4, 5, 0, 1, 2, 3}

// One view: renders the shadow casters into its part of the atlas (tile t
// shrunk by shrink texels on every side; a directional view is first moved
// back by one texel of its size). flags bit 0: skipped (false) when its
// frustum misses the main view's; bit 1: the clouds' shadow is drawn into
// the cloud-shadow map as well.
Bool RenderShadowMap(Int tile, const Matrix& light_matrix, Int flags, Flt near, Flt far, const Vec2& size,
                     Int fov_mode, Int shrink);

// The views of one light (display shadow mode 1; otherwise nothing and 0).
// apply (deferred): the shadow is also resolved into the shadow target
// (`Renderer.rtShadow[0]`) and the light's volumetric glow drawn.
// Within a frame a sun's cascades are drawn once: asked again for the same
// direction, camera and count while the atlas still holds them (no other
// view drawn there since), they are used as they are.
Int RenderDirShadow(const Vec& dir, Bool apply, Int* cascades);
void ShadowCascadesKeep(Bool frame);  // true as a frame begins (nothing held yet), false as it ends
Int RenderPointShadow(Flt radius, const Vec& pos, Bool apply);
Int RenderConeShadow(const LightCone& cone, Bool apply);

void SetShadowMatrices();    // the current eye's (Renderer.eye) matrices to the shaders
void ShadowTargetsCreate();  // the shadow target of the current light: kind ONE, the depth target's size
void ShadowMatrixInit();     // the base clip-to-atlas matrix (renderer start-up)

// The current light's rectangle for the current eye (the eye's half of the
// view in stereo, cut at the centre line), recorded as that eye's; false
// when nothing of it is left, or the light has no rectangle.
Bool ShadowEyeRect();
struct ShadowEye {
  Bool visible;
  Rect rect;
};
extern ShadowEye ShadowEyes[2];

/******************************************************************************/
// What the light operations compute, for the shaders and for tests.

// Split i of n cascades as a fraction of the way from the view's near plane
// to the shadow range: 0 for i 0, 1 for i n, else the display's split
// function or the built-in curve.
Flt ShadowSplit(Int i, Int n);
// Texels a point or square light's faces give up on every side, and a
// cone's, for a light covering rect of the view.
Int ShadowShrinkPoint(const Rect& rect);
Int ShadowShrinkCone(const Rect& rect);

// The views of the light rendered last: their light matrices, viewports
// (atlas pixels) and world-to-atlas matrices ((u, v, depth, w) = (p, 1) x m).
struct ShadowView {
  Bool drawn;
  Matrix light;
  RectI rect;
  Matrix4 world_to_atlas;
};
extern ShadowView ShadowViews[ShadowViewsMax];
extern Int ShadowViewCount;

} // namespace ZR
