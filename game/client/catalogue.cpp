/*
 * Turns constant name tables into one list whose positions are the item ids, then answers lookups
 * by id. build runs first and appends in id order through Add, which picks an item's asset, sound
 * and icon ids by the kind of its category; buildCategories then fills the second list, which the
 * kind and category-name lookups read. Item lookups test the id first, so one outside the list
 * gets an empty answer rather than an out-of-range access. Both lists are static and empty until
 * the builds have run, and until then an item lookup answers as for an unknown id.
 */
#include "game/client/catalogue.h"
#include "core/global_order.h"

#include <cstdio>
#include <iterator>

#include "game/client/asset_ids.h"
#include "world/content_lookup.h"

using namespace ZR;

Memc<catalogueItem> catalogue::items ZR_GLOBAL(Catalogue);
Memc<catalogueCategory> catalogueCategories::list ZR_GLOBAL(Catalogue);
ZR_GLOBAL_MARK(Catalogue);

/******************************************************************************/
// The tables, transcribed as the catalogue's designers grouped them. The
// build below turns them into the id order.

namespace {

// Category numbers.
enum : Int {
  // The values are positions counted from 0: Wall is 7, Filter 16, Matte 18, Dome 23. They index
  // CategoryTable and are stored in the items, so a name added in the middle renumbers the ones
  // behind it. The seven sound categories must stay first and in this order, because build counts
  // through them.
  Digital, Distorted, Acoustic, Composed, Items, Nature, Rhythm,
  Wall, Block, Flat, Unique, Pillar, Triangular, Hole, Pipe,
  Blueprint, Filter, FM, Matte, Plastic, Glass, Stone, Special, Dome,
};

struct CategoryRow {
  CChar8* name;
  Int kind;
};
// Indexed by the category numbers above, so a row must stand where its enumerator does: "Filter"
// is row 16 because Filter is 16. Add reads the kinds here during the build, and buildCategories
// copies the rows to the list the lookups use.
constexpr CategoryRow CategoryTable[] = {
    {"Digital", ItemSound},     {"Distorted", ItemSound},  {"Acoustic", ItemSound}, {"Composed", ItemSound},
    {"Items", ItemSound},       {"Nature", ItemSound},     {"Rhythm", ItemSound},   {"Wall", ItemShape},
    {"Block", ItemShape},       {"Flat", ItemShape},       {"Unique", ItemShape},   {"Pillar", ItemShape},
    {"Triangular", ItemShape},  {"Hole", ItemShape},       {"Pipe", ItemShape},     {"Blueprint", ItemBlueprint},
    {"Filter", ItemFilter},     {"FM", ItemFilter},        {"Matte", ItemMaterial}, {"Plastic", ItemMaterial},
    {"Glass", ItemMaterial},    {"Stone", ItemMaterial},   {"Special", ItemMaterial}, {"Dome", ItemDome},
};
// Catches a missing or extra row only. Two swapped rows would still compile and give their items
// the wrong category name, and perhaps the wrong kind.
static_assert(std::size(CategoryTable) == catalogueCategories::Count);

// Sounds, ids 0 to 204: each category one run, the categories in order.
CChar8* const DigitalNames[] = {
    "Analog", "Auch", "Bleep", "Blipped", "Buzzz", "Chord", "Contact", "Didgeroo", "Difference", "Failed",
    "Fast Pulse", "Feel It", "First", "Flush", "Go On", "Got It", "Gurgle", "Helipad", "High Beat", "Hit Me",
    "Horror Tones", "Insect", "Metal Chord", "Moving Tone", "Next Door", "Nothing", "Dim Lantern", "Rize",
    "Sad Times", "Sine Loop", "Statement", "Stop!", "Taps Gone Wrong", "This Explains", "Up Here", "Wha!",
    "What Happened?", "Wide", "Yess", "Zenny"};
// Takes ids 40 to 62, behind the 40 digital names. A sound's id is written nowhere: it is the
// number of names before it, so inserting or removing a name moves the ids of all items behind it,
// while changing a text in place moves none.
CChar8* const DistortedNames[] = {
    "1 Foot High", "Bad Night", "Below the Radio", "Complaint", "Cracklebox I", "Cracklebox II", "Current",
    "Drip", "Fast Forward Noise", "Gibberish", "Incoming", "It Goes On", "Chiptoy", "Move Along Please",
    "No...", "Short Circuit I", "Short Circuit II", "Short Circuit III", "Somebody Dying", "Orbit Fuzz",
    "This might Hurt", "Together Now", "Tortured Owl"};
// Ids 63 to 83. Names need not be unique, so a name cannot serve as a key: "Piano" is item 72 here
// and item 99 among the composed sounds.
CChar8* const AcousticNames[] = {
    "Bassoon", "Clarinet 1", "Clarinet 2", "Clarinet 3", "Clarinet 4", "Metronome", "Flute", "Little Bells",
    "Multiflute", "Piano", "Saxophone 1", "Saxophone 2", "Singing Glass 1", "Singing Glass 2",
    "Singing Glass 3", "Some Guitar", "a Throat", "Violin 1", "Violin 2", "Welding Buzz", "Welding for Peace"};
CChar8* const ComposedNames[] = {
    "Coming Through", "Cube", "Cube II", "Dangasior", "Fake Revelation", "Far Out", "Intonomuri 1",
    "Intonomuri 2", "Intonomuri 3", "Intonomuri 4", "the sky will open", "It used to be Better", "Lost",
    "More of the Same", "My 2 Chords", "Piano", "Sheppards Dog", "Sub Terrain", "The Parlor", "Tron", "Wait!"};
// Ids 105 to 145, behind the 21 composed sounds at 84 to 104.
CChar8* const ItemsNames[] = {
    "Air Dancer", "Air Dancer Flaps", "Ball on Carpet", "Ball Hit", "Fan I", "Fan II", "Fan III", "Fan IV",
    "Fan V", "Refrigerator I", "Refrigerator II", "Refrigerator III", "Cards Shuffled", "Car Gears",
    "Chain Rattle", "Chak's Demise", "Clock Chiming", "Clock Winding", "Crackling Can", "Crumbling Paper",
    "Crushing Glass", "Dancing Marble", "Flicking Pages", "Freezer", "Hit the Fan", "Keys Jingling",
    "Knock on Door", "Knock on Window", "Metal Chair", "Paper Scribbling", "Paper Turning", "Pen on Paper",
    "Pouring Glass I", "Pouring Glass II", "Smooth Noise", "Spinning Disk", "Stirring Water", "Tearing Paper",
    "Telephone", "Two Plates", "Wooden Chair"};
CChar8* const NatureNames[] = {
    "Calves", "Chickens", "Cow", "DigiPecker", "Ducks", "Flamencos", "Fly", "Human", "My Donkey",
    "Rain on Plastic", "Ranas", "Rolling Stone", "Scraping Stone", "Sheep", "Splash", "Trapped Fly",
    "Two Frogs", "Water on Carpet", "Water from Tap", "Whisper", "Wind (Left)", "Wind (Right)"};
// Ids 168 to 204. The seven tables must add up to 205 names (40 + 23 + 21 + 21 + 41 + 22 + 37), or
// the first shape would not land on FirstShape.
CChar8* const RhythmNames[] = {
    "Anyone Left?", "Bee Attack", "Below Zero", "Boom", "Commercial", "Dancable", "Dinky", "Drums",
    "Free Fall", "Funkers", "Heavy Beat", "How it Starts", "Just Silly", "Kick", "Logical", "Mind the 4th",
    "Moving Steps", "Noise beats Everything", "Pulse I", "Pulse II", "Pulse III", "Pulse IV", "Quarterbeat",
    "Rejoyce", "Rhythm One", "Ringmod I", "Ringmod II", "Short Rumble", "Silly Walk", "Suble Beat",
    "The Boss", "The Creeps", "The Man", "This Blows", "Trampoline", "Twin Improv", "Where does it start?"};

// One category's names with their number, kept together because a pointer to the first name no
// longer knows the size of its array.
struct SoundRun {
  CChar8* const* names;
  Int count;
};
// The order must be that of the enum from Digital to Rhythm: a run carries no category number, and
// build gives the first run category 0, the next 1, and so on.
const SoundRun SoundRuns[] = {
    {DigitalNames, Int(std::size(DigitalNames))},   {DistortedNames, Int(std::size(DistortedNames))},
    {AcousticNames, Int(std::size(AcousticNames))}, {ComposedNames, Int(std::size(ComposedNames))},
    {ItemsNames, Int(std::size(ItemsNames))},       {NatureNames, Int(std::size(NatureNames))},
    {RhythmNames, Int(std::size(RhythmNames))},
};

// Shapes, ids 205 to 397: the categories interleave, so each carries its id.
constexpr Int FirstShape = 205, LastShape = 397;
struct Shape {
  Int id;
  Int category;
  CChar8* name;
};
// The rows may stand in any order, since build sorts them by id; only the id decides where a shape
// goes. Names repeat even within a category ("rounded corner" is 319, 338 and 367 in Wall).
constexpr Shape Shapes[] = {
    // Wall
    {318, Wall, "rounded"}, {319, Wall, "rounded corner"}, {320, Wall, "10 holes"}, {321, Wall, "14 holes"},
    {322, Wall, "22 holes"}, {323, Wall, "32 holes"}, {324, Wall, "6 holes"}, {329, Wall, "large wall"},
    {330, Wall, "thick wall"}, {331, Wall, "big thick wall"}, {338, Wall, "rounded corner"},
    {342, Wall, "small rounded corner"}, {343, Wall, "larger rounded corner"}, {347, Wall, "big rounded"},
    {348, Wall, "rounded square"}, {349, Wall, "thin rounded square"}, {365, Wall, "slightly bent"},
    {366, Wall, "bent"}, {367, Wall, "rounded corner"}, {379, Wall, "square"},
    // Block
    {206, Block, "Small tablet"}, {207, Block, "Tablet"}, {208, Block, "Thin tablet"}, {211, Block, "Edgy tablet"},
    {212, Block, "Bended tablet"}, {213, Block, "Double bended tab"}, {217, Block, "small rectangle"},
    {218, Block, "rectangle"}, {219, Block, "big rectangle"}, {227, Block, "pill"}, {241, Block, "very small cube"},
    {242, Block, "small cube"}, {243, Block, "cube"}, {244, Block, "large cube"}, {251, Block, "big round platform"},
    {253, Block, "round platform"}, {276, Block, "11 parts"}, {277, Block, "4 parts"},
    {278, Block, "fancy rectangle"}, {279, Block, "fancy square"}, {282, Block, "orb"}, {297, Block, "simple orb"},
    {305, Block, "nine sides"}, {314, Block, "round"}, {315, Block, "thin round"}, {316, Block, "very thin round"},
    {339, Block, "big rounded cube"}, {340, Block, "small rounded cube"}, {341, Block, "rounded cube"},
    {373, Block, "sharp round"}, {374, Block, "big sharp round"}, {375, Block, "short rounded"},
    {377, Block, "small rectangle"}, {378, Block, "rectangle"}, {397, Block, "big rounded"},
    // Unique
    {257, Unique, "stars"}, {270, Unique, "six corners"}, {271, Unique, "seven corners"}, {272, Unique, "amarok"},
    {273, Unique, "split"}, {302, Unique, "three parts"}, {303, Unique, "one part"}, {304, Unique, "four parts"},
    {313, Unique, "two parts"}, {352, Unique, "staircase"}, {376, Unique, "twin stairs"}, {380, Unique, "pointy"},
    {391, Unique, "small stairs"}, {392, Unique, "twisted button"}, {393, Unique, "twisted"},
    {394, Unique, "huge twisted button"}, {395, Unique, "spiral"}, {396, Unique, "ufo"},
    // Pillar
    {205, Pillar, "Arch"}, {209, Pillar, "Slightly bowed capsule"}, {210, Pillar, "Bowed capsule"},
    {224, Pillar, "capsule"}, {225, Pillar, "dwarfed capsule"}, {226, Pillar, "narrow capsule"},
    {233, Pillar, "small conic"}, {234, Pillar, "bowed conic"}, {235, Pillar, "squeezed"},
    {236, Pillar, "high conic"}, {237, Pillar, "bent high conic"}, {238, Pillar, "small and fat"},
    {239, Pillar, "small and fat and bent"}, {240, Pillar, "small and squeezed"}, {245, Pillar, "large capsule"},
    {246, Pillar, "fat arch"}, {247, Pillar, "square"}, {248, Pillar, "short round"}, {249, Pillar, "round"},
    {250, Pillar, "fat and squeezed"}, {252, Pillar, "conic"}, {262, Pillar, "sharp endings"},
    {274, Pillar, "6 parts"}, {275, Pillar, "11 parts"}, {280, Pillar, "wide parts"},
    {281, Pillar, "rounded parts"}, {285, Pillar, "narrow arch"}, {286, Pillar, "peak"},
    {287, Pillar, "bent peak"}, {288, Pillar, "fat peak"}, {289, Pillar, "slightly bent"}, {290, Pillar, "bent"},
    {306, Pillar, "small square"}, {308, Pillar, "thin square"}, {344, Pillar, "rounded square"},
    {345, Pillar, "short rounded square"}, {350, Pillar, "short"}, {351, Pillar, "narrow"},
    // Triangular
    {228, Triangular, "big cone"}, {229, Triangular, "small cone"}, {230, Triangular, "slightly bended cone"},
    {231, Triangular, "cone"}, {232, Triangular, "bended cone"}, {254, Triangular, "big flat pyramid"},
    {255, Triangular, "small flat pyramid"}, {256, Triangular, "flat pyramid"}, {258, Triangular, "large pillar"},
    {259, Triangular, "block"}, {260, Triangular, "small pillar"}, {261, Triangular, "large block"},
    {263, Triangular, "small double pyramid"}, {264, Triangular, "double pyramid"},
    {265, Triangular, "big double pyramid"}, {291, Triangular, "big and narrow"},
    {292, Triangular, "small and narrow"}, {293, Triangular, "narrow"}, {294, Triangular, "narrow, slightly bent"},
    {295, Triangular, "narrow, bent"}, {296, Triangular, "narrow, fully bent"},
    {325, Triangular, "very large steep pyramid"}, {326, Triangular, "small steep pyramid"},
    {327, Triangular, "steep pyramid"}, {328, Triangular, "large steep pyramid"},
    {346, Triangular, "flat and rounded"}, {353, Triangular, "bended cone"}, {357, Triangular, "big bent"},
    {358, Triangular, "low cone"}, {359, Triangular, "large low cone"}, {381, Triangular, "big rounded platform"},
    {382, Triangular, "thick rounded platform"}, {383, Triangular, "knot"}, {384, Triangular, "thick knot"},
    {385, Triangular, "rounded"},
    // Hole
    {214, Hole, "one big hole"}, {215, Hole, "bended ring"}, {216, Hole, "two big holes"}, {220, Hole, "one hole"},
    {221, Hole, "three holes"}, {222, Hole, "two holes"}, {223, Hole, "button"}, {266, Hole, "thin square"},
    {269, Hole, "square"}, {283, Hole, "ring"}, {298, Hole, "square"}, {299, Hole, "high square"},
    {300, Hole, "high triangle"}, {301, Hole, "triangle"}, {307, Hole, "pillar, three holes"},
    {309, Hole, "thin triangle"}, {310, Hole, "big square"}, {311, Hole, "pillar, four holes"},
    {312, Hole, "bent conic"}, {332, Hole, "flowery hole"}, {333, Hole, "round and flowery"},
    {334, Hole, "smooth and flowery"}, {335, Hole, "fat and flowery"}, {336, Hole, "wide curves"},
    {337, Hole, "thin and flowery"}, {354, Hole, "square"}, {355, Hole, "big square"}, {360, Hole, "triangle"},
    {362, Hole, "high triangle"}, {363, Hole, "very high triangle"}, {368, Hole, "high ring"},
    {386, Hole, "thick ring"},
    // Pipe
    {267, Pipe, "corner"}, {268, Pipe, "straight"}, {284, Pipe, "short"}, {317, Pipe, "slice"}, {356, Pipe, "square"},
    {361, Pipe, "triangle"}, {364, Pipe, "small half"}, {369, Pipe, "long"}, {370, Pipe, "very short"},
    {371, Pipe, "narrow"}, {372, Pipe, "narrow corner"}, {387, Pipe, "long narrow"}, {388, Pipe, "very long narrow"},
    {389, Pipe, "short narrow"}, {390, Pipe, "narrow corner"},
};
// Counts how often each id occurs, at compile time. With 193 rows or more, a repeated id shows as
// a count of 2 and a forgotten one as 0, so both kinds of slip in the table stop the compilation.
constexpr Bool EveryShapeIdOnce() {
  Int seen[LastShape - FirstShape + 1] = {};
  for (const Shape& s : Shapes) {
    // Tested before the count, as the id is about to become an index: 205 gives slot 0 and 397 the
    // last slot, 192.
    if (s.id < FirstShape || s.id > LastShape) return false;
    seen[s.id - FirstShape]++;
  }
  for (Int n : seen)
    if (n != 1) return false;
  return true;
}
// build relies on this: it reads through a pointer for each id in the range, and a gap would leave
// that pointer null.
static_assert(EveryShapeIdOnce(), "each shape id from 205 to 397 exactly once");

// Paints, ids 398 to 652: colour k is item 398 + 4k in "Matte", then the
// same name in "Plastic", "Glass" and "Stone"; then the special paints.
CChar8* const ColourNames[] = {
    "inside white", "submissive grey", "choice grey", "bear grey", "bicycle Tyre", "Mariana Trench",
    "inkwell black", "Jolly Red", "Pure Sun Tanning", "kabuki", "Red Velvet Cake", "Heliotrope", "oxblood red",
    "Red Queen's Heart", "puppy orange", "clementine for soul", "october", "oRage", "Carnival Orange", "arange",
    "Chocolate Vest", "halo", "sunny soft yellow", "Harvest Gold", "Bee", "Gold", "yellow shift", "yellow clay",
    "green tea", "certain frogs", "chartreuse", "on the other side", "elle etait belle", "olive green",
    "pine mountain", "christmas blue", "almighty blue", "sea berry fizz", "millennial blue", "sluggish blue",
    "evil spirit blocker", "night sky", "edge navy", "garden violets", "purple glow", "unfurl",
    "make-believe purple", "moradito", "midnight purple", "black raspberry", "inflicted on others"};
// 51 colours in four finishes make 204 paints, ids 398 to 601, so the special paints start at 602.
static_assert(std::size(ColourNames) == 51);
// The order is part of the id: "choice grey" is colour 2, so it is item 406 in Matte, 407 in
// Plastic, 408 in Glass and 409 in Stone.
const Int ColourCategories[] = {Matte, Plastic, Glass, Stone};
CChar8* const SpecialNames[] = {
    "chidori 1", "chidori 2", "hana 1", "hana 2", "hana 3", "hishi 1", "hishi 2", "kikkou 1", "kikkou 2",
    "kiku 1", "kiku 2", "ougi", "sakura", "seikaiha", "shima", "shippou 1", "shippou 2", "yukiwa", "green dots",
    "olive dots", "pink dots", "turquoise dots", "white dots", "orange dots", "blue dots", "red dots",
    "woodlands", "orange wood", "turquoise wood", "grey wood", "green wood", "plain wood", "light wood",
    "white wood", "blue wood", "camellia", "invaders", "ruby sundial", "swirlweave", "hold fast", "lava rock",
    "denim daisies", "armored", "tawny aztec", "green monsters", "straw flowers", "bamboo", "fruit salad",
    "simple paisley", "elder", "blue ravens"};
// Ids 602 to 652. With the dome at 653 this puts the first filter at 654, the number LowPassItem
// counts on.
static_assert(std::size(SpecialNames) == 51);

// Filters, ids 654 to 663: their effect types do not follow their order.
struct FilterRow {
  CChar8* name;
  Int dspType;
};
// The row's position gives the id and dspType is carried beside it: "Ring modulator" is item 657
// with type 0, and the two delays at 662 and 663 have types 9 and 8. Sorting the rows by type
// would therefore change item ids.
const FilterRow Filters[] = {
    {"Low Pass Filter", 1}, {"High Pass Filter", 2}, {"Band Pass Filter", 3}, {"Ring modulator", 0},
    {"Sweep Filter", 4},    {"Granulator", 5},       {"Phaser", 6},           {"Delay", 7},
    {"Low Pass Delay", 9},  {"High Pass Delay", 8},
};

// Ids the game code names as they stand; every other item's ids come from
// its number (`contentId`).
constexpr Int AnalogItem = 0, LowPassItem = 654;
const UID AnalogAsset(0xB4D4B969, 0x4AB8DA9F, 0x64E02BB8, 0x013F968B);
const UID AnalogSound(0x195B2A88, 0x4414EC36, 0x18575590, 0x9F1262B7);
const UID AnalogIcon(0x9FB7D7F1, 0x48F8953A, 0xC76D6290, 0xA92EBCFA);
const UID LowPassAsset(0x84C33B64, 0x4A8FAA25, 0x243A84BB, 0xBDD3959A);
const UID LowPassIcon(0xBBD6846E, 0x48A4D882, 0x43B9DDA3, 0x7B25CBB1);

// Makes an item's id from its family and number, for example "catalogue/asset/205" for the first
// shape. The family keeps the asset, sound and icon texts of one item apart. The text is all that
// contentId is given, so its spelling must stay as it is for the ids to stay.
UID FamilyId(CChar8* family, Int item) {
  // The longest text the callers make, such as "catalogue/sound/204", has 19 characters and a
  // terminator; snprintf would cut a longer one rather than write past the end.
  char name[40];
  std::snprintf(name, sizeof(name), "catalogue/%s/%d", family, item);
  return assetIds::contentId(name);
}

// The two items with fixed ids are tested first and the others get a derived one. The test is on
// the item number, so it holds only while "Analog" is item 0 and "Low Pass Filter" item 654.
UID AssetOf(Int item) {
  return item == AnalogItem ? AnalogAsset : item == LowPassItem ? LowPassAsset : FamilyId("asset", item);
}
// Needs no case for the low pass filter, because Add asks for a sound only when the kind is
// ItemSound.
UID SoundOf(Int item) { return item == AnalogItem ? AnalogSound : FamilyId("sound", item); }
UID IconOf(Int item) {
  return item == AnalogItem ? AnalogIcon : item == LowPassItem ? LowPassIcon : FamilyId("icon", item);
}

// The next item, with the ids its category gives it.
catalogueItem& Add(CChar8* name, Int category) {
  // The count before the append is the position the new item gets, hence its id: 0 for the first
  // one, which selects the fixed Analog ids. Read after newItem it would be one too high.
  Int id = catalogue::items.elms();
  catalogueItem& item = catalogue::newItem().set(name, category);
  // Takes the kind from the constant table and not from catalogue::categoryKind, whose list is
  // still empty while build runs.
  switch (CategoryTable[category].kind) {
    case ItemSound: return item.setAsset(AssetOf(id)).setSound(SoundOf(id)).setIcon(IconOf(id));
    case ItemShape:
    case ItemMaterial:
    case ItemFilter: return item.setAsset(AssetOf(id)).setIcon(IconOf(id));
    case ItemBlueprint: return item.setAsset(AssetOf(id));
    // A kind without a case of its own also ends here, and its items would carry no asset, sound
    // or icon id.
    default: return item;  // the dome
  }
}

// The one range test behind the item readers: null for a negative id or one past the end. The
// pointer leads into the list itself, so it is for use at once and not for keeping across an
// append.
const catalogueItem* Item(Int item) { return catalogue::isValid(item) ? &catalogue::items[item] : nullptr; }

} // namespace

