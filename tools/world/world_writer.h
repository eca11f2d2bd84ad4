#pragma once
// Writers of world files that the engine reads but never writes, for tests,
// fuzz seeds and the content generator: environments ("ENV"), waypoints
// ("WPNT"), a world's "Settings" (versions 0 and 1), a minimap's "Settings",
// whole world folders with their area files and water materials, object template bodies
// of the older versions 0 to 6 and parameter records of versions 0 to 3 and
// of the oldest form. Names go in as text; the engine writes version 7
// bodies and version 4 parameters itself (`Object::save`, `Param::save`).

#include <vector>

#include "core/str.h"
#include "math/matrix.h"
#include "tools/water/water_writer.h"
#include "world/game/area.h"
#include "world/object.h"
#include "world/param.h"

namespace ZR {

class File;
struct Environment;
struct Waypoint;

// "ENV": magic, file version, the six sections at version 0 (bloom at
// bloom_version, 0 or 1; the values as env holds them: the reader doubles a
// version 0 scale). The image names come from here (relative to the file).
struct EnvImageNames {
  Str clouds[4], stars, skybox, sun;
};
void SaveEnvironment(File& f, const Environment& env, const EnvImageNames& images = EnvImageNames(),
                     UInt bloom_version = 1, UInt file_version = 0);

// "WPNT": magic, version, count, the points as stored, the loop mode.
void SaveWaypoint(File& f, const Waypoint& path, UInt version = 0);

// A world's "Settings": version 0 without, 1 with the environment's name.
void SaveWorldSettings(File& f, UInt version, Flt area_size, Int second, Int path_res, const Str& environment = Str());

// A minimap's "Settings" (no part of the engine writes one).
void SaveMiniMapSettings(File& f, Int areas_per_image, Int second, Flt area_size, UInt version = 0);

// A world folder on disk: its "Settings" and one area file per entry
// (`Area::Data::save` into "Area/x, y"), for tests and the content
// generator. False when a file cannot be written.
struct WorldFolderArea {
  IntVec2 key;
  Game::Area::Data* data;
};
Bool WriteWorldFolder(const Str& folder, Flt area_size, const std::vector<WorldFolderArea>& areas,
                      Int path_res = 32, const Str& environment = Str());

// A water material file in the folder (tools/water's writer) and the
// material loaded back from it, for the lakes of the folder's areas: their
// "Water" chunks name it as the cache does. None when it cannot be written.
WaterMaterialPtr WriteWorldWaterMaterial(const Str& folder, const Str& name, const WaterMaterialSource& m);

// A parameter record of version 0 to 3 (4 is `Param::save`); enumeration:
// the name of an Enum parameter's enumeration. And the oldest record, kept
// inside version 0 templates.
void SaveParamVersion(File& f, const Param& p, UInt version, const Str& enumeration = Str());
void SaveParamOld(File& f, const Param& p, const Str& enumeration = Str());

// A template body of version 0 to 6, fields as that version stores them:
//   type_name   versions 1..5 under 0x20 (6 writes it and `type`)
//   kind        version 0: 1 OBJ_STATIC, 2 OBJ_CHR, 3 OBJ_ITEM, 4 OBJ_DOOR
//   skeleton    versions 3 and 4 under 0x80
//   placement   under 0x40: version 6 the placement, 2..5 the old byte
//   extra       versions 5 and 6 under 0x80
// Parameters are written as records of param_version (version 0 templates:
// the oldest form); variation names (0x04) are written as "variation".
struct OldTemplate {
  UInt version = 6;
  UShort flags = 0;
  Matrix matrix = MatrixIdentity;
  Byte ignored = 0;  // the leading byte of versions 0 and 1
  Byte kind = 0;
  Str base, mesh, phys, type_name, skeleton;
  UID type;
  Byte placement = 0, extra = 0, align = 12;
  std::vector<Param> params;
  std::vector<Str> param_enums;  // per parameter, the enumeration's name (may be short)
  UInt param_version = 3;
  std::vector<OldTemplate> subs;
};
void SaveOldTemplate(File& f, const OldTemplate& t);

} // namespace ZR
