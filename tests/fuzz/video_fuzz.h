#pragma once
// What the video fuzz targets share: images kept as plain memory (the seam
// the images library fills), and a video played from a pak in memory.

#include <vector>

#include "app/video.h"
#include "app/video_seam.h"
#include "fuzz/fuzz.h"
#include "fuzz/pak_input.h"

namespace ZR::Fuzz {

// One image: its size and its bytes, rows of exactly its width.
struct MemoryPlane {
  Int w = 0, h = 0;
  std::vector<Byte> data;
};

inline MemoryPlane& Plane(const Image& image) {
  return *reinterpret_cast<MemoryPlane*>(const_cast<Image*>(&image));
}

inline void InstallMemoryPlanes() {
  VideoImageHooks& h = VideoImageHook;
  h.newImage = [] { return reinterpret_cast<Image*>(new MemoryPlane); };
  h.deleteImage = [](Image* image) { delete &Plane(*image); };
  h.size = [](const Image& image) { return IntVec2(Plane(image).w, Plane(image).h); };
  h.createPlane = [](Image& image, Int w, Int h) {
    Plane(image) = {w, h, std::vector<Byte>(size_t(w) * size_t(h))};
    return true;
  };
  h.lockWrite = [](Image& image, Int& pitch) {
    pitch = Plane(image).w;
    return Plane(image).data.data();
  };
  h.unlock = [](Image&) {};
}

// The bytes as a video of the pak set, played on a clock that steps by
// 0.1 s (loop set by the caller); everything global is restored after.
inline void PlayVideo(const Byte* data, size_t size, Bool loop) {
  if (size > (1 << 20)) return;
  InstallMemoryPlanes();
  {
    PakInput input(u"video", data, size);
    Video v;
    if (input.ok && v.create(Str(u"video"), loop))
      for (Int i = 0; i < 30 && v.update(i * 0.1f); i++) {}
  }
  VideoImageHook = VideoImageHooks{};
}

// A seed: the mode byte (bit 0: loop), then the video file.
inline void AddVideoSeed(Seeds& seeds, const char* name, Byte mode, std::vector<Byte> file) {
  file.insert(file.begin(), mode);
  seeds.add(name, file);
}

} // namespace ZR::Fuzz
