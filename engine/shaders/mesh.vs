// The vertex stage of mesh parts in every pass file. What it reads of the
// technique's name comes as defines (the shader tool's pass files), so that
// names that differ only in what this stage does not read share its code:
//   SKIN    the part's bone indices and weights blend the bone matrices
//           while "VtxSkinning" is on; otherwise (and without SKIN) the
//           part's one matrix, or the instance's in an instanced draw
//   GROUP   1 grass: bends in the wind by its height above the object's
//           origin; 2 leaves: sway around their helper position; 3 as 2,
//           as far as the vertex's size says
//   FUR     a fur shell: pushed out along the normal by "Step" (times the
//           vertex's size with SIZE) and bent by "MatrixVel"
//   VCOLOR  the vertex colour goes to V_COL (else white)
// and the varyings of mesh.glsl.
#define MESH_SOURCE
#define USE_CAMERA
#define USE_MATRIX_OC
#if defined(SKIN) || defined(V_UV) || defined(GROUP) || defined(FUR)
#define USE_MESH_DRAW
#endif
#ifdef FUR
#define USE_FRAME
#define USE_MATRIX_VEL
#endif
#include "view.glsl"
#include "mesh.glsl"

layout(location = POSITION) in vec3 vtx_pos;
#if defined(V_NRM) || defined(FUR)
layout(location = NORMAL) in vec3 vtx_nrm;
#endif
#ifdef V_TAN
layout(location = TANGENT) in vec4 vtx_tan;   // packed: w is the handedness
layout(location = BINORMAL) in vec3 vtx_bin;  // absent (zero) when packed with the tangent
#endif
#if GROUP >= 2
layout(location = POSITION1) in vec3 vtx_helper;
#endif
#ifdef V_UV
layout(location = TEXCOORD0) in vec2 vtx_uv;
#endif
#ifdef V_UV1
layout(location = TEXCOORD1) in vec2 vtx_uv1;
#endif
#ifdef SKIN
layout(location = BLENDINDICES) in uvec4 vtx_bone;
layout(location = BLENDWEIGHT) in vec4 vtx_weight;
#endif
#if GROUP == 3 || defined(SIZE)
layout(location = PSIZE) in float vtx_size;
#endif
#ifdef V_MTRL
layout(location = COLOR0) in vec4 vtx_mtrl;
#endif
#ifdef VCOLOR
layout(location = COLOR1) in vec4 vtx_col;
#endif

#ifdef GROUP
// How far the wind moves a grass blade per unit of its height, and a leaf
// per unit of its distance from the helper position.
const float GrassBend = 0.1, LeafSway = 0.05;

vec3 Bend(vec3 pos, mat4x3 m) {
  vec3 origin = MatrixCam * vec4(m[3], 1.0);  // where the object stands in the world
#if GROUP == 1
  vec2 wave = sin(BendFactor.xy + (origin.xz + pos.xz) * 0.5);
  pos.xz += wave * (max(pos.y, 0.0) * GrassBend);
#else
  vec2 wave = sin(BendFactor.zw + (origin.xz + vtx_helper.xz) * 0.5);
  float reach = distance(pos, vtx_helper) * LeafSway;
#if GROUP == 3
  reach *= vtx_size;
#endif
  pos.xz += wave * reach;
#endif
  return pos;
}
#endif

void main() {
  vec3 pos = vtx_pos;
#ifdef SKIN
  mat4x3 m = MatrixOC[0];
  if (VtxSkinning > 0.0)
    m = MatrixOC[vtx_bone.x] * vtx_weight.x + MatrixOC[vtx_bone.y] * vtx_weight.y +
        MatrixOC[vtx_bone.z] * vtx_weight.z + MatrixOC[vtx_bone.w] * vtx_weight.w;
#else
  mat4x3 m = MatrixOC[gl_InstanceID];
#endif
#ifdef GROUP
  pos = Bend(pos, m);
#endif
#ifdef FUR
  // The hair bends further the further out the shell is ("Step" reaches 0.15).
#ifdef SKIN
  vec3 bend = MatrixVel[vtx_bone.x] * vtx_weight.x + MatrixVel[vtx_bone.y] * vtx_weight.y +
              MatrixVel[vtx_bone.z] * vtx_weight.z + MatrixVel[vtx_bone.w] * vtx_weight.w;
  if (VtxSkinning <= 0.0) bend = MatrixVel[0];
#else
  vec3 bend = MatrixVel[gl_InstanceID];
#endif
  float hair = Step;
#ifdef SIZE
  hair *= vtx_size;
#endif
  pos += (vtx_nrm + bend * (Step / 0.15)) * hair;
#endif
  vec3 view = m * vec4(pos, 1.0);
  gl_Position = MatrixProj * vec4(view, 1.0);
  v_view = view;
  mat3 turn = mat3(m);
#ifdef V_NRM
  v_nrm = turn * vtx_nrm;
#endif
#ifdef V_TAN
  vec3 binormal = vtx_bin;
  if (dot(binormal, binormal) < 1e-8) binormal = cross(vtx_nrm, vtx_tan.xyz) * (vtx_tan.w < 0.0 ? -1.0 : 1.0);
  v_tan = turn * vtx_tan.xyz;
  v_bin = turn * binormal;
#endif
#ifdef V_UV
  v_uv = VtxHeightmap != 0.0 ? vtx_pos.xz * VtxHeightmap : vtx_uv;
#endif
#ifdef V_UV1
  v_uv1 = vtx_uv1;
#endif
#ifdef V_COL
#ifdef VCOLOR
  v_col = vtx_col;
#else
  v_col = vec4(1.0);
#endif
#endif
#ifdef V_MTRL
  v_mtrl = vtx_mtrl.xyz;
#endif
}
