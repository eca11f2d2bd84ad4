#pragma once
// Checks the content tests share: one writer's content put into the pak set
// from an archive made in memory, and GUI object files that must load with
// the objects the game looks up in them by name and type.

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "core/pak.h"
#include "gui/gui_objs.h"
#include "platform/gpu/gpu.h"
#include "tools/pak/pak_writer.h"

namespace ZR::ContentCheck {

// The pak set reads the archive where it lies: `archive` must outlive it.
// The device is made too, for what loads onto it.
inline void AddInMemory(Bool (*add)(PakWriter&, Str8&), Memc<Byte>& archive) {
  PakWriter pak;
  Str8 error;
  ASSERT_TRUE(add(pak, error)) << error();
  ASSERT_TRUE(pak.save(archive));
  ASSERT_TRUE(Paks.addMemTry(archive.data(), archive.elms()));
  ASSERT_TRUE(Gpu::created() || Gpu::create(Gpu::DeviceDesc()) == Gpu::DeviceResult::Ok);
}

struct Named {
  CChar* name;
  Int type;
};
struct GuiFile {
  const UID& id;
  std::vector<Named> objects;
};

inline void ExpectGuiFilesLoad(std::initializer_list<GuiFile> files) {
  for (const GuiFile& f : files) {
    GuiObjs set;
    ASSERT_TRUE(set.load(f.id)) << Str8(f.id.asText())();
    for (const Named& n : f.objects) EXPECT_TRUE(set.find(n.name, n.type)) << Str8(Str(n.name))();
  }
}

} // namespace ZR::ContentCheck
