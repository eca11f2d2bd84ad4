// The zones of our island. The lake round it is zone 0; the land is split
// among zones 1 to 30 after the world map's close-up areas (zone 1 holds
// the spawn), each zone's anchor on dry ground in it. Every zone shares one
// day of colours, tinted and given fog, clouds and snow of its own; its
// anchor is the first point of its path.

#include "tools/content/content_zones.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "core/file.h"
#include "core/text_file.h"
#include "core/text_number.h"
#include "core/text_tree.h"
#include "game/client/asset_ids.h"
#include "game/client/zone_manager.h"
#include "game/windows/world_map.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/world/world_writer.h"
#include "world/waypoint.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::Picture;

constexpr Int Zones = 31;
// The zone map covers the world's areas, no more: its size gives the game
// the world's extent (at the map's fixed scale), and the world map draws
// that extent across its width, so the island fills the map.
constexpr Flt MapWorld = WorldAreas * WorldAreaSize;  // units the zone map covers each way
constexpr Int MapSize = Int(MapWorld / zoneManagerClass::MapUnitsPerPixel);  // pixels each way
static_assert(MapSize * zoneManagerClass::MapUnitsPerPixel == MapWorld, "the map covers whole pixels");

Str ColorText(const Color& c) { return TextDec(c.r) + ',' + TextDec(c.g) + ',' + TextDec(c.b); }

void Add(TextTree& tree, CChar* name, const Str& value) {
  TextTreeNode& n = tree.nodes.New();
  n.name = name;
  n.value = value;
}

const char* const ZoneNames[Zones] = {
    "Open Water",    "The Plaza",      "Reed Bank",     "Low Meadow",    "Stone Steps",   "Birch Walk",
    "Echo Hollow",   "Windy Ridge",    "Quiet Cove",    "Mist Fen",      "Bell Field",    "Sand Spit",
    "Copper Hill",   "The Hidden Ear", "Fern Dell",     "Drum Rocks",    "High Pass",     "Cold Crown",
    "Harbour Lane",  "Lantern Wood",   "Frost Shelf",   "Willow Bend",   "Clay Pits",     "Shell Beach",
    "Moss Terrace",  "Heron Flats",    "Pine Slope",    "Chime Garden",  "Old Quarry",    "Lookout Point",
    "Far Shore",
};

// The map colours: zone 0 a deep blue, then 30 colours far apart (none
// black, which a zone without its file would match).
Color MapColor(Int zone) {
  if (zone == 0) return Color(20, 40, 90, 255);
  Int i = zone - 1;
  Byte r = Byte(60 + (i * 53) % 190), g = Byte(60 + (i * 97) % 190), b = Byte(60 + (i * 31) % 190);
  return Color(r, g, b, 255);
}

// One day: night, dawn, noon, dusk, evening. The colours are light as the
// renderer adds it up, before the window's sRGB encoding brightens what
// it shows (a sky of 16, 52, 164 shows as 70, 125, 210). The game gives
// the sun what the ambient leaves of full light, and puts it overhead at
// noon: a wall then has the ambient light alone, so the day's ambient is
// high enough for walls to read lit (near 0.8 at noon), the tops a little
// brighter. The night keeps a moonlit ambient of about 0.3, enough for
// the grass, the paving and the paths to keep their colours apart under a
// dark sky (whose clouds the game shades by the horizon's brightness);
// dawn and dusk warm the sky, rose rather than orange, more than the
// light, which stays near white.
struct DayKey {
  Int hour;
  Color horizon, sky, ambient;
};
const DayKey Day[] = {
    {0, Color(3, 4, 12, 255), Color(1, 1, 3, 255), Color(70, 76, 100, 255)},
    {6, Color(212, 96, 78, 255), Color(32, 48, 109, 255), Color(155, 148, 150, 255)},
    {12, Color(109, 156, 222, 255), Color(16, 52, 164, 255), Color(200, 200, 195, 255)},
    {18, Color(222, 78, 67, 255), Color(29, 32, 96, 255), Color(160, 145, 145, 255)},
    {21, Color(12, 10, 29, 255), Color(2, 3, 12, 255), Color(80, 80, 104, 255)},
};

