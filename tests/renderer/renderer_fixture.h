#pragma once
// The display and the renderer on the headless device (EGL on llvmpipe), with
// a shader folder of the process's own: "Main" built from the repository's
// list, with the tests' techniques, beside the pass files the build wrote. Everything the
// renderer keeps between frames is reset afterwards.
//
// The tests' techniques in "Main":
//   TestMesh      position through "MatrixOC"[instance] and "MatrixProj",
//                 the material's colour ("Material"[0])
//   TestMeshSkin  the same skinned: the bone matrices of "MatrixOC"

#include <gtest/gtest.h>

#include <string>

#include "core/types.h"
#include "image/image.h"
#include "math/color.h"
#include "mesh/mesh.h"

namespace ZR::RendererTest {

// "<folder>/Shader/4" with "Main" and links to the build's pass files, made
// once for the process and removed at its exit.
const std::string& ShaderFolder();

class Fixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The display at w x h with the renderer (false, with the test failed,
  // when it did not start).
  Bool start(Int w = 64, Int h = 64);

  ShaderTech* tech(CChar8* name);  // of "Main", fatal when missing
  // The main colour target read back (y down).
  Color pixel(Int x, Int y);
  // The main colour target's colour as a PNG under the build folder's screenshots/renderer/.
  void saveScreenshot(CChar8* name);

 private:
  std::string cwd_;
  Str path_;
  UInt flags_ = 0;
  Bool locked_ = false;
};

// Stage doubles of the two first scene stages: the preparing mode once
// (eye 1), then the solid lists and the callback per eye.
void PrepareStage();
void SolidDrawStage();

// A part of the given geometry with buffers.
void MakePart(MeshPart& part, MeshBase& base);
// A box mesh part from -half to half.
void MakeBox(MeshPart& part, Flt half);

} // namespace ZR::RendererTest
