#pragma once
// The peer link's own bytes: the sequence test every sequenced datagram
// passes, an avatar's state (the payload of msgPeerState), and the
// introduction of a peer that the server sends in msgPeerJoin.
//
// Datagrams between two players' clients travel by UDP and may come late,
// twice or out of order. The sequenced ones (an avatar's state, an item's
// move) end in a one-byte number that the sender raises with every datagram
// to that peer and lets wrap from 255 to 0; the receiver keeps the last
// number it accepted from each peer and drops what is not newer.

#include "app/sock_addr.h"
#include "core/file.h"
#include "core/str.h"
#include "math/vec.h"

// True when seq counts as newer than last, which then becomes seq: above it,
// or at most 24 while last is at least 231 (the counter wrapped). Otherwise
// false and last unchanged; a duplicate is not newer.
ZR::Bool isNewerSequence(ZR::Byte& last, ZR::Byte seq);

/******************************************************************************/
// An avatar's state, 15 bytes, what msgPeerState carries (after the sender's
// net address when the server relays it):
//   0  Fixed24 x, y, z         position (centimetres + 0x800000)
//   9  Angle8 a0, a1, a2       yaw and pitch (in water: the body's x and y
//                              rotation), then the body's z rotation
//  12  Sat8 move, run, air     the walk and run values and the air weight
struct peerState {
  ZR::Vec pos{0, 0, 0};
  ZR::Flt a0 = 0, a1 = 0, a2 = 0;  // 0..2 pi as they arrive
  ZR::Flt move = 0, run = 0, air = 0;

  static constexpr ZR::Int WireSize = 15;

  void write(ZR::File& f) const;
  void read(ZR::File& f);
};

/******************************************************************************/
// A peer as the server introduces it, after the peer's net address in
// msgPeerJoin:
//   address public address        address LAN address
//   u32     LAN port (replaces the LAN address's port)
//   32      link key, each byte XOR the byte at its index of the receiver's
//           session key
//   Str     name                  u32 peer id (the server's number for it)
//   4 Sat8  size, red, green, blue
//   u8      tattoo                4 u8 butterfly 1, 2, 3, bunny
// The reader unmasks the key: the record holds the pair's own link key.
struct peerIntroduction {
  static constexpr ZR::Int KeySize = 32;

  ZR::SockAddr publicAddress;
  ZR::SockAddr lanAddress;  // with the introduced port
  ZR::Byte key[KeySize] = {};
  ZR::Str name;
  ZR::UInt peerId = 0;
  ZR::Flt size = 1;
  ZR::Vec colour{1, 1, 1};  // red, green, blue; alpha stays 1
  ZR::Byte tattoo = 0;
  ZR::Bool butterfly[3] = {};
  ZR::Bool bunny = false;

  // False when the bytes end early (missing fields read as zeros).
  ZR::Bool read(ZR::File& f, const ZR::Byte session_key[KeySize]);
};
