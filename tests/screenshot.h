#pragma once
// A drawn frame saved for a reviewer to look at: the image's first level as
// screenshots/<folder>/<name>.png in the build folder (ZR_BUILD_DIR).

#include <filesystem>
#include <string>

#include "core/str.h"
#include "image/image.h"

namespace ZR {

inline Bool SaveScreenshot(const Image& image, CChar8* folder, CChar8* name) {
  std::string dir = std::string(ZR_BUILD_DIR) + "/screenshots/" + folder;
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  return image.exportFile(FromUtf8((dir + "/" + name + ".png").c_str()));
}

} // namespace ZR
