// Storage, copies, selections, merge and the whole-mesh transforms.
//
// Sections: component table | storage | copies | selections | merge | transforms

#include "mesh/mesh_base.h"

#include <cstring>

#include "core/exit.h"
#include "core/memory.h"
#include "mesh/mesh_index.h"

namespace ZR {

/******************************************************************************/
// Component table: group (0 vertex, 1 edge, 2 triangle, 3 quad) and element
// size of each bit, by bit number.
namespace {
struct CompInfo {
  Byte group, size;
};
// Indexed by bit number, so the order of the rows must follow the bits and each size must equal
// the element type behind that bit in array(). Row 12, for example, is {1, 12}: an edge array of
// 12-byte elements. Every allocation and copy takes its byte count from here.
constexpr CompInfo Comps[32] = {
    {0, 12}, {0, 12}, {0, 12}, {0, 12}, {0, 8}, {0, 8}, {0, 4}, {0, 4}, {0, 4}, {0, 4},  // bits 0-9
    {1, 8}, {1, 8}, {1, 12}, {1, 1}, {1, 4},                                             // edges
    {2, 12}, {2, 12}, {2, 12}, {2, 12}, {2, 1}, {2, 4},                                  // triangles
    {3, 16}, {3, 16}, {3, 16}, {3, 12}, {3, 1}, {3, 4},                                  // quads
    {0, 4}, {0, 12}, {0, 4}, {0, 1}, {0, 8},                                             // bits 27-31
};
// Indexed by the group numbers of Comps. exclude uses it to see whether a group still has an
// array.
constexpr MeshComponent GroupMask[4] = {COMP_VERTEX_MASK, COMP_EDGE_MASK, COMP_TRI_MASK, COMP_QUAD_MASK};

// The bit must not be 0, for which __builtin_ctz is undefined. That is why MeshComponentSize and
// elms test for 0 first.
inline Int BitNumber(MeshComponent bit) { return __builtin_ctz(bit); }

// Calls fn(bit) for every bit of mask, lowest first.
template <typename FN> void ForBits(MeshComponent mask, FN fn) {
  // mask & -mask isolates the lowest set bit and mask & (mask - 1) clears it: 10100 calls
  // fn(00100), then fn(10000), then stops. The mask is a copy, so fn may add or free arrays while
  // the loop runs.
  for (; mask; mask &= mask - 1) fn(MeshComponent(mask & (0u - mask)));
}
} // namespace

Int MeshComponentSize(MeshComponent bit) { return bit ? Comps[BitNumber(bit)].size : 0; }

// Returns the pointer member itself by reference, so include can store a new block in it and
// exclude can free it. Zero or a combination of bits matches no case and ends in Exit. A new
// component needs a case here as well as a row in Comps.
Ptr& MeshBase::array(MeshComponent bit) {
  switch (bit) {
    case COMP_POSITION: return reinterpret_cast<Ptr&>(vtx.pos);
    case COMP_NORMAL: return reinterpret_cast<Ptr&>(vtx.nrm);
    case COMP_TANGENT: return reinterpret_cast<Ptr&>(vtx.tan);
    case COMP_BINORMAL: return reinterpret_cast<Ptr&>(vtx.bin);
    case COMP_TEXCOORD0: return reinterpret_cast<Ptr&>(vtx.tex0);
    case COMP_TEXCOORD1: return reinterpret_cast<Ptr&>(vtx.tex1);
    case COMP_BONE_INDICES: return reinterpret_cast<Ptr&>(vtx.bone);
    case COMP_BONE_WEIGHTS: return reinterpret_cast<Ptr&>(vtx.weight);
    case COMP_SIZE: return reinterpret_cast<Ptr&>(vtx.size);
    case COMP_DUPLICATE: return reinterpret_cast<Ptr&>(vtx.dup);
    case COMP_EDGE_VERTICES: return reinterpret_cast<Ptr&>(edge.ind);
    case COMP_EDGE_FACES: return reinterpret_cast<Ptr&>(edge.adj_face);
    case COMP_EDGE_NORMAL: return reinterpret_cast<Ptr&>(edge.nrm);
    case COMP_EDGE_FLAGS: return reinterpret_cast<Ptr&>(edge.flag);
    case COMP_EDGE_ID: return reinterpret_cast<Ptr&>(edge.id);
    case COMP_TRI_VERTICES: return reinterpret_cast<Ptr&>(tri.ind);
    case COMP_TRI_FACES: return reinterpret_cast<Ptr&>(tri.adj_face);
    case COMP_TRI_EDGES: return reinterpret_cast<Ptr&>(tri.adj_edge);
    case COMP_TRI_NORMAL: return reinterpret_cast<Ptr&>(tri.nrm);
    case COMP_TRI_FLAGS: return reinterpret_cast<Ptr&>(tri.flag);
    case COMP_TRI_ID: return reinterpret_cast<Ptr&>(tri.id);
    case COMP_QUAD_VERTICES: return reinterpret_cast<Ptr&>(quad.ind);
    case COMP_QUAD_FACES: return reinterpret_cast<Ptr&>(quad.adj_face);
    case COMP_QUAD_EDGES: return reinterpret_cast<Ptr&>(quad.adj_edge);
    case COMP_QUAD_NORMAL: return reinterpret_cast<Ptr&>(quad.nrm);
    case COMP_QUAD_FLAGS: return reinterpret_cast<Ptr&>(quad.flag);
    case COMP_QUAD_ID: return reinterpret_cast<Ptr&>(quad.id);
    case COMP_MATERIAL_WEIGHTS: return reinterpret_cast<Ptr&>(vtx.material);
    case COMP_HELPER_POSITION: return reinterpret_cast<Ptr&>(vtx.hlp);
    case COMP_COLOR: return reinterpret_cast<Ptr&>(vtx.color);
    case COMP_VERTEX_FLAGS: return reinterpret_cast<Ptr&>(vtx.flag);
    case COMP_TEXCOORD2: return reinterpret_cast<Ptr&>(vtx.tex2);
  }
  Exit("MeshBase.array takes exactly one component bit");
}

Int& MeshBase::elmsRef(MeshComponent bit) {
  switch (Comps[BitNumber(bit)].group) {
    case 0: return vtx._elms;
    case 1: return edge._elms;
    case 2: return tri._elms;
    default: return quad._elms;
  }
}

// The const_cast only reuses the lookup of elmsRef; the count is returned by value and nothing is
// changed.
Int MeshBase::elms(MeshComponent bit) const { return bit ? const_cast<MeshBase*>(this)->elmsRef(bit) : 0; }

/******************************************************************************/
// Storage.

MeshBase::MeshBase() { Zero(this, sizeof(*this)); }

// The default constructor runs first and zeroes everything. create begins with del(), which would
// otherwise try to free uninitialised pointers.
MeshBase::MeshBase(Int vtxs, Int edges, Int tris, Int quads, MeshComponent flags) : MeshBase() {
  create(vtxs, edges, tris, quads, flags);
}

// Exchanges the raw bytes, which hold only counts and pointers. The arrays stay where they are and
// change owner, so pointers to elements remain valid but belong to the other geometry.
void Swap(MeshBase& a, MeshBase& b) { Swap(&a, &b, sizeof(MeshBase)); }

MeshBase& MeshBase::create(Int vtxs, Int edges, Int tris, Int quads, MeshComponent flags) {
  del();
  // Counts are set before include, which sizes the arrays from them. Negative counts become 0.
  vtx._elms = Max(vtxs, 0);
  edge._elms = Max(edges, 0);
  tri._elms = Max(tris, 0);
  quad._elms = Max(quads, 0);
  return include(flags | COMP_BASE);
}

// An array that already exists keeps its block and contents; only missing ones are allocated, from
// the current counts. Changing a count while arrays exist would therefore leave them with the
// wrong size.
MeshBase& MeshBase::include(MeshComponent flags) {
  ForBits(flags, [&](MeshComponent bit) {
    Ptr& a = array(bit);
    if (!a) a = Alloc(MemBytes(UInt(elms(bit)), MeshComponentSize(bit)));
  });
  return *this;
}

MeshBase& MeshBase::exclude(MeshComponent flags) {
  ForBits(flags, [&](MeshComponent bit) { Free(array(bit)); });
  // All four groups are checked again, not just those in flags. A count that was set by hand but
  // has no array yet is reset to 0 by any exclude, so call include first.
  MeshComponent present = flag();
  for (Int g = 0; g < 4; ++g)
    if (!(present & GroupMask[g])) (g == 0 ? vtx._elms : g == 1 ? edge._elms : g == 2 ? tri._elms : quad._elms) = 0;
  return *this;
}

// Worked out from the pointers on each call. No mask is stored, so none has to be kept in step
// when arrays are added, freed or swapped.
MeshComponent MeshBase::flag() const {
  MeshComponent f = 0;
  ForBits(COMP_ALL, [&](MeshComponent bit) {
    if (array(bit)) f |= bit;
  });
  return f;
}

MeshBase& MeshBase::del() { return exclude(COMP_ALL); }

/******************************************************************************/
// Copies.

MeshBase& MeshBase::create(const MeshBase& src, MeshComponent flag_and) {
  // Creating from itself would free the source before reading it, so this case only drops the
  // arrays outside flag_and.
  if (&src == this) return keep(flag_and);
  create(src.vtx._elms, src.edge._elms, src.tri._elms, src.quad._elms, src.flag() & flag_and);
  // Goes over the arrays that now exist, not over flag_and: create has added positions and index
  // arrays even if they were masked out, and these need contents too. They are copied from src, or
  // zeroed where src has none.
  ForBits(flag(), [&](MeshComponent bit) { Copy(array(bit), src.array(bit), elms(bit) * MeshComponentSize(bit)); });
  return *this;
}

namespace {
// Whole group: over the smaller count, zeros where src lacks the array.
void CopyGroup(MeshBase& dest, const MeshBase& src, MeshComponent group) {
  // dest decides what is copied: arrays that only src has are ignored and nothing is allocated.
  // With 5 elements in dest and 3 in src, elements 3 and 4 of dest keep their old contents.
  ForBits(dest.flag() & group, [&](MeshComponent bit) {
    Int n = Min(dest.elms(bit), src.elms(bit));
    Copy(dest.array(bit), src.array(bit), n * MeshComponentSize(bit));
  });
}

// Selected elements of src packed to the front, as many as dest holds.
template <Int SIZE, typename FLAGS> Int CopySelectedElms(Byte* to, const Byte* from, const FLAGS& is, Int n, Int room) {
  // room stops the writing when dest is full. With flags 0,1,1,0,1 and room for 2, elements 1 and
  // 2 land at 0 and 1, and element 4 is not copied.
  for (Int i = 0; i < n && room > 0; ++i)
    if (is[i]) {
      std::memcpy(to, from + size_t(i) * SIZE, SIZE);  // a fixed size: one move, no call
      to += SIZE;
      --room;
    }
  return room;
}

void CopyGroup(MeshBase& dest, const MeshBase& src, MeshComponent group, const Memp<Bool>& is) {
  ForBits(dest.flag() & group, [&](MeshComponent bit) {
    const Byte* from = static_cast<const Byte*>(src.array(bit));
    if (!from) return;
    Byte* to = static_cast<Byte*>(dest.array(bit));
    // Elements past the end of a short selection count as not selected, and flags past the end of
    // src are ignored.
    Int n = Min(is.elms(), src.elms(bit)), room = dest.elms(bit);
    auto copy = [&](const auto& flags) {
      switch (MeshComponentSize(bit)) {
        case 1: CopySelectedElms<1>(to, from, flags, n, room); break;
        case 4: CopySelectedElms<4>(to, from, flags, n, room); break;
        case 8: CopySelectedElms<8>(to, from, flags, n, room); break;
        case 12: CopySelectedElms<12>(to, from, flags, n, room); break;
        // The remaining size in Comps is 16. A new element size needs its own case, or it would be
        // copied in 16-byte steps.
        default: CopySelectedElms<16>(to, from, flags, n, room); break;
      }
    };
    switch (is.kind()) {  // flags in one block: read them directly
      case MempKind::Ptr: case MempKind::Mems: case MempKind::Memc: case MempKind::Memt:
        // The address of the first flag is requested only when there is at least one to read.
        if (n > 0) copy(is.addr(0));
        break;
      default: copy(is); break;
    }
  });
}

// Selected elements among the first `elms` of a selection.
Int CountSelected(const Memp<Bool>& is, Int elms) {
  // Applies the same limit as the selected copy, so a geometry sized with this count has room for
  // exactly the elements that copy packs.
  Int n = 0;
  for (Int i = 0, m = Min(is.elms(), elms); i < m; ++i) n += is[i] ? 1 : 0;
  return n;
}
} // namespace

// These wrappers differ only in the group mask. Each returns this geometry, so the copies can be
// chained as in copyFaces.
MeshBase& MeshBase::copyVtxs(const MeshBase& src) { CopyGroup(*this, src, COMP_VERTEX_MASK); return *this; }
MeshBase& MeshBase::copyVtxs(const MeshBase& src, const Memp<Bool>& is) { CopyGroup(*this, src, COMP_VERTEX_MASK, is); return *this; }
MeshBase& MeshBase::copyEdges(const MeshBase& src) { CopyGroup(*this, src, COMP_EDGE_MASK); return *this; }
MeshBase& MeshBase::copyEdges(const MeshBase& src, const Memp<Bool>& is) { CopyGroup(*this, src, COMP_EDGE_MASK, is); return *this; }
MeshBase& MeshBase::copyTris(const MeshBase& src) { CopyGroup(*this, src, COMP_TRI_MASK); return *this; }
MeshBase& MeshBase::copyTris(const MeshBase& src, const Memp<Bool>& is) { CopyGroup(*this, src, COMP_TRI_MASK, is); return *this; }
MeshBase& MeshBase::copyQuads(const MeshBase& src) { CopyGroup(*this, src, COMP_QUAD_MASK); return *this; }
MeshBase& MeshBase::copyQuads(const MeshBase& src, const Memp<Bool>& is) { CopyGroup(*this, src, COMP_QUAD_MASK, is); return *this; }

/******************************************************************************/
// Selections.

const MeshBase& MeshBase::copyFaces(MeshBase& dest, const Memp<Bool>& edges, const Memp<Bool>& tris,
                                    const Memp<Bool>& quads, MeshComponent flag_and) const {
  Memt<Bool> used;
  // One flag per vertex, cleared before marking because mark only ever sets flags.
  used.setNum(vtx._elms);
  Zero(used.data(), used.elms());
  // Reads an index array as a flat run of Ints: corner 1 of triangle 2 is at 2 * 3 + 1 = 7.
  // Indexes outside the vertex range mark nothing, which keeps the writes inside used.
  auto mark = [&](const Int* ind, Int corners, const Memp<Bool>& is, Int elms) {
    if (!ind) return;
    for (Int i = 0, n = Min(is.elms(), elms); i < n; ++i)
      if (is[i])
        for (Int c = 0; c < corners; ++c)
          if (InRange(ind[i * corners + c], vtx._elms)) used[ind[i * corners + c]] = true;
  };
  mark(reinterpret_cast<const Int*>(edge.ind), 2, edges, edge._elms);
  mark(reinterpret_cast<const Int*>(tri.ind), 3, tris, tri._elms);
  mark(reinterpret_cast<const Int*>(quad.ind), 4, quads, quad._elms);

  // Adjacency is left out because it refers to elements by their old numbers, which packing
  // changes.
  MeshBase m(CountSelected(used, vtx._elms), CountSelected(edges, edge._elms), CountSelected(tris, tri._elms),
             CountSelected(quads, quad._elms), flag_and & flag() & ~COMP_ADJACENCY);
  m.copyVtxs(*this, used).copyEdges(*this, edges).copyTris(*this, tris).copyQuads(*this, quads);

  Memt<Int> remap;
  // Packing renumbers the vertices: with used = 1,0,1,1 the old vertices 0, 2 and 3 now sit at 0,
  // 1 and 2. The copied faces still hold old numbers, so their indexes are translated here, after
  // the copies.
  SetRemap(remap, used, vtx._elms);
  if (m.edge.ind) RemapIndexes(remap, &m.edge.ind->x, m.edge._elms * 2);
  if (m.tri.ind) RemapIndexes(remap, &m.tri.ind->x, m.tri._elms * 3);
  if (m.quad.ind) RemapIndexes(remap, &m.quad.ind->x, m.quad._elms * 4);
  // The result is built apart and swapped in last, which is what lets dest be this geometry. The
  // old arrays of dest are freed with m.
  Swap(dest, m);
  return *this;
}

/******************************************************************************/
// Merge.

namespace {
// A merged vertex component that an entry lacks: weights all on the first
// bone or material, white opaque colour, zeros otherwise.
void FillDefault(Byte* dest, MeshComponent bit, Int n) {
  Int size = MeshComponentSize(bit);
  if (bit == COMP_BONE_WEIGHTS || bit == COMP_MATERIAL_WEIGHTS) {
    // The first weight gets the full byte value, so the four still add up to 255.
    for (Int i = 0; i < n; ++i) reinterpret_cast<ByteVec4*>(dest)[i] = ByteVec4(255, 0, 0, 0);
  } else if (bit == COMP_COLOR) {
    SetMem(dest, 255, n * size);
  } else {
    Zero(dest, n * size);
  }
}

void FillInt(Int* dest, Int value, Int n) {
  for (Int i = 0; i < n; ++i) dest[i] = value;
}
} // namespace

MeshBase& MeshBase::create(const MeshBase* const* bases, Int n, MeshComponent flag_and, Bool set_ids) {
  // Summed as Long, because the total of several Int counts may not fit an Int. The check below
  // comes before the casts that narrow it.
  Long count[4] = {};
  MeshComponent all = 0;
  for (Int i = 0; i < n; ++i)
    if (const MeshBase* b = bases[i]) {
      count[0] += b->vtx._elms; count[1] += b->edge._elms; count[2] += b->tri._elms; count[3] += b->quad._elms;
      all |= b->flag();
    }
  for (Long c : count) MemBytes(ULong(c), 1);  // more than an allocation can hold ends as an exhausted heap
  // Merging renumbers faces, so adjacency local to an entry is dropped. With set_ids the id arrays
  // are requested even if flag_and excludes them or no entry has them.
  MeshComponent flags = (flag_and & all & ~COMP_ADJACENCY) | (set_ids ? COMP_EDGE_ID | COMP_TRI_ID | COMP_QUAD_ID : 0);
  MeshBase m(static_cast<Int>(count[0]), static_cast<Int>(count[1]), static_cast<Int>(count[2]),
             static_cast<Int>(count[3]), flags);
  // Asks m which arrays exist instead of using flags, since create adds positions and index arrays
  // on its own.
  MeshComponent present = m.flag();

  // Vertices, concatenated.
  ForBits(present & COMP_VERTEX_MASK, [&](MeshComponent bit) {
    Byte* to = static_cast<Byte*>(m.array(bit));
    Int size = MeshComponentSize(bit);
    for (Int i = 0; i < n; ++i)
      if (const MeshBase* b = bases[i]) {
        Int v = b->vtx._elms;
        if (CPtr from = b->array(bit)) Copy(to, from, v * size);
        else FillDefault(to, bit, v);
        // Moves on by the full vertex count even when the entry lacked the component, so all
        // vertex arrays stay aligned with each other.
        to += size_t(v) * size;
      }
  });

  // Faces: indexes shifted past the vertices of earlier entries.
  const MeshComponent ids = COMP_EDGE_ID | COMP_TRI_ID | COMP_QUAD_ID;
  const MeshComponent inds = COMP_EDGE_VERTICES | COMP_TRI_VERTICES | COMP_QUAD_VERTICES;
  ForBits(present & ~COMP_VERTEX_MASK, [&](MeshComponent bit) {
    Byte* to = static_cast<Byte*>(m.array(bit));
    // offset starts again at 0 for each component, because each one walks the whole list anew.
    Int size = MeshComponentSize(bit), offset = 0;
    for (Int i = 0; i < n; ++i)
      if (const MeshBase* b = bases[i]) {
        Int e = b->elms(bit);
        const Byte* from = static_cast<const Byte*>(b->array(bit));
        if ((bit & ids) && set_ids) {
          // The id is the position in the list with null entries counted: for A, null, B the ids
          // are 0 and 2.
          FillInt(reinterpret_cast<Int*>(to), (n == 1) ? 0 : i, e);
        } else if ((bit & inds) && n != 1 && from) {
          const Int* f = reinterpret_cast<const Int*>(from);
          Int* t = reinterpret_cast<Int*>(to);
          // size / 4 is the number of corners, 3 for a triangle. After entries with 4 and 6
          // vertices, index 2 of the third becomes 12. Adding as UInt makes an overflowing index
          // wrap instead of being undefined behaviour.
          for (Int k = 0, values = e * (size / 4); k < values; ++k) t[k] = Int(UInt(f[k]) + UInt(offset));
        } else {
          Copy(to, from, e * size);  // zeros when the entry lacks it
        }
        to += size_t(e) * size;
        // Grows by the vertices of every non-null entry, including one without faces of this kind,
        // because its vertices were still concatenated.
        offset += b->vtx._elms;
      }
  });
  // The entries are only read until this point, so this geometry may itself be one of them.
  Swap(*this, m);
  return *this;
}

MeshBase& MeshBase::create(const MeshBase* bases, Int n, MeshComponent flag_and, Bool set_ids) {
  // A null array counts as an empty list, and merging an empty list leaves this geometry empty.
  if (!bases) n = 0;
  Memt<const MeshBase*> list;
  list.setNum(n);
  for (Int i = 0; i < n; ++i) list[i] = bases + i;
  return create(list.data(), n, flag_and, set_ids);
}

/******************************************************************************/
// Transforms.

MeshBase& MeshBase::transform(const Matrix& m) {
  Transform(vtx.pos, m, vtx._elms);
  Transform(vtx.hlp, m, vtx._elms);
  Matrix3 normal = m.orn();
  // Normals need the inverse scale to stay perpendicular to a stretched surface. Scaling x by 2
  // turns the surface direction (1,-1,0) into (2,-1,0); its normal (1,1,0) must then point along
  // (0.5,1,0), not (2,1,0). The lengths change, so dirs normalizes afterwards.
  normal.inverseScale();
  auto dirs = [&](Vec* v, Int n) {
    Transform(v, normal, n);
    Normalize(v, n);
  };
  dirs(vtx.nrm, vtx._elms);
  dirs(vtx.tan, vtx._elms);
  dirs(vtx.bin, vtx._elms);
  dirs(edge.nrm, edge._elms);
  dirs(tri.nrm, tri._elms);
  dirs(quad.nrm, quad._elms);
  return *this;
}

MeshBase& MeshBase::scaleMove(const Vec& scale, const Vec& move) {
  // Scale is applied before the move: 3 with scale 2 and move 1 gives 7. Directions and face order
  // are not touched.
  for (Vec* a : {vtx.pos, vtx.hlp})
    if (a)
      for (Int i = 0; i < vtx._elms; ++i) a[i] = a[i] * scale + move;
  return *this;
}

MeshBase& MeshBase::reverse() {
  Negate(vtx.nrm, vtx._elms);
  Negate(tri.nrm, tri._elms);
  Negate(quad.nrm, quad._elms);
  if (!edge.flag) Negate(edge.nrm, edge._elms);
  Reverse(edge.ind, edge._elms);
  // Corners a,b,c become c,b,a. Side 0 now joins c and b, which was side 1, while side 2 still
  // joins a and c.
  Reverse(tri.ind, tri._elms);
  Reverse(quad.ind, quad._elms);
  // The sides move with the corners: a triangle's sides 0 and 1 trade places,
  // a quad's 0 and 2, so adjacency stays attached to the right side.
  for (IntVec* a : {tri.adj_face, tri.adj_edge})
    if (a)
      for (Int i = 0; i < tri._elms; ++i) Swap(a[i].x, a[i].y);
  // Corners a,b,c,d become d,c,b,a, so side 0 is the former side 2, and sides 1 and 3 keep their
  // places. The stored references stay valid because no face or edge changes its number.
  for (IntVec4* a : {quad.adj_face, quad.adj_edge})
    if (a)
      for (Int i = 0; i < quad._elms; ++i) Swap(a[i].x, a[i].z);
  // The cross product of normal and tangent changes sign when the normal flips, but the direction
  // of the texture's v does not, so binormals are stored explicitly. This comes last because
  // setBinormals uses the flipped normals. Without positions or texture set 0 it adds nothing.
  if (vtx.tan && !vtx.bin) setBinormals();
  return *this;
}

// Without positions the count passed is 0, whatever the vertex count says, so no element is read
// through a null pointer.
Bool MeshBase::getBox(Box& box) const { return box.from(vtx.pos, vtx.pos ? vtx._elms : 0); }

Bool MeshBase::getRect(Rect& rect) const { return rect.from(vtx.pos, vtx.pos ? vtx._elms : 0); }

} // namespace ZR
