/*
 * Shows building domes as glowing shells that fade in while the player is in create mode and out
 * otherwise. create reads the network id and takes ownership from a matching dome record;
 * setDomesOwned can grant it later. Ownership picks both the physics group and the tint, while
 * update drives the glow that drawBlend uses as alpha.
 */
#include "game/items/dome_object.h"

#include <typeinfo>

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "game/client/dome_records.h"
#include "game/client/player_input.h"
#include "game/items/item_messages.h"
#include "math/frustum.h"
#include "world/content_lookup.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

ZR::Game::ObjMapOf<object::dome> domes ZR_GLOBAL(SoundItems);

namespace object {

void dome::create(Object& t) {
  // Centred on all three axes at its position, whatever the template says.
  t.flags |= Object::OwnAlign;
  // Two bits per axis, the value 2 in each: 2 + 8 + 32 = 42. Set before Static::create, which is
  // handed this template.
  t.align = 2 | 2 << 2 | 2 << 4;
  Static::create(t);
  actor.group(OtherGroup);
  Int game_id = Int(id.gameID);
  TemplateInt(t, "netID", game_id);
  id.gameID = UInt(game_id);
  TemplateInt(t, "netPosX", id.gridPosX);
  TemplateInt(t, "netPosY", id.gridPosY);
  // The shared mesh keeps its material: the shell is always drawn through
  // this copy.
  MaterialPtr shell;
  if (FindAsset(shell, assetIds::domeMaterial(), "dome")) material = *shell;
  // Looked up only once the id and both grid positions are filled in, since the whole id is the
  // key. Without a record the dome keeps the group set above.
  if (const domeRecord* r = findDomeRecord(id)) setOwn(r->own);
}

// The clamp stops a long frame from carrying the glow past either end.
void dome::fade(Flt dt, Bool create_mode) {
  glow += (create_mode ? GlowRate : -GlowRate) * dt;
  glow = glow > GlowMax ? GlowMax : glow > 0 ? glow : 0;  // NaN to 0
}

Bool dome::update() {
  fade(itemClock::Now().scaledDelta, editMode == 1);
  return true;
}

// Changes flag and physics group together; writing `own` directly would leave the body in its old
// group.
void dome::setOwn(Bool on) {
  own = on;
  actor.group(own ? OwnGroup : OtherGroup);
}

// Own domes lean to green, others to blue; red stays the material's.
Vec4 dome::colour() const {
  Vec4 c = material.color;
  c.y = own ? 1 : 0.6f;
  c.z = own ? 0.6f : 1;
  c.w = glow;
  return c;
}

void dome::drawBlend() {
  if (!mesh || !Frustum.test(Ball(mesh->box.size().y, pos()))) return;
  material.color = colour();
  material.validate();
  const ZR::Material* was = MaterialOverride;
  // The override is global, so the previous one is put back after the draw; otherwise later meshes
  // would take the dome's material.
  MaterialOverride = &material;
  mesh->drawBlend(matrix_scaled);
  MaterialOverride = was;
}

} // namespace object

void removeDome(object::dome* d) {
  if (d && Holds(domes, d)) domes.remove(*d);
}

object::dome* findDome(UInt game_id) {
  for (Int i = 0; i < domes.elms(); i++)
    if (auto& d = static_cast<object::dome&>(domes[i]); d.id.gameID == game_id) return &d;
  return nullptr;
}

void clearDomes() { domes.clear(); }

void registerDomeClass(Game::World& world) {
  world.setObjType(domes, ObjType.find(assetIds::objDomeType()), typeid(object::dome));
}

void setDomesOwned(const netID& id) {
  for (Int i = 0; i < domes.elms(); i++)
    if (auto& d = static_cast<object::dome&>(domes[i]); d.id == id) d.setOwn(true);
}

// Searches from the end and returns the last dome closer than NearDome, which need not be the
// nearest.
object::dome* domeNear(const Vec& pos) {
  for (Int i = domes.elms() - 1; i >= 0; i--)
    if (auto& d = static_cast<object::dome&>(domes[i]); Dist(d.pos(), pos) < NearDome) return &d;
  return nullptr;
}
