// The material blocks (part of common.glsl). A mesh source (MESH_SOURCE)
// declares them only with USE_MATERIAL and USE_MULTI_MATERIALS.
#ifndef MATERIAL_GLSL
#define MATERIAL_GLSL

// The bound material: its 64-byte parameter block (colour; ambient and
// specular; extra, glow, normal and bump; texture scale, detail scale,
// detail power and reflection), and the blocks of the four materials of a
// blended part (18 floats each: colour, the normal image's multiply and add
// vectors, texture and detail scales, detail power and offset, bump, macro).
#if !defined(MESH_SOURCE) || defined(USE_MATERIAL)
BUFFER(6) uniform MaterialParams {
  vec4 Material[4];
};
#endif

#if !defined(MESH_SOURCE) || defined(USE_MULTI_MATERIALS)
BUFFER(7) uniform MultiMaterials {
  float MultiMaterial0[18], MultiMaterial1[18], MultiMaterial2[18], MultiMaterial3[18];
};
#endif

#endif
