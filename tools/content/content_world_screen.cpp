// The in-world screen's windows and images. Window layouts are screen units
// in each window's client coordinates (y up from the client area's top-left
// corner). Images are small and drawn here; the world map's follow the zone
// map, so that what the overview shows is where the zones lie. The menu's
// windows stand right of the screen's middle: the in-game menu's column of
// buttons runs down the left and stays clickable while they show.

#include "tools/content/content_world_screen.h"

#include <algorithm>
#include <cmath>

#include "core/file.h"
#include "tools/file_bytes.h"
#include "tools/pak/pak_writer.h"
#include "game/windows/world_map.h"
#include "game/windows/world_screen_assets.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/text.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/gui/gui_data.h"
#include "tools/gui/gui_objs_writer.h"
#include "tools/gui/gui_style.h"
#include "tools/gui/gui_writer.h"
#include "tools/text_style/text_style_writer.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::GuiObjsEntry;
using GuiTool::Picture;


// The achievements window: the scrolling list, the picture shown when the
// list is empty and the counter below. The picture draws nothing of its
// own (no image, no outline): an empty list looks as any empty list does,
// and the counter's 0 says why.
Bool AddAchievementsFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(-0.3f, 0.85f, 1.6f, 1.7f), u"Achievements");
  Region region;
  region.create();
  region.rect(At(0.05f, -0.05f, 1.5f, 1.35f));
  GuiImage nothing;
  nothing.create();
  nothing.rect(At(0.5f, -0.5f, 0.6f, 0.3f));
  nothing.rectColor.a = 0;
  Text counter;
  counter.create(u"Achievements: 0/37");
  counter.rect(At(0.05f, -1.45f, 1.5f, 0.08f));  // centred under the list
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"region", region, w);
  file.add(u"nothing", nothing, w);
  file.add(u"counter", counter, w);
  return file.save(pak, assetIds::achievementsWindow, error);
}

// The tattoo window: twelve buttons in three rows of four, the three
// butterflies' boxes and the bunny's.
Bool AddTattooFile(PakWriter& pak, Str8& error) {
  static CChar* const Names[12] = {u"tat0", u"tat1", u"tat2", u"tat3", u"tat4", u"tat5",
                                   u"tat6", u"tat7", u"tat8", u"tat9", u"tat10", u"tat11"};
  static CChar* const Captions[12] = {u"None",  u"Fish",  u"Globe", u"Shoe",  u"Builder", u"Skull",
                                      u"Brush", u"Phones", u"Logo", u"Star", u"Wave",    u"Note"};
  Window window;
  window.create(At(-0.15f, 0.6f, 1.45f, 1.0f), u"Tattoos");
  Button tattoos[12];
  for (Int i = 0; i < 12; i++) {
    tattoos[i].create(Captions[i]);
    tattoos[i].rect(At(0.05f + 0.34f * (i % 4), -0.05f - 0.14f * (i / 4), 0.31f, 0.11f));
  }
  CheckBox boxes[4];
  Text labels[4];
  static CChar* const BoxNames[4] = {u"but1", u"but2", u"but3", u"comp"};
  static CChar* const BoxLabels[4] = {u"Butterfly", u"Butterfly", u"Butterfly", u"Bunny"};
  GuiFile file;
  Int w = file.add(u"window", window);
  for (Int i = 0; i < 12; i++) file.add(Names[i], tattoos[i], w);
  for (Int i = 0; i < 4; i++) {
    MakeCheck(boxes[i], At(0.05f + 0.34f * i, -0.55f, 0.06f, 0.06f));
    labels[i].create(BoxLabels[i]);
    labels[i].rect(At(0.12f + 0.34f * i, -0.54f, 0.26f, 0.08f));
    file.add(BoxNames[i], boxes[i], w);
    file.add((Str(BoxNames[i]) + u"Label")(), labels[i], w);
  }
  return file.save(pak, assetIds::tattooWindow, error);
}

