// What the mesh passes share: the constant buffers beside the view and the
// material, the G-buffer, and the varyings between the two mesh stages.
//
// Every constant buffer of the main shader and of the pass files, as GL lays
// it out (std140; byte offsets; row-major matrices are rows of four floats,
// the engine's `Matrix` uploaded transposed, so row r holds column r; an
// array element of a float or a vec3 takes 16 bytes). Binding: stage s, slot
// k is uniform block 16s + k.
//
//   slot  buffer          bytes  parameters (offset)
//   0     Frame              48  Coords vec4 (0), PixSize vec2 (16), Step float (24), RTSizeI vec2 (32),
//                                ImgSize vec2 (40)
//   1     Colors             64  Color vec4[4] (0)
//   2     Camera            128  MatrixProj mat4 (0), MatrixCam 3 rows (64), ClipPlane vec4 (112)
//   3     MatrixOC        12288  MatrixOC 256 x 3 rows (0, stride 48)
//   4     FontParams         16  FontShadow (0), FontContrast (4), FontShade (8), FontDepth (12)
//   5     VertexFog          32  VertexFogMulAdd vec2 (0), VertexFogColor vec3 (16)
//   6     MaterialParams     64  Material vec4[4] (0): the material's 64-byte block
//   7     MultiMaterials   1152  MultiMaterial0..3 float[18] (0, 288, 576, 864; stride 16)
//   8     MatrixVel        4096  MatrixVel vec3[256] (0, stride 16)
//   9     MeshDraw           48  Highlight vec4 (0), BendFactor vec4 (16), VtxSkinning (32),
//                                VtxHeightmap (36), AllowBackFlip (40)
//   10    Lights             64  AmbColor vec4 (0), Light_dir vec3[3] (16, stride 16)
//   11    Velocities         32  MatrixAngVel vec3 (0), MatrixAngVelCam vec3 (16)
//   12    ParticleFrames     16  ParticleFrames vec2 (0): a sprite sheet's columns and rows (particle.glsl)
//   13    OverlayParams      64  OverlayParams vec4[4] (0): a mesh overlay's draw (overlay.glsl)
//
// What they hold: "MatrixOC" element 0 the object of a single draw, i the
// instance i of an instanced one, or, skinned, 0 the root and i + 1 bone i
// ("VtxSkinning" 1 while more than one matrix is set); "MatrixVel" the same
// elements' velocities, which only fur reads: the bend of its hair in the
// object's (or the bone's) own axes, scaled to its x axis. "MatrixCam" turns
// view-space reflections into the world. "ClipPlane" (0, 0, 0, 1) clips
// nothing. "Highlight" is added to the colour of whatever draws; "AllowBackFlip"
// is 1 while the view is mirrored (front faces are then the back ones), else
// -1; "BendFactor" the four phases of the wind that bends grass and leaves;
// "VtxHeightmap", when not 0, the scale that turns a heightmap part's x and z
// into its texture coordinates. "Light_dir" is the directional light: 0 the
// direction towards it in view space, 1 its colour, 2 (volumetric amount,
// and two values of the lights); "AmbColor" the ambient light (rgb, 1 when no
// ambient occlusion darkens it). Only the main shader declares "Velocities".
//
// The images: "Col" (colour; its alpha is the alpha-test alpha and the
// height of parallax bumps), "Nrm" (specular, normal y, glow, normal x),
// "Det" (detail colour around one half), "Mac" (macro colour around one
// half, at a sixteenth of the texture coordinates), "Lum" (the light map, at
// the second texture coordinates), "Rfl" (a cube of the world's reflection);
// "Col1", "Nrm1" ... of the second and third blended material; "FurBase",
// "FurLayer" (fur density), "FurLight" (the frame's light, by pixel).
//
// The G-buffer that the deferred pass writes (render targets of the solid
// draw): 0 the colour (rgb; alpha the glow), 1 the view-space normal
// (rgb = normal / 2 + 1/2; alpha the specular), 3 the linear depth (view z)
// when it is bound. The normal target is cleared to a normal facing the
// camera, which is what parts without normals write.
#ifndef MESH_GLSL
#define MESH_GLSL

// A mesh source (MESH_SOURCE) declares the blocks of this file only with
// USE_COLORS, USE_MATRIX_VEL, USE_MESH_DRAW and USE_LIGHTS, and the
// varyings; every other source declares the blocks, but for the per-object
// ones in a pixel stage (below).

#if !defined(MESH_SOURCE) || defined(USE_COLORS)
BUFFER(1) uniform Colors {
  vec4 Color[4];  // 0 the batch colour (and the colour of outlines and tattoos), 1 its addend
};
#endif

// The per-object blocks, MatrixOC (view.glsl) and MatrixVel, change before
// every object draw. The software device copies a pixel stage's constant
// buffer whole (here 12 KB, 4 KB) into its frame whenever it changes, and
// keeps that binding after a pixel stage with fewer blocks takes over: one
// 2D draw made each later object draw several times dearer. No pixel stage
// of ours reads them, so a pixel stage declares them only when it asks for
// them (USE_MATRIX_OC, USE_MATRIX_VEL), as mesh sources do.
#if (!defined(MESH_SOURCE) && !defined(STAGE_PIXEL)) || defined(USE_MATRIX_VEL)
BUFFER(8) uniform MatrixVel_ {
  vec3 MatrixVel[256];
};
#endif

#if !defined(MESH_SOURCE) || defined(USE_MESH_DRAW)
BUFFER(9) uniform MeshDraw {
  vec4 Highlight;
  vec4 BendFactor;
  float VtxSkinning;
  float VtxHeightmap;
  float AllowBackFlip;
};
#endif

#if !defined(MESH_SOURCE) || defined(USE_LIGHTS)
BUFFER(10) uniform Lights {
  vec4 AmbColor;
  vec3 Light_dir[3];
};
#endif

#ifdef MESH_SOURCE
// The varyings: the view-space position always, the rest as the pass reads
// them: V_UV texture set 0, V_UV1 set 1, V_COL the vertex colour (white
// without one), V_NRM the normal, V_TAN the tangent and binormal, V_MTRL
// the weights of the blended materials; all in view space.
#ifdef STAGE_VERTEX
#define VARYING out
#else
#define VARYING in
#endif
layout(location = 0) VARYING vec3 v_view;
#ifdef V_UV
layout(location = 1) VARYING vec2 v_uv;
#endif
#ifdef V_UV1
layout(location = 2) VARYING vec2 v_uv1;
#endif
#ifdef V_COL
layout(location = 3) VARYING vec4 v_col;
#endif
#ifdef V_NRM
layout(location = 4) VARYING vec3 v_nrm;
#endif
#ifdef V_TAN
layout(location = 5) VARYING vec3 v_tan;
layout(location = 6) VARYING vec3 v_bin;
#endif
#ifdef V_MTRL
layout(location = 7) VARYING vec3 v_mtrl;
#endif
#undef VARYING
#endif

#if defined(STAGE_PIXEL) && defined(PASS_DEFERRED)
layout(location = 0) out vec4 gbuffer_color;
layout(location = 1) out vec4 gbuffer_normal;
layout(location = 3) out float gbuffer_depth;
#endif

#endif
