/*
 * Builds, updates, draws and saves four kinds of scenery on top of Static. create reads the
 * template and makes the random choices, and save and load carry them, so an object comes back as
 * it was. In the board and the portal, setUnsavedParams makes again what the record leaves out.
 * update turns or poses the object, and the draw methods work from the matrices and materials left
 * by it, create or load. Each load runs the base's load first, checks the version and then reads
 * its fields in the order save wrote them.
 */
#include "game/items/world/static_objects.h"

#include <cmath>

#include "core/file.h"
#include "core/time.h"
#include "core/util.h"
#include "game/items/world/world_context.h"
#include "math/random.h"
#include "mesh/mesh.h"
#include "renderer/light.h"
#include "world/content_lookup.h"
#include "world/object.h"

using namespace ZR;

namespace object::world {

namespace {

Bool PartNamed(const MeshPart& part, CChar8* name) { return Equal(Str(part.name), name); }

} // namespace

/******************************************************************************/
// Board

const UID board::ContentMaterials[Contents] = {
    UID(0x6AC41D4D, 0x493A85C7, 0x7778B797, 0xD2ACAC19), UID(0xCBBE3CB3, 0x437EB3A9, 0x7D02A386, 0x8BF42C7E),
    UID(0x1637A50F, 0x43B44A93, 0x9CAF96AF, 0x25638577), UID(0x1B36E073, 0x47B7A4C6, 0xB28AA592, 0x4152FE0),
    UID(0xBD2C0570, 0x4733BF16, 0x7B2EC385, 0xC703FE56), UID(0xA6E5276E, 0x458A8642, 0x48D3AC9E, 0x86EBF43),
    UID(0xF78F1B4B, 0x4D1C01C0, 0xB5C65CA9, 0xE754FE3B), UID(0x7F896810, 0x4D06F915, 0xC6F0058F, 0xC11754B5),
    UID(0xDA9C4723, 0x45467489, 0x4D03AC91, 0xA1C2BC69), UID(0x920B471, 0x4D61B883, 0xC4CF53B0, 0xAB7EEDD),
    UID(0x792FACB4, 0x401F1F0B, 0x7067EA91, 0x24EA141F), UID(0xB398DE11, 0x49605B2E, 0xF9F6CE87, 0xB150B6DB),
};

void board::setUnsavedParams() {
  Static::setUnsavedParams();
  // Without a skeleton the pose still places the mesh (its root alone).
  pose.create(mesh ? mesh->skeleton() : nullptr, 1);
  // Reset first, so that a mesh without such a part leaves -1, which drawPrepare tests before it
  // touches the parts. The first part of that name wins.
  contentPart = -1;
  if (mesh)
    for (Int i = 0; i < mesh->parts.elms(); i++)
      if (PartNamed(mesh->parts[i], "content")) {
        contentPart = i;
        break;
      }
}

void board::create(Object& t) {
  Static::create(t);
  matrixKept = t.matrixFinal();
  position = matrixKept.pos;
  const Param* p = t.findParam(u"small");
  small = p && p->asBool();
  // Progress beyond the twelve contents shows the last one.
  contentIndex = Min(Int(Random(UInt(Max(worldNow::level(), 0)))), Contents - 1);
  // The material follows from the index, so the record holds only the index and load looks the
  // material up again. At level 20 the draw runs from 0 to 19, and everything from 11 up becomes
  // index 11, which makes the last content the likeliest.
  contentMaterial = ContentMaterials[contentIndex];
}

Bool board::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  f.put(matrixKept);
  f.putByte(small ? 1 : 0);
  f.put<Int>(contentIndex);
  return f.ok();
}

Bool board::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  f.get(matrixKept);
  small = f.getByte() != 0;
  contentIndex = f.getT<Int>();
  // The index must be checked before the lookup below, since a damaged record could point outside
  // the twelve materials.
  if (!f.ok() || !InRange(contentIndex, Contents)) return false;
  position = matrixKept.pos;
  contentMaterial = ContentMaterials[contentIndex];
  return true;
}

Bool board::update() {
  // The pose is cleared and placed from the kept matrix on every update; drawing, shadow and light
  // points all read this pose.
  pose.clear().updateMatrix(matrixKept);
  return true;
}

UInt board::drawPrepare() {
  if (mesh) {
    if (InRange(contentPart, mesh->parts.elms()) && contentMaterial.valid()) {
      MaterialPtr content;
      // Sets the content on the mesh's own part, ahead of the draw below. When the material is not
      // found, the part keeps what it had.
      if (FindAsset(content, contentMaterial, "board")) mesh->parts[contentPart].setMaterial(content, 0);
    }
    mesh->draw(pose);
  }
  if (lit(worldNow::hour()) && !small) addLights();
  return 0;
}