Color Tint(const Color& c, Int zone) {
  Flt warm = 1 + 0.08f * std::sin(zone * 1.7f), cool = 1 + 0.08f * std::cos(zone * 1.3f);
  auto ch = [](Flt v) { return Byte(std::clamp(std::lround(v), 0L, 255L)); };
  return Color(ch(c.r * warm), ch(c.g), ch(c.b * cool), 255);
}

/******************************************************************************/
// Where the zones lie
//
// The world map's close-up areas are fixed (map units over the world's
// extent); the zones are laid out to follow them. Each land point belongs
// to the zone in whose area it lies most centrally, measured from the
// area's middle in halves of its sides (three times as far outside the
// area, so that zones keep within theirs), the larger areas' distances
// weighed up (by the root of their size) so that a small area nested in
// a large one keeps its own middle. Two kinds of zone can not follow their
// fixed area, and name their own in their file instead (the same size,
// moved): zone 1 holds the plaza round the spawn in the island's middle,
// far from its fixed area; and a zone whose fixed area is nearly all sea
// (less than a tenth dry ground) moves to the dry ground nearest it.

// The land ends where the ground reaches the water, about 96 units from the
// spawn (tools/content/content_world.cpp).
constexpr Flt LandRadius = 96;
constexpr Flt PlazaZoneRadius = 20;  // the plaza (16) and a rim round it are zone 1's
constexpr Flt DryGround = 0.6f;      // a safe spot's least height above the water
constexpr Flt MapUnit = MapWorld / gui::worldMapClass::MapUnits;  // world units a map unit

Bool Dry(Flt x, Flt z) {
  return IslandGround(x, z) >= DryGround && std::hypot(x - WorldSpawn.x, z - WorldSpawn.z) <= LandRadius - 4;
}

struct ZonePlace {
  Vec2 middle{0, 0}, half{0, 0};  // the area the zone follows, world units
  Flt weight = 1;
  Bool own = false;  // moved from the fixed area: the zone's file names it
};

std::vector<ZonePlace> LayOut() {
  std::vector<ZonePlace> places(Zones);
  for (Int zone = 1; zone < Zones; zone++) {
    const Flt* a = gui::worldMapClass::CloseUpAreas[zone - 1];
    Rect r(a[0] * MapUnit, a[1] * MapUnit, a[2] * MapUnit, a[3] * MapUnit);
    ZonePlace& p = places[size_t(zone)];
    p.middle = r.center(), p.half = Vec2(r.w() / 2, r.h() / 2);
    p.weight = std::sqrt(p.half.x * p.half.y);
    if (zone == 1) {
      p.middle = Vec2(WorldSpawn.x, WorldSpawn.z), p.own = true;
      continue;
    }
    Int cells = 0, dry = 0;
    for (Flt z = std::floor(r.min.y) + 0.5f; z < r.max.y; z++)
      for (Flt x = std::floor(r.min.x) + 0.5f; x < r.max.x; x++) cells++, dry += Dry(x, z);
    if (dry * 10 >= cells) continue;
    // The dry point nearest the area (then nearest its middle), on a grid
    // of whole units.
    Flt best = 1e30f;
    for (Flt z = 0.5f; z < MapWorld; z++)
      for (Flt x = 0.5f; x < MapWorld; x++) {
        if (!Dry(x, z)) continue;
        Flt out = Dist(Vec2(Mid(x, r.min.x, r.max.x), Mid(z, r.min.y, r.max.y)), Vec2(x, z));
        Flt d = out * 1000 + Dist(Vec2(x, z), r.center());
        if (d < best) best = d, p.middle = Vec2(x, z);
      }
    p.own = true;
  }
  return places;
}

const std::vector<ZonePlace>& Places() {
  static const std::vector<ZonePlace> places = LayOut();
  return places;
}

Int ZoneAt(Flt x, Flt z) {
  Flt from_spawn = std::hypot(x - WorldSpawn.x, z - WorldSpawn.z);
  if (from_spawn > LandRadius) return 0;
  if (from_spawn <= PlazaZoneRadius) return 1;
  const std::vector<ZonePlace>& places = Places();
  Int best = 1;
  Flt best_d = 1e30f;
  for (Int zone = 1; zone < Zones; zone++) {
    const ZonePlace& p = places[size_t(zone)];
    Flt d = std::max(std::abs(x - p.middle.x) / p.half.x, std::abs(z - p.middle.y) / p.half.y);
    if (d > 1) d = 1 + (d - 1) * 3;  // beyond its area a zone reaches less far
    d *= p.weight;
    if (d < best_d) best_d = d, best = zone;
  }
  return best;
}

