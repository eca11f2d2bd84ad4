#pragma once
// What the libraries below the renderer ask of it: one record the renderer
// owns and fills in when it starts. Null callbacks and zero values mean that
// no renderer exists; each caller says what it does then. Subsystems add
// their members in groups of their own.

#include "core/types.h"
#include "math/matrix.h"
#include "math/rect.h"

namespace ZR {

class Image;
struct RenderTargetImage;
struct ShaderParam;

struct RendererHook {
  // Skinned drawing of a posed skeleton: matrix 0 is the root, matrix i + 1
  // bone i. The count is clamped to 256 by the renderer; skinning is on for
  // counts above 1.
  void (*setMatrixIndex)(Int index, const Matrix& matrix) = nullptr;
  void (*setMatrixVel)(Int index, const Matrix& matrix, const Vec& vel) = nullptr;
  void (*setMatrixCount)(Int count) = nullptr;
  void (*setObjectAngVel)(const Vec& ang_vel) = nullptr;
  void (*setFurVel)(Int index, const Matrix& matrix, const Vec& fur_vel) = nullptr;
  void (*setObjectMatrixCurrent)(const Matrix& matrix) = nullptr;  // the current object matrix
  Bool (*motionBlur)() = nullptr;  // the frame draws velocities for motion blur
  Int (*renderMode)() = nullptr;   // the current render mode

  // The matrix parameters' set-up, once the main shader is loaded.
  void (*setupMatrices)() = nullptr;

  Bool motionBlurOn() const { return motionBlur && motionBlur(); }
  Int mode() const { return renderMode ? renderMode() : 0; }

  // Display start-up, resets and shut: the renderer's own start-up after the
  // device exists, its size-dependent render targets around every reset
  // (false from rtCreate is fatal at start-up and a failed reset later), and
  // its shut. Null: nothing to do, and rtCreate succeeds.
  void (*create)() = nullptr;
  Bool (*rtCreate)() = nullptr;
  void (*rtDel)() = nullptr;
  void (*del)() = nullptr;

  // Render type (0 deferred, 1 forward, 2 simple) and the water's mode
  // (0..2, the render type of its mirror pass; simple at first); the
  // display's caps may switch them when the device has too few render
  // targets. Null setters: the values are only read.
  Int type = 0;
  Byte water_mode = 2;
  void (*setType)(Int type) = nullptr;
  void (*setWaterMode)(Int mode) = nullptr;

  // Target binding. setTargets binds up to four colour targets and a depth
  // target (each may be null); with viewport the main view's rectangle
  // (`Display::viewRect`) becomes the active viewport, otherwise the whole
  // target, clamped to it. It keeps `cur` and `cur_ds`, the images bound
  // now, and `target_size`, the size of the bound target, so that callers
  // bind them again after drawing elsewhere. screenToPixel and pixelToScreen
  // convert between screen rectangles and pixels of the bound target
  // (rounding with a -0.0001 bias). Null setTargets: nothing can be bound,
  // and what binds a target of its own (image copies, viewport clears) does
  // nothing; null screenToPixel: no rectangle smaller than the target can be
  // placed (scissors clip nothing, rectangle draws draw nothing).
  void (*setTargets)(Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* depth, Bool viewport,
                     Bool depth_read_only) = nullptr;
  Image* cur[4] = {};
  Image* cur_ds = nullptr;
  IntVec2 target_size{0, 0};
  RectI (*screenToPixel)(const Rect& screen) = nullptr;
  Rect (*pixelToScreen)(const RectI& pixels) = nullptr;

  // The renderer's own images that the display reads: the back buffer (the
  // screen fade captures it), the main depth buffer (lent to depth requests
  // of its size) and the two 1 x 1 luminance targets of eye adaptation.
  Image* back_buffer = nullptr;
  RenderTargetImage* main_depth = nullptr;
  Image* eye_lum[2] = {};

  // Flags of the frame: ambient occlusion on, the mirrored pass drawing
  // (level of detail), both stereo eyes drawn side by side.
  Bool ambient_occlusion = false;
  Bool mirror = false;
  Bool stereo_both_eyes = false;

  // The projection of the active viewport (`ProjMatrix`) to the shaders,
  // shifted for one eye when eye_offset is given. Null: no shader sees it.
  void (*setProjMatrix)(const Flt* eye_offset) = nullptr;

  // Culling: the rasterizer's cull index (0 none, 1 back, 2 front) for culling
  // off and on. A mirrored view swaps front and back here. Without a renderer
  // it is the plain, unmirrored table.
  Byte cull_table[2] = {0, 1};

  // The camera's inverse matrix, for clip planes given in world space. Null:
  // the identity (the world is the view).
  const Matrix* (*cameraInverse)() = nullptr;

  // The view the renderer draws, for detail that thins with distance (fur
  // shells): the camera's matrix (its z axis the view direction) and the
  // main viewport's vertical field of view, orthographic when its mode is 3
  // or more. Null: every detail level is the full one.
  const Matrix* (*cameraMatrix)() = nullptr;
  Flt (*viewFovY)() = nullptr;
  Bool (*viewOrthographic)() = nullptr;

  // The renderer's images that the main shader binds ("ShdMap", "FurLight"),
  // and the main shader's parameters it keeps, handed over by the main
  // shader's creation.
  const Image* (*shadowMapImage)() = nullptr;
  const Image* (*lightImage)() = nullptr;
  ShaderParam* amb_color = nullptr;
  ShaderParam* highlight = nullptr;

  // Mesh technique selection and material binding. Deferred passes are
  // chosen while deferredUsed answers true, forward technique sets while
  // forwardUsed does (null: the render type `type` is 0, or 1). The
  // shader-flag byte is a digit of the "Simple" names and the shadow digit
  // of lit blending in the simple type; the pass files hold the names of the
  // values 0 and 1. draw_variation is the variation parts draw with, less
  // one (-1: each part's own); a bound material with glow sets has_glow.
  Bool (*deferredUsed)() = nullptr;
  Bool (*forwardUsed)() = nullptr;
  Byte shader_flag = 0;
  Int draw_variation = -1;
  Bool has_glow = false;

  Bool deferred() const { return deferredUsed ? deferredUsed() : type == 0; }
  Bool forward() const { return forwardUsed ? forwardUsed() : type == 1; }

  // Stage timing of the frame: when it measures, the frame waits for the GPU
  // around its stages and the present time is added to the totals.
  Bool (*measuresStages)() = nullptr;
  void (*countPresent)(Dbl seconds) = nullptr;
};
extern RendererHook RendererSeam;

} // namespace ZR
