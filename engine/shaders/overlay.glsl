// The values of a mesh overlay's draw (part of common.glsl; the "Overlay"
// file reads them): [0] (x: the share of the overlay's depth drawn at full
// strength before it fades towards the ends, y: the fade of the draw, z, w
// unused), then the overlay's placement matrix as the engine keeps it
// (x axis, y axis, z axis, position: twelve floats over [1] to [3]).
#ifndef OVERLAY_GLSL
#define OVERLAY_GLSL

BUFFER(13) uniform OverlayParams_ {
  vec4 OverlayParams[4];
};

#endif
