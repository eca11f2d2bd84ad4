// Companion pets: the bunny's and the butterfly's rules, the two pools,
// and the seam through which avatars reach them.
//
// Sections: helpers | bunny | butterfly | pools | seam

#include "game/client/avatar_pets.h"

#include "core/global_kept.h"
#include "core/global_order.h"
#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/client/avatar_character.h"
#include "math/frustum.h"
#include "math/random.h"
#include "world/object.h"

using namespace ZR;

namespace avatar {

/******************************************************************************/
// Helpers

namespace {

Flt GroundHeight(Flt x, Flt z) { return avatarWorld.height ? avatarWorld.height(Vec2(x, z)) : 0; }

// A point within [-r, r] of at on x and z (x drawn first), lift above the
// ground there.
Vec NearOnGround(const Vec& at, Flt r, Flt lift) {
  Flt x = at.x + Random.flt(-r, r);
  Flt z = at.z + Random.flt(-r, r);
  return Vec(x, GroundHeight(x, z) + lift, z);
}

// Beside the owner's head: x and z within [-1, 1], y [0.1, 2] above the owner.
Vec NearHead(const Vec& at) {
  Flt x = Random.flt(-1, 1), y = Random.flt(0.1f, 2), z = Random.flt(-1, 1);
  return at + Vec(x, y, z);
}

// The material of a fixed skin; null when it is missing.
Material* Skin(const UID& id) { return Materials.get(id, nullptr, false); }

// The skin as the material of every part for the character's own draw.
void DrawSkinned(Game::Chr& c, const MaterialPtr& skin) {
  MaterialOverride = skin();
  c.Chr::drawPrepare();
  MaterialOverride = nullptr;
}

} // namespace

/******************************************************************************/
// Bunny

void bunny::create(Object& t) {
  Chr::create(t);
  controller.actor.group(Group);
  timer = Random.flt(1, 6);
  speed = 2;
  skin = Skin(assetIds::bunnySkin(Int(Random(UInt(Skins)))));
  _hop = pose.findSkelAnim(assetIds::bunnyHop());
  _idle = pose.findSkelAnim(assetIds::bunnyIdle());
}

Bool bunny::update() {
  Chr::update();
  const Flt dt = Time.d();
  if (path.elms()) {
    if (Dist(pos(), path.last()) < 1) path.removeLast();
    target = path.elms() ? path.last() : pos();
  }
  if (!owner) return true;
  const Vec to = owner->pos();
  const Flt d = Dist(pos(), to);
  speed = Mid(d * 0.5f, 2.0f, 4.0f);

  if (action == ActionNone && d < 1) {  // startled: away from the owner
    Vec away = pos() + (pos() - to);
    away.y = GroundHeight(away.x, away.z) + 0.5f;
    actionMoveTo(away);
  }
  if (d > 6 && action == ActionNone) {
    timer -= dt;
    if (timer <= 0) follow();
  }
  if (d > 50) {  // left far behind: straight to the owner
    actionBreak();
    pos(NearOnGround(to, 3, 0.5f));
  }
  if (action == ActionNone) {
    timer -= dt;
    if (timer < 0) {
      actionMoveTo(NearOnGround(to, 3, 0.5f));
      timer = Random.flt(4, 15);
    }
  }

  idleBlend = Sat(idleBlend + (action == ActionMoveTo ? -2 : 2) * dt);
  animTime += speed * dt;
  return true;
}

// To a point near the owner; eleven tries, then it is simply put at the
// last one. A found path wanders: each point moved a little and laid on
// the ground.
void bunny::follow() {
  const Vec to = owner->pos();
  Bool moved = false;
  Vec aim;
  for (Int attempt = 0; attempt < 11 && !moved; attempt++) {
    aim = NearOnGround(to, 3, 0.5f);
    moved = actionMoveTo(aim);
  }
  if (moved) {
    for (Vec& p : path) {
      p.x += Random.flt(-3, 3);
      p.z += Random.flt(-3, 3);
      p.y = GroundHeight(p.x, p.z) + 0.1f;
    }
  } else {
    pos(aim);
  }
  timer = Random.flt(1, 8);
}

void bunny::animate() {
  pose.clear();
  pose.animate(_hop, animTime, 1 - idleBlend).animate(_idle, Time.gameTime(), idleBlend);
}

UInt bunny::drawPrepare() {
  if (Frustum.test(Ball(1, pos()))) DrawSkinned(*this, skin);
  return 0;
}

/******************************************************************************/
// Butterfly

void butterfly::create(Object& t) {
  Chr::create(t);
  controller.actor.group(bunny::Group).dampingLinear(0.4f);
  flySpeed = 0.5f;
  retargetTimer = Random.flt(3, 10) / retargetDivisor;
  controller.flying(true);
  skin = Skin(assetIds::butterflySkin(Int(Random(UInt(Skins)))));
  animTime += Random.flt(0, 2);
  _flap = pose.findSkelAnim(assetIds::butterflyFlap());
}

Bool butterfly::update() {
  const Bool result = Chr::update();
  retargetTimer -= Time.frameTime();
  if (retargetTimer < 0) {
    flySpeed = Random.flt(0.1f * flapBase, 0.5f * flapBase);
    retargetTimer = Random.flt(3, 10) / retargetDivisor;
  }
  if (!owner) return result;
  const Vec to = owner->pos();
  const Flt d = Dist(pos(), to);
  if (d > 30) {
    actionBreak();
    pos(NearHead(to));
  } else if (d > 3 || Dist(pos(), target) < 0.1f) {
    actionBreak();
  }
  if (action == ActionNone) flyNearOwner();
  return result;
}

void butterfly::flyNearOwner() {
  if (!owner) return;
  const Vec to = owner->pos();
  Flt x = to.x + Random.flt(-1, 1), z = to.z + Random.flt(-1, 1);
  actionMoveTo(Vec(x, GroundHeight(x, z) + Random.flt(0.1f, 1.5f), z));
}

void butterfly::animate() {
  animTime += flySpeed * Time.d() * 2;
  pose.clear();
  pose.animate(_flap, animTime, 1);
  pose.updateVelocities();
}

UInt butterfly::drawPrepare() {
  if (Frustum.test(pos())) DrawSkinned(*this, skin);
  return 0;
}

/******************************************************************************/
// Pools

static GlobalKept<Memx<bunny>> Bunnies ZR_GLOBAL(Avatars)(32);
static GlobalKept<Memx<butterfly>> Butterflies ZR_GLOBAL(Avatars)(32);
Memx<bunny>& bunnies = Bunnies.object;
Memx<butterfly>& butterflies = Butterflies.object;

// A pet whose template is missing is never made: a character can not be
// made without its mesh.
template <typename PET> static PET* AddPet(Memx<PET>& pool, const UID& templ) {
  Object* t = Objects.get(templ, nullptr, false);
  if (!t || !t->mesh) return nullptr;
  PET& pet = pool.New();
  pet.create(*t);
  return &pet;
}

bunny* addBunny(character& owner) {
  bunny* b = AddPet(bunnies, assetIds::bunnyTemplate());
  if (!b) return nullptr;
  b->owner = &owner;
  b->pos(NearOnGround(owner.pos(), 3, 0.05f));
  return b;
}

butterfly* addButterfly(character& owner) {
  butterfly* b = AddPet(butterflies, assetIds::butterflyTemplate());
  if (!b) return nullptr;
  b->owner = &owner;
  b->pos(NearHead(owner.pos()));
  b->flyNearOwner();
  return b;
}

// From the last to the first, keeping the order of the rest.
void removeBunnies(character& owner) {
  for (Int i = bunnies.elms() - 1; i >= 0; i--)
    if (bunnies[i].owner == &owner) bunnies.removeValid(i, true);
}

void removeButterflies(character& owner, Bool all) {
  for (Int i = butterflies.elms() - 1; i >= 0; i--)
    if (butterflies[i].owner == &owner) {
      butterflies.removeValid(i, true);
      if (!all) return;
    }
}

void removePets(character& owner) {
  removeBunnies(owner);
  removeButterflies(owner, true);
}

void updateBunnies() {
  for (Int i = 0; i < bunnies.elms(); i++) {
    bunnies[i].update();
    bunnies[i].animate();
  }
}

void updateButterflies() {
  for (Int i = 0; i < butterflies.elms(); i++) butterflies[i].update();
}

void drawBunnies() {
  for (Int i = 0; i < bunnies.elms(); i++) bunnies[i].drawPrepare();
}

void drawButterflies() {
  for (Int i = 0; i < butterflies.elms(); i++) butterflies[i].drawPrepare();
}

/******************************************************************************/
// Seam

void installPets() {
  avatarPets.add = [](character& owner, Int kind) {
    if (kind == character::PetBunny) addBunny(owner);
    else addButterfly(owner);
  };
  avatarPets.remove = [](character& owner, Int kind) {
    if (kind == character::PetBunny) removeBunnies(owner);
    else removeButterflies(owner, false);
  };
  avatarPets.removeAll = removePets;
  avatarPets.update = [] {
    updateBunnies();
    updateButterflies();
  };
  avatarPets.draw = [] {
    drawBunnies();
    drawButterflies();
  };
}

void uninstallPets() {
  bunnies.clear();
  butterflies.clear();
  avatarPets = avatarPetsHook();
}

} // namespace avatar
