#pragma once
// What drawing tests check after a draw besides its pixels: the GL error
// flag (read, which clears it) and NaNs in what a float target holds.

#include <gtest/gtest.h>

#include <cmath>

#include "gl_raw.h"
#include "image/image.h"

namespace ZR::GlPeer {

inline UInt GlError() {
  MutexLocker lock(DisplayLock);
  return Gl<PFNGLGETERRORPROC>("glGetError")();
}

inline Bool HasNan(const Image& img) {
  EXPECT_TRUE(img.lockRead());
  Bool nan = false;
  for (Int y = 0; y < img.h(); y++)
    for (Int x = 0; x < img.w(); x++) {
      Vec4 p = img.floatColor(x, y);
      nan |= std::isnan(p.x) || std::isnan(p.y) || std::isnan(p.z) || std::isnan(p.w);
    }
  img.unlock();
  return nan;
}

} // namespace ZR::GlPeer
