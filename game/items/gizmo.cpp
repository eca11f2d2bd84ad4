/*
 * Keeps one marker mesh on the matrix of the block selected in the sound-block editor and draws it
 * in two passes chosen by render mode. Creation, update and both passes work on the global
 * `gizmo`, and a disabled one draws nothing.
 */
#include "game/items/gizmo.h"

#include "core/global_order.h"
#include "game/items/item_editors.h"
#include "game/items/sound_block.h"
#include "mesh/mesh.h"
#include "world/content_lookup.h"
#include "world/object.h"

using namespace ZR;

// Built with the sound items: the gizmo follows one of their blocks.
object::gizmo gizmo ZR_GLOBAL(SoundItems);

namespace object {

void gizmo::create(Object& t) {
  Kinematic::create(t);
  // A template without a mesh leaves the one already held.
  if (t.mesh && mesh != t.mesh) mesh = t.mesh;
  if (!mesh) TellMissing("gizmo", "no mesh. Not drawn.");
}

Bool gizmo::update() {
  if (enabled) {
    if (soundBlock* b = soundBlockEditor.selected()) matrix(b->matrix());
  }
  return true;
}

UInt gizmo::drawPrepare() {
  if (!enabled) return 0;
  UInt passes = Kinematic::drawPrepare();
  if (mesh) mesh->draw(matrix_scaled, VecZero, VecZero);
  return passes;
}

void gizmo::drawBehind() {
  if (!enabled || !mesh) return;
  // Byte colours scaled to 0..1: 64 / 255 is about 0.25.
  mesh->drawBehind(Vec4(64, 128, 255, 255) / 255.0f, Vec4(255, 255, 255, 0) / 255.0f, matrix_scaled);
}

} // namespace object

void createGizmo(const UID& templ) {
  Object t;
  ObjectPtr base;
  FindAsset(base, templ, "gizmo");
  t.setBase(base);
  gizmo.create(t);
}

void drawGizmo(Int mode) {
  if (mode == 7) gizmo.drawBehind();
  else if (mode == 16) gizmo.drawPrepare();
}
