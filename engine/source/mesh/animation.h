#pragma once
// Animations: keyframe tracks (orientation, position and scale keys) for the
// root of a skeleton and for its bones, named events at given times, a length
// and the loop and linear flags. They load from "ANIM" files through the
// `Animations` cache and are read-only afterwards.
//
// A `SkelAnim` binds one animation to one skeleton: one byte per animation
// bone, the skeleton bone it drives (255 = none). Each skeleton keeps its own
// cache of bindings.

#include "core/cache.h"
#include "core/mem_s.h"
#include "core/str.h"
#include "math/orient.h"

namespace ZR {

class File;
class Skeleton;

enum ANIM_FLAG : Byte {
  ANIM_LINEAR = 1 << 0,  // interpolate linearly; otherwise Catmull-Rom
  ANIM_LOOP = 1 << 1,
};

struct Animation;

// The evaluation input: the animation's flags and length, and a time that is
// already wrapped into 0..length when the animation loops.
struct AnimParams {
  Bool loop = false, linear = false;
  Flt length = 0, time = 0;

  AnimParams() = default;
  AnimParams(const Animation& anim, Flt time);
};

// One track set: three arrays of keys, each sorted by time.
struct AnimKeys {
  struct Orn {
    Flt time;
    Orient orn;
  };
  struct Pos {
    Flt time;
    Vec pos;
  };
  struct Scale {
    Flt time;
    Vec scale;
  };
  static_assert(sizeof(Orn) == 28 && sizeof(Pos) == 16 && sizeof(Scale) == 16, "keys are stored as raw records");

  Mems<Orn> orns;
  Mems<Pos> poss;
  Mems<Scale> scales;

  Bool is() const { return orns.elms() || poss.elms() || scales.elms(); }
  void del();

  // The interpolated value at p.time; false (the output untouched) when the
  // array is empty.
  Bool orn(Orient& o, const AnimParams& p) const;
  Bool pos(Vec& v, const AnimParams& p) const;
  Bool scale(Vec& v, const AnimParams& p) const;
};
template <> struct IsRelocatable<AnimKeys> : std::true_type {};

struct AnimBone {
  AnimKeys keys;
  Char8 name[32];    // zero-terminated within the field
  Byte type;         // BoneType of the skeleton bone it is meant for; 0 unknown
  SByte type_index;  // side and order among bones of that type
  Byte type_sub;     // position in a chain of bones of that type

  AnimBone() : name{}, type(0), type_index(0), type_sub(0) {}
};
template <> struct IsRelocatable<AnimBone> : std::true_type {};

//   0  name (32 bytes)
//  32  time (f32)
struct AnimEvent {
  Char8 name[32];
  Flt time;
};
static_assert(sizeof(AnimEvent) == 36, "events are stored as raw records");

struct Animation {
  Mems<AnimBone> bones;
  Mems<AnimEvent> events;
  AnimKeys root;   // the skeleton's root (the whole body)
  Byte flags = 0;  // ANIM_FLAG
  Flt length = 0;  // seconds

  Animation() = default;
  Animation(const Animation&) = delete;
  Animation& operator=(const Animation&) = delete;

  Bool loop() const { return flags & ANIM_LOOP; }
  Bool linear() const { return flags & ANIM_LINEAR; }

  void del();
  // "ANIM" versions 0 to 8; any failure empties the animation.
  Bool load(File& f);
  Bool load(const Str& name);  // through the pak set, then the disk

  // True when an event of that name (no case) lies in [time, time + dt);
  // a looping animation tests its events one length later once time passed them.
  Bool eventCrossed(CChar8* name, Flt time, Flt dt) const;
};

// The animation of a skeleton bound to its bones.
struct SkelAnim {
  Mems<Byte> bone_map;              // per animation bone: the skeleton bone it drives, 255 none
  const Animation* animation = nullptr;  // element of Animations

  SkelAnim& create(const Skeleton& skel, const Animation& anim);
  void del();
};
template <> struct IsRelocatable<SkelAnim> : std::true_type {};

// The shared animations, by file name.
extern Cache<Animation> Animations;

} // namespace ZR
