#pragma once
// Randomizer: the engine's pseudo-random generator, xorshift128+ (shifts 23,
// 17, 26) over two 64-bit words seeded from a UID. Draws of integers in
// ranges, floats in [0, 1], vectors, and uniformly spread points in or on
// every kind of shape and on the faces of a mesh.
//
// A Randomizer has no lock. Code that needs a repeatable sequence builds its
// own from a fixed id; a thread other than the main one takes its own instance
// rather than drawing from the shared `Random`.

#include "core/uid.h"
#include "math/shape.h"

namespace ZR {

// The matrices a posed skeleton gives to skinning: bone b (1 based in vertex
// data) takes bone b - 1; an index outside the array takes root. The bone
// matrices are read where the pose keeps them: one every stride bytes.
struct SkinPose {
  const Matrix* bone = nullptr;
  Int bones = 0;
  Int stride = Int(sizeof(Matrix));
  Matrix root = MatrixIdentity;

  const Matrix& boneMatrix(Int i) const {
    return *reinterpret_cast<const Matrix*>(reinterpret_cast<const Byte*>(bone) + ptrdiff_t(i) * stride);
  }
};

// What a random point on a mesh reads from it; the mesh code implements it
// over its parts. Every call concerns one part.
struct RandomMeshSource {
  struct Corner {
    Vec pos;
    ByteVec4 bone, weight;  // bone indices (1 based, see SkinPose) and blend weights
  };

  virtual Int parts() const = 0;
  // CPU-side geometry: triangle and quad counts (both 0 when the part has none).
  virtual Int baseTris(Int part) const = 0;
  virtual Int baseQuads(Int part) const = 0;
  virtual Bool baseSkinned(Int part) const = 0;  // vertices carry bone indices and weights
  // Corners of face i, the triangles first (3 corners), then the quads (4).
  virtual void baseFace(Int part, Int face, Corner corner[4]) const = 0;
  // Render geometry: triangles, 0 when there are none or the vertices have no position.
  virtual Int renderTris(Int part) const = 0;
  // Locks the vertex and then the index buffer for reading; false on failure
  // (nothing is left locked).
  virtual Bool renderLock(Int part) const = 0;
  virtual void renderUnlock(Int part) const = 0;
  // Corners of a triangle while locked; bone indices already mapped through
  // the bone split that holds the triangle. skinned: the vertices carry bones.
  virtual void renderTri(Int part, Int tri, Corner corner[3], Bool& skinned) const = 0;

 protected:
  ~RandomMeshSource() = default;
};

struct Randomizer {
  ULong s0, s1;  // never both zero

  explicit Randomizer(const UID& seed);

  ULong step();  // one xorshift128+ step; every draw uses the low 32 bits of its output
  UInt next() { return UInt(step()); }
  UInt operator()(UInt n) { return n ? next() % n : 0; }  // 0 does not advance
  // min..max inclusive; the whole Int range (where the count wraps to 0) takes a plain step.
  Int operator()(Int min, Int max) {
    UInt n = UInt(max) - UInt(min) + 1u;
    return Int(UInt(min) + (n ? (*this)(n) : next()));
  }
  Flt flt() { return Flt(Dbl(next()) * 2.3283064370807974e-10); }  // [0, 1], 1 included
  Flt flt(Flt max) { return flt() * max; }
  Flt flt(Flt min, Flt max) { return min + flt() * (max - min); }
  Vec vec(Flt min, Flt max);  // z is drawn first, then y, then x

  // Points in (inside) or on (outline, surface) a shape.
  Vec point(const Shape& shape, Bool inside);
  Vec2 point(const Circle& c, Bool inside);
  Vec2 point(const Rect& r, Bool inside);
  Vec point(const Ball& b, Bool inside);
  Vec point(const Box& b, Bool inside);
  Vec point(const OrientedBox& o, Bool inside);
  Vec point(const Capsule& c, Bool inside);
  Vec point(const Tube& t, Bool inside);
  Vec point(const Torus& t, Bool inside);  // ring angle and cross-section drawn apart
  Vec point(const Cone& c, Bool inside);
  Vec point(const Pyramid& p, Bool inside);
  Vec point(const Tri& t, Bool inside);
  Vec point(const Quad& q, Bool inside);
  // A point on the mesh's faces; pose (optional) skins the corners first.
  Vec point(const RandomMeshSource& mesh, const SkinPose* pose);

 private:
  Flt coneFraction(const Cone& c, Bool inside);
  Vec triInside(const Vec& p0, const Vec& p1, const Vec& p2);
};
static_assert(sizeof(Randomizer) == 16, "two words of state");

// Shared by the main thread's game logic, particles, avatars and window set-up.
extern Randomizer Random;

} // namespace ZR
