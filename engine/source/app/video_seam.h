#pragma once
// What a video asks of the images, the shaders and the renderer, which all
// sit above the application library: two records of calls that those
// subsystems fill in when they start. A video keeps its planes in images it
// never looks into; everything it does with them goes through here.
//
// Null members are absent services. Without the images, no plane can be
// kept (`Video::setPlanes` fails and nothing is shown). Without the drawing
// calls nothing is drawn; without the renderer's targets the conversion to
// RGBA is skipped and no render target is made.

#include "core/types.h"
#include "math/rect.h"
#include "math/vec.h"

namespace ZR {

class Image;
struct ShaderTech;

// The images library.
struct VideoImageHooks {
  Image* (*newImage)() = nullptr;              // an empty image, no texture
  void (*deleteImage)(Image* image) = nullptr;  // with everything it holds
  IntVec2 (*size)(const Image& image) = nullptr;  // 0 x 0 while empty
  // (Re)creates the image as a one-channel (R8) 2D texture with one mip
  // level; false on failure, the image then empty.
  Bool (*createPlane)(Image& image, Int w, Int h) = nullptr;
  // (Re)creates the image as an RGBA (R8G8B8A8, the alternative type
  // allowed) render target with one mip level; a failure is fatal.
  void (*createTarget)(Image& image, Int w, Int h) = nullptr;
  // Locks mip level 0 for writing only: its rows and their pitch in bytes,
  // null on failure. The last unlock uploads what was written.
  Byte* (*lockWrite)(Image& image, Int& pitch) = nullptr;
  void (*unlock)(Image& image) = nullptr;
  Bool (*hasTexture)(const Image& image) = nullptr;  // a shader resource exists
};
extern VideoImageHooks VideoImageHook;

// The shader runtime, the materials, the batcher, the display state and the
// renderer: one video frame drawn with the main shader's "YUV" technique,
// and the renderer's targets switched around the conversion to RGBA.
struct VideoDrawHooks {
  void (*shaderImage)(CChar8* name, Image* image) = nullptr;  // binds an image to a named image of the main shader
  void (*materialClear)() = nullptr;                           // the next material set uploads again
  ShaderTech* (*getTech)(CChar8* name) = nullptr;               // a technique of the main shader
  void (*batcherShader)(ShaderTech* tech) = nullptr;            // the technique of the next batch
  void (*drawImage)(Image& image, const Rect& rect) = nullptr;  // a textured quad over rect
  void (*drawImageFullScreen)(Image& image, Int fit_mode, Int filter) = nullptr;
  void (*batcherClear)() = nullptr;  // ends the batch, restoring the states it changed

  // The conversion to RGBA, under DisplayLock: the renderer's four colour
  // targets and its depth target as bound now, and binding new ones;
  // the blend mode (0: off) set, returning the one before; and the display's
  // 2D extents (the screen spans minus to plus these).
  void (*getTargets)(Image* targets[5]) = nullptr;
  void (*setTargets)(Image* rt0, Image* rt1, Image* rt2, Image* rt3, Image* depth, Bool viewport,
                     Bool depth_read_only) = nullptr;
  Int (*alpha)(Int mode) = nullptr;
  Vec2 (*screenExtents)() = nullptr;
};
extern VideoDrawHooks VideoDrawHook;

} // namespace ZR
