#include <gtest/gtest.h>

#include <cstring>

#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "mesh/skel_pose.h"
#include "mesh/skeleton.h"
#include "renderer/camera.h"
#include "renderer/shader_matrix.h"
#include "renderer_fixture.h"
#include "tools/anim/anim_writer.h"

using namespace ZR;

namespace {

using Matrices = RendererTest::Fixture;

ConstantBuffer& Buffer(CChar8* name) { return *ConstantBuffers.find(name); }

// Element i of a matrix array parameter as the shader reads it: rows of the
// transposed 3x4.
Matrix Element(const ShaderParam& p, Int i) {
  const Flt* f = reinterpret_cast<const Flt*>(p.data + i * 48);
  Matrix m;
  m.x.set(f[0], f[4], f[8]);
  m.y.set(f[1], f[5], f[9]);
  m.z.set(f[2], f[6], f[10]);
  m.pos.set(f[3], f[7], f[11]);
  return m;
}

Vec VelElement(const ShaderParam& p, Int i) {
  Vec v;
  std::memcpy(&v, p.data + i * 16, sizeof(v));
  return v;
}

void ExpectNear(const Vec& a, const Vec& b, Flt eps = 1e-5f) {
  EXPECT_NEAR(a.x, b.x, eps);
  EXPECT_NEAR(a.y, b.y, eps);
  EXPECT_NEAR(a.z, b.z, eps);
}

void ExpectNear(const Matrix& a, const Matrix& b, Flt eps = 1e-5f) {
  ExpectNear(a.x, b.x, eps);
  ExpectNear(a.y, b.y, eps);
  ExpectNear(a.z, b.z, eps);
  ExpectNear(a.pos, b.pos, eps);
}

} // namespace

// Counts map to the smallest part that holds them; a count past 256 is 256.
TEST_F(Matrices, CountsSelectTheSmallestPart) {
  struct Case {
    Int count, part, matrices;
    Flt skinning;
  } cases[] = {
      {0, 10, 1, 0},    {1, 10, 1, 0},    {2, 9, 16, 1},    {16, 9, 16, 1},   {17, 8, 32, 1},  {32, 8, 32, 1},
      {33, 7, 48, 1},   {49, 6, 56, 1},   {57, 5, 64, 1},   {65, 4, 80, 1},   {81, 3, 96, 1},  {97, 2, 128, 1},
      {128, 2, 128, 1}, {129, 1, 192, 1}, {193, 0, 256, 1}, {256, 0, 256, 1}, {300, 0, 256, 1},
  };
  ASSERT_TRUE(start());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    if (c.count <= MatrixMax) {
      EXPECT_EQ(MatrixPartOf[c.count], c.part);
    }
    SetMatrixCount(c.count);
    EXPECT_EQ(ObjMatrixCount, Min(c.count, MatrixMax));
    EXPECT_EQ(Buffer("MatrixOC").bound_size, c.matrices * 48);
    EXPECT_EQ(Buffer("MatrixVel").bound_size, c.matrices * 16);
    Flt skinning;
    std::memcpy(&skinning, MainShader.params.VtxSkinning->data, 4);
    EXPECT_EQ(skinning, c.skinning);
  }
}

// One object sends 48 + 16 bytes in two uploads; counting 1 again sends nothing.
TEST_F(Matrices, AnObjectUploadsSixtyFourBytes) {
  ASSERT_TRUE(start());
  ShaderTech* t = tech("TestMesh");
  SetMatrixCount(200);
  t->begin();
  Matrix m;
  m.setPos(Vec(1, 2, 3));
  SetObjectMatrix(m);
  ExpectNear(ObjMatrix.pos, Vec(1, 2, 3));
  ConstantBuffer &oc = Buffer("MatrixOC"), &vel = Buffer("MatrixVel");
  EXPECT_TRUE(oc.changed && vel.changed);
  EXPECT_EQ(oc.bound_size + vel.bound_size, 64);
  Gpu::Counters before = Gpu::counters();
  oc.upload();
  vel.upload();
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Upload], 2u);

  before = Gpu::counters();
  SetMatrixCountCached(1);
  t->begin();  // binds the parts, sends nothing
  EXPECT_EQ((Gpu::counters() - before)[Gpu::Call::Upload], 0u);
}

