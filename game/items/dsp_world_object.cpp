/*
 * Runs a placed effect object: loads its settings, follows its grabbing and release, sends local
 * edits and moves, takes in received ones, and draws the object and its reach. The object is its
 * own netItem and dspSource, so the effect chain reads the same range and parameters that the
 * messages fill. The editor raises commit flags, which updateAt turns into messages. The last
 * known range, parameters and position decide whether there is a change to send; received data
 * replaces them too, so it is not sent back.
 */
#include "game/items/dsp_world_object.h"

#include "core/global_order.h"
#include "core/time.h"
#include "game/client/catalogue.h"
#include "game/items/new_item_list.h"
#include "math/frustum.h"
#include "mesh/mesh_base.h"
#include "world/object.h"

using namespace ZR;

ZR::Game::ObjMapOf<dspWorldObject> dspWorldObjects ZR_GLOBAL(SoundItems);

namespace {
Flt Clamp01(Flt v) { return v >= 0 ? Min(v, 1.0f) : 0.0f; }  // NaN to 0
}

void dspWorldObject::create(Object& t) {
  Item::create(t);
  itemID = -1;
  Int game_id = Int(netItem::id.gameID);
  TemplateInt(t, "itemID", itemID);
  TemplateInt(t, "gameID", game_id);
  netItem::id.gameID = UInt(game_id);
  TemplateInt(t, "gridPosX", netItem::id.gridPosX);
  TemplateInt(t, "gridPosY", netItem::id.gridPosY);
  TemplateFlt(t, "range", range);
  for (Int i = 3; i < 7; i++) parameters[i] = 0.5f;  // not template parameters: the middle of their range
  TemplateFlt(t, "parm1", parameters[0]);
  TemplateFlt(t, "parm2", parameters[1]);
  TemplateFlt(t, "parm3", parameters[2]);
  TemplateInt(t, "type", type);
  TemplateFlt(t, "freq", frequency);

  kind = Dsp;
  // An item that is not a filter gets -1, for which the effect pass makes no link.
  effectType = catalogue::kind(itemID) == ItemFilter ? catalogue::dspType(itemID) : -1;
  // A copy, so the glow, technique and alpha set while drawing leave the mesh's own material
  // alone.
  if (mesh && mesh->parts.elms() && mesh->parts[0].own.material) glowMaterial = *mesh->parts[0].own.material;

  actor.group(8).kinematic(true);
  // Sends the first update through the release step, which stays silent unless the object has
  // moved more than 0.03 from the position noted here.
  placed = true;
  position = lastSentPos = dspPos = pos();
  rangeMaterial.reset();
  rangeMaterial.color = Vec4(1, 1, 1, 0.2f);
  rangeMaterial.technique = 5;
  rangeMaterial.validate();
  rangeMatrix.setPosScale(position, reachRadius());
  lastRange = range;
  lastParams = currentParams();
}

dspWorldObject::Params dspWorldObject::currentParams() const {
  Params p;
  for (Int i = 0; i < 7; i++) p.parm[i] = parameters[i];
  p.type = type;
  p.freq = frequency;
  return p;
}

void dspWorldObject::enable() {
  Item::enable();
  actor.kinematic(true);
}

void dspWorldObject::grab(Bool held, Flt real_time) {
  if (held) {
    // drawPrepare tells a held object by this group.
    actor.group(1);
    placed = false;
  } else {
    actor.group(8);
    releasedAt = real_time;
    placed = true;
  }
}

Bool dspWorldObject::updateAt(const itemClock&) {
  Bool keep = Item::update();
  // Handled once per release. The actor is made kinematic first because syncPosition does nothing
  // otherwise.
  if (placed) {
    actor.kinematic(true);
    placed = false;
    position = pos();
    syncPosition();
  }
  // Refreshed while held too, since the effect pass measures distances from dspPos.
  dspPos = pos();
  rangeMatrix.setPosScale(dspPos, reachRadius());
  if (commitRange) {
    if (range != lastRange) {
      sendRange();
      lastRange = range;
    }
    // Cleared even when nothing differs, so an edit back to the old value ends without a message.
    commitRange = false;
  }
  if (commitParams) {
    if (!(currentParams() == lastParams)) sendParams();
    commitParams = false;
  }
  return keep;
}

