/*
 * Moves objects along random paths they build for themselves and saves those paths so that the
 * movement goes on after a load. An update advances a distance, asks the path for the position
 * there and writes it into the object's matrix, which the draw then uses. The animal builds its
 * path in its first update, where it reads terrain heights; flake and boulder build theirs in
 * create. Pose, sound and glow meshes are not saved but made again, so save and load must keep the
 * same field order.
 */
#include "game/items/world/moving_objects.h"

#include <cmath>

#include "core/file.h"
#include "core/time.h"
#include "core/util.h"
#include "game/client/sound_start.h"
#include "game/items/world/world_context.h"
#include "math/frustum.h"
#include "math/random.h"
#include "renderer/light.h"
#include "world/game/world.h"

using namespace ZR;

namespace object::world {

/******************************************************************************/
// Animal

const UID animal::Animation(0x2EE66AB2, 0x44B41EF9, 0xF47E8DB7, 0x8AC71ED5);

namespace {

constexpr Int PathPointsMax = 16;

void SavePath(File& f, const Waypoint& path) {
  // Cut to the 16 points that LoadPath accepts, so a written record can be read back; the paths
  // built here have 2, 4 or 10.
  Int n = Min(path.points.elms(), PathPointsMax);
  f.putByte(Byte(path.loopMode));
  f.putByte(Byte(n));
  for (Int i = 0; i < n; i++) f.put(path.points[i].pos);
}

Bool LoadPath(File& f, Waypoint& path) {
  // Emptied first: the path may already hold points, and add would put the saved ones behind them.
  path.del();
  Byte loop = f.getByte(), n = f.getByte();
  if (!f.ok() || loop > 2 || n > PathPointsMax) return false;
  for (Int i = 0; i < n; i++) path.add(f.getT<Vec>());
  path.loopMode = loop;
  return f.ok();
}

} // namespace

void animal::setUnsavedParams() {
  Static::setUnsavedParams();
  pose.del();
  if (mesh && mesh->skeleton()) pose.create(mesh->skeleton(), meanScale(), MatrixIdentity);
}

void animal::create(Object& t) {
  Static::create(t);
  Flt s = meanScale();
  speed = Random.flt(0.5f * s, 1.5f * s);
  timer = Random.flt(3, 10);
  pathBuilt = false;
}

Bool animal::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  f.putByte(pathBuilt ? 1 : 0);
  f.put(speed);
  f.put(timer);
  f.put(distance);
  SavePath(f, path);
  return f.ok();
}

Bool animal::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  pathBuilt = f.getByte() != 0;
  f.get(speed);
  f.get(timer);
  f.get(distance);
  return LoadPath(f, path) && f.ok();
}

Bool animal::update() {
  Flt rd = Time.smoothD();
  timer -= rd;
  if (timer < 0) {
    Flt s = meanScale();
    speed = Random.flt(0.5f * s, 1.5f * s);
    // Dividing by the new speed makes the wait a stretch of path, 3 to 10 units, not a fixed time:
    // at speed 0.5 it lasts 6 to 20 seconds.
    timer = Random.flt(3, 10) / speed;
  }
  Vec at = pos();
  if (!pathBuilt) {  // four points around where it stands; the start is not one of them
    for (Int i = 0; i < 4; i++) {
      Flt x = at.x + Random.flt(-5, 5);
      Flt z = at.z + Random.flt(-5, 5);
      Flt h = ZR::World.hmHeight(Vec2(x, z), true) + Random.flt(0.2f, 5);
      path.add(Vec(x, h, z));
    }
    path.updateDistances();
    path.loopMode = 1;
    distance = 0;
    pathBuilt = true;
  }
  distance += speed * rd;
  Vec next;
  path.pos(next, distance, true);
  pos(next);
  Flt ground = ZR::World.hmHeight(Vec2(next.x, next.z), true);
  // The points lie above the ground, but a hill between two of them can rise over the line. Ground
  // at 12 and a path height of 11.5 give 12.2.
  if (ground > next.y) {
    next.y = ground + 0.2f;
    pos(next);
  }
  // Points from the new place back to the old one, so the orientation is built on the reverse of
  // the movement. Without movement there is no direction, and the old orientation stays.
  Vec d = at - next;
  if (d.length2() > 0) {
    Orient o(d);
    // Positive components keep the up side from pointing down, but can spoil its right angle to
    // the direction, so the axes are made orthonormal again.
    o.perp.set(std::fabs(o.perp.x), std::fabs(o.perp.y), std::fabs(o.perp.z));
    o.orthonormalize();
    matrix(Matrix(Matrix3(o), next));
  }
  if (pose.skeleton) {
    pose.clear();
    // Animation time is game time multiplied by speed, so a faster animal also steps faster.
    pose.animate(Animation, speed * Time.gameTime(), 1, false, "animal");
    pose.updateMatrix(matrix());
  }
  return true;
}

