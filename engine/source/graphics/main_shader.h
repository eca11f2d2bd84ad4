#pragma once
// The main shader: the one shader file that stays loaded, "Main", with every
// texture input, parameter and technique that engine code uses bound by name
// once, so that the renderer, the batcher, 2D drawing, fonts, particles and
// the default shader selection read pointers instead of looking names up
// while drawing. Effects load their own files on first need through their
// groups (owned by the renderer), and fur draws shells of 47 layer images.
//
// `create` checks every required name first and stops with one text listing
// all that the file lacks.

#include "core/str.h"
#include "graphics/shader.h"

namespace ZR {

class Image;

// A technique name pattern: alternatives in braces, each brace one array
// dimension in order ("Draw3DTex{,AT}{,F}" names Draw3DTex, Draw3DTexF,
// Draw3DTexAT, Draw3DTexATF into [2][2]). Braces q and m (when set) are
// never both non-empty: those names do not exist.
struct ShaderNames {
  CChar8* pattern;
  Bool required;
  Int q = -1, m = -1;
};
// Calls name(i, text) for every name of the pattern, i its index in the array.
void ShaderNamesExpand(const ShaderNames& names, void (*name)(Int i, CChar8* text, Ptr user), Ptr user);

class MainShaderClass {
 public:
  Str path;                 // the shader folder, ending in a backslash
  ShaderFile* main = nullptr;

  struct Images {
    ShaderImage *Col, *Col1, *Col2, *Col3, *ColMS, *Nrm, *Nrm1, *Nrm2, *Nrm3, *NrmMS, *Det, *Det1, *Det2, *Det3, *Mac,
        *Mac1, *Mac2, *Mac3, *Rfl, *Pos, *DepthMS, *Lum, *LumMS, *ShdMap, *ShdMap1, *Cub, *Vol, *Vol1;
  } images{};

  struct Params {
    ShaderParam *PixSize, *ImgSize, *RTSizeI, *Coords, *Viewport, *MatrixAngVelCam, *MatrixAngVel, *MatrixVel,
        *MatrixVel0, *MatrixOC, *MatrixOC0, *MatrixCam, *MatrixProj, *ClipPlane, *Material, *MultiMaterial[4],
        *Light_dir, *Light_point, *Light_sqr, *Light_cone, *Step, *Color[4], *BehindBias, *AllowBackFlip,
        *VtxSkinning, *VtxHeightmap, *FontShadow, *FontContrast, *FontShade, *FontDepth, *LightMapScale,
        *LightMapColAdd, *LightMapSpecular, *BendFactor, *Volume, *Sun, *SkyFracMulAdd, *SkyDnsMulAdd, *SkyDnsExp,
        *SkyHorExp, *SkyBoxBlend, *SkyHorCol, *SkySkyCol, *SkyStarOrn, *SkySunHighlight, *SkySunPos,
        *FogColor_Density, *LocalFogColor_Density, *LocalFogInside, *VertexFogMulAdd, *VertexFogColor,
        *ShdStencilVec, *ShdStencilRange, *ShdJitterDir, *ShdJitter, *ShdRange, *ShdRangeMulAdd, *ShdOpacity,
        *ShdStep[6], *ShdMatrix, *ShdMatrix4[6], *ParticleFrames, *DecalParams, *OverlayParams;
  } params{};

