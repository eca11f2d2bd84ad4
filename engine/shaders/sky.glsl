// The sky's and the fog's values (main shader), declared once for every
// source that reads them.
//
//   slot  buffer     bytes  parameters (offset)
//   15    Sky          224  SkyFracMulAdd vec2 (0), SkyDnsMulAdd vec2 (8), SkyDnsExp (16),
//                           SkyHorExp (20), SkyBoxBlend (24), SkyHorCol vec4 (32),
//                           SkySkyCol vec4 (48), SkyStarOrn 3 rows (64), SkySunHighlight
//                           vec2 (112), SkySunPos vec3 (128), FogColor_Density vec4 (144),
//                           LocalFogColor_Density vec4 (160), LocalFogInside (176),
//                           BehindBias (180), Volume (184), Sun vec3[3] (192, stride 16)
//
// "SkyFracMulAdd" fades scene pixels into the sky by their distance;
// "FogColor_Density" is the global fog (density 0: none). "Sun" holds the
// rays of one eye: (intensity, the sun in 0..1 target coordinates), the
// rays' colour. The local fog values, "BehindBias" and "Volume" belong to
// effects the engine keeps the names of but nothing draws.
#ifndef SKY_GLSL
#define SKY_GLSL

BUFFER(15) uniform Sky {
  vec2 SkyFracMulAdd;
  vec2 SkyDnsMulAdd;
  float SkyDnsExp;
  float SkyHorExp;
  float SkyBoxBlend;
  vec4 SkyHorCol;
  vec4 SkySkyCol;
  layout(row_major) mat3 SkyStarOrn;
  vec2 SkySunHighlight;
  vec3 SkySunPos;
  vec4 FogColor_Density;
  vec4 LocalFogColor_Density;
  float LocalFogInside;
  float BehindBias;
  float Volume;
  vec3 Sun[3];
};

// The fog's cover over a distance: what the transmittance (1 - density)
// per unit leaves out.
float FogCover(float dist) { return 1.0 - pow(1.0 - FogColor_Density.w, dist); }

#endif
