#pragma once
// Face ordering for the GPU's post-transform vertex cache. The faces are
// walked as strips over their adjacency while a first-in-first-out cache of
// vertex_cache entries is simulated; a strip restarts from a saved corner when
// continuing would push the vertexes it needs out of that cache.

#include "core/types.h"

namespace ZR {

// indexes: three per face (-1 marks an unused face); adjacency: three per
// face, entry k the face across the edge from corner k to corner k+1 (-1
// none); attributes (optional): faces move only within runs of equal values.
// On success face_remap[new position] = old face, with -1 in the slots of
// faces never placed (those naming vertex -1), at the end of their run. False
// on missing or inconsistent input, leaving face_remap untouched.
Bool OptimizeFaces(const UInt* indexes, UInt faces, const UInt* adjacency, const Int* attributes,
                   UInt* face_remap, UInt vertex_cache, UInt restart);

} // namespace ZR
