/*
 * Gives catalogue items a body in the world that spins, can be outlined and can be collected. The
 * item id decides the kind, and the kind decides icon, outline colour and visibility flag.
 * updateAt settles `visible` for the frame, and the draw methods and the pointer's picking follow
 * it, so the update has to come before them. pickUp marks the item collected in the catalogue,
 * which keeps every later update from showing it again.
 */
#include "game/items/blueprint_object.h"

#include <cmath>
#include <typeinfo>

#include "core/global_order.h"
#include "game/client/asset_ids.h"
#include "game/client/catalogue.h"
#include "game/client/game_hooks.h"
#include "game/client/net_handlers.h"
#include "game/client/net_records.h"
#include "game/client/net_senders.h"
#include "world/content_lookup.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

ZR::Game::ObjMapOf<object::blueprint> blueprints ZR_GLOBAL(SoundItems);

// Each test relies on the one before it: 204 is still a sound, 205 falls through to shape. Ids
// below 0 also count as sounds.
Int blueprintKind(Int id) {
  if (id <= 204) return ItemSound;
  if (id <= 396) return ItemShape;
  if (id <= 650) return ItemMaterial;
  return ItemFilter;
}

// Any kind not named here gives 3, so the result always stays within 0 to 3 when it indexes
// blueprintKindVisible.
Int blueprintIconIndex(Int kind) {
  switch (kind) {
    case ItemSound: return 0;
    case ItemShape: return 1;
    case ItemMaterial: return 2;
  }
  return 3;
}

Color blueprintColour(Int kind) {
  switch (kind) {
    case ItemSound: return Color(255, 0, 0);
    case ItemShape: return Color(0, 0, 255);
  }
  return Color(0, 255, 0);
}

namespace object {

void blueprint::create(Object& t) {
  Static::create(t);
  // Only a template that carries the parameter can arm the drop; without it dropPending stays as
  // it was, false on a new object.
  if (const Param* p = t.findParam(Str("fixedPos"))) {
    fixedPos = p->asBool();
    dropPending = !fixedPos;
  }
  TemplateInt(t, "ID", id);
  TemplateInt(t, "gameID", gameID);
  highlight = false;
  // Needs the id read above, and the icon lookup below needs the kind.
  kind = blueprintKind(id);
  FindAsset(minimapIcon, assetIds::blueprintIcon(blueprintIconIndex(kind)), "blueprint");
  actor.group(5);
  actorMatrix = actor.actor ? actor.matrix() : matrix_unit;
}

// A hidden blueprint leaves early: it does not spin, and a pending drop waits until it is shown.
// Whatever setVisible stored is replaced here.
Bool blueprint::updateAt(const itemClock& clock) {
  visible = blueprintKindVisible[blueprintIconIndex(kind)];
  if (!visible) return true;
  visible = !catalogue::isCollected(id);
  if (!visible) return true;

  Matrix m = matrix_unit;
  if (dropPending) {
    Vec was = m.pos;
    // With the ground at 12 and the blueprint at 20, y becomes 12.5 and the body's pose moves by
    // the same -7.5, so mesh and body stay together.
    m.pos.y = World.hmHeight(Vec2(was.x, was.z), true) + 0.5f;
    actorMatrix.pos += m.pos - was;
    dropPending = false;
  }
  // One radian per second about the blueprint's own x axis.
  Flt a = clock.smoothDelta, c = std::cos(a), s = std::sin(a);
  // Turns the y and z axes by the angle, then makes them unit length and perpendicular again. Each
  // frame starts from the last one's result, so rounding errors would otherwise add up and skew
  // the mesh.
  Vec forward = m.z * c - m.y * s;
  Vec up = m.z * s + m.y * c;
  forward.normalize();
  up -= forward * Dot(up, forward);
  up.normalize();
  m.x = Cross(up, forward);
  m.y = up;
  m.z = forward;
  setMatrices(m);
  // Given after setMatrices and from the stored pose, so the body does not follow the spin.
  if (actor.actor) actor.matrix(actorMatrix);
  return true;
}

UInt blueprint::drawPrepare() { return visible ? Static::drawPrepare() | OutlineBit : 0; }

void blueprint::drawShadow() {
  if (visible) Static::drawShadow();
}

// A triangle wave over each second of scaled time: 0 to 1 and back.
Color blueprint::outlineColour(Flt t) const {
  // At t = 3.75 the fraction 0.75 doubles to 1.5 and folds back to 0.5, about half alpha.
  Flt f = 2 * (t - std::floor(t));
  if (f > 1) f = 2 - f;
  Color c = blueprintColour(kind);
  c.a = FltToByte(f);
  return c;
}

// The highlight lasts for one outline pass; the pointer has to set it again each frame to keep the
// outline.
void blueprint::drawOutline() {
  if (!highlight) return;
  if (mesh) mesh->drawOutline(outlineColour(itemClock::Now().scaledTime), matrix_scaled);
  highlight = false;
}

// The collected test comes first, so a repeated double-click sends no second message. Clearing
// `visible` hides the blueprint at once instead of at the next update.
void blueprint::pickUp() {
  if (catalogue::isCollected(id)) return;
  if (GameWindows.itemInfoShow) GameWindows.itemInfoShow(id);
  visible = false;
  sendBlueprintCollect(id);
  catalogue::setCollected(id, true);
  GameCall(GameWindows.buildMenuRefreshItems);
  if (GameWindows.notification) {
    notificationRecord n;
    catalogue::name(n.title, id);
    n.text = u"has been added to your collection.";
    n.icon = 1;
    n.kind = 0;
    GameWindows.notification(n);
  }
}

} // namespace object

void registerBlueprintClass(Game::World& world) {
  world.setObjType(blueprints, ObjType.find(assetIds::objBlueprintType), typeid(object::blueprint));
}

// The signed gameID is compared as unsigned, so -1 in a template matches 4294967295.
object::blueprint* findBlueprint(UInt game_id) {
  for (Int i = 0; i < blueprints.elms(); i++)
    if (auto& b = static_cast<object::blueprint&>(blueprints[i]); UInt(b.gameID) == game_id) return &b;
  return nullptr;
}

// Null, or a pointer the container does not hold, does nothing.
void removeBlueprint(object::blueprint* b) {
  if (b && Holds(blueprints, b)) blueprints.remove(*b);
}

void clearBlueprints() { blueprints.clear(); }
