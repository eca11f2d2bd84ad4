#pragma once
// The asset ids of the in-world screen's windows: the GUI object files of
// the achievements, tattoo, world menu, story and credits windows, the
// achievement entries' looks, the story pages, and the world map's images
// and marks. `zr_content` writes an asset under each. Ids fixed by the game
// are written as their four words; the world map's per-zone images that
// the game leaves to us are named by `contentId` (functions, so that no
// id is made at start-up).

#include "game/client/asset_ids.h"

namespace assetIds {

// Achievements window and its entries: the file, the entry's background
// and skin, the title's and the comment's text styles (the date and the
// reward share the chat lines' style, `chatStyle`).
inline const UID achievementsWindow{0x8C145D51, 0x48C61332, 0x6A5B8685, 0x890A1589};
inline const UID achievementBackground{0x27A18C8F, 0x4D49312F, 0x5C194598, 0x8EB692F2};
inline const UID achievementSkin{0xAFF7F6D6, 0x4792DF2F, 0x4F4E1FAD, 0x4A479749};
inline const UID achievementTitleStyle{0xC2465B6B, 0x442407B4, 0x9182CC8D, 0xBB84CF00};
inline const UID achievementCommentStyle{0x68230544, 0x46456488, 0x4CCDB082, 0x60284953};

inline const UID tattooWindow{0x3FDD7B79, 0x425F9360, 0xBE9401B6, 0x3F152154};

// The world menu, the story index and page, the credits picture.
inline const UID worldMenu{0x60C97A5C, 0x425FE333, 0x756E38BC, 0x38F85FA0};
inline const UID storyWindow{0x81F1FAA8, 0x4712CB36, 0xF99C519A, 0xD7B25919};
inline const UID storyPageWindow{0xB5702E6E, 0x4D394271, 0xBEE83498, 0x98EEFB89};
inline const UID pictureWindow{0xC22D5571, 0x439B7B12, 0x3AA16E98, 0x9D7B1DCD};
inline const UID firstStoryPage{0x6D27AA82, 0x4B807E68, 0x6388568A, 0x9054F85F};

// Story page n, 1..12.
inline UID storyPage(ZR::Int n) {
  if (n == 1) return firstStoryPage;
  char name[32];
  std::snprintf(name, sizeof(name), "story/page/%d", n);
  return contentId(name);
}

// The world map: the overview, the marks of waypoints and domes, and each
// zone's highlight over the overview and its close-up (zone 1..30).
inline const UID worldImage{0xC1A0F1D0, 0x4C9E24D9, 0x039A5793, 0x7D5B33FA};
// The zone colours laid out as the overview shows the world: north (the
// largest z) at the top, the world between margins of 0.65 / 3 of the width
// on either side; the world image and the highlights share its layout.
inline const UID worldZoneImage{0x0D964EDC, 0x4678071C, 0x8E4A0CBB, 0xE2B3DD41};
inline const UID waypointMark{0x397DE20D, 0x44DA50F0, 0x6D58E587, 0x144B0E9C};
inline const UID domeMark{0x92EEC41E, 0x4D29D0DB, 0x7CF86BB4, 0x33FFFBEB};
inline const UID firstZoneHighlight{0x94CC9A32, 0x482BC0AD, 0xA1E23FBE, 0x17DAD6DF};
inline const UID firstZoneCloseUp{0x5A6F524F, 0x407B5D18, 0x0B4D1A8D, 0x6700C69B};

inline UID zoneHighlight(ZR::Int zone) {
  if (zone == 1) return firstZoneHighlight;
  char name[40];
  std::snprintf(name, sizeof(name), "worldmap/highlight/%d", zone);
  return contentId(name);
}
inline UID zoneCloseUp(ZR::Int zone) {
  if (zone == 1) return firstZoneCloseUp;
  char name[40];
  std::snprintf(name, sizeof(name), "worldmap/closeup/%d", zone);
  return contentId(name);
}

} // namespace assetIds

namespace assetIds {
// Our own: the in-game menu window's skin, the game's own with no window
// frame, so the full-screen menu shows the world through it.
inline UID menuWindowSkin() { return contentId("skin/menu window"); }
} // namespace assetIds

namespace gui {
// A counted reference to the asset of that id in a cache (C: Images,
// TextStyles, GuiSkins); empty when it does not load.
template <typename P, typename C> P HeldAsset(C& cache, const ZR::UID& id) {
  P p;
  p = cache.get(id, nullptr, false);
  return p;
}
} // namespace gui
