// The lights and their shadows, for every source that lights a surface:
// the forward and lit-blend mesh passes (mesh.ps) and the deferred light
// passes (light.ps), so that both light alike. All in view space.
//
//   slot  buffer        bytes  parameters (offset)
//   12    LightBlocks     272  Light_point vec3[3] (0), Light_sqr vec3[3] (48), Light_cone vec3[7] (96),
//                              LightMapColAdd vec4 (208), LightMapScale (224), LightMapSpecular (228)
//   13    Shadows         560  ShdMatrix4 mat4[6] (0), ShdMatrix 3 rows (384), ShdStep float[6] (432, stride 16),
//                              ShdOpacity vec2 (528), ShdRangeMulAdd vec2 (536), ShdRange (544)
//
// The light blocks (the renderer's records; "Light_dir" is in "Lights" of
// mesh.glsl):
//   Light_dir    0 the direction towards the light, 1 colour, 2 (glow, its
//                exponent, its steam)
//   Light_point  0 (power, glow x shadow opacity, glow limit), 1 position,
//                2 colour; it reaches Sqrt(power x 31.874998)
//   Light_sqr    0 (range, glow x shadow opacity, glow limit), 1 position, 2 colour
//   Light_cone   0 apex, 1 axis, 2 colour, 3 (half-size per unit of height,
//                range, glow x shadow opacity), 4 (-1 / falloff, 1 / falloff,
//                glow limit), 5 up, 6 right
//   LightMap...  a cone's light map ("Col1"): its colour times the scale
//                plus the colour added, and the specular it lets through
//
// The shadows: "ShdMatrix4[i]" takes a view-space point to the atlas "ShdMap"
// (u, v, depth, w; divide by w) for cascade i, the cube face of tile i
// (+x, -x, +y, -y, +z, -z) or the cone; "ShdMatrix" to the point light's
// position in world axes (which face). Cascade i ends at view depth
// "ShdStep[i]". "ShdOpacity" (o, 1 - o) lightens the shadow, and
// "ShdRangeMulAdd" fades it out with the squared distance.
//
// Switches: LIGHT_DIR, LIGHT_POINT, LIGHT_SQR or LIGHT_CONE (CONE_MAP its
// light map), and the shadow: SHADOW_DIR (the cascade count), SHADOW_POINT
// or SHADOW_CONE. A mesh source (MESH_SOURCE) declares the blocks only
// with USE_LIGHT_BLOCKS and USE_SHADOWS.
#ifndef LIGHT_GLSL
#define LIGHT_GLSL

#if !defined(MESH_SOURCE) || defined(USE_LIGHT_BLOCKS)
BUFFER(12) uniform LightBlocks {
  vec3 Light_point[3];
  vec3 Light_sqr[3];
  vec3 Light_cone[7];
  vec4 LightMapColAdd;
  float LightMapScale;
  float LightMapSpecular;
};
#endif

#if !defined(MESH_SOURCE) || defined(USE_SHADOWS)
BUFFER(13) uniform Shadows {
  layout(row_major) mat4 ShdMatrix4[6];
  layout(row_major) mat4x3 ShdMatrix;
  float ShdStep[6];
  vec2 ShdOpacity;
  vec2 ShdRangeMulAdd;
  float ShdRange;
  vec2 ShdJitter, ShdJitterDir;  // sub-texel offsets of the point and cone maps, and of the cascades (0 here)
};
#endif

/******************************************************************************/
// The light arriving at a point: its colour (0 outside its reach) and the
// direction towards it.

const float PointCut = 1.0 / 31.874998;  // a point light's strength where its reach ends

