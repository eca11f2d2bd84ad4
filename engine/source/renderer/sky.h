#pragma once
// The sky and the atmosphere: four global settings objects the zone's
// environment sets and the frame draws at fixed points.
//
//   Sky      an atmospheric sky from a horizon and a zenith colour (with
//            optional stars), or one or two blended skybox images, on the
//            inside of a sphere around the camera; scene pixels fade into it
//            from `frac` of the view range on ("SkyFracMulAdd")
//   Sun      a textured disc that also lights the scene as a directional
//            light, with light shafts around it on screen (the sun rays);
//            `Astros` holds further discs of the same kind
//   Fog      a global depth fog, drawn before the sky or, with `affectSky`,
//            after it
//
// Each setter keeps its value and pushes the matching shader value at once,
// but only when the value changed and the loaded main shader declares it; a
// value set before the shader exists is pushed by `Sky.create`.
//
// The frame calls, in order: `Fog.draw(false)`, `Sky.draw`, `DrawAstros`,
// the clouds, `Fog.draw(true)` (the sky stage), and later `SunDrawRays`.
// `InstallSkyStages` puts them into the renderer's stages.
//
// Sections: sky | suns | fog | frame calls

#include "core/mem_c.h"
#include "graphics/shader.h"
#include "image/image.h"
#include "math/color.h"
#include "math/matrix.h"
#include "mesh/mesh_render.h"

namespace ZR {

/******************************************************************************/
// Sky

class SkyClass {
 public:
  Bool on = false;
  Flt frac = 0.8f;         // of the view range, where the scene starts to fade into the sky
  Flt density = 1;         // atmospheric density ("SkyDnsExp", "SkyDnsMulAdd")
  Flt horizonExp = 4;      // "SkyHorExp"
  Flt boxBlend = 0.5f;     // of two skyboxes ("SkyBoxBlend")
  Vec4 horizonColor{0.4f, 0.48f, 0.64f, 1};   // "SkyHorCol"
  Vec4 skyColor{0.27f, 0.34f, 0.49f, 0.9f};   // "SkySkyCol"; alpha below 0.992 lets stars through
  Matrix3 starOrientation;                    // "SkyStarOrn"
  MeshRender mesh;         // the sphere, inside out
  ImagePtr skybox[2];
  ImagePtr stars;

  SkyClass();

  void clear();
  void setAtmospheric();
  void setSkybox(const ImagePtr& image);  // on when the image exists; the second box released
  void setFrac(Flt frac);                 // 0.0002..1
  void setDensity(Flt density);           // smallest normal float..1
  void setHorizonExp(Flt exp);            // at least the smallest normal float
  void setHorizonColor(const Vec4& color);
  void setSkyColor(const Vec4& color);
  void setBoxBlend(Flt blend);
  void setStars(const ImagePtr& image);
  void setStarOrientation(const Matrix3& orn);  // pushed on every call

  void create();  // every value pushed, the sphere built
  void del();
  void draw();
  // "SkyFracMulAdd" for scene shaders: 1 where the sky starts, 0 at the
  // view range; (0, 1) without a sky.
  void setFracParams();

  // The technique draw() uses and the second one drawn first under the
  // stencil (multisampled targets), null when missing; for tests as well.
  struct Techs {
    ShaderTech* main = nullptr;
    ShaderTech* second = nullptr;
    Str8 name;  // of main
  };
  Techs techs() const;
};

/******************************************************************************/
// Suns

// One disc: drawn and lighting only with an image.
struct Astro {
  Bool draw = true;
  Bool blend = true;       // alpha blended (AlphaMode::BlendFactor), else additive (AddFactor)
  Byte glow = 0;           // written into the blend factor's alpha
  Flt size = 0.15f;        // of the view range
  Vec pos{-0.5773503f, 0.5773503f, -0.5773503f};  // unit direction towards the disc
  Color color{255, 255, 255, 255};
  ImagePtr image;
  Vec lightColor{0, 0, 0};
  Flt lightVol = 0, lightVolExponent = 1, lightVolSteam = 0.5f;  // passed to the light as they are
};
template <> struct IsRelocatable<Astro> : std::true_type {};

class SunClass : public Astro {
 public:
  Vec2 highlight{0.1f, 0.07f};  // "SkySunHighlight"
  Int raysMode = 2;             // 0 none, 1 from the depth, 2 from the prepared occlusion image
  Bool raysSoft = false;
  Byte raysRes = 2;             // the rays' buffer as a right shift of the screen (at most 2; 0 straight on screen)
  Vec raysColor{0.1f, 0.1f, 0.1f};
  Int raysState = 0;            // this frame: 0 none, 1 depth rays, 2 occlusion-image rays
  Vec2 raysScreenPos{0, 0};     // this frame: the sun on screen

  SunClass();
};

extern SkyClass Sky;
extern SunClass Sun;
extern Memc<Astro> Astros;
extern Bool AstrosDraw;  // the sun, the astros, their lights and the rays

// The directional lights of the sun and the astros that draw (in the
// preparing mode).
void AstrosAddLights();
void DrawAstros();
// Once a frame: whether and how the rays draw, and where the sun is on screen.
void SunUpdateRays();
// The sun-ray mask ("SunRaysMask": 1 where the sky shows) into the
// renderer's mask slot, once a frame, for the occlusion-image rays.
void SunMaskBegin();
void SunDrawRays();
// The fog's transmittance over the view range that the rays pass through
// when the fog covers the sky: (1 - density)^range, the law "Fog" applies.
Flt SunRaysFogFactor();

/******************************************************************************/
// Fog

class FogClass {
 public:
  Bool on = false;  // the fog is drawn (the method `draw` draws it)
  Bool affectSky = false;
  Flt density = 0.02f;
  Vec color{0.5f, 0.5f, 0.5f};

  // Drawn by the call whose pass matches affectSky; without fog (or "Fog")
  // "FogColor_Density" = 0, which turns fog off in every other shader.
  void draw(Bool affect_sky_pass);
};
extern FogClass Fog;

/******************************************************************************/
// Frame calls

// The sky stage (fog, sky, suns, clouds, fog), the sun rays, the sky's
// fraction values and the suns' lights into the renderer's stages.
void InstallSkyStages();

} // namespace ZR
