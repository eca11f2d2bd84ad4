/*
 * Turns lights placed in the world into requests to the renderer. An object's fields come from a
 * template through create or from a record through load, and drawPrepare and drawAt build a fresh
 * light from them each time. A changed field therefore shows at the next submission, with nothing
 * else to refresh.
 */
#include "world/game/obj_light.h"

#include "core/file.h"
#include "renderer/light.h"
#include "world/object.h"

namespace ZR::Game {

static constexpr Flt LightVolMax = 0.5f;  // every light object's vol_max, handed to the light's shader

// Shadows, volumetric glow and colour, the parameters both kinds read.
template <typename LIGHT> static void ReadCommon(LIGHT& light, Object& t) {
  // A parameter the template lacks leaves its member untouched, so the class defaults hold:
  // shadows on, no volumetric glow, white.
  if (const Param* p = t.findParam(u"cast shadows")) light.castShadows = p->asBool();
  if (const Param* p = t.findParam(u"volumetric")) {
    Flt v = p->asFlt();
    light.volumetric = (v > 0) ? v : 0;  // NaN too
  }
  if (const Param* p = t.findParam(u"color")) light.color = p->asVec();
}

/******************************************************************************/
// Point lights.

void ObjLightPoint::create(Object& t) {
  range = t.scale();
  position = t.matrixFinal().pos;
  ReadCommon(*this, t);
}

static void AddPoint(const ObjLightPoint& light, const Vec& pos) {
  LightSqr{light.range, light.volumetric, LightVolMax, pos, light.color}.add(light.castShadows, &light);
}

UInt ObjLightPoint::drawPrepare() {
  AddPoint(*this, position);
  return 0;
}

// Only the position goes through m; the range is not scaled by it.
void ObjLightPoint::drawAt(const Matrix& m) { AddPoint(*this, position * m); }

Bool ObjLightPoint::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putByte(0);
  f.putByte(castShadows);
  f.put(range);
  f.put(position);
  f.put(color);
  return f.ok();
}

Bool ObjLightPoint::load(File& f) {
  // The base record comes first in the stream. Another version is refused before the fields below
  // change, though the id is already loaded by then.
  if (!Obj::load(f) || f.getVarUInt() != 0) return false;
  castShadows = f.getByte();
  f.get(range);
  f.get(position);
  f.get(color);
  return f.ok();
}

/******************************************************************************/
// Cone lights.

void ObjLightCone::create(Object& t) {
  range = t.scale();
  position = t.matrixFinal().pos;
  dir = t.matrix.z;
  dir.normalize();
  ReadCommon(*this, t);
  if (const Param* p = t.findParam(u"angle")) {
    Flt a = p->asFlt();
    // Negatives and NaN both fail the comparison, so -2 gives 0.
    angle = (a > 0) ? a : 0;
  }
  if (const Param* p = t.findParam(u"falloff")) falloff = Sat(p->asFlt());
}

void ObjLightCone::matrix(const Matrix& m) {
  position = m.pos;
  dir = m.z;
}

static void AddCone(const ObjLightCone& light, const Vec& pos, const Vec& dir) {
  LightCone cone(light.range, pos, dir, light.color, light.volumetric, LightVolMax);
  cone.pyramid.scale = light.angle;
  cone.falloff = light.falloff;
  cone.add(light.castShadows, &light);
}

UInt ObjLightCone::drawPrepare() {
  AddCone(*this, position, dir);
  return 0;
}

void ObjLightCone::drawAt(const Matrix& m) {
  // The direction takes only the orientation of m, since a translation must not bend it, and is
  // normalized again because m may carry scale.
  Vec d = dir * m.orn();
  d.normalize();
  AddCone(*this, position * m, d);
}

Bool ObjLightCone::save(File& f) {
  if (!Obj::save(f)) return false;
  f.putByte(0);
  f.putByte(castShadows);
  f.put(range);
  f.put(volumetric);
  f.put(angle);
  f.put(falloff);
  f.put(position);
  f.put(dir);
  f.put(color);
  return f.ok();
}

Bool ObjLightCone::load(File& f) {
  if (!Obj::load(f) || f.getVarUInt() != 0) return false;
  // The fields carry no tags, so this order must match save exactly; a swap on one side would
  // misread the values.
  castShadows = f.getByte();
  f.get(range);
  f.get(volumetric);
  f.get(angle);
  f.get(falloff);
  f.get(position);
  f.get(dir);
  f.get(color);
  return f.ok();
}

} // namespace ZR::Game
