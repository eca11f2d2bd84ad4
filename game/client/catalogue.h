#pragma once
// The catalogue: the fixed list of every item a player can collect and
// place (sounds, structure shapes, paints, sound filters, the dome and the
// blueprint), built in code once at start-up. An item's position in the
// list is its catalogue id, 0 to 664, which is also the item id the world
// server and the client exchange, so the build order is part of the
// protocol. Every item belongs to one of 24 categories, and the category's
// kind (`itemKind`) tells the game what world object the item becomes.
//
// Which ids an item carries follows from its category: sound items have an
// object template, a sound and an icon; shapes, paints and filters a
// template (a paint: its material) and an icon; the blueprint only a
// template; the dome none. The only thing that changes after the build is
// each item's collected flag.
//
// An id outside the list (or a category number outside 0..23) answers
// kind 0, empty texts, zero ids, a null icon and not collected; callers that
// take ids from the network refuse them with `isValid` first.
//
// Main thread only; no lock.

#include "core/mem_c.h"
#include "core/str.h"
#include "core/uid.h"
#include "image/image.h"

// What a catalogue item becomes in the world.
enum itemKind : ZR::Int {
  ItemBlueprint = 6,
  ItemFilter = 7,    // a DSP world object
  ItemSound = 8,     // a sound ball
  ItemShape = 9,     // a sound block
  ItemMaterial = 10, // a paint for sound blocks
  ItemDome = 11,
};

struct catalogueItem {
  ZR::Str name;
  ZR::Int category = 0;
  ZR::Int dspType = 0;  // the effect type of a Filter item; unused by the others
  ZR::UID asset;        // object template, or a paint's material
  ZR::UID sound;
  ZR::UID icon;
  ZR::Bool collected = false;

  // Set-up, chained so that one item is set up in one expression.
  catalogueItem& set(const ZR::Str& name, ZR::Int category);
  catalogueItem& setAsset(const ZR::UID& id);
  catalogueItem& setSound(const ZR::UID& id);
  catalogueItem& setIcon(const ZR::UID& id);
  catalogueItem& setDspType(ZR::Int type);
};

struct catalogueCategory {
  ZR::Str name;
  ZR::Int kind = 0;
};

namespace ZR {
template <> struct IsRelocatable<catalogueItem> : std::true_type {};
template <> struct IsRelocatable<catalogueCategory> : std::true_type {};
} // namespace ZR

struct catalogue {
  static constexpr ZR::Int Items = 665;  // what the build makes

  // The two builds, once each, in this order.
  static void build();
  static void buildCategories();

  static ZR::Int count();
  static ZR::Bool isValid(ZR::Int item);
  static ZR::Int kind(ZR::Int item);
  static ZR::Int categoryKind(ZR::Int category);
  static ZR::Str& name(ZR::Str& out, ZR::Int item);
  static ZR::Str& categoryName(ZR::Str& out, ZR::Int item);
  static ZR::Int dspType(ZR::Int item);
  static ZR::UID& assetID(ZR::UID& out, ZR::Int item);
  static ZR::UID& soundID(ZR::UID& out, ZR::Int item);
  // A counted reference through the "Image" cache; a missing icon (the
  // dome, the blueprint) gives a null pointer, and so does one the archives
  // lack, told once: the item is shown by its name alone.
  static ZR::ImagePtr& icon(ZR::ImagePtr& out, ZR::Int item);

  // The collected flags: set as a whole from the server's collection, one by
  // one by blueprint pick-ups. Nothing outside the list is stored.
  static ZR::Bool isCollected(ZR::Int item);
  static void setCollected(ZR::Int item, ZR::Bool collected);

  // Appends an empty item (used by the build).
  static catalogueItem& newItem();

  static ZR::Memc<catalogueItem> items;  // in id order
};

// The 24 categories; a category's number is its position.
struct catalogueCategories {
  static constexpr ZR::Int Count = 24;

  static ZR::Int count();
  static ZR::Str& name(ZR::Str& out, ZR::Int category);

  static ZR::Memc<catalogueCategory> list;
};
