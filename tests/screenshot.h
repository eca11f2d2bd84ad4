#pragma once
// A drawn frame saved for a reviewer to look at: the image's first level as
// screenshots/<folder>/<name>.png in the build folder (BuildPath).
// A drawn target is saved opaque: its alpha is glow or coverage, which
// would hide what was drawn.

#include <filesystem>
#include <string>

#include "build_paths.h"
#include "core/str.h"
#include "image/image.h"

namespace ZR {

inline Bool SaveScreenshot(const Image& image, CChar8* folder, CChar8* name) {
  std::string dir = BuildPath() + "/screenshots/" + folder;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return image.exportFile(FromUtf8((dir + "/" + name + ".png").c_str()));
}

inline Bool SaveOpaqueScreenshot(const Image& target, CChar8* folder, CChar8* name) {
  Image soft;
  if (!target.copyTry(soft, -1, -1, -1, ImageType::R8G8B8, Int(ImageMode::Soft), 1)) return false;
  return SaveScreenshot(soft, folder, name);
}

} // namespace ZR
