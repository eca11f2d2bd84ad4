/*
 * Reorders triangles by a greedy walk from face to neighbouring face, recording the order instead
 * of moving any index. OptimizeFaces first cuts the faces into attribute runs and prunes a private
 * copy of the adjacency until every link is mutual, which the walk depends on. Each run is then
 * walked on its own: FaceLists supplies the face a strip starts from, a Corner holds the current
 * position, and the ring simulates the cache. Results gather in new_pos, which is inverted into
 * face_remap only after all checks have passed.
 */
#include "mesh/mesh_optimize.h"

#include <algorithm>
#include <cstring>

#include "core/mem_t.h"

namespace ZR {

namespace {
constexpr UInt NONE = 0xFFFFFFFF;

// A face with one of its edges, 0 to 2, normally the edge the walk came in through; the other two
// are then the ways onward. The default value stands for no face.
struct Corner {
  UInt face = NONE, edge = 0;
  Bool is() const { return face != NONE; }
};

// Faces of the running subset in four lists by their number of unprocessed
// neighbours, so that the next strip starts at the loneliest face in O(1).
struct FaceLists {
  struct Elm {
    Bool processed;
    Int count, prev, next;  // prev/next: subset-relative face numbers, -1 none
  };
  Memt<Elm, 16384> elm;
  Int head[4];
  UInt first = 0;

