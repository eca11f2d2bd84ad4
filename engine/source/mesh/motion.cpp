/*
 * Steps a playback record on the frame clock. An animation is bound by id, one of the three update
 * calls then runs per frame, and the record unbinds itself when its fade-out ends; without a
 * binding the updates return false at once.
 */
#include "mesh/motion.h"

#include "core/time.h"
#include "mesh/skel_pose.h"

namespace ZR {

Motion& Motion::clear() {
  time = blend = time_prev = time_delta = 0;
  skel_anim = nullptr;
  return *this;
}

Motion& Motion::set(SkelPose& pose, const UID& animation_id) {
  clear();
  skel_anim = pose.findSkelAnim(animation_id);
  return *this;
}

Flt Motion::length() const { return (skel_anim && skel_anim->animation) ? skel_anim->animation->length : 0; }

void Motion::advance(Flt dt, Flt time_speed) {
  blend = 1;
  time_prev = time;
  time_delta = dt * time_speed;
  time += time_delta;
}

Bool Motion::updateAuto(Flt blend_in_speed, Flt blend_out_speed, Flt time_speed) {
  if (!skel_anim) return false;
  Flt dt = Time.frameTime();
  if (length() > time) {
    blend += dt * blend_in_speed;
    // The step that brings blend to 1 already advances time, and advance cuts the overshoot. Past
    // the end, time stands still while updateOut lowers blend.
    if (blend >= 1) advance(dt, time_speed);
    return true;
  }
  return updateOut(blend_out_speed);
}

Bool Motion::updateIn(Flt blend_in_speed, Flt time_speed) {
  if (!skel_anim) return false;
  Flt dt = Time.frameTime();
  blend += dt * blend_in_speed;
  if (blend < 1) return true;
  advance(dt, time_speed);
  return time < length();
}

Bool Motion::updateOut(Flt blend_out_speed) {
  if (!skel_anim) return false;
  blend -= Time.frameTime() * blend_out_speed;
  if (blend > 0) return true;
  blend = 0;
  skel_anim = nullptr;
  return false;
}

} // namespace ZR
