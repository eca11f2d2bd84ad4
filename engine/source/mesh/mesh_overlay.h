#pragma once
// MeshOverlay: decal-like geometry laid over other surfaces of a world
// area. A few levels of detail of GPU buffers only (no CPU geometry), one
// material, the placement matrix the shader projects with, and bounds.
// World areas keep overlays inside their data and draw them in the blend
// pass with a fade, through the "Overlay" shader file (technique "T0"
// followed by 1 when the material has a normal image, else 0). Without a
// colour image in its material an overlay is not drawn.
//
// Stored inside its owner's data (no magic):
//   varint version (0); u32 level count N; when N > 0: the 84-byte
//   `MeshOverlayHeader`, the material as a compact UID, then N x {f32
//   distance, buffer body (mesh/mesh_render.h)}
//
// `draw` belongs to the renderer, which defines it beside its queues
// (renderer/mesh_draw.cpp).

#include "core/mem_s.h"
#include "math/box.h"
#include "math/matrix.h"
#include "mesh/material.h"
#include "mesh/mesh_render.h"

namespace ZR {

struct ShaderTech;

struct MeshOverlayLevel {
  Flt distance = 0;  // drawn from this level-of-detail factor on
  MeshRender render;
};
template <> struct IsRelocatable<MeshOverlayLevel> : std::true_type {};

// Stored as raw bytes (84):
//    0  Vec center   12  Box box (min, max)   36  Matrix matrix (x, y, z, pos)
struct MeshOverlayHeader {
  Vec center;
  Box box;
  Matrix matrix;
};
static_assert(sizeof(MeshOverlayHeader) == 84, "stored as raw bytes");

class MeshOverlay {
 public:
  Vec center{0, 0, 0};  // the reference point of the level choice, in the overlay's space
  Box box;
  Matrix matrix = MatrixIdentity;  // handed to the shader
  Mems<MeshOverlayLevel> levels;   // level 0 first
  MaterialPtr material;
  ShaderTech* tech = nullptr;      // null: not drawn

  MeshOverlay();
  ~MeshOverlay() { del(); }
  MeshOverlay(const MeshOverlay&) = delete;
  MeshOverlay& operator=(const MeshOverlay&) = delete;

  MeshOverlay& del();
  // path: the folder the material is resolved against. A damaged record
  // fails and leaves the overlay empty; a missing material ends the
  // program once the rest read well.
  Bool load(File& f, CChar* path);
  Bool save(File& f) const;
  MeshOverlay& setShader();

  // The level drawn at the current object matrix: the last whose distance is
  // at most the level-of-detail factor of `center` (as meshes choose theirs),
  // else level 0.
  Int drawLevel(const Matrix& object_matrix) const;
  // In the renderer's blend pass, with the object matrix set by the caller.
  void draw(Flt alpha) const;
};
template <> struct IsRelocatable<MeshOverlay> : std::true_type {};

// Reads the stored form as load does, but the material is read and dropped,
// not required, and no technique is chosen: checking damaged data.
Bool ReadMeshOverlay(File& f, MeshOverlay& overlay);

} // namespace ZR
