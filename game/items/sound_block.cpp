/*
 * Carries a block from its template to its removal: it builds the body, paints it, turns it while
 * held and keeps its pose in step with the other clients. grab records the hold in grabState, and
 * the next updateAt acts on it: mouse motion turns a held and selected block, and a release is
 * synced once. lastSentPos and forceSync decide whether a move message is needed. A pose that
 * arrives from the network also resets lastSentPos, so the distance test does not send it back.
 */
#include "game/items/sound_block.h"

#include <cmath>

#include "core/global_order.h"
#include "core/log.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/net_messages.h"
#include "game/client/catalogue.h"
#include "game/items/new_item_list.h"
#include "mesh/mesh.h"

using namespace ZR;

ZR::Game::ObjMapOf<object::soundBlock> soundBlocks ZR_GLOBAL(SoundItems);

// Counts steps in degrees, rounds the count and goes back to radians. With step 45, 0.5 rad is
// 28.65 degrees or 0.64 steps, which rounds to 1 and gives 0.785 rad. A step of 0 or a NaN angle
// makes the count non-finite and yields 0.
Flt snapAngle(Flt angle, Flt step) {
  Dbl d = std::round(Dbl(angle) * 57.29577951308232 / step);  // halves away from zero
  if (!std::isfinite(d)) return 0;
  return Flt(d * step * 0.017453292519943295);
}

