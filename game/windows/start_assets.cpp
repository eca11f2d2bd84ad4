/*
 * Looks up a fixed list of assets in one pass, keeps a reference to each one found and gathers the
 * missing ones into a single error text. Needs builds the list, Hold does one look-up and stores
 * its reference, and FindStartAssets drives both and words the error. The references live in one
 * heap record behind HeldAssets, which ReleaseStartAssets frees. A miss does not stop the pass, so
 * one run names everything that is lacking.
 */
#include "game/windows/start_assets.h"

#include <vector>

#include "game/client/asset_ids.h"
#include "game/windows/build_assets.h"
#include "game/windows/build_menu.h"
#include "game/windows/building_assets.h"
#include "game/windows/story_windows.h"
#include "game/windows/world_screen_assets.h"
#include "image/image.h"
#include "mesh/material.h"
#include "renderer/water_material.h"
#include "renderer/font.h"
#include "world/object.h"

using namespace ZR;

namespace {

enum class Kind { Image, Material, WaterMaterial, Object, Font };

// One row of the list: the kind selects both the cache asked and the vector that holds the result.
struct Need {
  Kind kind;
  UID id;
  CChar8* what;  // who uses it, for the error
};

// Built anew at each call. The order of the rows is the order in which missing assets are named in
// the error.
std::vector<Need> Needs() {
  using gui::buildMenuClass;
  std::vector<Need> n = {
      {Kind::Object, assetIds::playerTemplate, "the avatar creation's preview"},
      {Kind::Material, assetIds::avatarCreationMaterial, "the avatar creation's preview"},
      {Kind::Material, assetIds::avatarRoomMaterial, "the avatar creation's room"},
      {Kind::Image, assetIds::knobBackground, "the knobs"},
      {Kind::Image, assetIds::knobPointer, "the knobs"},
      {Kind::Image, assetIds::knobDotLit, "the knobs"},
      {Kind::Image, assetIds::knobDotUnlit, "the knobs"},
      {Kind::Image, assetIds::graphPoint, "the graphs"},
      {Kind::Font, assetIds::menuButtonFont, "the menu buttons"},
      {Kind::Image, buildingAssets::routeOn, "the sound-ball window"},
      {Kind::Image, buildingAssets::routeOff, "the sound-ball window"},
      {Kind::Image, buildingAssets::automationOn, "the sound-ball window"},
      {Kind::Image, buildingAssets::automationOff, "the sound-ball window"},
      {Kind::Image, assetIds::domeManagerButtonImage, "the build menu"},
      {Kind::Image, assetIds::loadingImage, "the loading screen of every entry"},
      {Kind::Image, assetIds::zoneMap, "the zones of every entry"},
      {Kind::Image, assetIds::sunImage, "the sky of every entry"},
      {Kind::Image, assetIds::moonImage, "the sky of every entry"},
      {Kind::Image, assetIds::cloudImage, "the sky of every entry"},
      {Kind::WaterMaterial, assetIds::waterMaterial, "the water of every entry"},
  };
  for (const UID& id : assetIds::fastGroundMaterials) n.push_back({Kind::Material, id, "the ground of every entry"});
  for (const UID& id : buildingAssets::toolImages) n.push_back({Kind::Image, id, "the building tool"});
  // Story pages count from 1 to Pages inclusive, while the build menu's tabs and buttons below
  // count from 0.
  for (Int p = 1; p <= gui::storyWindowClass::Pages; p++) n.push_back({Kind::Image, assetIds::storyPage(p), "the story"});
  for (Int t = 0; t < buildMenuClass::Tabs; t++) n.push_back({Kind::Image, assetIds::buildTabImage(t), "the build menu"});
  // A negative category marks a place in the tab without a button, so no image is asked for there
  // and none can be reported missing.
  for (Int t = 0; t < buildMenuClass::Tabs; t++)
    for (Int b = 0; b < buildMenuClass::CategoryButtons; b++)
      if (buildMenuClass::ButtonCategory(t, b) >= 0)
        n.push_back({Kind::Image, assetIds::buildCategoryImage(t, b), "the build menu"});
  return n;
}

// What start-up found, held (counted) until the game's end. On the heap
// and given back by ReleaseStartAssets: a global record would run code at
// the program's exit in no set order against the caches it counts in.
struct Held {
  std::vector<ImagePtr> images;
  std::vector<MaterialPtr> materials;
  std::vector<WaterMaterialPtr> waters;
  std::vector<ObjectPtr> objects;
  std::vector<FontPtr> fonts;
};
// Null whenever nothing is held: before the first search and after a release.
Held* HeldAssets = nullptr;

// The copy in the vector keeps the asset counted after the local pointer goes. A failed look-up
// adds nothing, so the vectors hold found assets only.
template <typename PTR> Bool Hold(std::vector<PTR>& into, const UID& id) {
  PTR p;
  if (!p.get(id.asFileName())) return false;
  into.push_back(p);
  return true;
}

// A new Kind needs a case here and in FindStartAssets, besides its own vector in Held.
CChar8* TypeName(Kind k) {
  switch (k) {
    case Kind::Image: return Images.typeName();
    case Kind::Material: return Materials.typeName();
    case Kind::WaterMaterial: return WaterMaterials.typeName();
    case Kind::Object: return Objects.typeName();
    case Kind::Font: return Fonts.typeName();
  }
  return "";
}

} // namespace

Str FindStartAssets() {
  // A repeated search drops the earlier record first; otherwise the assignment below would lose
  // the only pointer to it and its references would never be given back.
  ReleaseStartAssets();
  HeldAssets = new Held;
  Str missing;
  for (const Need& n : Needs()) {
    Bool found = false;
    switch (n.kind) {
      case Kind::Image: found = Hold(HeldAssets->images, n.id); break;
      case Kind::Material: found = Hold(HeldAssets->materials, n.id); break;
      case Kind::WaterMaterial: found = Hold(HeldAssets->waters, n.id); break;
      case Kind::Object: found = Hold(HeldAssets->objects, n.id); break;
      case Kind::Font: found = Hold(HeldAssets->fonts, n.id); break;
    }
    // Each miss starts its own line, so the heading added at the end stands alone above them. A
    // missing knob image ends its line with (the knobs).
    if (!found) missing += Str("\n  ") + TypeName(n.kind) + " \"" + n.id.asFileName() + "\" (" + n.what + ")";
  }
  if (!missing.is()) return missing;
  return Str("The game's content lacks what it needs to be played:") + missing;
}

void ReleaseStartAssets() {
  // Deleting null does nothing, so a release without a search is harmless, and the null set
  // afterwards makes a second release harmless too.
  delete HeldAssets;
  HeldAssets = nullptr;
}
