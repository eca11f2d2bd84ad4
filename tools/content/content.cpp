/*
 * Gathers the game's content into two archives in memory and saves them under a folder.
 * WriteContent drives it: the Add functions fill a PakWriter each, and the first failure stops the
 * chain with its message in error. ScratchFolder and StagedAssets lend the writers a temporary
 * folder, the latter by pointing DataPath() at it for as long as the object lives, so staged
 * objects must end in the reverse order of their making.
 */
#include "tools/content/content.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "core/file.h"
#include "core/fs.h"
#include "core/util.h"
#include "tools/content/content_build_menu.h"
#include "tools/content/content_building_windows.h"
#include "tools/content/content_hud.h"
#include "tools/content/content_windows.h"
#include "tools/content/content_world_screen.h"
#include "tools/file_bytes.h"
#include "tools/pak/pak_writer.h"
#include "tools/world/world_writer.h"

namespace ZR::ContentTool {

Bool AddEntry(PakWriter& pak, const Str8& path, const Byte* data, Int size, Str8& error) {
  if (pak.addFile(Str(path)(), data, size)) return true;
  error = Str8("Can't add \"") + path + "\" to the archive";
  return false;
}

Bool AddEntry(PakWriter& pak, const Str8& path, const Memc<Byte>& data, Str8& error) {
  return AddEntry(pak, path, data.data(), data.elms(), error);
}

namespace fs = std::filesystem;

ScratchFolder::ScratchFolder() {
  // mkdtemp writes the final name over the X's, so it needs a string it may change.
  std::string pattern = (fs::temp_directory_path() / "zr_content_XXXXXX").string();
  if (mkdtemp(pattern.data())) path = pattern;
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  if (!path.empty()) fs::remove_all(path, ignored);
}

// previous_ is set in the initializer list, before the body overwrites DataPath(); the destructor
// needs that old value.
StagedAssets::StagedAssets() : previous_(DataPath()) { DataPath() = Str(folder_.path.c_str()) + '/'; }

// This body runs before the members are destroyed, so the data folder is switched back before
// folder_ removes the scratch one.
StagedAssets::~StagedAssets() { DataPath() = previous_; }

Bool StagedAssets::add(const UID& id, const Memc<Byte>& data, Str8& error) {
  std::string path = folder_.path + "/" + Str8(id.asFileName())();
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), data.elms());
  if (folder_.path.empty() || !out.flush()) {
    error = Str8("Can't stage \"") + path.c_str() + "\"";
    return false;
  }
  return true;
}

Memc<Byte> TemplateFile(const UID& mesh, const UID& phys, const UID& type, CChar8* type_name) {
  OldTemplate t;
  t.version = 6;
  // The flags must agree with the fields set below: a mesh alone gives just OwnMesh, and a valid
  // phys or type adds its own bit.
  t.flags = Object::OwnMesh | (phys.valid() ? Object::OwnPhys : 0) | (type.valid() ? Object::OwnType : 0);
  t.mesh = mesh.asFileName();
  if (phys.valid()) t.phys = phys.asFileName();
  if (type.valid()) {
    t.type = type;
    t.type_name = type_name;
  }
  File f;
  f.writeMem();
  f.put("OBJ", 4);
  SaveOldTemplate(f, t);
  return FileBytes(f);
}

Bool AddFolder(PakWriter& pak, const std::string& root, Str8& error) {
  std::vector<std::string> names;
  std::error_code ec;
  // A failure to open the root or to step on ends the loop with ec set, so the check after it
  // covers both.
  for (fs::recursive_directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec))
    if (it->is_regular_file()) names.push_back(fs::relative(it->path(), root).generic_string());
  if (ec) {
    error = Str8("Can't list \"") + root.c_str() + "\"";
    return false;
  }
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = root + "/" + name;
    std::ifstream in(path, std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) {
      error = Str8("Can't read \"") + path.c_str() + "\"";
      return false;
    }
    if (!AddEntry(pak, Str8(name.c_str()), reinterpret_cast<const Byte*>(bytes.data()), Int(bytes.size()), error))
      return false;
  }
  return true;
}

namespace {

Bool SavePak(const PakWriter& pak, const Str& folder, CChar8* name, Str8& error) {
  Str path = folder;
  path += '/';
  path += Str(Str8(name));
  // The name holds a folder, as in "Bin/Engine.pak", which has to exist before the save.
  CreateDirs(GetPath(path));
  if (pak.save(path())) return true;
  error = Str8("Can't write \"") + Str8(path) + "\"";
  return false;
}

} // namespace

Bool AddProjectContent(PakWriter& pak, Str8& error) {
  return AddMediaContent(pak, error) && AddWorldContent(pak, error) && AddTemplateContent(pak, error) &&
         AddItemContent(pak, error) && AddWindowContent(pak, error) && AddLoginContent(pak, error) &&
         AddZoneContent(pak, error) && AddAmbienceContent(pak, error) && AddAvatarContent(pak, error) &&
         AddPetContent(pak, error) && AddQuestContent(pak, error) && AddWorldScreenContent(pak, error) &&
         AddHudContent(pak, error) && AddBuildMenuContent(pak, error) && AddBuildingWindowContent(pak, error);
}

Bool WriteContent(const Str& folder, Str8& error) {
  // Declared first and so destroyed last: the selection hooks stay replaced until both archives
  // are built and saved.
  DrawlessMeshes drawless;
  PakWriter engine, project;
  // Both archives are filled before either is saved, so a failing Add function leaves the disk's
  // archives as they were; only a failed second save can leave a new engine archive beside an old
  // project one.
  return AddEngineContent(engine, error) && AddProjectContent(project, error) &&
         SavePak(engine, folder, EnginePakName, error) && SavePak(project, folder, ProjectPakName, error);
}

} // namespace ZR::ContentTool
