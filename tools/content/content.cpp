#include "tools/content/content.h"

#include "core/fs.h"
#include "core/util.h"
#include "tools/pak/pak_writer.h"

namespace ZR::ContentTool {

Bool AddEntry(PakWriter& pak, const Str8& path, const Byte* data, Int size, Str8& error) {
  if (pak.addFile(Str(path)(), data, size)) return true;
  error = Str8("Can't add \"") + path + "\" to the archive";
  return false;
}

Bool AddEntry(PakWriter& pak, const Str8& path, const Memc<Byte>& data, Str8& error) {
  return AddEntry(pak, path, data.data(), data.elms(), error);
}

namespace {

Bool SavePak(const PakWriter& pak, const Str& folder, CChar8* name, Str8& error) {
  Str path = folder;
  path += '/';
  path += Str(Str8(name));
  CreateDirs(GetPath(path));
  if (pak.save(path())) return true;
  error = Str8("Can't write \"") + Str8(path) + "\"";
  return false;
}

} // namespace

Bool WriteContent(const Str& folder, Str8& error) {
  PakWriter engine, project;
  return AddEngineContent(engine, error) && AddProjectContent(project, error) &&
         SavePak(engine, folder, EnginePakName, error) && SavePak(project, folder, ProjectPakName, error);
}

} // namespace ZR::ContentTool