// The world menu: a strip without a title bar; explore and create with
// their key hints, configuration and close. Each button holds its caption
// ("Explore" is the widest), the key hints a row of text tall under them,
// inside the frame. The story button, which the game keeps hidden, waits
// in the hints' row under "Menu" rather than taking a slot of its own: the
// strip stays narrow enough to leave the building windows the top right
// of a 4:3 screen (they stand 1.55 from its right edge).
Bool AddWorldMenuFile(PakWriter& pak, Str8& error) {
  constexpr Flt Width = 0.26f, Step = 0.27f;
  Window window;
  window.create(At(0, 0, 0.02f + 3 * Step + Width + 0.02f, 0.2f)).barVisible(false);
  Button explore, create, story, config, close;
  explore.create(u"Explore").rect(At(0.02f, -0.02f, Width, 0.08f));
  create.create(u"Create").rect(At(0.02f + Step, -0.02f, Width, 0.08f));
  config.create(u"Menu").rect(At(0.02f + 2 * Step, -0.02f, Width, 0.08f));
  close.create(u"Quit").rect(At(0.02f + 3 * Step, -0.02f, Width, 0.08f));
  story.create(u"Story").rect(At(0.02f + 2 * Step, -0.1f, Width, 0.08f));
  Text f1, f2;
  f1.create(u"F1").rect(At(0.02f, -0.1f, Width, GuiTool::GuiStyle::RowHeight));
  f2.create(u"F2").rect(At(0.02f + Step, -0.1f, Width, GuiTool::GuiStyle::RowHeight));
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"exploreButton", explore, w);
  file.add(u"createButton", create, w);
  file.add(u"storyButton", story, w);
  file.add(u"configButton", config, w);
  file.add(u"closeButton", close, w);
  file.add(u"f1", f1, w);
  file.add(u"f2", f2, w);
  return file.save(pak, assetIds::worldMenu, error);
}

// The story index: buttons "1" to "12" in three rows of four.
Bool AddStoryFile(PakWriter& pak, Str8& error) {
  static CChar* const Names[12] = {u"1", u"2", u"3", u"4", u"5", u"6", u"7", u"8", u"9", u"10", u"11", u"12"};
  Window window;
  window.create(At(-0.3f, 0.45f, 1.1f, 0.6f), u"Story");
  Button pages[12];
  GuiFile file;
  Int w = file.add(u"window", window);
  for (Int i = 0; i < 12; i++) {
    pages[i].create(Names[i]).rect(At(0.05f + 0.26f * (i % 4), -0.05f - 0.14f * (i / 4), 0.22f, 0.11f));
    file.add(Names[i], pages[i], w);
  }
  return file.save(pak, assetIds::storyWindow, error);
}

// A story page: the page's picture fills the window.
Bool AddStoryPageFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(-0.7f, 0.6f, 1.4f, 1.1f), u"Story");
  GuiImage image;
  image.create();
  image.fit = true;
  image.rect(At(0.05f, -0.05f, 1.3f, 0.95f));
  GuiFile file;
  file.add(u"image", image, file.add(u"window", window));
  return file.save(pak, assetIds::storyPageWindow, error);
}

// The credits: the names as texts inside a framed panel.
Bool AddPictureFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(0, 0, 1.3f, 0.9f), u"Credits");
  GuiImage frame;
  frame.create();
  frame.rectColor = Color(90, 60, 40, 255);
  frame.rect(At(0.05f, -0.05f, 1.2f, 0.7f));
  static CChar* const Lines[] = {u"A world built around sound", u"Programming, sound and pictures",
                                 u"by the project's contributors", u"Thank you for listening"};
  Text lines[4];
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"frame", frame, w);
  CChar* names[4] = {u"line1", u"line2", u"line3", u"line4"};
  for (Int i = 0; i < 4; i++) {
    lines[i].create(Lines[i]).rect(At(0.1f, -0.12f - 0.15f * i, 1.1f, 0.1f));
    file.add(names[i], lines[i], w);
  }
  return file.save(pak, assetIds::pictureWindow, error);
}

/******************************************************************************/
// Pictures

Picture Disc(Int size, const Color& c, Flt hole = 0) {
  Picture p(size, size, Color(c.r, c.g, c.b, 0));
  Flt centre = size * 0.5f, r = centre - 1;
  for (Int y = 0; y < size; y++)
    for (Int x = 0; x < size; x++) {
      Flt d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      Flt cover = std::clamp(r - d + 0.5f, 0.0f, 1.0f) * std::clamp(d - hole + 0.5f, 0.0f, 1.0f);
      p.at(x, y) = Color(c.r, c.g, c.b, Byte(std::lround(c.a * cover)));
    }
  return p;
}

// A story page: a warm panel with a band of the page's own colour and the
// page's number as bars, so every page looks different.
Picture StoryPicture(Int page) {
  Picture p(128, 96, Color(236, 222, 196, 255));
  Color band(Byte(60 + page * 15), Byte(180 - page * 9), Byte(90 + page * 11), 255);
  p.fill(0, 0, 128, 20, band);
  for (Int i = 0; i < page; i++) p.fill(8 + i * 10, 40, 14 + i * 10, 80, Color(70, 50, 40, 255));
  return p;
}

// The entries' background: a pale panel darkening towards its bottom.
Picture EntryBackground() {
  Picture p(64, 16, Color(0, 0, 0, 255));
  for (Int y = 0; y < 16; y++)
    for (Int x = 0; x < 64; x++) p.at(x, y) = Color(Byte(240 - y * 3), Byte(228 - y * 3), Byte(205 - y * 3), 235);
  return p;
}

