#pragma once
// The template a placed item is created from when the server sends it: the
// catalogue item's object template as base, the item's network name and
// catalogue id as int parameters ("itemID", "gameID", "gridPosX",
// "gridPosY"), and its kind's fields: a sound ball's "pitch" and "volume",
// a sound block's "material" (its rotation goes into the matrix), a DSP
// object's "range", "parm1".."parm3", "type" and "freq". The item classes'
// create reads them back.

#include "game/client/net_records.h"
#include "math/matrix.h"

namespace ZR {
struct Object;
namespace Game {
class Obj;
class World;
}
}

// False (out untouched) for a catalogue id that is no sound, shape or filter item.
ZR::Bool ItemTemplate(const netItem& item, ZR::Int material, ZR::Object& out);
// Unrotated at the position; a sound block turned by its angles (z, then x
// and y).
ZR::Matrix ItemMatrix(const netItem& item);
// The object made by the world; null when the template or the world refuses it.
ZR::Game::Obj* CreateItem(ZR::Game::World& world, const netItem& item, ZR::Int material = 0);
