/*
 * Brings NPCs into the world, keeps their quests and draws them. Both create and load settle the
 * id first, then call setUp, which turns it into a table row and a route, and then takeOffers,
 * which replaces the quest list with the offer book's entries for that id. Later addQuest and
 * removeQuest change the list, and update turns it into the icon that drawBlend shows. The draw
 * passes that show the figure narrow the renderer's shared draw mask by the same list and put it
 * back afterwards.
 */
#include "game/items/world/npc.h"

#include <cmath>

#include "core/file.h"
#include "core/time.h"
#include "game/items/npc_tables.h"
#include "graphics/display_state.h"
#include "game/client/sound_start.h"
#include "game/items/world/world_context.h"
#include "math/random.h"
#include "mesh/mesh.h"
#include "renderer/draw_queue.h"
#include "renderer/renderer.h"
#include "renderer/shader_matrix.h"
#include "world/content_lookup.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

namespace {
constexpr Int QuestsKept = NpcQuestsKept;
}

namespace object::world {

const UID npc::StandAnimation(0x35DC680, 0x42FC1089, 0x56EE2DBE, 0x25BC0895);
const UID npc::WalkAnimation(0xC7A08AD8, 0x46523110, 0xD92BF9BD, 0x5BCC0EA6);
const UID npc::BodyMaterial(0x6CD0B091, 0x40E89BFE, 0x8D042DAC, 0x632B50BE);
const UID npc::Footsteps[8] = {
    UID(0x3A5FD18F, 0x47E81792, 0x3E348983, 0xA710E99A), UID(0xCCF55D6D, 0x4BC914FF, 0xEF0CE797, 0x1EFE5525),
    UID(0xF6970F67, 0x4B092216, 0x4B7EFFB4, 0x6A2F259),  UID(0xD7157F6B, 0x4A3ED294, 0xAB72529D, 0x1569B18E),
    UID(0x9C5B4E10, 0x4D96F5B6, 0x37B4CB1, 0xD3EB33C7),  UID(0xC6C95D84, 0x46C74CCF, 0x650F35BD, 0x4C5319BF),
    UID(0x8A55EDBE, 0x48CC47F1, 0x8C18EFB4, 0xA3556D6C), UID(0x6E4D956A, 0x4D952D09, 0x505CE0A3, 0xF00C8566),
};
const UID npc::PlainIcon(0xB673CCEC, 0x4A192F4D, 0xF16587AD, 0xBF8309D2);
const UID npc::OfferedIcon(0xFCF58B89, 0x4EAD714A, 0x4BDF2CB3, 0xF0093DB4);
const UID npc::ProgressIcon(0xB0CA31F, 0x4D3723B8, 0xC6616390, 0x1B788412);

npc::~npc() { Waypoints.decRef(route); }

} // namespace object::world

/******************************************************************************/
// The offer book.

Memc<npcOffer>& npcOffers() {
  static Memc<npcOffer> book;
  return book;
}

// The scan runs to the end before the limits are checked, because it does two jobs: it finds a
// duplicate, which changes nothing, and it counts what this NPC already holds. An NPC with 1024
// entries, or a book with 16 * 1024 = 16384, drops the new offer silently.
void npcOfferAdd(Int npc, UInt quest, const Str& name, Int status) {
  Memc<npcOffer>& book = npcOffers();
  Int held = 0;
  for (const npcOffer& o : book)
    if (o.npc == npc) {
      if (o.quest.quest == quest) return;
      held++;
    }
  if (held >= QuestsKept || book.elms() >= NpcOffersKept) return;  // as many as a record keeps
  npcOffer& o = book.New();
  o.npc = npc;
  o.quest.quest = quest;
  o.quest.status = status;
  o.quest.name = name;
}

// A negative npc matches any holder. Only the first match goes, so the same quest booked for two
// NPCs takes two calls.
Bool npcOfferRemove(UInt quest, Int npc) {
  Memc<npcOffer>& book = npcOffers();
  for (Int i = 0; i < book.elms(); i++)
    if (book[i].quest.quest == quest && (npc < 0 || book[i].npc == npc)) {
      book.remove(i, true);
      return true;
    }
  return false;
}

