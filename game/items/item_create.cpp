/*
 * Turns the network record of a placed item into an object template and has the world create the
 * object from it. CreateItem takes the base and parameters from ItemTemplate and the pose from
 * ItemMatrix; a record that yields no template creates nothing.
 */
#include "game/items/item_create.h"

#include "game/client/catalogue.h"
#include "world/content_lookup.h"
#include "world/game/world.h"
#include "world/object.h"

using namespace ZR;

namespace {
void AddInt(Object& t, CChar* name, Int v) {
  Param& p = t.params.New();
  p.type = ParamType::Int;
  p.name = name;
  p.value.i = v;
}
void AddReal(Object& t, CChar* name, Flt v) {
  Param& p = t.params.New();
  p.type = ParamType::Real;
  p.name = name;
  p.value.f = v;
}
}

Bool SetItemBase(Object& t, const UID& base) {
  if (!base.valid()) return true;
  ObjectPtr found;
  if (!FindAsset(found, base, "item")) return false;
  t.setBase(found);
  return true;
}

Bool ItemTemplate(const netItem& item, Int material, Object& out) {
  Int kind = catalogue::kind(item.itemID);
  if (kind != ItemSound && kind != ItemShape && kind != ItemFilter) return false;
  UID asset;
  Object t;
  // The id is tested here as well, because SetItemBase accepts an invalid one and would leave the
  // template without a base.
  if (!catalogue::assetID(asset, item.itemID).valid() || !SetItemBase(t, asset)) return false;
  AddInt(t, u"itemID", item.itemID);
  AddInt(t, u"gameID", Int(item.id.gameID));
  AddInt(t, u"gridPosX", item.id.gridPosX);
  AddInt(t, u"gridPosY", item.id.gridPosY);
  switch (kind) {
    case ItemSound:
      AddReal(t, u"pitch", item.pitch);
      AddReal(t, u"volume", item.volume);
      break;
    case ItemShape: AddInt(t, u"material", material); break;
    // Only a filter gets here; other kinds were refused above.
    default:
      AddReal(t, u"range", item.range);
      AddReal(t, u"parm1", item.parameters[0]);
      AddReal(t, u"parm2", item.parameters[1]);
      AddReal(t, u"parm3", item.parameters[2]);
      AddInt(t, u"type", item.type);
      AddReal(t, u"freq", item.frequency);
      break;
  }
  t.sortParams();
  out = t;
  return true;
}

Matrix ItemMatrix(const netItem& item) {
  Matrix m(MatrixIdentity.orn(), item.position);
  if (catalogue::kind(item.itemID) == ItemShape) {
    m.setRotateZ(item.angles.z);
    m.rotateXY(item.angles.x, item.angles.y);
    // Set again after the turns, so that whatever they do to the position, the block stands where
    // its record says.
    m.pos = item.position;
  }
  return m;
}

Game::Obj* CreateItem(Game::World& world, const netItem& item, Int material) {
  Object t;
  if (!ItemTemplate(item, material, t)) return nullptr;
  return world.objCreate(t, ItemMatrix(item));
}
