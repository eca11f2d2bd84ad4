// The character controller: creation, the ground and head-room probes, the
// frame's movement, and the save record.
//
// Sections: probes, creation and height, update, record.

#include "world/physics/controller.h"

#include <cstring>

#include "core/file.h"
#include "core/time.h"

namespace ZR {

// Drives an upright dynamic capsule by velocity and leaves its movement to the physics layer. Each
// update sweeps a probe whose callback writes the ground hit straight into the controller, bends
// the wanted velocity along that ground and away from a wall, then swaps the share it gave the
// body earlier for the new one. That share is kept in vel_prev, so the branches that push the body
// also set or clear it. actor.pos() + offset is the centre at standing height, even while
// crouched. An update before create or load does nothing.
static constexpr Int CtrlGroup = 30;

/******************************************************************************/
// Probes

ControllerGroundCallback::ControllerGroundCallback(Controller& c, const Vec& p) : ctrl(&c) {
  // The foot is the real capsule's bottom: the probe has the same centre but ends two skin widths
  // short of it.
  Flt skin = Physics.skin_width, foot = p.y - c.height_cur * 0.5f;
  ground_min_y = foot - 12 * skin;
  ground_max_y = foot + c.step_height;
  side_min_y = foot + c.radius - 2 * skin;
  side_max_dist2 = Sqr(c.radius + 6 * skin);
  probe_xz = Vec2(p.x, p.z);
}

Bool ControllerGroundCallback::hit(const PhysHit& h) {
  if (!h.collision) return true;
  const Vec& pos = h.plane.pos;
  UInt bit = 1u << (h.group & (PhysGroups - 1));
  // Ground groups count at any slope, slope groups only when the normal is upright enough, and
  // both only inside the height band.
  Bool ground = pos.y >= ground_min_y && pos.y <= ground_max_y &&
                ((Physics.ground_groups & bit) ||
                 ((Physics.slope_groups & bit) && h.plane.normal.y >= Physics.min_ground_normal_y));
  if (ground) {
    // Only a strictly nearer hit replaces the ground. The plane stays in the controller when a
    // later probe finds none.
    if (!(found_ground && ground_frac <= h.frac) && !ctrl->actor.ignored(h)) {
      found_ground = true;
      ctrl->ground = h.plane;
      ground_frac = h.frac;
    }
  } else if (side_allowed && (!h.dynamic || (Physics.character_groups & bit)) && pos.y >= side_min_y &&
             !(found_side && side_frac < h.frac) && Dist2(probe_xz, Vec2(pos.x, pos.z)) <= side_max_dist2 &&
             !ctrl->actor.ignored(h)) {
    found_side = true;
    side_nrm = h.plane.normal;
    if (Physics.character_groups & bit) {  // another character's capsule is a wall, never a ramp
      side_nrm.y = 0;
      side_nrm.normalize();
    }
    side_frac = h.frac;
  }
  return true;
}

Bool ControllerCeilCallback::hit(const PhysHit& h) {
  if (!h.collision || ctrl->actor.ignored(h)) return true;
  found = true;
  // One hit settles the question, so the sweep is ended here.
  return false;
}

/******************************************************************************/
// Creation and height

Controller& Controller::del() {
  actor.del();
  air_walk = on_ground = crouched = jumping = _flying = false;
  crouch_height = step_height = radius = _height = height_cur = air_time = jump_time = 0;
  vel_prev = ground_nrm = offset = Vec(0);
  ground = Plane(Vec(0), Vec(0));
  return *this;
}

void Controller::create(Flt r, Flt h, const Vec& pos, const Vec* anchor) {
  del();
  // The radius yields to the height first, then the height grows if the skin minimum made the
  // radius too large. Height 0.8 with radius 0.5 gives radius 0.395. The minimum also keeps the
  // ground probe's radius, two skin widths less, above zero.
  r = Max(Min(r, (h - 0.01f) * 0.5f), 4 * Physics.skin_width);
  h = Max(h, 2 * r + 0.01f);
  radius = r;
  _height = height_cur = h;
  crouch_height = 0.67f * h;
  step_height = r;
  offset = anchor ? pos - *anchor : Vec(0);
  actor.create(Capsule(r, h, pos, Vec(0, 1, 0)), 1, anchor, false);
  actor.lockRot(true).material(&Physics.material_ctrl_move).group(CtrlGroup);
}

Controller& Controller::flying(Bool fly) {
  if (fly != _flying) {
    _flying = fly;
    actor.gravity(!fly);
  }
  return *this;
}

Controller& Controller::height(Flt h) {
  SysPhys::Actor* a = actor.actor;
  if (!a || !a->shapes() || a->shape(0).type != SysPhys::GEOMETRY_CAPSULE) return *this;
  h = Max(h, 2 * radius + 0.01f);
  height_cur = h;
  Matrix local = a->shapeLocalPose(0);
  local.pos = offset;
  // Only height_cur changes, never _height, so this shift is measured from standing. From 1.8 to
  // 1.2 the centre drops 0.3 and the half height shrinks by 0.3.
  local.pos.y += (h - _height) * 0.5f;  // the bottom stays where it was
  WriteLockGuard guard(Physics.lock);
  a->setShape(0, SysPhys::Geometry::Capsule(radius, h * 0.5f - radius), local);
  return *this;
}

/******************************************************************************/
// Update

// -1, 0 or 1: zero is a sign of its own.
static Int SignOf(Flt x) { return (x > 0) - (x < 0); }

void Controller::update(const Vec& vel, Bool crouch, Flt jump) {
  if (!actor.actor) return;
  const Flt dt = Time.d(), skin = Physics.skin_width;
  const UInt mask = Physics.collisionMask(CtrlGroup);
  Vec v = vel, c = actor.pos() + offset;

  if (!actor.sleep()) {
    // No ground is probed during the first 0.2 s of a jump, while the capsule is still close
    // enough to the floor to land again at once.
    if (jumping) {
      jump_time += dt;
      if (jump_time > 0.2f) {
        jumping = false;
        jump_time = 0;
      }
    } else if (Physics.stepped) {
      // A slimmer capsule over the current one, swept down a little and
      // ahead along the wanted direction.
      Capsule probe(radius - 2 * skin, height_cur - 4 * skin, Vec(c.x, c.y - (_height - height_cur) * 0.5f, c.z),
                    Vec(0, 1, 0));
      Vec d(v.x, 0, v.z);
      d.normalize();
      Vec motion(d.x * 32 * skin, -4 * skin - 0.1f, d.z * 32 * skin);
      ControllerGroundCallback probed(*this, probe.pos);
      Physics.sweep(probe, motion, probed, mask);
      if (on_ground && !probed.found_ground) {  // the ground may be just behind
        motion.x = -motion.x;
        motion.z = -motion.z;
        // Behind the character only ground matters; a wall there must not bend the wanted
        // velocity.
        probed.side_allowed = false;
        Physics.sweep(probe, motion, probed, mask);
      }
      Flt into = Dot(probed.side_nrm, v);
      // Takes out only the part that goes into the wall: v (3, 0, 1) against normal (-1, 0, 0)
      // gives into = -3 and leaves (0, 0, 1).
      if (probed.found_side && into < 0) v -= probed.side_nrm * into;
      on_ground = probed.found_ground;
      if (on_ground) {
        ground_nrm = ground.normal;
        if (ground_nrm.y <= 0.01f) {  // a wall taken as ground would send the slide straight up
          ground_nrm.y += 1.01f;
          ground_nrm.normalize();
        }
      }
    }
    air_time = on_ground ? 0 : air_time + dt;
  }

  if (_flying) {
    actor.addVel(v * dt);
    // Nothing is left for a later walking frame to take back out of the body's velocity.
    vel_prev.zero();
  } else {
    if (!on_ground && !air_walk) {
      actor.addVel(v * dt);
      vel_prev.zero();
    } else if (Physics.stepped) {
      Flt length = v.length();
      if (on_ground && length && ground_nrm.y) {  // along the ground, at the same speed
        Vec along = v;
        // Solves for the y that makes the velocity perpendicular to the normal. With normal (-0.6,
        // 0.8, 0), v (4, 0, 0) becomes (4, 3, 0), then (3.2, 2.4, 0) at the old length 4.
        along.y = v.y - Dot(ground_nrm, v) / ground_nrm.y;
        // A jump while walking downhill keeps the unbent velocity, so the descent does not eat
        // into the jump speed.
        if (!jump || along.y >= 0) {
          along.setLength(length);
          v = along;
        }
      }
      // Out of the body's velocity goes what this controller put there
      // itself the frame before; the rest (pushes, falls) stays.
      const Vec body = actor.vel();
      Vec cur = body;
      // A body at -5 after -2 keeps -3; one at 1 after 2 keeps 0, since the subtraction may not
      // reverse the motion.
      if (SignOf(cur.y) == SignOf(vel_prev.y)) {
        Flt y = cur.y - vel_prev.y;
        cur.y = (SignOf(y) == SignOf(cur.y)) ? y : 0;
      }
      Vec2 h(cur.x, cur.z), prev(vel_prev.x, vel_prev.z);
      Flt H = h.length();
      if (H) {
        Flt P = prev.length(), k = P ? Dot(h / H, prev / P) : 0;
        if (k > 0) {
          // Shortens the horizontal velocity without turning it: 5 along a previous 4 leaves a
          // fifth, 1. A previous velocity at a right angle or opposed takes nothing.
          Flt f = Max(H - k * P, 0.0f) / H;
          cur.x *= f;
          cur.z *= f;
        }
      }
      Vec n = cur + v;
      if (on_ground) {
        // The whole sum is remembered here, so a leftover push is taken out at the next walking
        // step unless something renews it.
        vel_prev = n;
        actor.vel(n);
      } else {  // the change that makes it n: only the wanted velocity is new
        vel_prev = v;
        actor.addVel(n - body);
      }
    }
    // air_time runs at least as long as jump_time, so when the jump window closes no second jump
    // can start without new ground.
    if (jump && !jumping && (on_ground || air_time <= 0.2f)) {
      // The jump speed stays out of vel_prev, or the next walking frame would subtract it.
      actor.addVel(Vec(0, jump, 0));
      on_ground = false;
      jumping = true;
    }
  }

  if (crouch != crouched) {
    if (crouch) {
      height(crouch_height);
      crouched = true;
    } else {  // stands only when the head room is free
      Flt rise = _height - height_cur;
      ControllerCeilCallback ceiling(*this);
      // The ball starts in the crouched capsule's top cap and ends in the standing one's. While it
      // is blocked, the test repeats each frame that crouch is not asked for.
      Physics.sweep(Ball(radius, Vec(c.x, c.y + _height * 0.5f - radius - rise, c.z)), Vec(0, rise, 0), ceiling, mask);
      if (!ceiling.found) {
        height(_height);
        crouched = false;
      }
    }
  }

  if (Physics.controller_mode && Physics.stepped) {
    // Tests the velocity asked for, not the body's, at up to 0.1. Ground within about one degree
    // of level needs no hold.
    Bool still = on_ground && ground.normal.y < 0.9998f && vel.length2() <= 0.01f;
    switch (Physics.controller_mode) {
      case 1: actor.material(still ? &Physics.material_ctrl_stand : &Physics.material_ctrl_move); break;
      case 2: actor.gravity(!still && !_flying); break;
      case 3: actor.lockPosX(still).lockPosZ(still); break;
      default: break;
    }
  }
}

/******************************************************************************/
// Record

static constexpr Int CtrlRecordSize = 89;
// The sum is 1 + 28 + 36 + 24. The fixed offsets and copy sizes in save and load rely on these
// sizes.
static_assert(1 + 7 * sizeof(Flt) + 3 * sizeof(Vec) + sizeof(Plane) == CtrlRecordSize, "the controller record is 89 bytes");

enum : Byte { CTRL_CROUCHED = 1, CTRL_ON_GROUND = 2, CTRL_JUMPING = 4, CTRL_FLYING = 8, CTRL_AIR_WALK = 0x10 };

Bool Controller::save(File& f) const {
  f.putVarUInt(0);
  Byte raw[CtrlRecordSize];
  raw[0] = Byte((crouched ? CTRL_CROUCHED : 0) | (on_ground ? CTRL_ON_GROUND : 0) | (jumping ? CTRL_JUMPING : 0) |
                (_flying ? CTRL_FLYING : 0) | (air_walk ? CTRL_AIR_WALK : 0));
  const Flt values[7] = {radius, _height, height_cur, crouch_height, step_height, air_time, jump_time};
  std::memcpy(raw + 1, values, sizeof(values));
  std::memcpy(raw + 29, &vel_prev, 12);
  std::memcpy(raw + 41, &ground_nrm, 12);
  std::memcpy(raw + 53, &offset, 12);
  std::memcpy(raw + 65, &ground, 24);
  f.put(raw, CtrlRecordSize);
  return actor.save(f) && f.ok();
}

Bool Controller::load(File& f) {
  // Clearing first means that even a bad version or a short record leaves an empty controller.
  del();
  Byte raw[CtrlRecordSize];
  if (f.getVarUInt() != 0 || !f.ok() || !f.getNoFill(raw, CtrlRecordSize)) return false;
  Byte flags = raw[0];
  crouched = flags & CTRL_CROUCHED;
  on_ground = flags & CTRL_ON_GROUND;
  jumping = flags & CTRL_JUMPING;
  _flying = flags & CTRL_FLYING;
  air_walk = flags & CTRL_AIR_WALK;
  Flt values[7];
  std::memcpy(values, raw + 1, sizeof(values));
  radius = values[0];
  _height = values[1];
  height_cur = values[2];
  crouch_height = values[3];
  step_height = values[4];
  air_time = values[5];
  jump_time = values[6];
  std::memcpy(&vel_prev, raw + 29, 12);
  std::memcpy(&ground_nrm, raw + 41, 12);
  std::memcpy(&offset, raw + 53, 12);
  std::memcpy(&ground, raw + 65, 24);
  // With the origin as anchor and offset as centre, the capsule sits in the actor's frame as it
  // did after create; the actor's record then supplies pose and rotation lock.
  const Vec origin(0);
  // The material is the moving one, as after create: a loaded character
  // must not take the default material's bounce.
  if (actor.createTry(Capsule(radius, _height, offset, Vec(0, 1, 0)), 1, &origin, false) && actor.load(f)) {
    actor.group(CtrlGroup).material(&Physics.material_ctrl_move);
    // The capsule was made at standing height, so a crouched one is shrunk only now.
    height(height_cur);
    if (f.ok()) return true;
  }
  del();
  return false;
}

} // namespace ZR
