// The item catalogue: the 665 items in their protocol order, the 24
// categories, the ids each kind of item carries, and what the accessors
// answer for ids outside the list.

#include <gtest/gtest.h>

#include <climits>
#include <set>
#include <string>

#include "core/pak.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

std::string Text(const Str& s) { return Str8(s)(); }

// The tables are built once per process, as the game's start-up does; what
// a test built here goes again, since the game's own start-up, tested in
// the same process, builds them itself.
class Catalogue : public testing::Test {
 protected:
  Bool built = false;
  void SetUp() override {
    if (catalogue::count()) return;
    catalogue::build();
    catalogue::buildCategories();
    built = true;
  }
  void TearDown() override {
    if (!built) return;
    for (Int i = 0; i < catalogue::count(); i++) catalogue::setCollected(i, false);
    catalogue::items.clear();
    catalogueCategories::list.clear();
  }
  static std::string Name(Int item) {
    Str s;
    return Text(catalogue::name(s, item));
  }
  static std::string CategoryName(Int item) {
    Str s;
    return Text(catalogue::categoryName(s, item));
  }
  static UID Asset(Int item) {
    UID id;
    return catalogue::assetID(id, item);
  }
  static UID Sound(Int item) {
    UID id;
    return catalogue::soundID(id, item);
  }
};

// Each category: its name and kind, how many items it holds, and the ids
// (first, last, the step between them; shapes interleave, so only their
// bounds).
TEST_F(Catalogue, CategoriesHoldTheirItems) {
  struct Row {
    CChar8* name;
    Int kind, items, first, last, step;
  } rows[] = {
      {"Digital", 8, 40, 0, 39, 1},       {"Distorted", 8, 23, 40, 62, 1},  {"Acoustic", 8, 21, 63, 83, 1},
      {"Composed", 8, 21, 84, 104, 1},    {"Items", 8, 41, 105, 145, 1},    {"Nature", 8, 22, 146, 167, 1},
      {"Rhythm", 8, 37, 168, 204, 1},     {"Wall", 9, 20, 318, 379, 0},     {"Block", 9, 35, 206, 397, 0},
      {"Flat", 9, 0, 0, 0, 0},            {"Unique", 9, 18, 257, 396, 0},   {"Pillar", 9, 38, 205, 351, 0},
      {"Triangular", 9, 35, 228, 385, 0}, {"Hole", 9, 32, 214, 386, 0},     {"Pipe", 9, 15, 267, 390, 0},
      {"Blueprint", 6, 1, 664, 664, 1},   {"Filter", 7, 10, 654, 663, 1},   {"FM", 7, 0, 0, 0, 0},
      {"Matte", 10, 51, 398, 598, 4},     {"Plastic", 10, 51, 399, 599, 4}, {"Glass", 10, 51, 400, 600, 4},
      {"Stone", 10, 51, 401, 601, 4},     {"Special", 10, 51, 602, 652, 1}, {"Dome", 11, 1, 653, 653, 1},
  };
  ASSERT_EQ(catalogue::count(), 665);
  ASSERT_EQ(catalogueCategories::count(), 24);
  for (Int c = 0; c < 24; c++) {
    const Row& r = rows[c];
    Str name;
    EXPECT_EQ(Text(catalogueCategories::name(name, c)), r.name) << c;
    EXPECT_EQ(catalogue::categoryKind(c), r.kind) << r.name;
    Memc<Int> ids;
    for (Int i = 0; i < catalogue::count(); i++)
      if (catalogue::items[i].category == c) ids.New() = i;
    ASSERT_EQ(ids.elms(), r.items) << r.name;
    if (!r.items) continue;
    EXPECT_EQ(ids.first(), r.first) << r.name;
    EXPECT_EQ(ids.last(), r.last) << r.name;
    for (Int i = 1; r.step && i < ids.elms(); i++) EXPECT_EQ(ids[i] - ids[i - 1], r.step) << r.name;
    for (Int id : ids) EXPECT_EQ(catalogue::kind(id), r.kind) << id;
  }
  // Shapes fill 205 to 397 between them.
  for (Int i = 205; i <= 397; i++) EXPECT_EQ(catalogue::kind(i), 9) << i;
}