// A zone's anchor is where travel to the zone lands and a "safe spot": on
// dry ground, in the middle of a zone-map pixel of the zone (so the map
// the game reads puts it in the zone), the one nearest the area's middle.
// Zone 1's stands on the plaza, a little east of the spawn.
std::vector<Vec2> Anchors() {
  std::vector<Vec2> anchors(Zones, Vec2(WorldSpawn.x, WorldSpawn.z));
  anchors[1] = Vec2(WorldSpawn.x + 11, WorldSpawn.z);
  for (Int zone = 2; zone < Zones; zone++) {
    const Vec2& middle = Places()[size_t(zone)].middle;
    Flt best = 1e30f;
    for (Int y = 0; y < MapSize; y++)
      for (Int x = 0; x < MapSize; x++) {
        Vec2 at((x + 0.5f) * zoneManagerClass::MapUnitsPerPixel, (y + 0.5f) * zoneManagerClass::MapUnitsPerPixel);
        if (IslandGround(at.x, at.y) < DryGround || ZoneAt(at.x, at.y) != zone) continue;
        if (Dist(at, middle) < best) best = Dist(at, middle), anchors[size_t(zone)] = at;
      }
  }
  return anchors;
}

Vec2 Anchor(Int zone) {  // zones 1..30
  static const std::vector<Vec2> anchors = Anchors();
  return anchors[size_t(zone)];
}

// The close-up area in map units: the fixed one, or for a zone that names
// its own, the box round its land with a quarter more each way, widened
// to the fixed area's shape, in whole map units (as the file writes it).
Rect OwnArea(Int zone) {
  Rect box(1e30f, 1e30f, -1e30f, -1e30f);
  for (Flt z = 0.5f; z < MapWorld; z++)
    for (Flt x = 0.5f; x < MapWorld; x++)
      if (ZoneAt(x, z) == zone) box.min = Vec2(Min(box.min.x, x), Min(box.min.y, z)), box.max = Vec2(Max(box.max.x, x), Max(box.max.y, z));
  const Flt* a = gui::worldMapClass::CloseUpAreas[zone - 1];
  Flt shape = (a[2] - a[0]) / (a[3] - a[1]);
  Vec2 half(box.w() * 0.75f + 1, box.h() * 0.75f + 1);  // a quarter more each way, and the cells' own half
  if (half.x < half.y * shape)
    half.x = half.y * shape;
  else
    half.y = half.x / shape;
  Vec2 middle = box.center();
  return Rect(std::round((middle.x - half.x) / MapUnit), std::round((middle.y - half.y) / MapUnit),
              std::round((middle.x + half.x) / MapUnit), std::round((middle.y + half.y) / MapUnit));
}

Rect CloseUpArea(Int zone) {  // zones 1..30
  static const std::vector<Rect> own = [] {
    std::vector<Rect> areas(Zones, Rect(0, 0, 0, 0));
    for (Int z = 1; z < Zones; z++)
      if (Places()[size_t(z)].own) areas[size_t(z)] = OwnArea(z);
    return areas;
  }();
  const Flt* a = gui::worldMapClass::CloseUpAreas[zone - 1];
  return own[size_t(zone)].w() > 0 ? own[size_t(zone)] : Rect(a[0], a[1], a[2], a[3]);
}

Picture ZoneMapPicture() {
  Picture p(MapSize, MapSize, MapColor(0));
  Flt unit = MapWorld / MapSize;
  for (Int y = 0; y < MapSize; y++)
    for (Int x = 0; x < MapSize; x++) p.at(x, y) = MapColor(ZoneAt((x + 0.5f) * unit, (y + 0.5f) * unit));
  return p;
}

Memc<Byte> ZonePathFile(Int zone) {
  Vec2 a = Anchor(zone);
  Waypoint path;
  for (Int i = 0; i < 4; i++) path.add(Vec(a.x + (i == 1 || i == 2) * 3, WorldSpawn.y, a.y + (i >= 2) * 3));
  path.loopMode = 1;
  File f;
  f.writeMem();
  SaveWaypoint(f, path);
  return FileBytes(f);
}

