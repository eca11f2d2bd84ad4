#pragma once
// The game's content, made by our own writers: everything the client loads
// from its two pak archives, "Bin/Engine.pak" (what the engine itself
// needs: the GUI data set with its skin, the default font and text style)
// and "Bin/Project.pak" (the game's: videos, sounds, images, the world).
// Assets the game names by id are stored under the id's file-name form at
// the archive's root (game/client/asset_ids.h lists them). Every run makes
// the same bytes: nothing depends on the time, the machine or the order in
// which the disk lists a folder.

#include <string>

#include "core/mem_c.h"
#include "core/str.h"
#include "core/uid.h"
#include "tools/content/content_world.h"
#include "tools/content/content_zones.h"

namespace ZR {
class PakWriter;
struct UID;
class Mesh;
struct MeshGroup;
namespace GuiTool {
struct Picture;
}
} // namespace ZR

namespace ZR::ContentTool {

// Where the two archives go, relative to the folder given to WriteContent.
constexpr CChar8* EnginePakName = "Bin/Engine.pak";
constexpr CChar8* ProjectPakName = "Bin/Project.pak";

// The colour palette the display loads as palette 0 at its start (into
// the engine's archive), and its picture: a ramp along x, alike in every row.
constexpr CChar8* ColorPaletteName = "Gfx/Fx/color palette.gfx";
GuiTool::Picture ColorPalettePicture();

// The entries of each archive; false with a message when a writer fails.
// The project's archive is the media, the world, the object templates and
// the game windows' content (tools/content/content_windows.h).
Bool AddEngineContent(PakWriter& pak, Str8& error);
Bool AddProjectContent(PakWriter& pak, Str8& error);
Bool AddMediaContent(PakWriter& pak, Str8& error);
Bool AddWorldContent(PakWriter& pak, Str8& error);
Bool AddTemplateContent(PakWriter& pak, Str8& error);
// What the game's content tables name (game/items): the catalogue's
// templates, sounds, icons and paints, the non-player characters' paths,
// the achievement image and the fast-ground materials.
Bool AddItemContent(PakWriter& pak, Str8& error);
// The zones (tools/content/content_zones.h) and the ambience's sounds.
Bool AddAmbienceContent(PakWriter& pak, Str8& error);
// The avatars: skeleton, body, the local player's template, material,
// animations, sounds, tattoos, bubbles, the name style, the demo route.
Bool AddAvatarContent(PakWriter& pak, Str8& error);
// The companion pets: the bunny's and the butterfly's skeletons, meshes,
// templates, animations and skins.
Bool AddPetContent(PakWriter& pak, Str8& error);
// The icon of catalogue item `item` as the archive holds it (an engine
// image file) and its id: the picture the item's card shows.
Memc<Byte> ItemIconFile(Int item, UID& id);
// The material file of fast-ground material i (0 to 3), which the world
// also lays as a patch of its ground.
Memc<Byte> FastGroundMaterialFile(Int i);

// Both archives into folder (its "Bin" made when missing).
Bool WriteContent(const Str& folder, Str8& error);

// Adds an entry made in memory; false (with the path in error) when the
// writer refuses it.
Bool AddEntry(PakWriter& pak, const Str8& path, const Memc<Byte>& data, Str8& error);
Bool AddEntry(PakWriter& pak, const Str8& path, const Byte* data, Int size, Str8& error);

// Assets the game names by id stand under the id's file-name form; a
// picture goes in as an engine image file.
Str8 IdPath(const UID& id);
Bool AddPicture(PakWriter& pak, const UID& id, const GuiTool::Picture& picture, Str8& error);

// Writers that work on folders write into a scratch folder, which is then
// taken into the archive. The folder is made under the system's temporary
// folder (path empty when that failed) and removed with all it holds.
struct ScratchFolder {
  std::string path;
  ScratchFolder();
  ~ScratchFolder();
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Some files name other assets through a cache (a mesh its materials, an
// area its ground materials), so those assets must be loaded under the
// names they will have in the archive before such a file can be saved.
// Staging writes them into a scratch folder that serves as the engine's
// data folder while the object lives, so they load under their plain names.
class StagedAssets {
 public:
  StagedAssets();
  ~StagedAssets();  // the data folder as it was
  StagedAssets(const StagedAssets&) = delete;
  StagedAssets& operator=(const StagedAssets&) = delete;

  Bool add(const UID& id, const Memc<Byte>& data, Str8& error);  // under the id's file-name form

 private:
  ScratchFolder folder_;
  Str previous_;
};

// An object template ("OBJ" and a version 6 body) over a mesh, with a
// physical body and an object type when given (zero ids: none).
Memc<Byte> TemplateFile(const UID& mesh, const UID& phys = UID(), const UID& type = UID(), CChar8* type_name = "");

// Every file under root as an entry named by its path relative to root, in
// name order: the disk lists a folder in an order of its own, and the
// archive's bytes must not depend on it.
Bool AddFolder(PakWriter& pak, const std::string& root, Str8& error);

// Every part of a mesh (of each mesh of a group) that has geometry gets its
// vertex and index buffers packed from it, so that the file holds them as
// the game loads them (tools/content/content_meshes.cpp): call it after the
// last change to the geometry and before saving. False when no GPU device
// could be made.
Bool MeshBuffers(Mesh& mesh);
Bool MeshBuffers(MeshGroup& group);

// While the content is written, meshes that the writers load (an object
// template placed in an area loads its mesh) choose no techniques: the
// tool draws nothing and has no pass files. The display's selection hooks
// as they were come back at the end of the scope.
class DrawlessMeshes {
 public:
  DrawlessMeshes();
  ~DrawlessMeshes();
  DrawlessMeshes(const DrawlessMeshes&) = delete;
  DrawlessMeshes& operator=(const DrawlessMeshes&) = delete;

 private:
  void (*previous_[3])();  // the three selection hooks, as plain function pointers
};

} // namespace ZR::ContentTool
