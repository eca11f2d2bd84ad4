#include <gtest/gtest.h>

#include "mesh/mesh_base.h"

using namespace ZR;

TEST(MeshBase, CreateAddsBaseArrays) {
  MeshBase m(4, 0, 1, 0);
  EXPECT_EQ(m.flag(), COMP_POSITION | COMP_TRI_VERTICES);
}