void dspWorldObject::syncPosition() {
  // Written negated so that a NaN distance sends nothing.
  if (!actor.kinematic() || !(Dist(pos(), lastSentPos) > 0.03f)) return;
  position = pos();
  File f;
  f.writeMem();
  writeMove(f);
  sendItemMessage(f, true);
  lastSentPos = position;
}

void dspWorldObject::sendParams() {
  File f;
  f.writeMem();
  writeDspParams(f);
  sendItemMessage(f, false);
  lastParams = currentParams();
}

void dspWorldObject::sendRange() {
  File f;
  f.writeMem();
  writeRange(f);
  sendItemMessage(f, false);
}

void dspWorldObject::moveFromNetwork(const Vec& p) {
  pos(p);
  // Moving lastSentPos along keeps syncPosition from sending the received move out again.
  position = lastSentPos = dspPos = p;
}

dspWorldObject::~dspWorldObject() { NewItemList.forget(netItem::id); }

void dspWorldObject::paramsReceived() {
  for (Flt& p : parameters) p = Clamp01(p);
  frequency = Clamp01(frequency);
  type = Mid(type, 0, Int(Brel::DSP::lfoRandom));
  // Taken after the clamping, so it equals what the object now holds and a commit without an edit
  // stays silent.
  lastParams = currentParams();
}

void dspWorldObject::rangeReceived() {
  // Also catches a NaN. With the upper limit, a received 3 becomes 1.1, a reach of 5.5.
  if (!(range >= 0.1f)) range = 0.1f;
  range = Min(range, 1.1f);
  lastRange = range;
}

/******************************************************************************/
// Drawing.

UInt dspWorldObject::drawPrepare() {
  glowMaterial.glow = selected ? SelectionGlow(Time.scaledTime(), 0.01f) : 0;
  // A held or locked object skips the solid draw and appears through drawBlend alone.
  if (actor.group() == 1 || lockedByOther) return 514;
  if (mesh && Frustum.test(Ball(mesh->box.size().y, pos()))) {
    glowMaterial.technique = 0;
    glowMaterial.color.w = 1;
    glowMaterial.validate();
    const ZR::Material* was = MaterialOverride;
    MaterialOverride = &glowMaterial;
    mesh->draw(matrixScaled(), velocity, angularVelocity);
    MaterialOverride = was;
  }
  // A selected object needs the blended pass as well, because its reach sphere is drawn there.
  return selected ? 514 : 2;
}

void dspWorldObject::drawBlend() {
  if (mesh && Frustum.test(Ball(mesh->box.size().y, pos()))) {
    // Keeps the selection glow that drawPrepare set, while technique and alpha change only in this
    // copy.
    ZR::Material blend = glowMaterial;
    blend.technique = 5;
    blend.color.w = 0.5f;
    blend.validate();
    const ZR::Material* was = MaterialOverride;
    MaterialOverride = &blend;
    mesh->drawBlend(matrixScaled());
    MaterialOverride = was;
  }
  // Outside the visibility test above, because the sphere can be in view when the object itself is
  // not.
  if (selected) {
    if (!rangeMesh.parts.elms()) {
      rangeMesh.create(1).parts[0].base.createBall(Ball(1, Vec(0)), MeshComponent(0x16));
      rangeMesh.parts[0].setMaterial(MaterialPtr());
      rangeMesh.setRender().setBox();
    }
    const ZR::Material* was = MaterialOverride;
    MaterialOverride = &rangeMaterial;
    rangeMesh.drawBlend(rangeMatrix);
    MaterialOverride = was;
  }
}

void removeDspWorldObject(dspWorldObject* dsp) {
  if (!dsp || !Holds(dspWorldObjects, dsp)) return;
  // Done while the object still exists for the callback to use.
  if (dsp->selected && ItemEditors.deselect) ItemEditors.deselect(dsp);
  removeDspEffectsOfDsp(*dsp);
  dspWorldObjects.remove(*dsp);
}
