#pragma once
// Motion: the playback record a character keeps per playing animation: the
// binding, the time and a blend weight that fades in and out on the frame
// clock.

#include "mesh/animation.h"

namespace ZR {

struct SkelPose;
struct UID;

// Playback of one bound animation. The time advances only in the steps in
// which the blend is (or becomes) 1, so an animation holds its start pose
// while it fades in.
struct Motion {
  Flt time = 0;
  Flt blend = 0;                  // 0..1
  SkelAnim* skel_anim = nullptr;  // null: nothing playing
  Flt time_prev = 0;              // the time before the last advance
  Flt time_delta = 0;             // the last advance

  Motion& clear();
  Motion& set(SkelPose& pose, const UID& animation_id);

  Flt length() const;  // of the bound animation, 0 without one

  // Fades in and plays to the end, then fades out; false once faded out.
  Bool updateAuto(Flt blend_in_speed, Flt blend_out_speed, Flt time_speed);
  // Fades in and plays; false once the end is reached.
  Bool updateIn(Flt blend_in_speed, Flt time_speed);
  // Fades out; false once faded out.
  Bool updateOut(Flt blend_out_speed);

 private:
  void advance(Flt dt, Flt time_speed);
};

} // namespace ZR
