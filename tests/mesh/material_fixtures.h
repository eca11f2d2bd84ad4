#pragma once
// A temporary folder of small soft images ("c.gfx", "n.gfx", "d.gfx",
// "m.gfx", "r.gfx", "l.gfx") for materials to require, emptied with the
// image and material caches afterwards.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/file.h"
#include "image/image.h"
#include "mesh/material.h"

namespace ZR::test {

struct ImageFiles {
  std::string dir;

  void make() {
    char tmpl[] = "/tmp/zr_material_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    dir += '/';
    for (CChar8* leaf : {"c.gfx", "n.gfx", "d.gfx", "m.gfx", "r.gfx", "l.gfx"}) {
      Image img;
      ASSERT_TRUE(img.createTry(2, 2, 1, ImageType::R8G8B8A8, ImageMode::Soft, 1, false));
      ASSERT_TRUE(img.save(name(leaf)));
    }
  }
  void remove() {
    Materials.del();
    Images.del();
    if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
  }
  Str name(CChar8* leaf) const { return Str((dir + leaf).c_str()); }
  Str path() const { return Str(dir.c_str()); }
  // Requires the image leaf of the folder into p.
  void set(ImagePtr& p, CChar8* leaf) const { p.require(Str(leaf), path()()); }
};

struct ImageFolder : ::testing::Test, ImageFiles {
  void SetUp() override { make(); }
  void TearDown() override { remove(); }
};

} // namespace ZR::test
