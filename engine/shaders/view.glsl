// The view (part of common.glsl): the bound target, the projection and the
// camera, and the object matrices. A mesh source (MESH_SOURCE) declares
// only the blocks it asks for (USE_FRAME, USE_CAMERA, USE_MATRIX_OC), since
// a technique binds every block its code declares; every other source
// declares them all, but for the object matrices in a pixel stage (see
// mesh.glsl on the per-object blocks). Layouts: mesh.glsl.
#ifndef VIEW_GLSL
#define VIEW_GLSL

#if !defined(MESH_SOURCE) || defined(USE_FRAME)
BUFFER(0) uniform Frame {
  vec4 Coords;    // screen units to clip space: xy scale, zw offset
  vec2 PixSize;   // 1 / the drawn image's size in texels
  float Step;     // the alpha of fades and copies; the height of a fur shell; a laser's sharpness
  vec2 RTSizeI;   // the bound target's size in pixels
  vec2 ImgSize;   // the drawn image's texture size in texels (filtered draws)
};
#endif

#if !defined(MESH_SOURCE) || defined(USE_CAMERA)
BUFFER(2) uniform Camera {
  layout(row_major) mat4 MatrixProj;   // view space to clip space
  layout(row_major) mat4x3 MatrixCam;  // view space to the world: the camera's matrix
  vec4 ClipPlane;                      // view space (normal, distance); points below it are clipped
};
#endif

#if (!defined(MESH_SOURCE) && !defined(STAGE_PIXEL)) || defined(USE_MATRIX_OC)
// GLSL reserves a block's name: the underscore keeps the buffer's name free
// for its one parameter, and the shader tool drops it ("MatrixOC").
BUFFER(3) uniform MatrixOC_ {
  layout(row_major) mat4x3 MatrixOC[256];  // object to view space; 0 for single draws, i + 1 bone i
};
#endif

#endif