  struct Techs {
    // fog volumes
    ShaderTech *FogBox[3], *FogHgt[3], *FogBall[3], *Volume[3];
    // 2D and 3D primitives
    ShaderTech *Draw2DFlat, *Draw3DFlat, *Draw2DCol, *Draw3DCol, *Draw2DTex, *Draw2DTexC, *Draw2DTexCol;
    ShaderTech *Draw3DTex[2][2], *Draw3DTexCol[2][2];  // [alpha test][fog]
    // texture views
    ShaderTech *DrawTexX, *DrawTexZ, *DrawTexW, *DrawTexXC, *DrawTexWC, *DrawTexXCD, *DrawTexWCD, *DrawTexNrm,
        *DrawTexHQ, *DrawTexHQC, *DrawTexHQ1, *DrawTexHQD, *DrawTexHQRGB, *DrawTexHQRGBD;
    // basic
    ShaderTech *DrawMask, *DrawCubeFace, *Font, *FontD, *Laser, *LaserN, *Simple, *SetCol, *Draw, *DrawC, *DrawA;
    ShaderTech *DrawMs1, *DrawMsN, *DrawMsM;
    // blur
    ShaderTech *BlurX[2], *BlurY[2], *BlurX_X, *BlurX_W, *BlurY_X, *BlurY_W, *MaxX, *MaxY;
    // colour and screen
    ShaderTech *ColTrans, *ColTransHB, *ColTransHSB, *Ripple, *RippleF, *Titles, *Fade;
    // outlines
    ShaderTech *Outline, *OutlineDS, *OutlineClip, *OutlineApply, *EdgeDetect, *EdgeDetectApply, *Dither, *DitherC;
    // depth
    ShaderTech *LinearizeDepth[2][3], *RebuildDepth[2], *ResolveDepth, *SetDepth;
    // edge masks
    ShaderTech *EdgeMaskCol, *EdgeMaskNrm, *EdgeMaskDepth, *ClearSkyVel, *Combine, *CombineSS, *CombineSSAlpha,
        *CombineMS;
    // sun and sky
    ShaderTech *SunRaysPre, *SunRaysH, *SunRays, *SkyTF[2][2], *SkyT[2][3], *SkyAF[2][2][2], *SkyA[2][2][2][3];
    // fog
    ShaderTech *Fog, *FogN, *FogM;
    // shadows
    ShaderTech *ShdDir[6][2][2], *ShdPnt[2], *ShdCone[2], *ShdStencilDir, *ShdStencilDirS, *ShdStencilPnt,
        *ShdStencilPntS, *ShdBlur[2];
    // coloured light
    ShaderTech* ColLight[3][2][2];
    // anti-aliasing
    ShaderTech *SMAAEdgeColor, *SMAABlend, *SMAA, *MLAAEdge, *MLAABlend, *MLAA, *FXAA;
    // particles
    ShaderTech *ParticleDraw, *Bilb, *ParticleTex[2][2][3][2];
    // bloom
    ShaderTech *BloomDS[2][2][2], *Bloom[2];
  } techs{};

  // Indexed by the presence of each letter: [S][Q][M], the cone [S][Q][I][M].
  struct Lights {
    ShaderTech *LightDir[2][2][2], *LightPnt[2][2][2], *LightSqr[2][2][2], *LightCone[2][2][2][2];
  } lights{};

  struct Fur {
    const Image* images[48] = {};  // counted references of the image cache
    Bool loaded = false;
    ShaderImage *FurBase = nullptr, *FurLayer = nullptr, *FurLight = nullptr;
  } fur;

  void create();  // the folder, "Main" and every binding; fatal when a required name is missing
  void del();     // forgets every binding and deletes every file of the "Shader" cache
  ShaderTech* getTech(const Str8& name);
  ShaderTech* findTech(const Str8& name);
  void setShadowMapImage();  // "ShdMap": the renderer's shadow map
  void setFurLightImage();   // "FurLight": the renderer's light image

  // Fur: the 48 layer images, the set-up when fur drawing starts, and the
  // shells of one part drawn with technique t (its index count, its matrix).
  void furLoadImages();
  void furSetup();
  void furDraw(ShaderTech& t, Int indexes, const Matrix& m);