UInt animal::drawPrepare() {
  Vec player;
  if (!worldNow::player(player) || !mesh) return 0;
  if (Dist(pos(), player) < 7 && Frustum.test(pos())) mesh->draw(pose);
  return 0;
}

/******************************************************************************/
// Kinematic: flake and boulder

const UID kinematic::BoulderSound(0x4A8D9A6A, 0x4B817B32, 0xD4C59AB4, 0xDD1EA920);

void kinematic::create(Object& t) {
  Kinematic::create(t);
  // Cleared first, so a template with no type or an unknown one leaves a plain mesh that update
  // does not move.
  isFlake = isBoulder = hasSound = false;
  const Param* p = t.findParam(u"type");
  if (!p) return;  // a plain kinematic mesh
  type = p->asText();
  if (Equal(type, "flake")) createFlake();
  else if (Equal(type, "boulder")) createBoulder();
}

void kinematic::createFlake() {
  isFlake = true;
  Vec at = pos();
  path.add(at);
  for (Int i = 0; i < 9; i++) {
    Flt x = at.x + Random.flt(-70, 70);
    Flt z = at.z + Random.flt(-70, 70);
    path.add(Vec(x, at.y, z));
  }
  path.loopMode = 1;
  distance = 0;
}

void kinematic::startSound() {
  sound.create(soundName(BoulderSound)(), &Brel::ChannelAmbient(), true, 1, false);
  Brel::Vec at;
  sound.setPosition(toBrelVec(at, pos()));
}

void kinematic::createBoulder() {
  hasSound = true;
  startSound();
  isBoulder = true;
  Vec p = pos();
  path.add(p);
  path.add(p + Vec(0, Random.flt(10, 30), 0));
  path.loopMode = 2;
  distance = 0;
  step = Random.flt(0.005f, 0.05f);
  turnRate = Random.flt(1, 4);
  if (Random(0, 1) == 1) turnRate = -turnRate;
  orbitRadius = (scale.x + scale.y + scale.z) / 3 * 1.2f;
  for (Int i = 0; i < 2; i++) {
    Flt b1 = Random.flt(150, 255), b0 = Random.flt(100, 200);
    glowShades[i].set(b0, b1);
  }
  for (Int i = 1; i >= 0; i--) {
    glowRadius[i] = Random.flt(0.02f, 0.15f);
    glowPositions[i] = pos();
    glowSpeeds[i] = Random.flt(1, 2);
  }
  buildGlows();
}

// A shade as a colour channel: a saved record may hold any value (a damaged
// one even no number), which only 0..255 may be turned into.
static Byte ShadeByte(Flt shade) { return shade >= 0 ? (shade <= 255 ? Byte(shade) : Byte(255)) : Byte(0); }

void kinematic::buildGlows() {
  for (Int i = 1; i >= 0; i--) {
    Flt b0 = glowShades[i].x, b1 = glowShades[i].y;
    // The clamp matters for loaded shades: 300 becomes 255, while -5 and a NaN become 0.
    glowColors[i] = Color(ShadeByte(b0), ShadeByte(b1), 200, 50);
    Material& m = glowMaterials[i];
    m.reset();
    m.color = Vec4(b0, b0, b1, 200);  // as plain values, not divided by 255
    m.ambient = Vec(1, 1, 1);
    m.glow = 0.5f;
    m.validate();
    Mesh& g = glowMeshes[i];
    g.create(1);
    g.parts[0].base.createBall(Ball(glowRadius[i], Vec(0)));
    g.setBox();
    g.parts[0].setMaterial(MaterialPtr() = &m, 0);
  }
  // The balls were just created anew, so the next draw has to make their buffers.
  glowBuffers = false;
}

