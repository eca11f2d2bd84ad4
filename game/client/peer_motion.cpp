// The smoothed motion of another player's avatar.

#include "game/client/peer_motion.h"

#include "math/scalar.h"

using namespace ZR;

void fltInterpolator::add(Flt target, const IntervalEstimator& est) {
  if (est.first) {
    value = from = to = target;
    return;
  }
  // Brings the old blend up to now first, so the new one starts where the value stands, without a
  // jump.
  at(est.frac);
  from = value;
  to = target;
}

void fltInterpolator::addAngle(Flt target, const IntervalEstimator& est) {
  add(target, est);
  // From 350 degrees a target of 10 is stored as 370, so `to` may leave 0 to 2 pi.
  if (!est.first) to = from + AngleWrap(target - from);
}

void peerMotion::take(const peerState& s, const TimeClass& clock) {
  // The adds below need the old blend's progress, so sampling the new state waits until they are
  // done.
  interval.update(clock);
  pos.add(s.pos, interval);
  a0.addAngle(s.a0, interval);
  a1.addAngle(s.a1, interval);
  a2.addAngle(s.a2, interval);
  move.add(s.move, interval);
  run.add(s.run, interval);
  air.add(s.air, interval);
  interval.sample(clock);
}

void peerMotion::update(const TimeClass& clock) {
  interval.update(clock);
  Flt frac = interval.frac;
  pos.value = pos.from + (pos.to - pos.from) * frac;
  for (fltInterpolator* v : {&a0, &a1, &a2, &move, &run, &air}) v->at(frac);
}