  // Every name `create` requires: techniques, then parameters.
  static void RequiredNames(Memc<Str8>& techs, Memc<Str8>& params);
};
extern MainShaderClass MainShader;

// Draws with the main shader's techniques: "SetCol" (colour over rect, or
// the viewport), "DrawC" (image tinted by color, plus color_add) and "Draw".
void DrawSetCol(const Vec4& color, const Rect* rect = nullptr);
void DrawColored(const Image* image, const Color& color, const Color& color_add, const Rect* rect = nullptr);
void DrawImage(const Image* image, const Rect* rect = nullptr);

// Puts the shader runtime's steps into the display's start-up and shut
// (samplers, bind caches, the main shader, vertex formats, index buffers and
// the batcher) and its services to the display state (sampler restore,
// pixel images, "ClipPlane"). Without main_shader the display starts without
// "Main": the batcher then has no techniques and draws nothing.
void InstallShaderSteps(Bool main_shader = true);

/******************************************************************************/
// Effect shader groups. The renderer owns one of each and calls `load`
// before the effect's first use: the first call takes the group's file from
// the "Shader" cache (required) and binds its names; later calls do nothing.

struct EffectShaders {
  ShaderFile* shader = nullptr;
};

struct AmbientOcclusionShaders : EffectShaders {
  ShaderTech *AO[4][2][2] = {}, *AOBlur[3] = {};  // [level][J][N]
  void load();
};
struct DepthOfFieldShaders : EffectShaders {
  ShaderTech *DofDS = nullptr, *DofDSH = nullptr, *DofDSC = nullptr, *DofDSHC = nullptr, *DofCopy = nullptr,
             *DofBX = nullptr, *DofBY = nullptr, *DofBXH = nullptr, *DofBYH = nullptr, *Dof = nullptr, *DofD = nullptr;
  void load();
};
struct HdrShaders : EffectShaders {
  ShaderTech *HdrDS0[2] = {}, *HdrDS1 = nullptr, *HdrUpdate = nullptr, *Hdr = nullptr;
  void load();
};
struct LayeredCloudsShaders : EffectShaders {
  ShaderParam* CL[4] = {};
  ShaderTech* Clouds[4][2][2] = {};  // [layers - 1][B][M]
  void load();
};
struct MotionBlurShaders : EffectShaders {
  ShaderTech *MtnExplosion = nullptr, *MBlurConvert = nullptr, *MBlurConvertC = nullptr, *MBlurConvertH = nullptr,
             *MBlurConvertHC = nullptr, *OverlapX = nullptr, *OverlapY = nullptr, *OverlapXH = nullptr,
             *OverlapYH = nullptr, *LeakRemove = nullptr, *LeakRemoveH = nullptr, *LeakRemoveC = nullptr,
             *LeakRemoveHC = nullptr, *MBlur[2][2][2] = {};
  void load();
};
struct VolumetricCloudsShaders : EffectShaders {
  void load();
};
struct VolumetricLightsShaders : EffectShaders {
  ShaderParam* Light_point_range = nullptr;
  ShaderTech *VolDir[6][2] = {}, *VolPnt = nullptr, *VolSqr = nullptr, *VolCone = nullptr, *Volumetric = nullptr,
             *VolumetricA = nullptr;
  void load();
};
struct WaterShaders : EffectShaders {
  ShaderTech *Lake[2] = {}, *River[2] = {}, *Ocean[2] = {};  // [F]
  ShaderTech *LakeL[7][2][2] = {}, *RiverL[7][2][2] = {}, *OceanL[7][2][2] = {};  // [shadow maps][S][F]
  ShaderTech *Apply[2][2] = {}, *Under[2] = {};  // [R][D], [R]
  // A deferred light on the water's surface: its shadow resolved there
  // ([cascades - 1]), and the light ([shadowed]).
  ShaderTech *ShdDir[6] = {}, *ShdPnt = nullptr, *ShdCone = nullptr;
  ShaderTech *LightDir[2] = {}, *LightPnt[2] = {}, *LightSqr[2] = {}, *LightCone[2] = {};
  void load();
};

} // namespace ZR