// The world map's pictures share one layout, the one the map reads the
// pointer's zone in: the world (the zone map's extent, the island's areas)
// between margins of 0.65 / 3 of the width on either side, where the map
// puts world points, north (the largest z) at the top. The map keeps a
// picture's aspect, so the pictures are as much wider than high as makes
// the world between the margins square: the island is drawn round. The
// zone picture is each land pixel's zone colour (the sea is zone 0's);
// the overview colours the land by zone (MapShade); a highlight is one
// zone's land in white over clear; a close-up is the world within the
// zone's close-up area.
constexpr Int MapHigh = 480, MapWide = 846;
constexpr Int MapMargin = Int(MapWide * 0.21666667f);
static_assert(MapWide - 2 * MapMargin == MapHigh, "the world between the margins is square");
constexpr Flt MapWorld = WorldAreas * WorldAreaSize;

Int ZoneIndex(const Color& c) {
  for (Int z = 0; z < 31; z++) {
    Color k = IslandZoneColor(z);
    if (k.r == c.r && k.g == c.g && k.b == c.b) return z;
  }
  return 0;
}

// The world point at the middle of a pixel of a w x h picture; false in
// the margins.
Bool MapPoint(Int x, Int y, Int w, Int h, Vec2& world) {
  Flt margin = w * (Flt(MapMargin) / MapWide), inner = w - 2 * margin;
  Flt u = (x + 0.5f - margin) / inner, v = 1 - (y + 0.5f) / h;  // fractions of the world, x and z
  world = Vec2(u * MapWorld, v * MapWorld);
  return u >= 0 && u < 1;
}

Picture WorldZones() {
  Picture p(MapWide, MapHigh, IslandZoneColor(0));
  for (Int y = 0; y < MapHigh; y++)
    for (Int x = 0; x < MapWide; x++) {
      Vec2 world;
      if (MapPoint(x, y, MapWide, MapHigh, world) && IslandGround(world.x, world.y) > 0)
        p.at(x, y) = IslandZoneColor(IslandZoneAt(world.x, world.y));
    }
  return p;
}

// A world point's colour on the map: sea below the water line, a sandy
// shore, else its zone's colour a shade lighter (dimmed when it is not the
// zone shown), darker on its border with the next zone a pixel (step) east
// or south, the plaza pale.
Color MapShade(const Vec2& world, const Vec2& step, Int shown = 0) {
  Flt ground = IslandGround(world.x, world.y);
  if (ground <= 0) return Color(25, 45, 80, 255);
  if (Dist(world, Vec2(WorldSpawn.x, WorldSpawn.z)) < 16) return Color(215, 210, 195, 255);
  Int z = IslandZoneAt(world.x, world.y);
  if (!z || ground < 0.4f) return Color(200, 185, 135, 255);  // the shore, and the islets off it
  Color c = IslandZoneColor(z);
  Bool border = IslandZoneAt(world.x + step.x, world.y) != z || IslandZoneAt(world.x, world.y - step.y) != z;
  Flt f = (border ? 0.5f : 1) * (shown && z != shown ? 0.55f : 1);
  return Color(Byte((c.r + 120) / 2 * f), Byte((c.g + 160) / 2 * f), Byte((c.b + 80) / 2 * f), 255);
}

Picture Overview() {
  Picture p(MapWide, MapHigh, Color(25, 45, 80, 255));
  Vec2 step(MapWorld / (MapWide - 2 * MapMargin), MapWorld / MapHigh);
  for (Int y = 0; y < MapHigh; y++)
    for (Int x = 0; x < MapWide; x++) {
      Vec2 world;
      if (MapPoint(x, y, MapWide, MapHigh, world)) p.at(x, y) = MapShade(world, step);
    }
  return p;
}

// At half the zone picture's size each way: it is drawn over the overview
// at a low alpha, where its edges blur anyway.
Picture Highlight(const Picture& zones, Int zone) {
  Picture p(zones.w / 2, zones.h / 2, Color(255, 255, 255, 0));
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++)
      if (ZoneIndex(zones.pixels[size_t((2 * y + 1) * zones.w + 2 * x + 1)]) == zone) p.at(x, y) = Color(255, 255, 255, 255);
  return p;
}

// A zone's close-up: the world within the zone's close-up area (map units
// over the world's extent, y up), stretched over the whole picture as the
// map stretches it over the overview's rectangle, so that the marks the
// map puts on it stand where they are; the zone shown at full colour.
Picture CloseUp(Int zone) {
  constexpr Int W = MapWide / 2, H = MapHigh / 2;
  Rect area = IslandCloseUpArea(zone);
  const Flt a[4] = {area.min.x, area.min.y, area.max.x, area.max.y};
  Flt unit = MapWorld / gui::worldMapClass::MapUnits;  // world units a map unit
  Vec2 step((a[2] - a[0]) * unit / W, (a[3] - a[1]) * unit / H);
  Picture p(W, H, Color(25, 45, 80, 255));
  for (Int y = 0; y < H; y++)
    for (Int x = 0; x < W; x++) {
      Flt fx = (x + 0.5f) / W, fy = 1 - (y + 0.5f) / H;
      Vec2 world((a[0] + fx * (a[2] - a[0])) * unit, (a[1] + fy * (a[3] - a[1])) * unit);
      p.at(x, y) = MapShade(world, step, zone);
    }
  return p;
}

