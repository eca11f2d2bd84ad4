#pragma once
// Small helpers shared by the image sources; not part of the interface.

#include <cmath>

#include "core/types.h"
#include "math/scalar.h"

namespace ZR::ImagePrivate {

// Floor and ceiling to Int; NaN and values past the Int range give the
// smallest Int, as the hardware conversion does, instead of an undefined one.
inline Int FloorInt(Flt x) {
  Flt f = std::floor(x);
  return (f > -2147483648.0f && f < 2147483648.0f) ? Int(f) : INT32_MIN;
}
inline Int CeilInt(Flt x) {
  Flt f = std::ceil(x);
  return (f > -2147483648.0f && f < 2147483648.0f) ? Int(f) : INT32_MIN;
}
inline Int TruncInt(Flt x) { return (x > -2147483648.0f && x < 2147483648.0f) ? Int(x) : INT32_MIN; }

// A tap coordinate brought inside 0..size - 1: clamped to the edge, or wrapped.
inline Int Edge(Int i, Int size, Bool clamp) { return clamp ? Clamp(i, 0, size - 1) : Mod(i, size); }

// What the display says about the device (image_device.cpp): the largest
// texture side (0: no limit known), and whether 2D (0), 3D (1) and cube (2)
// textures must have power-of-two sides.
Int DeviceMaxTexSize();
Bool DevicePow2(Int kind);

} // namespace ZR::ImagePrivate
