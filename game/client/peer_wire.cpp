// The peer link's own bytes.

#include "game/client/peer_wire.h"

using namespace ZR;

Bool isNewerSequence(Byte& last, Byte seq) {
  // With last at 250, a 3 counts as wrapped and is accepted; with last at 100, the same 3 is
  // dropped.
  if (seq > last || (seq <= 24 && last >= 231)) {
    last = seq;
    return true;
  }
  return false;
}

void peerState::write(File& f) const {
  f.putFixed24(pos.x).putFixed24(pos.y).putFixed24(pos.z);
  f.putAngle8(a0).putAngle8(a1).putAngle8(a2);
  f.putSat8(move).putSat8(run).putSat8(air);
}

void peerState::read(File& f) {
  f.getFixed24(pos.x).getFixed24(pos.y).getFixed24(pos.z);
  f.getAngle8(a0).getAngle8(a1).getAngle8(a2);
  f.getSat8(move).getSat8(run).getSat8(air);
}

Bool peerIntroduction::read(File& f, const Byte session_key[KeySize]) {
  publicAddress.load(f);
  lanAddress.load(f);
  UInt lan_port = 0;
  f.get(lan_port);
  // Must follow the load, which brings a port of its own; only the low 16 bits are used.
  lanAddress.port(Int(lan_port & 0xFFFF));
  f.get(key, KeySize);
  for (Int i = 0; i < KeySize; i++) key[i] ^= session_key[i];
  name = f.getStr();
  f.get(peerId);
  f.getSat8(size).getSat8(colour.x).getSat8(colour.y).getSat8(colour.z);
  tattoo = f.getByte();
  for (Bool& b : butterfly) b = f.getByte() != 0;
  bunny = f.getByte() != 0;
  // Tested once for all reads: on false the fields have already been overwritten.
  return f.ok();
}