/******************************************************************************/
// The sky's images

Picture SunPicture() {
  constexpr Int Size = 64;
  Picture p(Size, Size, Color(255, 255, 255, 0));
  for (Int y = 0; y < Size; y++)
    for (Int x = 0; x < Size; x++) {
      Flt d = std::hypot(x + 0.5f - Size / 2, y + 0.5f - Size / 2) / (Size / 2);
      Flt a = d < 0.5f ? 1 : std::max(0.0f, 1 - (d - 0.5f) * 2);  // a bright core, a soft rim
      p.at(x, y) = Color(255, 245, 220, Byte(std::lround(a * a * 255)));
    }
  return p;
}

Picture MoonPicture() {
  constexpr Int Size = 64;
  Picture p(Size, Size, Color(0, 0, 0, 0));
  const Vec2 craters[] = {{22, 24}, {40, 30}, {30, 44}, {44, 46}};
  for (Int y = 0; y < Size; y++)
    for (Int x = 0; x < Size; x++) {
      Flt d = std::hypot(x + 0.5f - Size / 2, y + 0.5f - Size / 2);
      if (d >= Size / 2 - 2) continue;
      Byte grey = 215;
      for (const Vec2& c : craters)
        if (std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) < 5) grey = 170;
      p.at(x, y) = Color(grey, grey, Byte(grey + 10), 255);
    }
  return p;
}

// Soft clouds that tile: value noise on lattices that wrap round the
// square, four octaves from 4 to 32 cells across, each half as strong as
// the one before, so the sky shows irregular clouds of many sizes rather
// than one repeated wave. The lattice values come from a fixed hash, so
// every run draws the same picture.
Flt LatticeValue(Int x, Int y, Int cells, Int octave) {
  UInt h = UInt((x % cells + cells) % cells) * 73856093u ^ UInt((y % cells + cells) % cells) * 19349663u ^
           UInt(octave + 1) * 83492791u;
  h ^= h >> 13, h *= 0x5bd1e995u, h ^= h >> 15;
  return (h & 0xFFFF) / 65535.0f;
}

Flt CloudNoise(Flt u, Flt v) {  // u, v in 0..1 across the square
  Flt sum = 0, weight = 0, amplitude = 1;
  for (Int octave = 0, cells = 4; octave < 4; octave++, cells *= 2, amplitude *= 0.5f) {
    Flt x = u * cells, y = v * cells;
    Int x0 = Int(std::floor(x)), y0 = Int(std::floor(y));
    Flt fx = x - x0, fy = y - y0;
    fx = fx * fx * (3 - 2 * fx), fy = fy * fy * (3 - 2 * fy);
    Flt top = LatticeValue(x0, y0, cells, octave) * (1 - fx) + LatticeValue(x0 + 1, y0, cells, octave) * fx;
    Flt bottom = LatticeValue(x0, y0 + 1, cells, octave) * (1 - fx) + LatticeValue(x0 + 1, y0 + 1, cells, octave) * fx;
    sum += amplitude * (top * (1 - fy) + bottom * fy);
    weight += amplitude;
  }
  return sum / weight;
}

Picture CloudPicture() {
  constexpr Int Size = 256;
  Picture p(Size, Size, Color(255, 255, 255, 0));
  for (Int y = 0; y < Size; y++)
    for (Int x = 0; x < Size; x++) {
      Flt v = CloudNoise((x + 0.5f) / Size, (y + 0.5f) / Size);
      Flt a = std::clamp((v - 0.45f) * 2.5f, 0.0f, 1.0f);  // clear sky between the clouds
      p.at(x, y) = Color(255, 255, 255, Byte(std::lround(a * a * (3 - 2 * a) * 255)));
    }
  return p;
}

Bool AddSoftPicture(PakWriter& pak, const UID& id, const Picture& picture, Str8& error) {
  File f;
  f.writeMem();
  GuiTool::WriteImage(f, picture, true);  // read on the CPU only
  Memc<Byte> bytes = FileBytes(f);
  if (pak.addFile(Str(IdPath(id))(), bytes.data(), bytes.elms(), 1)) return true;  // flat colours: compressed
  error = Str8("Can't add \"") + IdPath(id) + "\" to the archive";
  return false;
}

} // namespace

