// Simple vehicles: creation and registration, the wheel probe, and the
// update that turns wheels into impulses on the chassis.

#include "world/physics/vehicle.h"

#include <cmath>

namespace ZR {

Bool SimpleVehicleCallback::hit(const PhysHit& h) {
  if (h.collision && (!found || h.dist < dist) && Dot(h.plane.normal, up) >= 0.1f && !chassis->ignored(h)) {
    found = true;
    dist = h.dist;
    contact = h.plane;
  }
  return true;
}

Bool SimpleVehicle::create(const Box& box, Flt mass, const Vec (&wheel_pos)[4], Flt wheel_radius) {
  del();
  Vec size = box.size();
  Flt volume = size.x * size.y * size.z;
  if (!(volume > 0) || !chassis.createTry(box, mass / volume)) return false;
  half_base = 0;
  for (Int i = 0; i < 4; ++i) {
    wheels[i] = VehicleWheel();
    wheels[i].radius = wheel_radius;
    wheels[i].pos = wheel_pos[i];
    half_base += (std::fabs(wheel_pos[i].x) + std::fabs(wheel_pos[i].z)) * 0.125f;
  }
  Physics.vehicles.include(this);
  return true;
}

SimpleVehicle& SimpleVehicle::del() {
  Physics.vehicles.exclude(this);
  chassis.del();
  return *this;
}

void SimpleVehicle::update() {
  if (!chassis.dynamic) return;
  const Flt dt = Physics.stepped_time, m = chassis.mass();
  if (!(dt > 0)) return;
  const Matrix M = chassis.matrix();
  const Vec c = chassis.massCenterW();
  Vec up = M.y;
  up.normalize();
  const UInt mask = Physics.collisionMask(chassis.group());

  Flt F = (throttle > 0 ? force_forward : force_reverse) * (drive ? 0.5f : 0.25f) * m * throttle;
  Flt B = brake_force * dt * 0.5f * brake;
  Matrix3 frames[4];
  Vec probes[4];
  Bool grounded[4];
  for (Int i = 3; i >= 0; --i) {
    VehicleWheel& w = wheels[i];
    Vec P = w.pos * M;
    Flt r = w.radius;
    SimpleVehicleCallback probe(chassis, up);
    Physics.ray(P + up * (r * 0.5f), up * (-1.5f * r), probe, mask);
    Flt k = 0;
    grounded[i] = probe.found && probe.dist - 1.5f * r < 0;
    if (grounded[i]) {
      w.contact = probe.contact;
      k = Min(-(probe.dist - 1.5f * r) / (travel * r), 1.0f);
    }
    Matrix3& frame = frames[i] = M.orn();
    if (i < 2 && steer) frame.rotate(up, steer_max * steer);
    Bool driven = drive == 1 ? i < 2 : drive == 2 ? i >= 2 : true;
    if (grounded[i] && F && driven) {
      Vec forward = PointOnPlane(frame.z, w.contact.normal);
      forward.normalize();
      chassis.addImpulse(forward * (F * dt), c);
    }
    // A wheel that lost the ground pushes along its last contact's normal.
    Flt G = ((k - w.compression) * damper / dt + spring * k) * m;
    chassis.addImpulse(w.contact.normal * (G * dt), P);
    w.compression = k;
    probes[i] = P;
  }

  // Side grip: less of it at speed, damped sideways motion at each corner.
  Vec v = chassis.vel(), omega = chassis.angVel();
  Flt s = Dot(v, M.z);
  Flt f = Max(-1.0f, Min(0.0f, 1 - v.length() / 8));
  Flt a = f / 4, b = (f + 1) / 4;
  Flt keep = 1 - side_damping;
  Flt P = keep > 0 ? Pow(keep, dt) : keep;
  Flt grip = side_grip * dt;
  for (Int i = 3; i >= 0; --i) {
    VehicleWheel& w = wheels[i];
    if (w.compression > 0) {
      w.spin = s / w.radius;
      Vec K = c + Vec((i & 1) ? half_base : -half_base, 0, i < 2 ? half_base : -half_base) * M.orn();
      Vec u = v + Cross(omega, K - c);
      const Vec& e = frames[i].x;
      Vec L = e * Dot(u, e), L2 = L * P;
      L2.clampLength(grip);
      chassis.addVel(L2 * a);
      chassis.addImpulse((L * (P - 1) - L2 * b) * m, K);
    } else {
      w.spin *= Pow(0.9f, dt);
    }
    w.angle += w.spin * dt;
  }

  // Braking: each grounded wheel takes out its share of the sliding at its
  // contact, at most B times its share. The shares of the grounded wheels
  // add up to the whole sliding: each wheel taking all of it took it out
  // four times over, and a braked vehicle standing still rocked to and fro.
  if (B) {
    auto share = [&](Int i) { return i < 2 ? brake_bias : 1 - brake_bias; };
    Flt shares = 0;
    for (Int i = 0; i < 4; ++i)
      if (grounded[i]) shares += share(i);
    v = chassis.vel();
    omega = chassis.angVel();
    if (shares > 0)
      for (Int i = 0; i < 4; ++i) {
        if (!grounded[i]) continue;
        const Vec& at = probes[i];
        Vec slip = PointOnPlane(v + Cross(omega, at - c), wheels[i].contact.normal) * (share(i) / shares);
        slip.clampLength(B * share(i));
        chassis.addImpulse(slip * -m, at);
      }
  }
}

// The engine's vehicles after a frame that stepped; the list may change
// while it runs (a vehicle that deletes itself leaves it).
void PhysicsClass::updateVehicles() {
  for (Int i = vehicles.elms() - 1; i >= 0; --i)
    if (i < vehicles.elms()) vehicles[i]->update();
}

} // namespace ZR
