#pragma once
// The asset ids of the building windows that the game leaves to us: the
// GUI object files of the three dome windows and the build menu's button
// images. `zr_content` writes an asset under
// each.

#include "game/client/asset_ids.h"

namespace assetIds {

inline const UID domeManagerWindow{0x24274BC4, 0xC065A220, 0xBE7CB811, 0xA4218762};
inline const UID createDomeWindow{0x11F49A98, 0xE10249A3, 0x57E89675, 0x65C23280};
inline const UID domeInfoWindow{0xB4D7263B, 0x91FBB99D, 0x7003F397, 0x6BB3253E};

// The build menu's images: the four tabs, the category buttons of the
// sounds, structures and paint tabs, and the "Dome Manager" button. Its
// regions, buttons and icons use the game's GUI skin and text style.
inline const UID domeManagerButtonImage{0x7502AAA8, 0xB3B670F7, 0x786F703A, 0x4B486EC1};
// Tab t (0..3) and category button b (0..6) of tab t (0..2), by name.
inline UID buildTabImage(ZR::Int t) {
  char name[48];
  std::snprintf(name, sizeof(name), "build/tab/%d", t);
  return contentId(name);
}
inline UID buildCategoryImage(ZR::Int t, ZR::Int b) {
  if (t == 1 && b == 1) return buildTabImage(1);  // "Blocks" shows the structures tab's image
  char name[48];
  std::snprintf(name, sizeof(name), "build/category/%d/%d", t, b);
  return contentId(name);
}

} // namespace assetIds
