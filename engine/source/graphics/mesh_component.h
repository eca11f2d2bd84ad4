#pragma once
// MeshComponent: one 32-bit mask naming the arrays of CPU mesh geometry and,
// with the same bit values, the components of a packed GPU vertex. A geometry
// has an array exactly when its bit is set; a vertex format uploads only some
// of the vertex bits (never the duplicate links, the vertex flags or any face
// data). Kept in its own small header so that the vertex formats and the mesh
// geometry share one definition without depending on each other.

#include "core/types.h"

namespace ZR {

using MeshComponent = UInt;

enum : MeshComponent {
  // Per vertex.
  COMP_POSITION         = 0x1,         // Vec
  COMP_NORMAL           = 0x2,         // Vec, unit length
  COMP_TANGENT          = 0x4,         // Vec
  COMP_BINORMAL         = 0x8,         // Vec
  COMP_TEXCOORD0        = 0x10,        // Vec2
  COMP_TEXCOORD1        = 0x20,        // Vec2
  COMP_BONE_INDICES     = 0x40,        // ByteVec4: 0 the skeleton root, i+1 skeleton bone i
  COMP_BONE_WEIGHTS     = 0x80,        // ByteVec4, 0..255
  COMP_SIZE             = 0x100,       // Flt
  COMP_DUPLICATE        = 0x200,       // Int: first equal vertex (itself when unique); never uploaded
  // Per edge.
  COMP_EDGE_VERTICES    = 0x400,       // IntVec2
  COMP_EDGE_FACES       = 0x800,       // IntVec2 of face references, -1 none
  COMP_EDGE_NORMAL      = 0x1000,      // Vec
  COMP_EDGE_FLAGS       = 0x2000,      // Byte
  COMP_EDGE_ID          = 0x4000,      // Int
  // Per triangle.
  COMP_TRI_VERTICES     = 0x8000,      // IntVec
  COMP_TRI_FACES        = 0x10000,     // IntVec: face across each side, -1 none
  COMP_TRI_EDGES        = 0x20000,     // IntVec: edge of each side, -1 none
  COMP_TRI_NORMAL       = 0x40000,     // Vec
  COMP_TRI_FLAGS        = 0x80000,     // Byte
  COMP_TRI_ID           = 0x100000,    // Int
  // Per quad.
  COMP_QUAD_VERTICES    = 0x200000,    // IntVec4
  COMP_QUAD_FACES       = 0x400000,    // IntVec4
  COMP_QUAD_EDGES       = 0x800000,    // IntVec4
  COMP_QUAD_NORMAL      = 0x1000000,   // Vec
  COMP_QUAD_FLAGS       = 0x2000000,   // Byte
  COMP_QUAD_ID          = 0x4000000,   // Int
  // Per vertex again (bits added later in the format's life).
  COMP_MATERIAL_WEIGHTS = 0x8000000,   // ByteVec4: blend of the part's up to four materials
  COMP_HELPER_POSITION  = 0x10000000,  // Vec: a second position
  COMP_COLOR            = 0x20000000,  // Color r, g, b, a
  COMP_VERTEX_FLAGS     = 0x40000000,  // Byte; never uploaded
  COMP_TEXCOORD2        = 0x80000000,  // Vec2

  COMP_NONE = 0,
  COMP_ALL  = 0xFFFFFFFF,

  COMP_VERTEX_MASK = 0xF80003FF,
  COMP_EDGE_MASK   = 0x7C00,
  COMP_TRI_MASK    = 0x1F8000,
  COMP_QUAD_MASK   = 0x7E00000,
  // Derived data that copies and merges never carry.
  COMP_ADJACENCY   = COMP_DUPLICATE | COMP_EDGE_FACES | COMP_TRI_FACES | COMP_TRI_EDGES | COMP_QUAD_FACES | COMP_QUAD_EDGES,
  // Every geometry that is created gets these.
  COMP_BASE        = COMP_POSITION | COMP_EDGE_VERTICES | COMP_TRI_VERTICES | COMP_QUAD_VERTICES,
};

static_assert(COMP_ADJACENCY == 0xC30A00 && COMP_BASE == 0x208401, "component masks");
static_assert((COMP_VERTEX_MASK | COMP_EDGE_MASK | COMP_TRI_MASK | COMP_QUAD_MASK) == COMP_ALL &&
              !(COMP_VERTEX_MASK & (COMP_EDGE_MASK | COMP_TRI_MASK | COMP_QUAD_MASK)), "groups split the mask");

} // namespace ZR