// A point the skeleton lacks (or a board without a skeleton) lights no cone
// there; the log says which once.
void board::addLights() {
  // Ranges and names pair up by index: "light3" gets a cone of range 4.
  static const Flt ranges[6] = {5, 6, 4, 7, 8, 5};
  static CChar8* const points[6] = {"light1", "light2", "light3", "light4", "light5", "light6"};
  for (Int i = 0; i < 6; i++)
    if (const OrientPos* at = pose.findPoint(points[i], "board"))
      LightCone(ranges[i], at->pos, at->dir, Vec(1, 1, 0.5f), 0, 0.5f).add(1, nullptr, nullptr, 1.0f, Color(0, 0, 0, 0), 0);
}

void board::drawShadow() {
  if (mesh) mesh->drawShadow(pose);
}

/******************************************************************************/
// Portal

const UID portal::DecalMaterial(0x42A1545E, 0x4A4F3017, 0x39C619B9, 0x249EAF23);
const UID portal::BlendTemplate(0x5BDC6A67, 0x420EB9D5, 0xAC4614B9, 0x701A4FB6);

void portal::setUnsavedParams() {
  Static::setUnsavedParams();
  decal.terrain_only = true;
  FindAsset(decalMaterial, DecalMaterial, "portal");  // given to the decal at its first draw, on the drawing thread
  // Also done here because the record does not hold the group.
  actor.group(29);  // the group the player's click ray tests for portals
}

void portal::create(Object& t) {
  Static::create(t);
  if (const Param* p = t.findParam(u"location")) location = p->asText();
  // Taken before any turn, as the pose that update gives back to the body each time.
  actorMatrix = actor.matrix();
  decalMatrix.setScalePos(Vec(1, 1, 1), pos());
}

Bool portal::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  f.putStr(location);
  f.put(actorMatrix);
  f.put(decalMatrix);
  return f.ok();
}

Bool portal::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  f.getStr(location);
  f.get(actorMatrix);
  f.get(decalMatrix);
  return f.ok();
}

// Turns about its own x axis at one radian per second of real frame time,
// while its collision shape stays put.
Bool portal::update() {
  // Below level 5 nothing turns, and the decal keeps the matrix that create or load gave it.
  if (!worldNow::hasLevel(5)) return true;
  Matrix m = matrix();
  Flt a = Time.smoothD(), c = std::cos(a), s = std::sin(a);
  // A plane rotation of the z and y axes by the angle a. For a quarter turn c = 0 and s = 1, so
  // the new z axis is the old -y and the new y axis is the old z.
  Vec dir = m.z, perp = m.y;
  Orient o(dir * c - perp * s, dir * s + perp * c);
  // Each update starts from the matrix of the last one, so without this the rounding errors would
  // add up and skew the axes.
  o.orthonormalize();
  Static::matrix(Matrix(Matrix3(o), m.pos));
  decalMatrix.setPosDir(pos(), Vec(0, 1, 0));
  decalMatrix.orn().scale(Vec(2, 2, 2));
  // Comes after the new matrix is set, so that the body ends the update in its saved pose whatever
  // the turn did to it.
  actor.matrix(actorMatrix);
  return true;
}

UInt portal::drawPrepare() {
  // Returns before the static's own drawPrepare, so below level 5 the portal's mesh is not drawn
  // here.
  if (!worldNow::hasLevel(5)) return 0;
  return Static::drawPrepare() | 0x20 | 0x200;
}

void portal::drawOverlay() {
  // Happens once: after the handover the pointer is empty and later draws skip this step.
  if (decalMaterial) {
    decal.material(decalMaterial);
    decalMaterial.clear();
  }
  if (mesh) {
    decal.matrix = decalMatrix;
    decal.draw();
  }
}

void portal::drawBlend() {
  // Draws the mesh of another template at the decal's matrix, so it shares the decal's place and
  // size but not the portal's turning.
  ObjectPtr t;
  if (FindAsset(t, BlendTemplate, "portal") && t->mesh) t->mesh->drawBlend(decalMatrix, nullptr);
}

/******************************************************************************/
// Spiral form