// Matrices reach the shader relative to the camera; velocities relative to
// the camera's own, in its axes.
TEST_F(Matrices, ObjectsRelativeToTheCamera) {
  ASSERT_TRUE(start());
  Camera cam;
  cam.setPosDir(Vec(0, 0, -5), Vec(1, 0, 0));  // looking along +x
  cam.vel.set(0, 0, 2);
  cam.set();
  Matrix m;
  m.setPos(Vec(3, 0, -5));
  SetMatrixVel(4, m, Vec(0, 0, 2));
  ExpectNear(Element(*MainShader.params.MatrixOC, 4).pos, Vec(0, 0, 3));  // 3 ahead
  ExpectNear(VelElement(*MainShader.params.MatrixVel, 4), Vec(0, 0, 0));  // moving with the camera

  SetObjectMatrix(m);
  ExpectNear(Element(*MainShader.params.MatrixOC0, 0).pos, Vec(0, 0, 3));
  ExpectNear(VelElement(*MainShader.params.MatrixVel0, 0), Vec(2, 0, 0));  // the camera's motion, to its right
}

// Fur motion: gravity alone gives (0, -1, 0) cut to 0.92, seen in the
// matrix's axes over its scale.
TEST_F(Matrices, FurVelocityInTheMatrixAxes) {
  ASSERT_TRUE(start());
  Matrix m;
  m.identity().scale(2);
  m.rotateZ(PI_2);  // x becomes y
  SetMatrixFurVel(3, m, Vec(0, 0, 0));
  ExpectNear(VelElement(*MainShader.params.MatrixVel, 3), Vec(-0.92f, 0, 0));
  SetFurVel(5, m, Vec(0, 1, 0));
  ExpectNear(VelElement(*MainShader.params.MatrixVel, 5), Vec(1, 0, 0));
}

// Without an offset the projection goes up as it is; an eye's offset shifts
// column 0 by column 3.
TEST_F(Matrices, ProjectionWithAndWithoutEyeOffset) {
  ASSERT_TRUE(start());
  ShaderParam& p = *MainShader.params.MatrixProj;
  auto read = [&](Int r, Int c) {
    Flt f;
    std::memcpy(&f, p.data + (c * 4 + r) * 4, 4);  // uploaded transposed
    return f;
  };
  SetProjMatrix(nullptr);
  for (Int r = 0; r < 4; r++)
    for (Int c = 0; c < 4; c++) EXPECT_EQ(read(r, c), ProjMatrix.m[r][c]);
  Flt offset = 0.25f;
  SetProjMatrix(&offset);
  for (Int r = 0; r < 4; r++) EXPECT_FLOAT_EQ(read(r, 0), ProjMatrix.m[r][0] + ProjMatrix.m[r][3] * offset);
}

// A pose hands its matrices to the shader through the renderer seam: the
// root and every bone, skinning on.
TEST_F(Matrices, PoseReachesTheShader) {
  ASSERT_TRUE(start());
  Skeleton skel;
  SampleBody(skel);
  SkelPose pose;
  pose.create(&skel);
  Matrix body;
  body.setPos(Vec(0, 1, 0));
  pose.updateMatrix(body);
  pose.setMatrix();
  Int n = skel.bones.elms();
  EXPECT_EQ(ObjMatrixCount, n + 1);
  ExpectNear(Element(*MainShader.params.MatrixOC, 0), pose.root.matrix * CameraMatrixInv);
  for (Int i = 0; i < n; i++) ExpectNear(Element(*MainShader.params.MatrixOC, i + 1), pose.bones[i].matrix * CameraMatrixInv);
  Flt skinning;
  std::memcpy(&skinning, MainShader.params.VtxSkinning->data, 4);
  EXPECT_EQ(skinning, 1);
}

TEST_F(Matrices, VariantsPastTheBufferAreRefused) {
  ASSERT_TRUE(start());
  ConstantBuffer& b = Buffer("MatrixVel");
  Int parts = b.parts.elms();
  EXPECT_FALSE(b.addPart(4097));
  EXPECT_FALSE(b.addPart(0));
  EXPECT_EQ(b.parts.elms(), parts);
}

using MatricesDeathTest = Matrices;

// A main shader whose buffers have another size stops the program, naming
// the buffer and where it was checked.
TEST_F(MatricesDeathTest, WrongBufferSizesAreFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  ASSERT_TRUE(start());
  for (CChar8* name : {"MatrixOC", "MatrixVel"}) {
    std::string text = std::string("Unexpected size of ") + name +
                       "\nFile: \"engine/source/renderer/shader_matrix.cpp\"\nLine: [0-9]+";
    EXPECT_DEATH(
        {
          Buffer(name).size -= 16;
          SetupMatrixParams();
        },
        text);
  }
}