Bool kinematic::save(File& f) {
  if (!Kinematic::save(f)) return false;
  f.putVarUInt(0);
  f.putStr(type);
  f.put(distance);
  SavePath(f, path);
  // load decides from the type string whether these fields follow, so they are written for a
  // boulder only.
  if (isBoulder) {
    f.put(step);
    f.put(turnRate);
    f.put(orbitRadius);
    for (Int i = 0; i < 2; i++) {
      f.put(glowRadius[i]);
      f.put(glowShades[i]);
      f.put(glowSpeeds[i]);
      f.put(glowPhases[i]);
      f.put(glowPositions[i]);
    }
  }
  return f.ok();
}

Bool kinematic::load(File& f) {
  if (!Kinematic::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  f.getStr(type);
  f.get(distance);
  if (!LoadPath(f, path)) return false;
  // The flags are not in the record; they are worked out from the type, before the boulder test
  // below relies on them.
  isFlake = Equal(type, "flake");
  isBoulder = Equal(type, "boulder");
  hasSound = soundStarted = false;
  if (!isBoulder) return f.ok();
  f.get(step);
  f.get(turnRate);
  f.get(orbitRadius);
  for (Int i = 0; i < 2; i++) {
    f.get(glowRadius[i]);
    f.get(glowShades[i]);
    f.get(glowSpeeds[i]);
    f.get(glowPhases[i]);
    f.get(glowPositions[i]);
  }
  if (!f.ok()) return false;
  buildGlows();
  hasSound = true;
  startSound();
  return true;
}

Bool kinematic::update() {
  Flt rd = Time.smoothD();
  if (isFlake) {
    distance += 0.03f;  // a frame, whatever the frame rate
    Flt length = path.length();
    // One subtraction is enough, as a frame's step is tiny beside the paths built here: at length
    // 200, a distance of 200.01 becomes 0.01.
    if (distance > length) distance -= length;
    Vec next;
    path.pos(next, distance, false);
    pos(next);
    Matrix m = matrix();
    m.orn().rotateY(rd / 6);
    matrix(m);
  }
  if (isBoulder) {
    // The sound may become ready some frames after its creation, so each update tries until it has
    // started. The random start time keeps several boulders from sounding in step.
    if (hasSound && !soundStarted && sound.isReady()) {
      sound.play();
      sound.setTime(Flt(Random(sound.getLength())));
      sound.setVolume(1).setSpeed(1).setLooping(true).setDoppler(false);
      soundStarted = true;
    }
    distance += step;
    Flt length = path.length();
    if (distance > length) distance -= length;
    Vec next;
    path.pos(next, distance, false);
    pos(next);
    Matrix m = matrix();
    m.orn().rotateY(turnRate * rd);
    matrix(m);
    glowPhases[0] += glowSpeeds[0] * rd;
    // The second phase runs backwards, so the two balls follow their curves in opposite senses.
    glowPhases[1] -= glowSpeeds[1] * rd;
    for (Int i = 1; i >= 0; i--) {
      Flt f = glowPhases[i];
      // The axes swing with periods of 4, 2 and 3 pi, so the curve closes after 12 pi of phase. At
      // phase 0 the ball is at (0, 0, orbitRadius) from the boulder.
      glowPositions[i] = next + Vec(std::sin(0.5f * f), std::sin(f), std::cos(2 * f / 3)) * orbitRadius;
    }
    Brel::Vec at;
    if (hasSound) sound.setPosition(toBrelVec(at, next));
  }
  return true;
}

void kinematic::addGlowLights() {
  for (Int i = 0; i < 2; i++) {
    LightPoint l{1.5f, 0, 0.5f, glowPositions[i], Vec(1, 1, 1)};
    l.add(1, nullptr);
  }
}

UInt kinematic::drawPrepare() {
  UInt mask = Kinematic::drawPrepare();
  if (!isBoulder) return mask;
  if (glowsLit(worldNow::hour())) addGlowLights();
  // The balls' buffers are made at their first draw, on the thread that
  // draws: a boulder may be created by the world's loader thread.
  if (!glowBuffers) {
    for (Mesh& g : glowMeshes) g.setRender(true);
    glowBuffers = true;
  }
  for (Int i = 0; i < 2; i++) glowMeshes[i].draw(Matrix(MatrixIdentity.orn(), glowPositions[i]), Vec(0), Vec(0));
  return mask;
}

} // namespace object::world
