// The main shader's constant buffers, declared once for every source that
// includes them, so that each is laid out alike wherever it is used. GL
// keeps every std140 block a source declares, used or not, so sources that
// need only some of them include those files alone. Every block's layout is
// drawn at the top of mesh.glsl.
#ifndef COMMON_GLSL
#define COMMON_GLSL

#include "view.glsl"

BUFFER(4) uniform FontParams {
  float FontShadow, FontContrast, FontShade, FontDepth;
};

BUFFER(5) uniform VertexFog {
  vec2 VertexFogMulAdd;  // fog = distance * x + y
  vec3 VertexFogColor;
};

#include "material.glsl"
#include "mesh.glsl"
#include "overlay.glsl"

// Velocities for motion blur, which no technique draws yet: the object's
// and the camera's angular velocity, in view space.
BUFFER(11) uniform Velocities {
  vec3 MatrixAngVel;
  vec3 MatrixAngVelCam;
};

#endif