namespace object {

namespace {
// On a missing material out stays untouched, so the block keeps the paint it had.
Bool LoadPaint(Material& out, const UID& id) {
  Material* m = Materials.get(id, nullptr, false);
  if (!m) {
    LogLine(Str(u"A paint's material is missing: ") + id.asText());
    return false;
  }
  out = *m;
  return true;
}
}

void soundBlock::create(Object& t) {
  Item::create(t);
  templ = t;
  itemID = -1;
  netItem::id.gameID = 0;
  Int game_id = 0;
  TemplateInt(t, "itemID", itemID);
  TemplateInt(t, "gameID", game_id);
  netItem::id.gameID = UInt(game_id);
  TemplateInt(t, "gridPosX", netItem::id.gridPosX);
  TemplateInt(t, "gridPosY", netItem::id.gridPosY);
  health = 20;
  TemplateFlt(t, "health", health);
  Vec turn;
  // Only the y part of the template's angle is used; it turns the block on top of the orientation
  // it already has.
  if (TemplateVec(t, "angle", turn)) {
    Matrix m = matrix();
    Vec p = m.pos;
    m.pos = Vec(0);
    Matrix3 r;
    m.orn() *= r.setRotateY(turn.y);
    m.pos = p;
    matrix(m);
  }
  actor.group(2);
  LoadPaint(glowMaterial, assetIds::blockMaterial);  // the paint of a new block
  Int material = 0;
  TemplateInt(t, "material", material);
  // 0 means that the template names no paint. A refused id also leaves the default paint loaded
  // above.
  if (material) takePaint(material);
  actor.mass(1).kinematic(true);
  position = lastSentPos = pos();
  angles = Matrix3(matrix()).angles();
  editMatrix = matrix();
  kind = SoundBlock;
}

void soundBlock::enable() {
  Item::enable();
  actor.kinematic(true);
}

Bool soundBlock::takePaint(Int item) {
  if (!catalogue::isValid(item) || catalogue::kind(item) != ItemMaterial) {
    LogLine(Str(u"A sound block ignores paint ") + item + u", which is no paint item.");
    return false;
  }
  UID id;
  return LoadPaint(glowMaterial, catalogue::assetID(id, item));
}

// Item 0 is turned down without a log line. The message goes out only after the paint took hold
// here, so a refused id is not passed on.
Bool soundBlock::paint(Int item, Bool quiet) {
  if (!item || !takePaint(item)) return false;
  if (!quiet) {
    File f;
    f.writeMem();
    netCodec::writeSoundBlockPaint(f, netItem::id, UInt(item));
    sendItemMessage(f, false);
  }
  return true;
}

soundBlock::~soundBlock() { NewItemList.forget(netItem::id); }

void soundBlock::grab(Bool held, Flt real_time) {
  if (held) {
    actor.group(1);
    // The unsnapped angles start again from the present pose, so nothing left over from an earlier
    // hold turns the block.
    editAngles = Matrix3(matrix()).angles();
    editMatrix = matrix();  // a release before any turn keeps the pose
    grabState = 1;
  } else {
    actor.group(2);
    releasedAt = real_time;
    grabState = 2;
    // The body again from the template, at the turned matrix.
    actor.del();
    Item::create(templ);
    matrix(editMatrix);
    // The group set above went to the body that was just deleted, so the new one needs it again to
    // stay in the occlusion ray's group.
    actor.group(2);
  }
}

// The order z, then x and y, must match moveFromNetwork, or the same three angles would give a
// different orientation on the other clients.
void soundBlock::setEditMatrix(const Vec& a) {
  Matrix m;
  m.setRotateZ(a.z);
  m.rotateXY(a.x, a.y);
  m.pos = pos();
  editMatrix = m;
  matrix(m);
}

void soundBlock::moveFromNetwork(const Vec& p, const Vec& a) {
  pos(p);
  position = lastSentPos = p;
  angles = a;
  Matrix m;
  m.setRotateZ(a.z);
  m.rotateXY(a.x, a.y);
  m.pos = p;
  editMatrix = m;
  matrix(m);
}

Bool soundBlock::updateAt(const itemClock&) {
  // The release is finished here, one update after grab: the state returns to 0 before the sync,
  // so this runs once per release.
  if (grabState == 2) {
    actor.kinematic(true);
    grabState = 0;
    position = pos();
    syncPosition();
  }
  if (grabState == 1 && selected) {
    Vec before = Matrix3(matrix()).angles();
    Vec2 mouse = ItemEditors.mouseDelta ? ItemEditors.mouseDelta() : Vec2(0, 0);
    if (ItemEditors.tool == 3) {
      editAngles.x -= mouse.y;
      editAngles.y -= mouse.x;
    } else if (ItemEditors.tool == 4) {
      // One axis takes whichever mouse direction moved further, so both ways of dragging roll the
      // block.
      editAngles.z -= std::fabs(mouse.y) > std::fabs(mouse.x) ? mouse.y : mouse.x;
    }
    Flt step = ItemEditors.snap ? 45.0f : 1.0f;
    // Only the copy is snapped; editAngles keeps the raw sum so that small motions add up. From 0
    // with a 45 degree step, 23 degrees gathered over many frames jump to 45, while writing the
    // snapped value back would lose each small motion.
    setEditMatrix(Vec(snapAngle(editAngles.x, step), snapAngle(editAngles.y, step), snapAngle(editAngles.z, step)));
    // A turn in place moves nothing, so the distance test in syncPosition would miss it without
    // this flag.
    if (Matrix3(matrix()).angles() != before) forceSync = true;
  }
  return Item::update();
}

void soundBlock::syncPosition() {
  // Written as a negated comparison so that a NaN distance counts as not moved.
  if (!(Dist(pos(), lastSentPos) > 0.03f) && !forceSync) return;
  position = pos();
  angles = Matrix3(matrix()).angles();
  File f;
  f.writeMem();
  writeMove(f);
  sendItemMessage(f, true);
  lastSentPos = position;
  forceSync = false;
}

/******************************************************************************/
// Drawing: blocks skip the view test.

UInt soundBlock::drawPrepare() {
  // Another player's lock wins over the own selection, and 0 clears the glow once neither holds.
  glowMaterial.glow = lockedByOther ? SelectionGlow(Time.scaledTime(), 0.01f)
                      : selected    ? SelectionGlow(Time.scaledTime(), 0.05f)
                                    : 0;
  if (glowMaterial.technique == 9) return 512;
  if (mesh) {
    glowMaterial.validate();
    // The override is shared by later mesh draws, so the former one is put back; otherwise they
    // would take on this block's paint.
    const ZR::Material* was = MaterialOverride;
    MaterialOverride = &glowMaterial;
    mesh->draw(matrixScaled(), velocity, angularVelocity);
    MaterialOverride = was;
  }
  return 4;
}

void soundBlock::drawBlend() {
  if (!mesh) return;
  glowMaterial.validate();
  const ZR::Material* was = MaterialOverride;
  MaterialOverride = &glowMaterial;
  mesh->drawBlend(matrixScaled());
  MaterialOverride = was;
}

} // namespace object

void removeSoundBlock(object::soundBlock* block) {
  if (!block || !Holds(soundBlocks, block)) return;
  // Deselecting comes first because the removal destroys the block the editor still refers to.
  if (block->selected && ItemEditors.deselect) ItemEditors.deselect(block);
  soundBlocks.remove(*block);
}