const UID spiralForm::Materials[5] = {
    UID(0x695BB43A, 0x4C2028D1, 0x9F64F29D, 0x270AD923), UID(0x9869D41D, 0x4E960066, 0x64EED89D, 0x3B070590),
    UID(0xDFDEE250, 0x4873F244, 0xED3993B8, 0xB49AF667), UID(0xCB7D9049, 0x419B0F5B, 0x59FA59A1, 0x957B02F3),
    UID(0x503EBCFB, 0x41580864, 0x4A8AA2BC, 0xC7CE87B5),
};

// Copies the material by value, so that a form can change its colour and glow without touching the
// shared asset. The colour is left to the callers, which set it afterwards and validate.
void spiralForm::setMaterial() {
  MaterialPtr m;
  if (FindAsset(m, Materials[materialPick], "spiral form")) material = *m;
  else material.reset();
}

void spiralForm::create(Object& t) {
  Static::create(t);
  const Param* p = t.findParam(u"type");
  type = p ? p->asInt() : 0;
  spinSpeed = Random.flt(0.2f, 2);
  scale = Vec(Random.flt(0.7f, 2));
  // The scale drawn here is the one saved: the scaled matrix (the shadow's)
  // and the body take it now, as load makes them, so that the form keeps
  // its size when its area goes and comes back.
  setMatrices(matrix_unit);
  if (phys) setUnsavedParams();
  materialPick = Int(Random(5u));
  setMaterial();
  // Nine forms in ten are coloured by height, the tenth is plain blue. Red is (y - 850) / 450 held
  // within 0.3 to 1: y = 1075 gives 0.5, anything below 985 gives 0.3 and anything above 1300
  // gives 1.
  if (Random(10u)) {
    material.color.x = Mid((pos().y - 850) / 450, 0.3f, 1.0f);
    material.color.z = Random.flt(0.1f, 0.3f);
  } else {
    material.color = Vec4(0, 0, 1, 1);
  }
  material.validate();
  // Kept apart from the material because type 5 overwrites the material's colour while drawing;
  // save writes this one.
  savedColor = material.color;
}

Bool spiralForm::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  f.put<Int>(type);
  f.put(spinSpeed);
  f.putByte(Byte(materialPick));
  f.put(savedColor);
  return f.ok();
}

Bool spiralForm::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  type = f.getT<Int>();
  f.get(spinSpeed);
  materialPick = f.getByte();
  f.get(savedColor);
  // Checked before setMaterial uses the pick as an index into the five materials.
  if (!f.ok() || materialPick >= 5) return false;
  setMaterial();
  material.color = savedColor;
  material.validate();
  return true;
}

Bool spiralForm::update() {
  if (type >= 0 && type <= 3) {
    Matrix m = matrix();
    Vec at = m.pos;
    // The rotation acts on the whole matrix, position included, so the form is moved to the origin
    // for the turn and then put back; otherwise it would circle the world's origin.
    m.pos.zero();
    m.rotateY(spinSpeed * Time.realD());
    m.pos = at;
    matrix(m);
  }
  return true;
}

UInt spiralForm::drawPrepare() {
  if (type == 1 || type == 4) {
    // The glow swings between 1 and 3, about once every 3.14 seconds of game time. Type 1 also
    // spins in update, type 4 only glows.
    material.glow = 2 + std::sin(2 * Time.gameTime());
    material.validate();
  } else if (type == 5) {
    // Flickers: about nine calls in ten draw white, the rest the saved colour.
    material.color = Random(10u) ? Vec4(1, 1, 1, 1) : savedColor;
    material.validate();
  }
  if (mesh) {
    MaterialOverride = &material;
    mesh->draw(matrix());
    MaterialOverride = nullptr;
  }
  return 0x4;
}

/******************************************************************************/
// Static object

// The lights of the template and then of each base; a later match replaces
// an earlier one, so the last base's light is the one kept.
void staticObject::create(Object& t) {
  Static::create(t);
  // Follows the chain of bases until one is missing. Sub-objects of an unknown type are skipped,
  // and the lights are told apart by the name of their type.
  for (Object* o = &t; o; o = o->base ? o->base() : nullptr) {
    for (Object& sub : o->subObjects) {
      Int type = ObjType.find(sub.type);
      if (type < 0) continue;
      if (Equal(Str(ObjType[type].name), "OBJ_LIGHT_CONE")) coneLight.create(sub);
      else if (Equal(Str(ObjType[type].name), "OBJ_LIGHT_POINT")) pointLight.create(sub);
    }
  }
}

Bool staticObject::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  // Point light first, then cone light; load must read them in the same order.
  return pointLight.save(f) && coneLight.save(f) && f.ok();
}

Bool staticObject::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  return pointLight.load(f) && coneLight.load(f) && f.ok();
}

} // namespace object::world