Memc<Byte> ZoneFile(const ZoneSource& zone) {
  TextTree tree;
  Add(tree, u"name", zone.name);
  Add(tree, u"mapcolor", ColorText(zone.mapColor) + ',' + TextDec(zone.mapColor.a));
  for (const ZoneSource::Key& k : zone.keys) {
    Add(tree, u"hour", TextDec(k.hour));
    if (k.hasHorizon) Add(tree, u"horizon", ColorText(k.horizon));
    if (k.hasSky) Add(tree, u"sky", ColorText(k.sky));
    if (k.hasAmbient) Add(tree, u"ambient", ColorText(k.ambient));
  }
  Add(tree, u"fog", TextReal(zone.fog, -4));
  Add(tree, u"skyfog", TextDec(zone.skyFog));
  Add(tree, u"edges", TextDec(zone.edges));
  Add(tree, u"cloudLayers", TextDec(zone.cloudLayers));
  if (zone.water.length()) Add(tree, u"water", zone.water);
  CChar* snow[3] = {u"snow1", u"snow2", u"snow3"};
  for (Int i = 0; i < 3; i++) Add(tree, snow[i], TextDec(zone.snow[i]));
  Add(tree, u"domes", TextDec(zone.domes));
  if (zone.closeUp.w() > 0) {
    const Rect& r = zone.closeUp;
    Add(tree, u"closeup", TextReal(r.min.x, -4) + ',' + TextReal(r.min.y, -4) + ',' + TextReal(r.max.x, -4) + ',' +
                              TextReal(r.max.y, -4));
  }
  TextFile f;
  f.writeMem(TextEncoding::Utf8);
  tree.save(f);
  return FileBytes(f.f);
}

std::vector<ZoneSource> IslandZones() {
  std::vector<ZoneSource> zones(Zones);
  for (Int z = 0; z < Zones; z++) {
    ZoneSource& s = zones[size_t(z)];
    s.name = ZoneNames[z];
    s.mapColor = MapColor(z);
    for (const DayKey& d : Day) s.keys.push_back({d.hour, Tint(d.horizon, z), Tint(d.sky, z), Tint(d.ambient, z)});
    Bool misty = z == 9 || z == 25 || z == 8, cold = z == 16 || z == 17 || z == 20;
    s.fog = misty ? 0.02f : cold ? 0.008f : 0;
    s.skyFog = z == 9;
    s.edges = z == 13 ? 1 : 0;
    s.cloudLayers = z == 0 ? 2 : 1 + z % 4;
    s.water = assetIds::waterMaterial.asFileName();
    if (z > 0 && Places()[size_t(z)].own) s.closeUp = CloseUpArea(z);
    for (Int i = 0; i < 3; i++) s.snow[i] = cold && (i == 0 || z == 17);
    s.domes = std::find(std::begin(DomeZones), std::end(DomeZones), z) != std::end(DomeZones);
  }
  return zones;
}

Bool AddZoneContent(PakWriter& pak, Str8& error) {
  std::vector<ZoneSource> zones = IslandZones();
  for (Int z = 0; z < Zones; z++)
    if (!AddEntry(pak, IdPath(assetIds::zoneEnvironment(z)), ZoneFile(zones[size_t(z)]), error)) return false;
  std::string waypoints = Str8(WorldName())() + std::string("/Waypoint/");
  for (Int z = 0; z < Zones; z++)
    if (assetIds::zoneHasPath(z) && !AddEntry(pak, Str8((waypoints + IdPath(assetIds::zonePath(z))()).c_str()), ZonePathFile(z), error))
      return false;
  return AddSoftPicture(pak, assetIds::zoneMap, ZoneMapPicture(), error) &&
         AddPicture(pak, assetIds::sunImage, SunPicture(), error) &&
         AddPicture(pak, assetIds::moonImage, MoonPicture(), error) &&
         AddPicture(pak, assetIds::cloudImage, CloudPicture(), error);
}

} // namespace ZR::ContentTool

namespace ZR::ContentTool {
GuiTool::Picture IslandZoneMap() { return ZoneMapPicture(); }
Rect IslandCloseUpArea(Int zone) { return CloseUpArea(zone); }
Int IslandZoneAt(Flt x, Flt z) { return ZoneAt(x, z); }
Color IslandZoneColor(Int zone) { return MapColor(zone); }
} // namespace ZR::ContentTool