Bool AddCompressed(PakWriter& pak, const UID& id, const Picture& picture, Str8& error, Bool soft = false) {
  File f;
  f.writeMem();
  GuiTool::WriteImage(f, picture, soft);
  Memc<Byte> bytes = FileBytes(f);
  if (pak.addFile(Str(IdPath(id))(), bytes.data(), bytes.elms(), 1)) return true;  // flat colours: compressed
  error = Str8("Can't add \"") + IdPath(id) + "\" to the archive";
  return false;
}

Bool AddWorldMapImages(PakWriter& pak, Str8& error) {
  Picture zones = WorldZones();
  if (!AddCompressed(pak, assetIds::worldZoneImage, zones, error, true) ||  // read on the CPU only
      !AddCompressed(pak, assetIds::worldImage, Overview(), error) ||
      !AddPicture(pak, assetIds::waypointMark, Disc(32, Color(250, 220, 90, 255)), error) ||
      !AddPicture(pak, assetIds::domeMark, Disc(32, Color(255, 255, 255, 255), 9), error))
    return false;
  for (Int zone = 1; zone <= 30; zone++)
    if (!AddCompressed(pak, assetIds::zoneHighlight(zone), Highlight(zones, zone), error) ||
        !AddCompressed(pak, assetIds::zoneCloseUp(zone), CloseUp(zone), error))
      return false;
  return true;
}

constexpr CChar8* MenuBackdrop = "Gui/Skin/menu_backdrop.gstl";

// The entries' title and comment: hanging from the top-left corner of
// their rows, the title larger and darker.
Bool AddEntryLooks(PakWriter& pak, Str8& error) {
  TextStyleParams title, comment;
  title.size = Vec2(0.07f, 0.07f);
  title.align = Vec2(1, -1);
  title.color = GuiTool::GuiStyle::InkTitle;
  comment.size = Vec2(0.045f, 0.045f);
  comment.align = Vec2(1, -1);
  comment.color = GuiTool::GuiStyle::InkMuted;
  File skin, menu;
  skin.writeMem();
  GuiTool::WriteGuiSkin(skin, GuiTool::GuiDataSkin(), 0);
  // The in-game menu's: no window frame, so its client area is the whole
  // screen, and a light backdrop over all of it, so that the menu's
  // captions read on it whatever the world and the windows behind show.
  GuiSkinSource frameless = GuiTool::GuiDataSkin();
  frameless.window.normal = frameless.window.active = frameless.window.normalNoBar = frameless.window.activeNoBar =
      Str(MenuBackdrop);
  menu.writeMem();
  GuiTool::WriteGuiSkin(menu, frameless, 0);
  File backdrop;
  backdrop.writeMem();
  PanelParams params;
  params.centerColor = GuiTool::GuiStyle::MenuBackdrop;
  params.borderColor = params.sideColor = Color(0, 0, 0, 0);
  params.shadowOpacity = 0;
  GuiTool::WritePanel(backdrop, params, PanelNames());
  return AddEntry(pak, IdPath(assetIds::achievementTitleStyle), TextStyleBytes(title, Str(u"Gui/Default.font"), 4),
                  error) &&
         AddEntry(pak, IdPath(assetIds::achievementCommentStyle),
                  TextStyleBytes(comment, Str(u"Gui/Default.font"), 4), error) &&
         AddEntry(pak, IdPath(assetIds::achievementSkin), FileBytes(skin), error) &&
         AddEntry(pak, IdPath(assetIds::menuWindowSkin()), FileBytes(menu), error) &&
         AddEntry(pak, MenuBackdrop, FileBytes(backdrop), error) &&
         AddPicture(pak, assetIds::achievementBackground, EntryBackground(), error);
}

} // namespace

Bool AddWorldScreenContent(PakWriter& pak, Str8& error) {
  if (!AddAchievementsFile(pak, error) || !AddTattooFile(pak, error) || !AddWorldMenuFile(pak, error) ||
      !AddStoryFile(pak, error) || !AddStoryPageFile(pak, error) || !AddPictureFile(pak, error) ||
      !AddEntryLooks(pak, error) || !AddWorldMapImages(pak, error))
    return false;
  for (Int page = 1; page <= 12; page++)
    if (!AddPicture(pak, assetIds::storyPage(page), StoryPicture(page), error)) return false;
  return true;
}

} // namespace ZR::ContentTool