TEST_F(Catalogue, NamesGoByIdNeverByName) {
  struct Row {
    Int item;
    CChar8 *name, *category;
  } rows[] = {
      {0, "Analog", "Digital"},          {39, "Zenny", "Digital"},
      {40, "1 Foot High", "Distorted"},  {54, "No...", "Distorted"},
      {72, "Piano", "Acoustic"},         {99, "Piano", "Composed"},
      {120, "Chak's Demise", "Items"},   {167, "Wind (Right)", "Nature"},
      {204, "Where does it start?", "Rhythm"},
      {205, "Arch", "Pillar"},           {206, "Small tablet", "Block"},
      {294, "narrow, slightly bent", "Triangular"},
      {319, "rounded corner", "Wall"},   {338, "rounded corner", "Wall"},
      {367, "rounded corner", "Wall"},   {396, "ufo", "Unique"},
      {397, "big rounded", "Block"},     {390, "narrow corner", "Pipe"},
      {398, "inside white", "Matte"},    {399, "inside white", "Plastic"},
      {400, "inside white", "Glass"},    {401, "inside white", "Stone"},
      {451, "Red Queen's Heart", "Plastic"},
      {601, "inflicted on others", "Stone"},
      {602, "chidori 1", "Special"},     {652, "blue ravens", "Special"},
      {653, "dome", "Dome"},             {654, "Low Pass Filter", "Filter"},
      {663, "High Pass Delay", "Filter"}, {664, "Blueprint", "Blueprint"},
  };
  for (const Row& r : rows) {
    EXPECT_EQ(Name(r.item), r.name) << r.item;
    EXPECT_EQ(CategoryName(r.item), r.category) << r.item;
  }
}

TEST_F(Catalogue, FilterTypesDoNotFollowTheirOrder) {
  const Int types[] = {1, 2, 3, 0, 4, 5, 6, 7, 9, 8};
  for (Int i = 0; i < 10; i++) EXPECT_EQ(catalogue::dspType(654 + i), types[i]) << 654 + i;
}

// Sounds carry a template, a sound and an icon; shapes, paints and filters a
// template and an icon; the blueprint a template alone; the dome nothing.
// No two items share an id of any kind.
TEST_F(Catalogue, EachKindCarriesItsIds) {
  struct Expect {
    Bool asset, sound, icon;
  };
  auto expected = [](Int kind) -> Expect {
    switch (kind) {
      case ItemSound: return {true, true, true};
      case ItemShape:
      case ItemMaterial:
      case ItemFilter: return {true, false, true};
      case ItemBlueprint: return {true, false, false};
      default: return {false, false, false};
    }
  };
  std::set<std::pair<ULong, ULong>> seen;
  Int ids = 0;
  for (Int i = 0; i < catalogue::count(); i++) {
    const catalogueItem& item = catalogue::items[i];
    Expect e = expected(catalogue::kind(i));
    EXPECT_EQ(item.asset.valid(), e.asset) << i;
    EXPECT_EQ(item.sound.valid(), e.sound) << i;
    EXPECT_EQ(item.icon.valid(), e.icon) << i;
    EXPECT_EQ(Asset(i), item.asset);
    EXPECT_EQ(Sound(i), item.sound);
    for (const UID* id : {&item.asset, &item.sound, &item.icon})
      if (id->valid()) {
        seen.insert({id->l[0], id->l[1]});
        ids++;
      }
  }
  EXPECT_EQ(Int(seen.size()), ids);
  EXPECT_EQ(ids, 205 * 3 + (193 + 255 + 10) * 2 + 1);
}

