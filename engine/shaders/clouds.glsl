// The cloud layers' values, read by the layered clouds and by the flat
// sky's cloud techniques.
//
//   slot  buffer     bytes  parameters (offset)
//   12    LayeredClouds 144  CL 4 x 2 rows of vec4 (0, stride 32), LCScaleY (128),
//                           LCMaskContrast vec2 (136)
//
// Layer i: row 0 its colour, row 1 (scale, scale, offset); its image is
// "Col", "Col1", "Col2" or "Col3".
#ifndef CLOUDS_GLSL
#define CLOUDS_GLSL

BUFFER(12) uniform LayeredClouds {
  layout(row_major) mat4x2 CL[4];
  float LCScaleY;
  vec2 LCMaskContrast;
};

IMAGE(0) uniform sampler2D Col;
IMAGE(1) uniform sampler2D Col1;
IMAGE(2) uniform sampler2D Col2;
IMAGE(3) uniform sampler2D Col3;

vec4 LayerColor(int i) { return vec4(CL[i][0][0], CL[i][1][0], CL[i][2][0], CL[i][3][0]); }
vec4 LayerPlace(int i) { return vec4(CL[i][0][1], CL[i][1][1], CL[i][2][1], CL[i][3][1]); }

// The layers over a world direction, the last drawn first: colour and cover.
vec4 CloudLayers(vec3 dir, int layers) {
  vec3 d = normalize(vec3(dir.x, dir.y * LCScaleY, dir.z));
  vec2 plane = d.xz / max(d.y, 0.05);  // the layers lie on a plane above the camera
  vec4 sum = vec4(0.0);
  for (int i = layers - 1; i >= 0; i--) {
    vec4 place = LayerPlace(i);
    vec2 uv = plane / max(place.xy, vec2(0.0001)) + place.zw;
    vec4 c = i == 0 ? Sample(Col, 0, uv) : i == 1 ? Sample(Col1, 0, uv) : i == 2 ? Sample(Col2, 0, uv) : Sample(Col3, 0, uv);
    c *= LayerColor(i);
    // Thinning towards the horizon, gone where the plane stops (below it
    // the texture would only change with the bearing: vertical streaks).
    c.a *= clamp((d.y - 0.05) * 8.0, 0.0, 1.0);
    sum.rgb = mix(sum.rgb, c.rgb, c.a);
    sum.a = sum.a + c.a * (1.0 - sum.a);
  }
  return sum;
}

#endif