namespace object::world {

// Replaces the list rather than merging into it: a quest that the book does not hold for this id
// is gone afterwards.
void npc::takeOffers() {
  quests.clear();
  for (const npcOffer& o : npcOffers())
    if (o.npc == id) quests.New() = o.quest;
}

void npc::create(Object& t) {
  Chr::create(t);
  highlighted = false;
  const Param* p = t.findParam(u"ID");
  id = p ? p->asInt() : -1;
  icon.clear();
  iconId = UID();
  setUp();
  takeOffers();
  // Needs the route that setUp has just found. Without a route, or with one that has no points,
  // the NPC starts where the template placed it.
  Vec start = route && route->points.elms() ? route->points[0].pos : pos();
  actionWalk = 0;  // run
  moveTo(start);
  animState.cycleSpeed = 1;
  speed = 3;
}

// Runs after the id is known, from both create and load. An id below zero leaves the table row and
// the route null, and the users of the route test for that.
void npc::setUp() {
  info = id >= 0 ? npcTable::get(id) : nullptr;
  controller.actor.group(6);
  anims.anim[Game::ChrAnims::Stand] = pose.findSkelAnim(StandAnimation, "npc");
  anims.anim[Game::ChrAnims::Walk] = pose.findSkelAnim(WalkAnimation, "npc");
  MaterialPtr m;
  if (FindAsset(m, BodyMaterial, "npc")) bodyMaterial = *m;
  m.clear();

  // The old reference goes back before a new one is taken, so a repeated call does not hold two;
  // the null keeps the destructor from returning it again when no new route is found.
  Waypoints.decRef(route);
  route = nullptr;
  if (id >= 0) {
    const UID* path = npcWaypoints::get(id);
    if (path && path->valid()) {
      Str name = ZR::World.path + u"Waypoint\\" + path->asFileName();
      route = Waypoints.get(name(), nullptr, true);
    }
  }
  for (Int i = 0; i < 8; i++) footsteps[i].create(soundName(Footsteps[i])(), &Brel::ChannelAmbient(), false, 0.4f, false);
}

Bool npc::save(File& f) {
  if (!Chr::save(f)) return false;
  f.putVarUInt(0);
  f.put<Int>(id);
  f.put<Int>(sentTo);
  // Capped at the number load accepts, since load refuses a record with a larger count; the cap
  // also keeps the count within its 16 bits.
  Int n = Min(quests.elms(), QuestsKept);
  f.put<UShort>(UShort(n));
  for (Int i = 0; i < n; i++) {
    f.put<UInt>(quests[i].quest);
    f.put<Int>(quests[i].status);
    f.putStr(quests[i].name);
  }
  return f.ok();
}

Bool npc::load(File& f) {
  if (!Chr::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  id = f.getT<Int>();
  sentTo = f.getT<Int>();
  Int n = f.getT<UShort>();
  if (!f.ok() || n > QuestsKept) return false;
  quests.clear();
  for (Int i = 0; i < n; i++) {
    npcQuest& q = quests.New();
    q.quest = f.getT<UInt>();
    q.status = f.getT<Int>();
    f.getStr(q.name);
  }
  if (!f.ok()) return false;
  highlighted = false;
  icon.clear();
  iconId = UID();
  setUp();
  takeOffers();  // newer than the record's list: the server may have spoken while the area was out
  updateIcon();
  return true;
}

void npc::moveTo(const Vec& target) {
  if (!actionMoveTo(target)) controller.actor.pos(target);
}

Bool npc::update() {
  Bool alive = Chr::update();
  updateIcon();
  return alive;
}

// Progress wins at once, while an offer only raises the default and the scan goes on. Statuses {0,
// 2} give ProgressIcon, {1, 0} give OfferedIcon and {1} alone gives PlainIcon.
UID npc::wantedIcon(const Memc<npcQuest>& quests) {
  if (!quests.elms()) return UID();
  UID want = PlainIcon;
  for (const npcQuest& q : quests) {
    if (q.status == 2) return ProgressIcon;
    if (q.status == 0) want = OfferedIcon;
  }
  return want;
}

void npc::updateIcon() {
  UID want = wantedIcon(quests);
  if (want == iconId) return;
  // Noted before the lookup, so an icon that cannot be found is not searched for again on every
  // update, only when the wanted one changes.
  iconId = want;
  if (want.valid()) FindAsset(icon, want, "npc");
  else icon.clear();
}

// Clears one bit of the mask: with StaffGroup 1, a mask of 0xFF becomes 0xFD for an NPC without
// quests.
UInt npc::partsShown(UInt mask) const { return givesQuests(quests) ? mask : mask & ~(1u << StaffGroup); }

namespace {
// The figure's parts the character shows, for the draws in its scope.
class PartsShown {
 public:
  // The mask is renderer state shared by all draws, so the destructor restores it on every way out
  // of the scope.
  explicit PartsShown(const npc& n) : saved_(Renderer.drawMask) { SetDrawMask(n.partsShown(saved_)); }
  ~PartsShown() { SetDrawMask(saved_); }
  PartsShown(const PartsShown&) = delete;
  PartsShown& operator=(const PartsShown&) = delete;

 private:
  UInt saved_;
};
} // namespace

UInt npc::drawPrepare() {
  PartsShown shown(*this);
  UInt mask = Chr::drawPrepare();
  if (mesh) {
    bodyMaterial.color = Vec4(0.5f, 0.5f, 0.5f, 1);
    bodyMaterial.validate();
    // The override is global too and must be null again before anything else draws.
    MaterialOverride = &bodyMaterial;
    mesh->draw(pose);
    MaterialOverride = nullptr;
  }
  return mask | 0x40 | 0x200;
}

void npc::drawShadow() {
  PartsShown shown(*this);
  Chr::drawShadow();
}

void npc::drawBlend() {
  if (worldNow::conversation() || !icon) return;
  SetObjectMatrix(MatrixIdentity);
  // Height of the icon above the NPC's position: a mesh 1.8 tall at scale 1 puts it at 1.8 + 0.2 =
  // 2.0.
  Flt h = mesh ? (mesh->box.max.y - mesh->box.min.y) * pose.scale + 0.2f : 0.2f;
  icon->drawBillboard(Color(255, 255, 255, 255), 0.15f, 0, pos() + Vec(0, h, 0), AlphaMode::Blend);
}

Flt npc::outlineAlpha(Flt t) {
  Flt f = t - std::floor(t), w = 2 * f;
  return w > 1 ? 2 - w : w;
}

void npc::drawOutline() {
  if (!highlighted) return;
  PartsShown shown(*this);
  if (mesh) mesh->drawOutline(ColorAlpha(Color(0, 0, 255, 255), outlineAlpha(Time.gameTime())), pose);
  // Cleared after each drawing, so the outline lasts only while something keeps setting the flag.
  highlighted = false;
}

void npc::disable() { Chr::disable(); }
void npc::enable() { Chr::enable(); }

// Picks one of the eight sounds and varies its speed by up to five percent, so that steps do not
// all sound alike.
void npc::animStep() {
  Int i = Int(Random(8u));
  Flt speed_factor = Random.flt(0.95f, 1.05f);
  Brel::Vec at;
  footsteps[i].play().setPosition(toBrelVec(at, pos())).setSpeed(speed_factor);
}

void npc::addQuest(UInt quest, const Str& name, Int status) {
  for (const npcQuest& q : quests)
    if (q.quest == quest) return;
  npcQuest& q = quests.New();
  q.quest = quest;
  q.status = status;
  q.name = name;
}

Bool npc::removeQuest(UInt quest) {
  for (Int i = 0; i < quests.elms(); i++)
    if (quests[i].quest == quest) {
      quests.remove(i, true);
      return true;
    }
  return false;
}

void npc::onMessage(File& msg) {
  Byte command = msg.getByte();
  if (!msg.ok() || command != 0) return;
  Byte index = msg.getByte();
  if (!msg.ok() || !route) return;
  // With five points, index 4 is accepted and 5 is ignored; sentTo changes only for an accepted
  // index.
  if (index >= route->points.elms()) return;  // beyond the route: the server's byte is not trusted
  sentTo = index;
  moveTo(route->points[index].pos);
}

} // namespace object::world
