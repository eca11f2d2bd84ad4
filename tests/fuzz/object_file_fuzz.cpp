// An area's object file: chunks named by an object type's name (version 0)
// or its id's file-name form (version 1), each an object's record. Every
// chunk makes an object of the registered class or fails and leaves none.
#include "fuzz/fuzz.h"

#include "core/chunk.h"
#include "core/file.h"
#include "tests/world/game/point_obj.h"
#include "world/game/world.h"

using namespace ZR;

namespace {

class Saved : public WorldTest::PointObj {
 public:
  Bool save(File& f) override {
    Obj::save(f);
    f.put(at);
    return f.ok();
  }
  Bool load(File& f) override { return Obj::load(f) && f.get(at); }
};

const UID SavedType(0x5A, 0, 0, 7);

struct Table {
  Game::World world;
  Game::ObjMapOf<Saved> saved;
  Table() {
    Enum::Elm elms[2] = {{"OBJ_OTHER", UID(0x5A, 0, 0, 6)}, {"OBJ_SAVED", SavedType}};
    ObjType.create(u"OBJ_TYPE", elms, 2);
    world.setObjType(saved, 1, typeid(Saved));
  }
};

} // namespace

ZR_FUZZ_TARGET(data, size) {
  if (size > 0x7FFFFFFF) return;
  static Table table;
  Game::Area area(IntVec2(0, 0));
  area.objectFile.put(data, Int(size));
  Int made = table.world.restoreObjects(area, true);
  if (made != table.saved.elms() || area.objects.elms() != made) __builtin_trap();
  table.saved.clear();
  table.world.createdObjects.clear();
}

ZR_FUZZ_SEEDS(seeds) {
  File f;
  f.writeMem(1024);
  ChunkedFileWriter w(f);
  Saved a, b;
  a.at = Vec(1, 2, 3);
  a.save(*w.beginChunk(SavedType.asFileName(), 1));
  b.save(*w.beginChunk(u"OBJ_SAVED", 0));
  w.endChunk();
  seeds.add("two_objects", f);
}
