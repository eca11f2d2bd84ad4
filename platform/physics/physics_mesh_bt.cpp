// Memory, materials, convex and triangle meshes, and the mass properties of
// every shape kind.

#include <atomic>
#include <cmath>
#include <mutex>

#include <LinearMath/btConvexHullComputer.h>

#include "core/exit.h"
#include "core/memory.h"
#include "platform/physics/physics_bt.h"

namespace ZR::SysPhys {

/******************************************************************************/
// Memory

static std::atomic<Int> Live{0};

// Counts blocks, not bytes: BlockAlloc adds one and BlockFree takes one off. Relaxed order is
// enough, as no other data is published through the count.
Int LiveAllocations() { return Live.load(std::memory_order_relaxed); }

void* BlockAlloc(size_t size) {
  // The size is tested while still a size_t, since the cast to Int below could turn a larger one
  // negative or cut it short.
  if (size > size_t(0x7FFFFFF0)) OutOfMemory(Int(0x7FFFFFFF));
  // A request for zero bytes becomes one byte, so it still gets a block of its own and BlockFree
  // has something to count off.
  void* p = AllocAlign(Int(Max<size_t>(size, 1)));
  Live.fetch_add(1, std::memory_order_relaxed);
  return p;
}

void BlockFree(void* p) {
  // Null leaves before the count is touched, or Live would drift below the number of blocks held.
  if (!p) return;
  Live.fetch_sub(1, std::memory_order_relaxed);
  FreeAlign(p);
}

static void* BulletAlloc(size_t size, int alignment) {
  // Bullet asks for 16 bytes at most (its SIMD types); the engine's aligned
  // blocks give exactly that.
  if (alignment > 16) Exit(u"Bullet asked for memory aligned above 16 bytes");
  return BlockAlloc(size);
}

// Bullet's allocator hooks are global, so they must be in place before it allocates: a block taken
// from one allocator and freed through the other would corrupt the heap. Each Create here calls
// this first, and call_once lets several threads do so at once.
void InstallAllocator() {
  static std::once_flag once;
  std::call_once(once, [] { btAlignedAllocSetCustomAligned(BulletAlloc, BlockFree); });
}

Bool Finite(const Vec& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

Bool IsIdentity(const btTransform& t) {
  const btMatrix3x3& b = t.getBasis();
  const btScalar eps = 1e-6f;
  for (Int r = 0; r < 3; ++r)
    for (Int c = 0; c < 3; ++c)
      if (std::fabs(b[r][c] - (r == c ? 1 : 0)) > eps) return false;
  // Squared length against squared tolerance saves the root: an offset of 2e-6 gives 4e-12, above
  // 1e-12, and is no identity.
  return t.getOrigin().length2() <= eps * eps;
}

/******************************************************************************/
// Materials

static BtMaterial& Mat(Material* m) { return *static_cast<BtMaterial*>(m); }
static const BtMaterial& Mat(const Material* m) { return *static_cast<const BtMaterial*>(m); }

Material* Material::Create(Flt static_friction, Flt dynamic_friction, Flt restitution) {
  InstallAllocator();
  BtMaterial* m = new BtMaterial;
  m->static_friction = static_friction;
  m->dynamic_friction = dynamic_friction;
  m->restitution = restitution;
  return m;
}

void HoldMaterial(BtMaterial* m) {
  if (m) m->holders.fetch_add(1, std::memory_order_relaxed);
}

void DropMaterial(BtMaterial* m) {
  // fetch_sub returns the count before the drop, so 1 means this was the last hold. The acquire
  // and release order makes the writes of threads that dropped theirs earlier visible before the
  // delete.
  if (m && m->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete m;
}

// Gives up one hold only; the material lives on while others still hold it.
void Material::release() { DropMaterial(&Mat(this)); }

// Each setter of a coefficient or combine mode raises write_count, even when the value stays the
// same, so a reader that remembers writes() can tell that its copy may be stale. user() leaves the
// count alone.
void Material::staticFriction(Flt f) { Mat(this).static_friction = f; Mat(this).write_count++; }
void Material::dynamicFriction(Flt f) { Mat(this).dynamic_friction = f; Mat(this).write_count++; }
void Material::restitution(Flt r) { Mat(this).restitution = r; Mat(this).write_count++; }
void Material::frictionCombine(Combine mode) { Mat(this).friction_mode = mode; Mat(this).write_count++; }
void Material::restitutionCombine(Combine mode) { Mat(this).restitution_mode = mode; Mat(this).write_count++; }
Flt Material::staticFriction() const { return Mat(this).static_friction; }
Flt Material::dynamicFriction() const { return Mat(this).dynamic_friction; }
Flt Material::restitution() const { return Mat(this).restitution; }
Combine Material::frictionCombine() const { return Mat(this).friction_mode; }
Combine Material::restitutionCombine() const { return Mat(this).restitution_mode; }
void Material::user(Ptr data) { Mat(this).user_data = data; }
Ptr Material::user() const { return Mat(this).user_data; }
Int Material::writes() const { return Mat(this).write_count; }

/******************************************************************************/
// Convex meshes

static BtConvex& Cvx(ConvexMesh* m) { return *static_cast<BtConvex*>(m); }
static const BtConvex& Cvx(const ConvexMesh* m) { return *static_cast<const BtConvex*>(m); }

static constexpr Int HullVertexLimit = 256;

// The hull's vertices and its faces cut into fans. False for a hull without
// volume.
static Bool BuildHull(const btScalar* coords, Int stride, Int count, BtConvex& out) {
  btConvexHullComputer hull;
  hull.compute(coords, stride, count, 0, 0);
  // The simplest solid, a tetrahedron, has four vertices and four faces; anything less cannot
  // enclose a volume.
  if (hull.vertices.size() < 4 || hull.faces.size() < 4) return false;
  // Create may call this twice on the same mesh, so the old contents go first. For the same reason
  // coords must not point into out's own arrays.
  out.points.resize(0);
  out.packed.resize(0);
  for (Int i = 0; i < hull.vertices.size(); ++i) {  // the given points exactly, not the hull's rounded ones
    // The stride is in bytes, hence the byte pointer, and the product is widened because index
    // times stride can exceed an Int.
    const btScalar* p = reinterpret_cast<const btScalar*>(reinterpret_cast<const Byte*>(coords) +
                                                          ptrdiff_t(hull.original_vertex_index[i]) * stride);
    out.points.push_back(btVector3(p[0], p[1], p[2]));
    out.packed.push_back(Vec(p[0], p[1], p[2]));
  }
  out.tris.resize(0);
  for (Int f = 0; f < hull.faces.size(); ++f) {
    // A fan around the face's first corner: a stays, b trails c by one edge. Corners 0 1 2 3 give
    // (0, 1, 2) and (0, 2, 3); a face of n corners gives n - 2 triangles.
    const btConvexHullComputer::Edge* first = &hull.edges[hull.faces[f]];
    Int a = first->getSourceVertex();
    const btConvexHullComputer::Edge* e = first->getNextEdgeOfFace();
    Int b = e->getSourceVertex();
    for (e = e->getNextEdgeOfFace(); e != first; e = e->getNextEdgeOfFace()) {
      Int c = e->getSourceVertex();
      out.tris.push_back(a);
      out.tris.push_back(b);
      out.tris.push_back(c);
      b = c;
    }
  }
  // Orientation by the signed volume, so that the faces point outward.
  btScalar volume = 0;
  // Each term is six times the signed volume of the tetrahedron between a triangle and the origin,
  // so a unit cube sums to 6 or -6 by its winding. For a closed surface the origin may lie
  // anywhere.
  for (Int t = 0; t + 2 < out.tris.size(); t += 3)
    volume += out.points[out.tris[t]].dot(out.points[out.tris[t + 1]].cross(out.points[out.tris[t + 2]]));
  // Written as a negated comparison so that a NaN volume is refused too.
  if (!(std::fabs(volume) > 1e-12f)) return false;
  // The faces of one hull all wind the same way, so a single sign decides for all; swapping two
  // corners reverses a triangle.
  if (volume < 0)
    for (Int t = 0; t + 2 < out.tris.size(); t += 3) std::swap(out.tris[t + 1], out.tris[t + 2]);
  out.min = out.max = out.points[0];
  for (Int i = 1; i < out.points.size(); ++i) {
    out.min.setMin(out.points[i]);
    out.max.setMax(out.points[i]);
  }
  return true;
}

// Null for fewer than four points, a coordinate that is not finite, or points that span no volume.
// The caller owns the result and ends it with release().
ConvexMesh* ConvexMesh::Create(const Vec* points, Int count) {
  if (!points || count < 4) return nullptr;
  for (Int i = 0; i < count; ++i)
    if (!Finite(points[i])) return nullptr;
  InstallAllocator();
  BtConvex* m = new BtConvex;
  if (!BuildHull(&points[0].x, Int(sizeof(Vec)), count, *m)) {
    delete m;
    return nullptr;
  }
  if (m->points.size() > HullVertexLimit) {
    // Too many corners: keep the extreme vertices in evenly spread
    // directions and take their hull, which has no more than the limit.
    btAlignedObjectArray<btVector3> kept;
    btAlignedObjectArray<Byte> taken;
    taken.resize(m->points.size(), 0);
    // Two directions for each allowed corner, since neighbouring directions often pick the same
    // vertex; the loop ends early once the limit is reached.
    const Int dirs = 2 * HullVertexLimit;
    const btScalar golden = btScalar(2.39996323);
    for (Int d = 0; d < dirs && kept.size() < HullVertexLimit; ++d) {
      // A spiral over the unit sphere: y falls in equal steps from about 0.998 to -0.998, r is the
      // circle's radius at that height, and each step turns by the golden angle. Max keeps
      // rounding from putting a negative number under the root.
      btScalar y = 1 - (d + 0.5f) * 2 / dirs, r = std::sqrt(Max<btScalar>(0, 1 - y * y)), a = golden * d;
      btVector3 dir(r * std::cos(a), y, r * std::sin(a));
      Int best = 0;
      btScalar best_dot = -BT_LARGE_FLOAT;
      for (Int i = 0; i < m->points.size(); ++i) {
        btScalar dot = m->points[i].dot(dir);
        if (dot > best_dot) { best_dot = dot; best = i; }
      }
      // A vertex is kept once, however many directions it is the extreme of.
      if (!taken[best]) {
        taken[best] = 1;
        kept.push_back(m->points[best]);
      }
    }
    btAlignedObjectArray<Vec> flat;
    for (Int i = 0; i < kept.size(); ++i) flat.push_back(V(kept[i]));
    // This rewrites the points, triangles and bounds together, so the bounds fit the reduced hull.
    // The kept corners can still fail the volume test, and then the mesh is given up.
    if (!BuildHull(&flat[0].x, Int(sizeof(Vec)), flat.size(), *m)) {
      delete m;
      return nullptr;
    }
  }
  return m;
}

void ConvexMesh::release() { delete &Cvx(this); }
Int ConvexMesh::vertices() const { return Cvx(this).points.size(); }
// The packed copy has the same order and count as points, without the padding of btVector3. The
// pointer is good until release().
const Vec* ConvexMesh::vertexData() const { return Cvx(this).packed.size() ? &Cvx(this).packed[0] : nullptr; }
Box ConvexMesh::bounds() const { return Box(V(Cvx(this).min), V(Cvx(this).max)); }

/******************************************************************************/
// Triangle meshes

static BtTriMesh& Tri(TriangleMesh* m) { return *static_cast<BtTriMesh*>(m); }
static const BtTriMesh& Tri(const TriangleMesh* m) { return *static_cast<const BtTriMesh*>(m); }

TriangleMesh* TriangleMesh::Create(const Vec* vertices, Int vertex_count, const Int* indices, Int triangle_count) {
  if (!vertices || !indices || vertex_count <= 0 || triangle_count <= 0) return nullptr;
  for (Int i = 0; i < vertex_count; ++i)
    if (!Finite(vertices[i])) return nullptr;
  for (Int i = 0; i < triangle_count * 3; ++i)
    if (!InRange(indices[i], vertex_count)) return nullptr;
  InstallAllocator();
  BtTriMesh* m = new BtTriMesh;
  m->vertices.resize(vertex_count);
  for (Int i = 0; i < vertex_count; ++i) m->vertices[i] = vertices[i];
  m->indices.resize(triangle_count * 3);
  for (Int i = 0; i < triangle_count * 3; ++i) m->indices[i] = indices[i];
  // The bounds take in every vertex, including those no triangle uses.
  m->min = m->max = Bt(vertices[0]);
  for (Int i = 1; i < vertex_count; ++i) {
    m->min.setMin(Bt(vertices[i]));
    m->max.setMax(Bt(vertices[i]));
  }
  // Bullet keeps these pointers and copies nothing, so vertices and indices must not be resized
  // while the mesh lives. Both strides are in bytes.
  m->array = new btTriangleIndexVertexArray(triangle_count, &m->indices[0], 3 * Int(sizeof(Int)), vertex_count,
                                            &m->vertices[0].x, Int(sizeof(Vec)));
  // The two flags ask for a quantized tree and for building it right here, which is why the vertex
  // and index data must already be filled in.
  m->shape = new btBvhTriangleMeshShape(m->array, true, true);
  return m;
}

void TriangleMesh::release() {
  BtTriMesh* m = &Tri(this);
  // Against the order of creation: the shape refers to the array, and the array to the buffers
  // inside m.
  delete m->shape;
  delete m->array;
  delete m;
}

Int TriangleMesh::vertices() const { return Tri(this).vertices.size(); }
Int TriangleMesh::triangles() const { return Tri(this).indices.size() / 3; }
const Vec* TriangleMesh::vertexData() const { return Tri(this).vertices.size() ? &Tri(this).vertices[0] : nullptr; }
const Int* TriangleMesh::indexData() const { return Tri(this).indices.size() ? &Tri(this).indices[0] : nullptr; }
Box TriangleMesh::bounds() const { return Box(V(Tri(this).min), V(Tri(this).max)); }

/******************************************************************************/
// Mass properties. Shapes are uniform solids; the capsule and the hull are
// exact (Bullet's own would box them).

static btMatrix3x3 Diagonal(btScalar x, btScalar y, btScalar z) { return btMatrix3x3(x, 0, 0, 0, y, 0, 0, 0, z); }

// Volume, centre and inertia per unit density of the closed surface of
// outward triangles, from the signed tetrahedra they make with a point inside.
static MassProps SurfaceMass(const btVector3* points, Int count, const Int* tris, Int indexes, const btVector3& scale) {
  MassProps out;
  if (count <= 0) return out;
  // Measuring from the mean vertex keeps the products small, and so precise, for a hull far from
  // its origin.
  btVector3 ref(0, 0, 0);
  for (Int i = 0; i < count; ++i) ref += points[i] * scale;
  ref /= btScalar(count);
  btScalar volume = 0;
  btVector3 moment(0, 0, 0);
  btScalar cov[3][3] = {};
  for (Int t = 0; t + 2 < indexes; t += 3) {
    btVector3 a = points[tris[t]] * scale - ref, b = points[tris[t + 1]] * scale - ref,
              c = points[tris[t + 2]] * scale - ref;
    // Six times the signed volume of the tetrahedron from ref to the triangle. Its centroid is s /
    // 4 from ref, so its share of the moment is det / 6 * s / 4, the det / 24 below.
    btScalar det = a.dot(b.cross(c));
    volume += det / 6;
    btVector3 s = a + b + c;
    moment += s * (det / 24);
    for (Int r = 0; r < 3; ++r)
      for (Int k = 0; k < 3; ++k) cov[r][k] += det / 120 * (a[r] * a[k] + b[r] * b[k] + c[r] * c[k] + s[r] * s[k]);
  }
  if (volume < 0) {  // a mirroring scale turns the faces inward
    volume = -volume;
    moment = -moment;
    for (auto& row : cov)
      for (btScalar& v : row) v = -v;
  }
  if (!(volume > 0)) return out;
  // From here the moments are moved from ref to the centre of mass: by the parallel axis rule,
  // volume * d * d comes off.
  btVector3 d = moment / volume;
  for (Int r = 0; r < 3; ++r)
    for (Int k = 0; k < 3; ++k) cov[r][k] -= volume * d[r] * d[k];
  // Inertia is the trace on the diagonal minus the second moments. A unit cube has 1/12 on each
  // axis, so 3/12 - 1/12 = 1/6, the same as the box formula in ShapeMass gives.
  btScalar trace = cov[0][0] + cov[1][1] + cov[2][2];
  out.mass = volume;
  out.com = ref + d;
  out.inertia = btMatrix3x3(trace - cov[0][0], -cov[0][1], -cov[0][2], -cov[1][0], trace - cov[1][1], -cov[1][2],
                            -cov[2][0], -cov[2][1], trace - cov[2][2]);
  return out;
}

// The inertia is about the shape's own centre of mass, along the geometry's axes. A geometry
// without volume, or a convex one without a mesh, returns the default MassProps.
MassProps ShapeMass(const Geometry& g, btScalar density) {
  MassProps p;
  switch (g.type) {
    case GEOMETRY_SPHERE: {
      btScalar r = g.radius, m = density * btScalar(4.0 / 3.0 * SIMD_PI) * r * r * r, i = btScalar(0.4) * m * r * r;
      p.mass = m;
      p.inertia = Diagonal(i, i, i);
    } break;
    case GEOMETRY_BOX: {
      btVector3 h = Bt(g.half_extents);
      // Half extents make the volume 8 * x * y * z and turn the usual m / 12 into m / 3. Half
      // extents 1, 2, 3 at density 1 give mass 48 and 16 * (4 + 9) = 208 about x.
      btScalar m = density * 8 * h.x() * h.y() * h.z();
      p.mass = m;
      p.inertia = Diagonal(m / 3 * (h.y() * h.y() + h.z() * h.z()), m / 3 * (h.x() * h.x() + h.z() * h.z()),
                           m / 3 * (h.x() * h.x() + h.y() * h.y()));
    } break;
    case GEOMETRY_CAPSULE: {
      // A cylinder of length l along x and two half balls at its ends.
      btScalar r = g.radius, l = 2 * g.half_height, r2 = r * r;
      btScalar mc = density * SIMD_PI * r2 * l, ms = density * btScalar(4.0 / 3.0 * SIMD_PI) * r2 * r;
      btScalar ix = mc * r2 / 2 + ms * btScalar(0.4) * r2;
      // The two half balls are shifted out by l / 2. Their centroids lie 3/8 r beyond the flat
      // faces, which yields the l * r term besides l * l / 4. With l = 0 only the sphere's 0.4 *
      // ms * r2 remains.
      btScalar iy = mc * (l * l / 12 + r2 / 4) + ms * (btScalar(0.4) * r2 + l * l / 4 + btScalar(3.0 / 8.0) * l * r);
      p.mass = mc + ms;
      p.inertia = Diagonal(ix, iy, iy);
    } break;
    case GEOMETRY_CONVEX:
      if (g.convex) {
        const BtConvex& c = Cvx(g.convex);
        // Relies on BuildHull having left non-empty arrays with outward triangles. The result is
        // per unit density, so mass and inertia both take the factor while the centre of mass does
        // not.
        p = SurfaceMass(&c.points[0], c.points.size(), &c.tris[0], c.tris.size(), Bt(g.scale));
        p.mass *= density;
        p.inertia = p.inertia.scaled(btVector3(density, density, density));
      }
      break;
    case GEOMETRY_PLANE:
    case GEOMETRY_TRIANGLES: break;  // no volume
  }
  return p;
}

} // namespace ZR::SysPhys