#if defined(LIGHT_DIR)
vec3 LightAt(vec3 p, out vec3 l) {
  l = Light_dir[0];
  return Light_dir[1];
}
#elif defined(LIGHT_POINT)
vec3 LightAt(vec3 p, out vec3 l) {
  vec3 d = Light_point[1] - p;
  float d2 = max(dot(d, d), 1e-8);
  l = d * inversesqrt(d2);
  return Light_point[2] * max(Light_point[0].x / d2 - PointCut, 0.0);
}
#elif defined(LIGHT_SQR)
vec3 LightAt(vec3 p, out vec3 l) {
  vec3 d = Light_sqr[1] - p;
  float dist = length(d);
  l = d / max(dist, 1e-6);
  float s = clamp(1.0 - dist / Light_sqr[0].x, 0.0, 1.0);
  return Light_sqr[2] * (s * s);
}
#elif defined(LIGHT_CONE)
// Where in the cone's square p lies: x and y -1..1 across it, z along it
// (0 outside).
vec3 ConeSpot(vec3 p) {
  vec3 d = p - Light_cone[0];
  float z = dot(d, Light_cone[1]);
  if (z <= 0.0) return vec3(0.0);
  vec2 across = vec2(dot(d, Light_cone[6]), dot(d, Light_cone[5])) / (z * Light_cone[3].x);
  return vec3(across, z);
}
vec3 LightAt(vec3 p, out vec3 l) {
  vec3 d = p - Light_cone[0];
  l = -d / max(length(d), 1e-6);
  vec3 spot = ConeSpot(p);
  float edge = max(abs(spot.x), abs(spot.y));
  if (spot.z <= 0.0 || edge >= 1.0) return vec3(0.0);
  float dim = clamp(edge * Light_cone[4].x + Light_cone[4].y, 0.0, 1.0);  // (1 - edge) / falloff
  float s = clamp(1.0 - length(d) / Light_cone[3].y, 0.0, 1.0);
  vec3 c = Light_cone[2] * (dim * s * s);
#ifdef CONE_MAP
  c *= Sample(Col1, 0, spot.xy * vec2(0.5, -0.5) + 0.5).rgb * LightMapScale + LightMapColAdd.rgb;
#endif
  return c;
}
#endif

// Diffuse and specular of a surface with normal n (towards the viewer) and
// specular amount spec under a light of colour c from direction l:
// rgb the diffuse light, a the specular's strength (grey).
vec4 Shade(vec3 p, vec3 n, float spec, vec3 c, vec3 l) {
  float lambert = max(dot(n, l), 0.0);
  vec3 h = normalize(l - normalize(p));
  float highlight = lambert > 0.0 ? pow(max(dot(n, h), 0.0), 32.0) * spec : 0.0;
#ifdef CONE_MAP
  highlight *= LightMapSpecular;
#endif
  return vec4(c * lambert, dot(c, vec3(0.3333333)) * highlight);
}

/******************************************************************************/
// Shadows: 1 lit .. 0 shadowed, at view-space point p.

#if defined(SHADOW_DIR) || defined(SHADOW_POINT) || defined(SHADOW_CONE)
IMAGE(17) uniform sampler2DShadow ShdMap;

// The atlas position of p in view i, compared (the sampler filters 2 x 2).
float ShadowIn(int i, vec3 p) {
  vec4 a = ShdMatrix4[i] * vec4(p, 1.0);
  a.xyz /= a.w;
  return SampleCmp(ShdMap, 4, a.xyz);
}

#ifdef SHADOW_DIR
// The first cascade that reaches p's depth.
int ShadowCascade(vec3 p) {
  int i = 0;
  while (i < SHADOW_DIR - 1 && p.z >= ShdStep[i]) i++;
  return i;
}
#endif

float ShadowAt(vec3 p) {
  float s = 1.0;
#if defined(SHADOW_DIR)
  if (p.z < ShdStep[SHADOW_DIR - 1]) s = ShadowIn(ShadowCascade(p), p);
#elif defined(SHADOW_POINT)
  vec3 d = ShdMatrix * vec4(p, 1.0);
  vec3 a = abs(d);
  int face = a.x >= a.y && a.x >= a.z ? (d.x > 0.0 ? 0 : 1) : a.y >= a.z ? (d.y > 0.0 ? 2 : 3) : (d.z > 0.0 ? 4 : 5);
  s = ShadowIn(face, p);
#else
  vec4 a = ShdMatrix4[0] * vec4(p, 1.0);
  if (a.w > 0.0) s = ShadowIn(0, p);
#endif
  s = mix(s, 1.0, clamp(dot(p, p) * ShdRangeMulAdd.x + ShdRangeMulAdd.y, 0.0, 1.0));
  return s * ShdOpacity.x + ShdOpacity.y;
}
#endif

#endif
