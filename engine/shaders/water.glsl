// The water's values (the "Water" shader group): the material's, the
// frame's and the plane's. All positions and directions in view space.
//
//   slot  buffer       parameters
//   15    WaterParams  the material: WaterCol, WaterDns (density, added
//                      cover), WaterScaleDif / Nrm / Bump (world units per
//                      repeat of the colour, normal and bump maps),
//                      WaterRgh_2, WaterSpc, WaterWave, WaterBumpDot (the
//                      bump map's height channel), WaterRfl, WaterRfr,
//                      WaterRfrRfl, WaterRflFake, WaterFresnelPow,
//                      WaterFresnelRough, WaterFresnelColor, WaterMaps
//                      (1 for each of the colour, normal, bump and
//                      reflection maps bound); the frame: WaterOfs,
//                      WaterFlow, WaterClamp (the part of the mirror image
//                      to read), WaterRflMulAdd, WaterYMulAdd (the plane's
//                      band of the screen), WaterPlnPos, WaterPlnNrm; under
//                      water: WaterUnder, WaterUnderRfr, WaterUnderCol0,
//                      WaterUnderCol1
#ifndef WATER_GLSL
#define WATER_GLSL

BUFFER(15) uniform WaterParams {
  vec4 WaterBumpDot;
  vec4 WaterRflMulAdd;
  vec4 WaterClamp;
  vec4 WaterMaps;
  vec3 WaterCol;
  float WaterScaleDif;
  vec3 WaterFresnelColor;
  float WaterScaleNrm;
  vec3 WaterPlnPos;
  float WaterScaleBump;
  vec3 WaterPlnNrm;
  float WaterRgh_2;
  vec3 WaterUnderCol0;
  float WaterRflFake;
  vec3 WaterUnderCol1;
  float WaterRfl;
  vec2 WaterDns;
  vec2 WaterOfs;
  vec2 WaterYMulAdd;
  float WaterRfr;
  float WaterRfrRfl;
  float WaterSpc;
  float WaterWave;
  float WaterFresnelPow;
  float WaterFresnelRough;
  float WaterFlow;
  float WaterUnder;
  float WaterUnderRfr;
};

// How much of what lies thick units behind the surface shows through it.
float WaterThrough(float thick) { return pow(1.0 - clamp(WaterDns.x, 0.0, 0.9999), thick) * (1.0 - WaterDns.y); }

// The surface's share of reflection at normal n seen along v (towards the eye).
float WaterFresnel(vec3 n, vec3 v) {
  float f = pow(1.0 - clamp(dot(n, v), 0.0, 1.0), WaterFresnelPow);
  return WaterRfl > 0.0 ? clamp(WaterRfl + (1.0 - WaterRfl) * f, 0.0, 1.0) : f * WaterRflFake;
}

#endif