  void start(UInt first_face) {
    first = first_face;
    head[0] = head[1] = head[2] = head[3] = -1;
  }
  Elm& at(UInt face) { return elm[Int(face - first)]; }
  void push(UInt face) {
    Int f = Int(face - first);
    Elm& e = elm[f];
    e.prev = -1;
    e.next = head[e.count];
    if (e.next >= 0) elm[e.next].prev = f;
    head[e.count] = f;
  }
  // count must still be the value the face was pushed with, since it names the head to repair when
  // the face is first in its list.
  void unlink(UInt face) {
    Int f = Int(face - first);
    Elm& e = elm[f];
    if (e.prev >= 0) elm[e.prev].next = e.next;
    else head[e.count] = e.next;
    if (e.next >= 0) elm[e.next].prev = e.prev;
  }
};
} // namespace

Bool OptimizeFaces(const UInt* indexes, UInt faces, const UInt* adjacency, const Int* attributes,
                   UInt* face_remap, UInt vertex_cache, UInt restart) {
  if (!indexes || !faces || !adjacency || !vertex_cache || !face_remap) return false;
  // Keeps faces * 3 and the cache size within Int, which the containers are indexed with.
  if (faces > 0x7FFFFFFF / 3 || vertex_cache > 0x7FFFFFFF) return false;

  // Runs of equal attributes; faces never leave their run.
  Memt<UInt, 4096> run_first, run_count;
  Memt<UInt, 16384> run_of;
  run_of.setNum(Int(faces));
  for (UInt f = 0; f < faces; ++f) {
    if (!f || (attributes && attributes[f] != attributes[f - 1])) {
      run_first.New() = f;
      run_count.New() = 0;
    }
    ++run_count.last();
    run_of[Int(f)] = UInt(run_first.elms() - 1);
  }

  // Neighbours kept only where both faces list each other across the same
  // edge, walked in opposite directions, inside one run.
  Memt<UInt, 16384> nb;
  nb.setNum(Int(faces * 3));
  std::memcpy(nb.data(), adjacency, size_t(faces) * 3 * sizeof(UInt));
  for (UInt i = 0; i < faces * 3; ++i)
    if (adjacency[i] != NONE && adjacency[i] >= faces) return false;
  for (UInt f = 0; f < faces; ++f) {
    const UInt* fi = indexes + f * 3;
    const UInt* raw = adjacency + f * 3;
    UInt* mine = nb.data() + f * 3;
    // A face with a missing or repeated corner loses its links in both directions, so no strip
    // runs through it. One that merely repeats a corner is still placed, as a strip of its own.
    if (fi[0] == NONE || fi[1] == NONE || fi[2] == NONE || fi[0] == fi[1] || fi[1] == fi[2] || fi[2] == fi[0]) {
      for (Int k = 0; k < 3; ++k)
        if (raw[k] != NONE)
          for (Int e = 0; e < 3; ++e)
            if (nb[Int(raw[k] * 3 + e)] == f) nb[Int(raw[k] * 3 + e)] = NONE;
      mine[0] = mine[1] = mine[2] = NONE;
      continue;
    }
    for (Int n = 0; n < 3; ++n) {
      UInt h = raw[n];
      // A neighbour listed on two edges is refused on both, so marking a face lowers a neighbour's
      // count by one at most.
      Bool keep = h != NONE && run_of[Int(h)] == run_of[Int(f)] && h != raw[(n + 1) % 3] && h != raw[(n + 2) % 3];
      if (keep) {
        const UInt* hn = nb.data() + h * 3;
        const UInt* hi = indexes + h * 3;
        Int e = (hn[0] == f) ? 0 : (hn[1] == f) ? 1 : (hn[2] == f) ? 2 : -1;
        // Face (0, 1, 2) and neighbour (2, 1, 3) meet at n = 1, e = 0: corner 1 equals hi[1] and
        // corner 2 equals hi[0], so the link stays.
        keep = e >= 0 && fi[n] == hi[(e + 1) % 3] && fi[(n + 1) % 3] == hi[e];
      }
      mine[n] = keep ? h : NONE;
    }
  }
  // A face dropped by its neighbour drops the neighbour too, so that every
  // count below stays the number of faces that will mark it.
  for (UInt f = 0; f < faces; ++f)
    for (Int n = 0; n < 3; ++n) {
      UInt h = nb[Int(f * 3 + n)];
      if (h != NONE && nb[Int(h * 3)] != f && nb[Int(h * 3 + 1)] != f && nb[Int(h * 3 + 2)] != f) nb[Int(f * 3 + n)] = NONE;
    }
  UInt largest = 0;
  for (Int r = 0; r < run_count.elms(); ++r) largest = Max(largest, run_count[r]);
  if (!largest) return false;

  FaceLists lists;
  lists.elm.setNum(Int(largest));
  Memt<UInt, 16384> new_pos;
  new_pos.setNum(Int(faces));
  std::fill_n(new_pos.data(), faces, NONE);
  Memt<UInt, 1024> ring;
  ring.setNum(Int(vertex_cache));

  auto usable = [&](const Corner& c) { return c.is() && !lists.at(c.face).processed; };
  auto next = [&](const Corner& c, UInt k) {
    Corner r;
    UInt h = nb[Int(c.face * 3 + k)];
    if (h == NONE) return r;
    const UInt* hn = nb.data() + h * 3;
    r.face = h;
    r.edge = (hn[0] == c.face) ? 0 : (hn[1] == c.face) ? 1 : 2;
    return r;
  };
  auto mark = [&](UInt f) {
    lists.at(f).processed = true;
    lists.unlink(f);
    for (Int k = 0; k < 3; ++k) {
      UInt h = nb[Int(f * 3 + k)];
      if (h == NONE || lists.at(h).processed) continue;
      lists.unlink(h);
      --lists.at(h).count;
      lists.push(h);
    }
  };

  for (Int r = 0; r < run_first.elms(); ++r) {
    UInt first = run_first[r], count = run_count[r];
    if (!count || count > largest || first + count > faces) return false;
    lists.start(first);
    for (UInt f = first; f < first + count; ++f) {
      const UInt* fi = indexes + f * 3;
      FaceLists::Elm& e = lists.at(f);
      if (fi[0] == NONE || fi[1] == NONE || fi[2] == NONE) {
        e.processed = true;  // never placed
        continue;
      }
      e.processed = false;
      e.count = (nb[Int(f * 3)] != NONE) + (nb[Int(f * 3 + 1)] != NONE) + (nb[Int(f * 3 + 2)] != NONE);
      lists.push(f);
    }
    std::fill_n(ring.data(), vertex_cache, NONE);
    UInt write = 0, placed = 0, new_vtxs = 0;
    Corner saved;

    for (;;) {
      // A new strip from the face with the fewest unprocessed neighbours.
      Int head = -1;
      for (Int k = 0; k < 4 && head < 0; ++k) head = lists.head[k];
      if (head < 0) break;
      Corner cur;
      cur.face = first + UInt(head);
      // The edge is chosen so that the first usable neighbour becomes the interior one: with edge
      // 1, interior is (1 + 2) % 3 = 0.
      cur.edge = usable(next({cur.face, 0}, 0)) ? 1 : usable(next({cur.face, 0}, 1)) ? 2 : 0;

      for (Bool restart_test = true;;) {
        if (restart_test && saved.is()) {
          // Faces still reachable around the current corner: when they and
          // the vertexes loaded since the save would overflow the cache,
          // go back to the saved corner instead.
          Long room = Long(vertex_cache) - Long(restart) - Long(new_vtxs);
          // With a cache of 16, restart 6 and 8 new vertexes, room is 2, so a fan of three faces
          // sends the walk back. A closed fan leads round to cur again, as nothing is marked here;
          // the limits on nf end the loop.
          Long nf = 0;
          for (Corner c = cur; usable(c) && nf <= room && nf <= Long(count); c = next(c, (c.edge + 2) % 3)) ++nf;
          if (room < nf) {
            if (!lists.at(saved.face).processed) cur = saved;
            saved = Corner();
          }
        }
        restart_test = false;

        mark(cur.face);
        new_pos[Int(cur.face)] = first + placed++;
        for (Int k = 0; k < 3; ++k) {
          UInt v = indexes[cur.face * 3 + k];
          Bool cached = false;
          for (UInt i = 0; i < vertex_cache && !cached; ++i) cached = (ring[Int(i)] == v);
          if (cached) continue;
          ring[Int(write)] = v;
          if (++write == vertex_cache) write = 0;
          ++new_vtxs;
        }
        Corner interior = next(cur, (cur.edge + 2) % 3), exterior = next(cur, (cur.edge + 1) % 3);
        if (usable(interior)) {
          // Only one corner is held at a time, the earliest fork not yet used; new_vtxs restarts
          // so that it measures what has entered the cache since.
          if (usable(exterior) && !saved.is()) {
            saved = exterior;
            new_vtxs = 0;
          }
          cur = interior;
          continue;
        }
        if (usable(exterior)) {
          cur = exterior;
          restart_test = true;
          continue;
        }
        // At a dead end the saved corner is used up, and the strip resumes there unless its face
        // has been placed meanwhile.
        Corner s = saved;
        saved = Corner();
        if (!s.is() || lists.at(s.face).processed) break;
        cur = s;
      }
    }
  }

  std::fill_n(face_remap, faces, NONE);
  // Turns old-to-new into new-to-old: new_pos[5] = 0 becomes face_remap[0] = 5. Faces never placed
  // still hold NONE, which fails the comparison.
  for (UInt f = 0; f < faces; ++f)
    if (new_pos[Int(f)] < faces) face_remap[new_pos[Int(f)]] = f;
  return true;
}

} // namespace ZR
