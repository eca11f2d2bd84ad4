/*
 * Owns the containers of the world's objects and passes quest and NPC messages on to the NPCs
 * among them. One table pairs each container with its object type, and registering and clearing
 * both walk it. The quest functions change the offer book first and then the NPCs standing in the
 * world.
 */
#include "game/items/world/world_classes.h"

#include "core/global_order.h"
#include "world/game/world.h"

using namespace ZR;
using namespace object::world;

Game::ObjMapOf<animal> animals ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<board> boards ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<portal> portals ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<kinematic> worldKinematics ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<lamp> lamps ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<lightCone> lightCones ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<light> lights ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<musicPlayer> musicPlayers ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<npc> npcs ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<spiralForm> spiralForms ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<staticObject> staticObjects ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<worldSound> worldSounds ZR_GLOBAL(WorldObjects);
Game::ObjMapOf<Game::ObjParticles> particleObjects ZR_GLOBAL(WorldObjects);
ZR_GLOBAL_MARK(WorldObjects);

// A new class needs a row here and a higher WorldClassCount. A count larger than the rows leaves
// an entry with a null container, which both loops below would dereference.
const worldClass WorldClasses[WorldClassCount] = {
    {0, &animals},  {3, &boards},  {8, &portals},        {12, &worldKinematics}, {13, &lamps},        {14, &lightCones},
    {15, &lights},  {17, &musicPlayers}, {18, &npcs},     {20, &particleObjects},  {25, &spiralForms},
    {26, &staticObjects}, {28, &worldSounds},
};

void registerWorldClasses() {
  for (const worldClass& c : WorldClasses) ZR::World.setObjType(*c.container, c.type, c.container->type());
}

void clearWorldClasses() {
  for (const worldClass& c : WorldClasses) c.container->clear();
}

// Stops at the first NPC of the id, because onMessage consumes the bytes of rest. True means that
// an NPC was found, not that it acted on the command.
Bool npcMessage(Int id, File& rest) {
  for (Int i = 0; i < npcs.elms(); i++) {
    npc& n = npcs.map[i];
    if (n.id == id) {
      n.onMessage(rest);
      return true;
    }
  }
  return false;
}

// Each message goes to the offer book as well as to the NPCs standing in
// the world, for the NPCs that come into it later.
void npcQuestAdd(Int id, UInt quest, const Str& name, Int status) {
  npcOfferAdd(id, quest, name, status);
  for (Int i = 0; i < npcs.elms(); i++)
    if (npcs.map[i].id == id) npcs.map[i].addQuest(quest, name, status);
}

Bool npcQuestRemove(UInt quest, Int npc) {
  // The book is changed before the loop, which may return early. An NPC that matches but does not
  // hold the quest does not end the search.
  Bool booked = npcOfferRemove(quest, npc);
  for (Int i = 0; i < npcs.elms(); i++)
    if ((npc < 0 || npcs.map[i].id == npc) && npcs.map[i].removeQuest(quest)) return true;
  return booked;
}

void npcQuestProgress(UInt quest, Int giver, Int target, const Str& text) {
  npcOfferAdd(target, quest, text, 2);
  npcOfferRemove(quest, giver);
  // Every target NPC gets the quest, so this loop has no break, while the next one stops at the
  // first giver that really held it. A target that already holds the quest keeps its old status,
  // as addQuest ignores duplicates.
  for (Int i = 0; i < npcs.elms(); i++) {
    npc& n = npcs.map[i];
    if (n.id == target) n.addQuest(quest, text, 2);
  }
  for (Int i = 0; i < npcs.elms(); i++) {
    npc& n = npcs.map[i];
    if (n.id == giver && n.removeQuest(quest)) break;
  }
}
