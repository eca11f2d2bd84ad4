// The matrix uploads of every 3D draw.
//
// Sections: buffers and parts | counts | setters | projection

#include "renderer/shader_matrix.h"
#include "core/global_order.h"

#include "core/exit.h"
#include "core/str.h"
#include "graphics/display.h"
#include "graphics/main_shader.h"
#include "graphics/shader.h"
#include "renderer/camera.h"

namespace ZR {

/******************************************************************************/
// Buffers and parts

Byte MatrixPartOf[MatrixMax + 1];
Matrix ObjMatrix ZR_GLOBAL(ObjMatrix) = MatrixIdentity;
Int ObjMatrixCount = 1;

namespace {

constexpr Int MatrixBytes = 48, VelBytes = 16;
// Matrices of parts 0..10, in the order they are added.
constexpr Int PartMatrices[] = {256, 192, 128, 96, 80, 64, 56, 48, 32, 16, 1};
constexpr Int Parts = Elms(PartMatrices);

// The two buffers, as found for the main shader whose "MatrixOC" parameter
// is `owner`: a main shader made anew (the tests' name maps) finds them again.
struct MatrixBuffers {
  const ShaderParam* owner = nullptr;
  ConstantBuffer* oc = nullptr;
  ConstantBuffer* vel = nullptr;

  Bool ready() const { return owner && owner == MainShader.params.MatrixOC; }
} Buffers ZR_GLOBAL(ObjMatrix);

const GlobalStep PartsFilled ZR_GLOBAL(ObjMatrix) = [] {
  for (Int count = MatrixMax, part = 0; count >= 0; count--) {
    while (part + 1 < Parts && PartMatrices[part + 1] >= count) part++;
    MatrixPartOf[count] = Byte(part);
  }
  return true;
}();
ZR_GLOBAL_MARK(ObjMatrix);

[[noreturn]] void SizeFatal(CChar8* name, Int line) {
  Str text(u"Unexpected size of ");
  text += name;
  text += u"\nFile: \"engine/source/renderer/shader_matrix.cpp\"\nLine: ";
  text += line;
  Exit(text);
}

// The buffer's variants: the whole buffer, then parts 1..10; a buffer set up
// before keeps only its whole variant first.
void AddParts(ConstantBuffer& b, Int entry_bytes) {
  b.setParts(1);
  for (Int i = 1; i < Parts; i++) b.addPart(PartMatrices[i] * entry_bytes);
}

} // namespace

void SetupMatrixParams() {
  ConstantBuffer* oc = ConstantBuffers.find("MatrixOC");
  ConstantBuffer* vel = ConstantBuffers.find("MatrixVel");
  if (!oc || oc->size != MatrixMax * MatrixBytes) SizeFatal("MatrixOC", __LINE__);
  if (!vel || vel->size != MatrixMax * VelBytes) SizeFatal("MatrixVel", __LINE__);
  AddParts(*oc, MatrixBytes);
  AddParts(*vel, VelBytes);
  Buffers.oc = oc;
  Buffers.vel = vel;
  Buffers.owner = MainShader.params.MatrixOC;
  ObjMatrixCount = -1;  // the next count selects its parts whatever was bound
}

/******************************************************************************/
// Counts

void SetMatrixCount(Int count) {
  count = Mid(count, 0, MatrixMax);
  ObjMatrixCount = count;
  if (ShaderParam* p = MainShader.params.VtxSkinning) p->setConditional(count > 1 ? 1.0f : 0.0f);
  if (!Buffers.ready()) return;
  Byte part = MatrixPartOf[count];
  Buffers.oc->setPart(part);
  Buffers.vel->setPart(part);
}

void SetMatrixCountCached(Int count) {
  if (Min(count, MatrixMax) != ObjMatrixCount) SetMatrixCount(count);
}

/******************************************************************************/
// Setters

// A world velocity as the shaders see it: relative to the camera's own, in
// the camera's axes.
static Vec CameraSpaceVel(const Vec& vel) { return (vel - ActiveCamera.vel) * CameraMatrixInv.orn(); }

void SetMatrixIndex(Int index, const Matrix& matrix) {
  if (ShaderParam* p = MainShader.params.MatrixOC) p->set(matrix, CameraMatrixInv, index);
}

void SetMatrixVel(Int index, const Matrix& matrix, const Vec& vel) {
  const MainShaderClass::Params& p = MainShader.params;
  if (!p.MatrixOC || !p.MatrixVel) return;
  p.MatrixOC->set(matrix, CameraMatrixInv, index);
  p.MatrixVel->set(CameraSpaceVel(vel), index);
}

void SetObjectMatrix(const Matrix& matrix) {
  ObjMatrix = matrix;
  const MainShaderClass::Params& p = MainShader.params;
  if (!p.MatrixOC0) return;
  if (p.MatrixAngVel) p.MatrixAngVel->setConditional(VecZero);
  p.MatrixOC0->set(matrix, CameraMatrixInv);
  if (p.MatrixVel0) p.MatrixVel0->set(CameraSpaceVel(VecZero));
  SetMatrixCountCached(1);
}

void SetObjectMatrixNoVel(const Matrix& matrix) {
  if (ShaderParam* p = MainShader.params.MatrixOC0) p->set(matrix, CameraMatrixInv);
  SetMatrixCountCached(1);
}

void SetFastMatrix(const Matrix& matrix) {
  if (ShaderParam* p = MainShader.params.MatrixOC0) p->set(matrix, CameraMatrixInv);
}

void SetFastVel(const Vec& vel) {
  if (ShaderParam* p = MainShader.params.MatrixVel0) p->set(CameraSpaceVel(vel));
}

void SetObjectAngVel(const Vec& ang_vel) {
  if (ShaderParam* p = MainShader.params.MatrixAngVel) p->setConditional(ang_vel);
}

// Motion in the matrix's own axes, over its scale.
static Vec InAxes(Vec v, const Matrix& matrix) {
  v.div(matrix.orn(), true);
  Flt scale = matrix.x.length();
  return scale > 0 ? v / scale : v;
}

void SetFurVel(Int index, const Matrix& matrix, const Vec& fur_vel) {
  if (ShaderParam* p = MainShader.params.MatrixVel) p->set(InAxes(fur_vel, matrix), index);
}

void SetMatrixFurVel(Int index, const Matrix& matrix, const Vec& vel) {
  Vec f = vel * Display.furVelScale + Vec(0, Display.furGravity, 0);
  f.clampLength(0.92f);
  const MainShaderClass::Params& p = MainShader.params;
  if (p.MatrixOC) p.MatrixOC->set(matrix, CameraMatrixInv, index);
  if (p.MatrixVel) p.MatrixVel->set(InAxes(f, matrix), index);
}

/******************************************************************************/
// Projection

void SetProjMatrix(const Flt* eye_offset) {
  ShaderParam* p = MainShader.params.MatrixProj;
  if (!p) return;
  Matrix4 m = ProjMatrix;
  if (eye_offset)
    for (auto& row : m.m) row[0] += row[3] * *eye_offset;
  p->set(m);
}

} // namespace ZR
