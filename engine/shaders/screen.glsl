// Passes over the screen that read the frame's targets: where a pixel of the
// bound target lies in view space, from the frame's linear depth ("Pos",
// view z) or a depth read with it.
//
//   slot  buffer     bytes  parameters (offset)
//   14    Viewport     192  Viewport vec2[12] (0, stride 16)
//
// "Viewport" holds twelve pairs of the active viewport (0 near and far; 8
// and 9 turn a texture coordinate of the target into view-space x and y:
// at depth 1 in perspective, as they are in an orthographic view).
#ifndef SCREEN_GLSL
#define SCREEN_GLSL

#include "view.glsl"

BUFFER(14) uniform Viewport_ {
  vec2 Viewport[12];
};

// The projection has depth in its w: a perspective view.
bool Perspective() { return (MatrixProj * vec4(0.0, 0.0, 1.0, 0.0)).w > 0.5; }

vec3 ViewPos(vec2 uv, float z) {
  vec2 xy = uv * Viewport[8] + Viewport[9];
  return vec3(Perspective() ? xy * z : xy, z);
}

// View z of a depth-buffer value d (0 near .. 1 far) under the projection.
float LinearZ(float d) {
  float b = (MatrixProj * vec4(0.0, 0.0, 0.0, 1.0)).z;       // depth at z 0
  float a = (MatrixProj * vec4(0.0, 0.0, 1.0, 1.0)).z - b;   // per unit of z
  return Perspective() ? b / (d - a) : (d - b) / a;
}

#endif
