#pragma once
// netChar: the own avatar as the server describes it when the player enters
// the world, and its place in the net world (its base). The server's record
// (msgEnterWorld, after the id byte):
//
//   Str   net world name       Str   avatar name      u8 tattoo (0 none, 1..11)
//   Vec   position, 3 x f32    u32   player id        u8 butterfly 1, 2, 3
//                              f32   size             u8 bunny
//                              f32   red, green, blue
//
// The net world name is the server's text, and names a folder of the data:
// a name with a separator, a ".." step, a drive or a root is not looked up
// (the object then has no world; entering the world places it in the game's
// own world in any case).

#include "app/net_world.h"
#include "core/file.h"

class netChar : public ZR::Net::Obj {
 public:
  ZR::UInt playerID = 0;  // the server's id of the own player; 0 when none
  ZR::Str name;
  ZR::Flt size = 0;
  ZR::Vec colour{0, 0, 0};
  ZR::Int tattoo = 0;  // 0..11, 0 none
  ZR::Bool butterfly1 = false, butterfly2 = false, butterfly3 = false, bunny = false;

  // The whole record; the result is the File's ok flag.
  ZR::Bool read(ZR::File& f);
  // The record as the server writes it, naming that world (tests, fuzz seeds).
  void write(ZR::File& f, const ZR::Str& world_name) const;
  // The appearance (msgAppearance): u8 tattoo, butterfly 1, 2, 3, bunny.
  void writeAppearance(ZR::File& f) const;
  void readAppearance(ZR::File& f);
  void reset() { playerID = 0; }  // on a lost connection

  // Whether the server's world name may be looked up: a plain folder name.
  static ZR::Bool PlainWorldName(const ZR::Str& name);
};
