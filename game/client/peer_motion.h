#pragma once
// The smoothed motion of another player's avatar, made from the states its
// client sends a few times a second at irregular intervals. An interval
// estimator measures the average gap between states; each value (position,
// three angles, the move, run and air values) blends from where it stood
// when a state came towards the state just received, over one average gap.
// The first state places the avatar at once. When the next state is late,
// the blend runs on to 1.25 of the gap, so the avatar goes a quarter of a
// step further along its way before it stops and waits.
//
// Angles take the short way round: a turn from 350 to 10 degrees goes
// through 0, not back through 180.

#include "core/util_vec.h"
#include "game/client/peer_wire.h"

// {value, from, to} of one Flt, the scalar twin of VecInterpolator.
struct fltInterpolator {
  ZR::Flt value = 0, from = 0, to = 0;

  // A new target; est has progressed to where the blend stands now.
  void add(ZR::Flt target, const ZR::IntervalEstimator& est);
  // The same for an angle: to lies within half a turn of from.
  void addAngle(ZR::Flt target, const ZR::IntervalEstimator& est);
  void at(ZR::Flt frac) { value = from + (to - from) * frac; }
};

struct peerMotion {
  ZR::IntervalEstimator interval;
  ZR::VecInterpolator pos;
  fltInterpolator a0, a1, a2;      // yaw, pitch and roll as received (a2 the body's z rotation)
  fltInterpolator move, run, air;  // 0..1

  // A state arrived now: each value starts from where it stands towards it.
  void take(const peerState& s, const ZR::TimeClass& clock = ZR::Time);
  // Once a frame: every value where its blend stands now.
  void update(const ZR::TimeClass& clock = ZR::Time);
  void reset() { *this = peerMotion(); }
};
