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

// The one look-up of an item's object template, whoever makes the item (the
// server's placing, the build menu's drop): t takes the template of base as
// its base. False when the archives lack it (told once: no item is made);
// a zero id leaves t as it is.
ZR::Bool SetItemBase(ZR::Object& t, const ZR::UID& base);

// False (out untouched) for a catalogue id that is no sound, shape or filter item.
ZR::Bool ItemTemplate(const netItem& item, ZR::Int material, ZR::Object& out);
// Unrotated at the position; a sound block turned by its angles (z, then x
// and y).
ZR::Matrix ItemMatrix(const netItem& item);
// The object made by the world; null when the template or the world refuses it.
ZR::Game::Obj* CreateItem(ZR::Game::World& world, const netItem& item, ZR::Int material = 0);