/******************************************************************************/
// Building

catalogueItem& catalogueItem::set(const Str& name, Int category) {
  this->name = name;
  this->category = category;
  return *this;
}
catalogueItem& catalogueItem::setAsset(const UID& id) { asset = id; return *this; }
catalogueItem& catalogueItem::setSound(const UID& id) { sound = id; return *this; }
catalogueItem& catalogueItem::setIcon(const UID& id) { icon = id; return *this; }
catalogueItem& catalogueItem::setDspType(Int type) { dspType = type; return *this; }

catalogueItem& catalogue::newItem() { return items.New(); }

// Expects an empty list, since the ids are the positions: a second run would append the same items
// again from 665 on. The order of the blocks below is the order of the ids.
void catalogue::build() {
  // Starts at Digital and goes up by one after each run, so it ends one past Rhythm, and the
  // shapes take their category from their own rows.
  Int category = Digital;
  for (const SoundRun& run : SoundRuns) {
    for (Int i = 0; i < run.count; i++) Add(run.names[i], category);
    category++;
  }
  // One slot for each shape id, so that filling by id and then walking the slots gives id order
  // without a sort: "Arch" (205) goes to slot 0 and is added first, though the table starts with a
  // Wall shape.
  const Shape* byId[LastShape - FirstShape + 1] = {};
  for (const Shape& s : Shapes) byId[s.id - FirstShape] = &s;
  // No null test is needed, as EveryShapeIdOnce has proved that each slot was filled.
  for (const Shape* s : byId) Add(s->name, s->category);
  // The finishes are the inner loop, so the four paints of a colour get neighbouring ids. Swapping
  // the loops would keep the count and change nearly every paint's id.
  for (CChar8* colour : ColourNames)
    for (Int c : ColourCategories) Add(colour, c);
  for (CChar8* name : SpecialNames) Add(name, Special);
  // Item 653, between the paints and the filters; moved behind the filters, it would shift them
  // down and off LowPassItem.
  Add("dome", Dome);
  // Add returns the item just made, so its effect type can be set before the next append.
  for (const FilterRow& f : Filters) Add(f.name, Filter).setDspType(f.dspType);
  Add("Blueprint", Blueprint);
}