// The two rows whose ids are printed keep them; the others are made from
// their names, which must not change once content exists.
TEST_F(Catalogue, PrintedIdsStandAndTheRestComeFromNames) {
  const catalogueItem &analog = catalogue::items[0], &lowPass = catalogue::items[654];
  EXPECT_EQ(analog.asset, UID(0xB4D4B969, 0x4AB8DA9F, 0x64E02BB8, 0x13F968B));
  EXPECT_EQ(analog.sound, UID(0x195B2A88, 0x4414EC36, 0x18575590, 0x9F1262B7));
  EXPECT_EQ(analog.icon, UID(0x9FB7D7F1, 0x48F8953A, 0xC76D6290, 0xA92EBCFA));
  EXPECT_EQ(lowPass.asset, UID(0x84C33B64, 0x4A8FAA25, 0x243A84BB, 0xBDD3959A));
  EXPECT_FALSE(lowPass.sound.valid());
  EXPECT_EQ(lowPass.icon, UID(0xBBD6846E, 0x48A4D882, 0x43B9DDA3, 0x7B25CBB1));
  EXPECT_EQ(lowPass.dspType, 1);

  EXPECT_EQ(catalogue::items[17].sound, assetIds::contentId("catalogue/sound/17"));
  EXPECT_EQ(catalogue::items[601].asset, assetIds::contentId("catalogue/asset/601"));
  EXPECT_EQ(catalogue::items[664].asset, assetIds::contentId("catalogue/asset/664"));
  // The name's MD5 digest ("abc": RFC 1321's own example) as the 16 bytes.
  const Byte abc[16] = {0x90, 0x01, 0x50, 0x98, 0x3c, 0xd2, 0x4f, 0xb0,
                        0xd6, 0x96, 0x3f, 0x7d, 0x28, 0xe1, 0x7f, 0x72};
  EXPECT_EQ(assetIds::contentId("abc"), UID(*reinterpret_cast<const UID*>(abc)));
}

TEST_F(Catalogue, IdsOutsideTheListAnswerNothing) {
  for (Int item : {-1, 665, INT_MIN, INT_MAX}) {
    EXPECT_FALSE(catalogue::isValid(item)) << item;
    EXPECT_EQ(catalogue::kind(item), 0) << item;
    EXPECT_EQ(catalogue::dspType(item), 0) << item;
    Str name = "stale";
    EXPECT_FALSE(catalogue::name(name, item).is()) << item;
    name = "stale";
    EXPECT_FALSE(catalogue::categoryName(name, item).is()) << item;
    UID id(1, 2, 3, 4);
    EXPECT_FALSE(catalogue::assetID(id, item).valid()) << item;
    id = UID(1, 2, 3, 4);
    EXPECT_FALSE(catalogue::soundID(id, item).valid()) << item;
    ImagePtr icon;
    EXPECT_FALSE(catalogue::icon(icon, item)) << item;
    catalogue::setCollected(item, true);
    EXPECT_FALSE(catalogue::isCollected(item)) << item;
  }
  EXPECT_TRUE(catalogue::isValid(0));
  EXPECT_TRUE(catalogue::isValid(664));
  for (Int category : {-1, 24}) {
    EXPECT_EQ(catalogue::categoryKind(category), 0);
    Str name = "stale";
    EXPECT_FALSE(catalogueCategories::name(name, category).is());
  }
}

TEST_F(Catalogue, CollectedFlagsStartClearAndChangeOneByOne) {
  for (Int i = 0; i < catalogue::count(); i++) ASSERT_FALSE(catalogue::isCollected(i)) << i;
  catalogue::setCollected(17, true);
  EXPECT_TRUE(catalogue::isCollected(17));
  EXPECT_FALSE(catalogue::isCollected(16));
  EXPECT_FALSE(catalogue::isCollected(18));
  catalogue::setCollected(17, false);
  EXPECT_FALSE(catalogue::isCollected(17));
}

// Icons come through the image cache as counted references; items without
// one give a null pointer and load nothing.
TEST_F(Catalogue, IconsComeThroughTheImageCache) {
  PakWriter writer;
  File f;
  f.writeMem();
  GuiTool::WriteImage(f, GuiTool::Picture(4, 4, Color(255, 0, 0, 255)), true);
  Memc<Byte> image = FileBytes(f), archive;
  writer.addFile(catalogue::items[5].icon.asFileName()(), image.data(), image.elms());
  ASSERT_TRUE(writer.save(archive));
  ASSERT_TRUE(Paks.addMemTry(archive.data(), archive.elms()));
  {
    ImagePtr a, b;
    ASSERT_TRUE(catalogue::icon(a, 5));
    EXPECT_EQ(a->w(), 4);
    EXPECT_TRUE(catalogue::icon(b, 5) == a);
    ImagePtr none = a;
    EXPECT_FALSE(catalogue::icon(none, 653));  // the dome; the held icon is let go
    EXPECT_FALSE(catalogue::icon(none, 664));  // the blueprint
  }
  Images.del();
  Paks.del();
}

} // namespace
} // namespace ZR
