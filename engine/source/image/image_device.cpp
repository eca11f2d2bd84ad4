// The device side of images. The GPU layer is not part of the build yet:
// there is no device, so device images cannot be made or locked and only
// soft images exist.

#include "image/image.h"
#include "image/image_internal.h"

namespace ZR {

namespace ImagePrivate {
Int DeviceMaxTexSize() { return 0; }
Bool DevicePow2(Int kind) { return false; }
} // namespace ImagePrivate

Bool Image::deviceCreate(Int w, Int h, Int d, ImageType type, ImageMode mode, Int mips, Byte samples,
                         ImageType alt_type, IntVec2 alt_size) {
  return false;
}
void Image::deviceInfo() {}
Bool Image::deviceLock(LockMode lock, Int mip, Int face) { return false; }
void Image::deviceUnlock() {}
void Image::deviceEndLock() {}
void Image::deviceRelease() {}
Bool Image::createBackBuffer() {
  del();
  return false;
}

} // namespace ZR