// Copies the table row by row, so a position in the list equals the category number stored in the
// items. Like build it appends, and so must run only once.
void catalogue::buildCategories() {
  for (const CategoryRow& row : CategoryTable) {
    catalogueCategory& c = catalogueCategories::list.New();
    c.name = row.name;
    c.kind = row.kind;
  }
}

/******************************************************************************/
// Reading

Int catalogue::count() { return items.elms(); }
// Tests against the real length of the list and not the constant Items, so nothing is valid before
// build has run.
Bool catalogue::isValid(Int item) { return item >= 0 && item < items.elms(); }

// Takes a category number, not an item id. The answer 0 can stand for "no such category" because
// the itemKind values start at 6.
Int catalogue::categoryKind(Int category) {
  return category >= 0 && category < catalogueCategories::list.elms() ? catalogueCategories::list[category].kind : 0;
}

// Goes from item to category to kind: item 654 has category 16 (Filter), which gives ItemFilter,
// 7.
Int catalogue::kind(Int item) {
  const catalogueItem* i = Item(item);
  return i ? categoryKind(i->category) : 0;
}

// Writes out in both cases, so a string used again for several items never keeps the previous
// name, and returns that same string for use within an expression.
Str& catalogue::name(Str& out, Int item) {
  const catalogueItem* i = Item(item);
  return i ? out = i->name : out.clear();
}

