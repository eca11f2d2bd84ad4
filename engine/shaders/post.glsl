// The post effects' values, set by the display's settings; declared by the
// main shader's bloom and by the "Hdr" and "Depth of Field" groups alike,
// so that a value set before a group loads is already in place.
//
//   slot  buffer       bytes  parameters (offset)
//   12    PostParams      64  BloomOriginal (0), BloomScale (4), BloomCut (8), BloomContrast
//                             vec2 (16), DofPower (24), DofZ (28), DofRange (32), HdrExposure
//                             (36), HdrContrast (40), HdrMaxDark (44), HdrMaxBright (48)
#ifndef POST_GLSL
#define POST_GLSL

BUFFER(12) uniform PostParams {
  float BloomOriginal;  // the source's weight in the bloomed image
  float BloomScale;     // the bright part's weight
  float BloomCut;       // what is cut off below the bright part (cut x scale)
  vec2 BloomContrast;   // contrast multiply-add around one half
  float DofPower;
  float DofZ;           // the focus distance
  float DofRange;       // how far around it stays sharp
  float HdrExposure;
  float HdrContrast;    // 1 / contrast
  float HdrMaxDark;
  float HdrMaxBright;
};

// A little noise of a pixel, a quarter of an 8-bit step either way, so that
// smooth gradients copied into 8 bits do not band.
vec3 Dither(vec2 pixel) {
  float n = fract(sin(dot(pixel, vec2(12.9898, 78.233))) * 43758.5453);
  return vec3((n - 0.5) / 255.0);
}

#endif
