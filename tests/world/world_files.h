#pragma once
// A folder of the test's own as the current folder, where a test writes the
// files its assets load from, and every cache the world's assets fill
// emptied afterwards. Assets that templates and records name by id are
// written under the id's file-name form, at the top of the folder.

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/enum.h"
#include "core/file.h"
#include "image/image.h"
#include "mesh/file_bytes.h"
#include "mesh/mesh.h"
#include "mesh/skeleton.h"
#include "renderer/water_material.h"
#include "tools/enum/enum_writer.h"
#include "tools/world/template_params.h"
#include "world/environment.h"
#include "world/object.h"
#include "world/physics/phys_body.h"
#include "world/physics/physics_material.h"
#include "world/waypoint.h"

namespace ZR::WorldTest {

using test::Bytes;

template <typename WRITE> std::vector<Byte> Written(WRITE write) {
  File f;
  f.writeMem();
  write(f);
  return Bytes(f);
}

// Each of the twelve floats within eps.
inline void ExpectMatrixNear(const Matrix& a, const Matrix& b, Flt eps = 1e-5f) {
  for (Int i = 0; i < 12; ++i) EXPECT_NEAR((&a.x.x)[i], (&b.x.x)[i], eps) << i;
}

// Engine text as 8-bit text, for comparisons that print.
inline std::string Text(const Str& s) { return std::string(Str8(s)()); }

// A world object's record of another version (the byte after the base
// record) and the record cut short are both refused.
template <typename OBJ> void ExpectRefusedRecords(const std::vector<Byte>& bytes) {
  std::vector<Byte> other = bytes;
  other[17] = 1;
  for (const std::vector<Byte>& b : {other, std::vector<Byte>(bytes.begin(), bytes.end() - 1)}) {
    OBJ o;
    File f(b.data(), Int(b.size()));
    EXPECT_FALSE(o.load(f)) << (b.size() == bytes.size() ? "version 1" : "cut");
  }
}

// The id's file-name form, the name an asset named by id is found under.
inline Str IdName(const UID& id) { return id.asFileName(); }

class Files : public ::testing::Test {
 protected:
  void SetUp() override {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof(cwd)));
    cwd_ = cwd;
    char name[] = "/tmp/zr_world_test_XXXXXX";
    ASSERT_TRUE(mkdtemp(name));
    folder_ = name;
    ASSERT_EQ(chdir(folder_.c_str()), 0);
  }
  void TearDown() override {
    Objects.del();
    Environments.del();
    Waypoints.del();
    Meshes.del();
    PhysBodies.del();
    PhysicsMaterials.del();
    WaterMaterials.del();
    Images.del();
    ShutAnimation();
    Enums.del();
    ObjType.del();
    EXPECT_EQ(chdir(cwd_.c_str()), 0);
    std::filesystem::remove_all(folder_);
  }

 public:
  // The bytes into the file of that name (folders made on the way).
  static void write(const Str& name, const std::vector<Byte>& bytes) {
    std::filesystem::path path(ToUtf8(name)());
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
    File f;
    ASSERT_TRUE(f.writeTry(name()));
    f.put(bytes.data(), Int(bytes.size()));
    ASSERT_TRUE(f.flush() && f.ok());
  }
  static void write(const Str& name, const Memc<Byte>& bytes) {
    write(name, std::vector<Byte>(bytes.data(), bytes.data() + bytes.elms()));
  }
  template <typename WRITE> static void write(const Str& name, WRITE writer) { write(name, Written(writer)); }

  // A template file: "OBJ", 0 and the body.
  static void writeObject(const Str& name, const Object& o) {
    write(name, [&](File& f) {
      f.put("OBJ", 4);
      ASSERT_TRUE(o.save(f, nullptr));
    });
  }
  // A mesh of one box part (geometry only) with the variations given by id.
  static void writeMesh(const Str& name, const Box& box, std::initializer_list<Int> variation_ids = {}) {
    Mesh m;
    m.create(1);
    m.parts[0].base.createBox(box);
    std::vector<Int> ids(variation_ids);
    std::vector<CChar8*> names(ids.size(), "variation");
    if (!ids.empty()) {
      m.variationsSet(ids.data(), names.data(), Int(ids.size()));
      m.parts[0].variations.setNum(Int(ids.size()));
    }
    m.setBox();
    write(name, [&](File& f) { ASSERT_TRUE(m.save(f, nullptr)); });
  }
  // A body of one box shape.
  static void writeBody(const Str& name, const Box& box) {
    PhysBody body;
    body.parts.setNum(1);
    body.parts[0].type = PHYS_SHAPE;
    body.parts[0].shape = Shape(box);
    body.parts[0].density = 1;
    body.setBox();
    write(name, [&](File& f) { ASSERT_TRUE(body.save(f, nullptr)); });
  }
  static void writeEnum(const Str& name, CChar8* enum_name, std::initializer_list<EnumFileItem> items) {
    std::vector<EnumFileItem> list(items);
    write(name, [&](File& f) { WriteEnumFile(f, 2, enum_name, list.data(), Int(list.size())); });
  }

 private:
  std::string cwd_, folder_;
};

} // namespace ZR::WorldTest
