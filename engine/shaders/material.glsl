// The material blocks (part of common.glsl).
#ifndef MATERIAL_GLSL
#define MATERIAL_GLSL

// The bound material: its 64-byte parameter block (colour; ambient and
// specular; extra, glow, normal and bump; texture scale, detail scale,
// detail power and reflection), and the blocks of the four materials of a
// blended part (18 floats each: colour, the normal image's multiply and add
// vectors, texture and detail scales, detail power and offset, bump, macro).
BUFFER(6) uniform MaterialParams {
  vec4 Material[4];
};

BUFFER(7) uniform MultiMaterials {
  float MultiMaterial0[18], MultiMaterial1[18], MultiMaterial2[18], MultiMaterial3[18];
};

#endif