// Takes an item id, unlike catalogueCategories::name, which takes the category number: item 205
// gives "Pillar".
Str& catalogue::categoryName(Str& out, Int item) {
  const catalogueItem* i = Item(item);
  return i ? catalogueCategories::name(out, i->category) : out.clear();
}

// An answer of 0 does not tell a filter from another item: it is the ring modulator's type and
// also what other items and unknown ids give. Ask kind first where that matters.
Int catalogue::dspType(Int item) {
  const catalogueItem* i = Item(item);
  return i ? i->dspType : 0;
}

UID& catalogue::assetID(UID& out, Int item) {
  const catalogueItem* i = Item(item);
  return i ? out = i->asset : out.zero();
}

UID& catalogue::soundID(UID& out, Int item) {
  const catalogueItem* i = Item(item);
  return i ? out = i->sound : out.zero();
}

ImagePtr& catalogue::icon(ImagePtr& out, Int item) {
  const catalogueItem* i = Item(item);
  // Clears the caller's pointer, so an unknown id does not leave the image of an earlier call in
  // it.
  if (!i) return out.clear();
  FindAsset(out, i->icon, "catalogue");
  return out;
}

Bool catalogue::isCollected(Int item) {
  const catalogueItem* i = Item(item);
  return i && i->collected;
}

void catalogue::setCollected(Int item, Bool collected) {
  // Indexes the list directly because Item hands out read-only pointers; an unknown id is dropped
  // without a word.
  if (isValid(item)) items[item].collected = collected;
}

Int catalogueCategories::count() { return list.elms(); }

// Takes the category's number, 0 to 23 once buildCategories has run; before that each number gives
// an empty text.
Str& catalogueCategories::name(Str& out, Int category) {
  return category >= 0 && category < list.elms() ? out = list[category].name : out.clear();
}
