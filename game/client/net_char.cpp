/*
 * Reads and writes the own avatar's entry record one field at a time, with both directions keeping
 * the same order, so a field added to one side must be added at the same place in the other. The
 * server's world name is vetted before the base class gets to look it up.
 */
#include "game/client/net_char.h"

#include "core/file_path.h"
#include "core/util.h"

using namespace ZR;

Bool netChar::PlainWorldName(const Str& name) {
  if (!name.is() || IsFullPathDisk(name())) return false;
  if (Equal(name, "..") || Equal(name, ".")) return false;
  for (Int i = 0; i < name.length(); i++)
    if (name[i] == '/' || name[i] == '\\' || name[i] == ':') return false;
  return true;
}

Bool netChar::read(File& f) {
  Long start = f.pos();
  Str world;
  f.getStr(world);
  if (PlainWorldName(world)) {
    // Back to the name, as the base's load starts there.
    f.pos(start);
    Obj::load(f);
  } else {
    // The position is read here too, or the avatar name would start at the wrong byte.
    Vec pos;
    f.get(pos);
    setWorld(nullptr, pos);
  }
  f.getStr(name);
  f.get(playerID);
  f.get(size);
  f.get(colour);
  readAppearance(f);
  return f.ok();
}

void netChar::write(File& f, const Str& world_name) const {
  f.putStr(world_name);
  f.put(pos());
  f.putStr(name);
  f.put(playerID);
  f.put(size);
  f.put(colour);
  writeAppearance(f);
}

void netChar::writeAppearance(File& f) const {
  f.putByte(Byte(tattoo));
  f.putByte(butterfly1);
  f.putByte(butterfly2);
  f.putByte(butterfly3);
  f.putByte(bunny);
}

void netChar::readAppearance(File& f) {
  tattoo = f.getByte();
  butterfly1 = f.getByte() != 0;
  butterfly2 = f.getByte() != 0;
  butterfly3 = f.getByte() != 0;
  bunny = f.getByte() != 0;
}
