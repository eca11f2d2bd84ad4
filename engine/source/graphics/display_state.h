#pragma once
// The display state: every blend, depth-stencil and rasterizer state the
// engine uses, made once as fixed tables, and the cache of the current
// pipeline state. Each setter compares with the cached value and reaches the
// GPU only on a change, so drawing code calls them freely; before the device
// exists they only store, and `restore` later sends the whole cache.
//
// `DisplayState` is the base of `DisplayClass`: its operations act on the one
// global `Display`. The setters run on the rendering thread, which holds
// DisplayLock while it draws; they take no lock of their own.

#include "core/types.h"
#include "math/color.h"
#include "math/geometry.h"
#include "math/rect.h"
#include "math/vec.h"
#include "platform/gpu/gpu.h"

namespace ZR {

// Blend state of render target 0 (colour source and destination; alpha source
// and destination), all with addition.
enum class AlphaMode : Byte {
  Off,              // no blending
  Blend,            // SRC_ALPHA, INV_SRC_ALPHA; INV_DEST_ALPHA, ONE
  BlendDec,         // SRC_ALPHA, INV_SRC_ALPHA; ZERO, INV_SRC_ALPHA
  Add,              // ONE, ONE; ONE, ONE
  Mul,              // DEST_COLOR, ZERO; DEST_ALPHA, ZERO
  Merge,            // ONE, INV_SRC_ALPHA; INV_DEST_ALPHA, ONE
  AddWeighted,      // SRC_ALPHA, ONE; ZERO, ONE
  AddKeep,          // ONE, ONE; ZERO, ONE
  BlendFactor,      // SRC_ALPHA, INV_SRC_ALPHA; FACTOR, INV_SRC_ALPHA
  AddFactor,        // ONE, ONE; FACTOR, ONE
  SetWeighted,      // SRC_ALPHA, ZERO; ONE, ZERO
  Factor,           // FACTOR, INV_FACTOR; FACTOR, INV_FACTOR
  SetAddAlpha,      // ONE, ZERO; ONE, ONE
  MulInverse,       // INV_DEST_COLOR, ZERO; INV_DEST_ALPHA, ZERO
  FactorColor,      // FACTOR, INV_SRC_COLOR; FACTOR, INV_SRC_ALPHA
  FactorColorKeep,  // FACTOR, INV_SRC_COLOR; ZERO, INV_SRC_ALPHA
  Num,
};

// Stencil use (read mask / write mask). The odd modes write the reference
// into their bits, the even ones pass where those bits equal it; 9 and 10
// count front and back faces of volumes on the low five bits.
enum class StencilMode : Byte {
  None,        // off
  Set,         // 0xFF/0xFF, replace
  Test80,      // 0x80/0x00, equal
  Set40,       // 0x40/0x40, replace
  Test40,      // 0x40/0x00, equal
  Set20,       // 0x20/0x20, replace
  Test20,      // 0x20/0x00, equal
  SetLow,      // 0x1F/0x1F, replace
  TestLow,     // 0x1F/0x00, equal
  CountFail,   // 0x1F/0x1F: front faces add, back faces subtract where depth fails
  CountPass,   // 0x1F/0x1F: front faces subtract, back faces add where depth passes
  Num,
};

// Depth bias (bias, slope-scaled bias).
enum class BiasMode : Byte {
  None,     // 0, 0
  Shadow,   // 0, 2.0: shadow maps
  Pull,     // -5, -1.0
  PullFine, // -10, -0.0036
  Num,
};

class DisplayState {
 public:
  DisplayState();

  // The tables, made (again) for the current device; without one the slots
  // are only cleared. restore sends the whole cache to the GPU.
  void create();
  void restore();
  void del();

  // The setters' unchanged case is one compare, inline; a change goes to the
  // out-of-line half.
  AlphaMode alpha(AlphaMode mode) { return mode == _alpha ? mode : alphaChange(mode); }  // returns the previous mode
  void alphaFactor(const Color& color);
  void depth(Bool on) { if (on != _depth_on) depthChange(on); }  // ignored while the depth is locked
  Bool depthWrite(Bool on) { return on == _depth_write_on ? on : depthWriteChange(on); }  // returns the previous value
  void depthFunc(UInt func);        // comparison function 1..8 (4 less-or-equal, 5 greater)
  // The depth lock: depthLock(on) turns the test on, locks it, turns writes
  // off and compares less-or-equal (on) or greater (off); depthUnlock writes
  // again, unlocks and compares less-or-equal.
  void depthLock(Bool on);
  void depthUnlock();
  void depthOnLock(Bool on);  // depth(on), then locks
  void depthUnlockOnly();
  StencilMode stencil(StencilMode mode) { return mode == _stencil ? mode : stencilChange(mode); }  // returns the previous mode
  void stencilRef(Byte ref);
  BiasMode depthBias(BiasMode mode);  // returns the previous mode
  void cull(Bool on) { if (on != _cull_on) cullChange(on); }
  void cullApply();  // the rasterizer state sent again: the renderer changed its cull table
  void wire(Bool on);
  void lineSmooth(Bool on);
  // Scissor rectangle in screen units; null, or one covering the whole
  // target, switches it off. clipAllow is the master switch, which keeps the
  // rectangle.
  void clip(const Rect* rect);
  void clipAllow(Bool on);
  // The clip plane: stored from world space into view space; passed to the
  // shaders while switched on, else (0, 0, 0, 1), which clips nothing.
  void clipPlane(const Plane& plane);
  void clipPlane(Bool on);
  void samplerClamp();    // pixel sampler slot 0: the linear clamping sampler
  void samplerDefault();  // pixel sampler slot 0: the sampler of the display settings
  void setInputLayout(Gpu::InputLayout* layout);
  void viewport(const RectI& rect, Bool lock = false);

  // The cache.
  AlphaMode _alpha;
  Bool _depth_locked, _depth_on, _depth_write_on, _cull_on, _line_smooth, _wire_on;
  Bool _clip_on, _clip_allowed, _scissor_on, _clip_plane_on, _sampler_clamp_on;
  StencilMode _stencil;
  Byte _stencil_ref;
  BiasMode _bias;
  UInt _depth_func;
  UInt _sample_mask;
  RectI _viewport_rect;
  Rect _clip_rect;
  Color _alpha_factor_color;
  Vec4 _alpha_factor_vec;
  Vec _clip_plane_normal;
  Flt _clip_plane_dist;
  Gpu::InputLayout* _input_layout;

 private:
  AlphaMode alphaChange(AlphaMode mode);
  void depthChange(Bool on);
  Bool depthWriteChange(Bool on);
  StencilMode stencilChange(StencilMode mode);
  void cullChange(Bool on);
  void setBlend();
  void setDepthStencil();
  void setRaster();
  void setScissor();  // scissorOn follows clipOn and clipAllowed
  void clipPlaneParam();
};

// The three tables, process-wide (null slots until `DisplayState::create` ran
// with a device).
Gpu::BlendState* DisplayBlendState(AlphaMode mode);
Gpu::DepthState* DisplayDepthState(StencilMode stencil, Bool depth, Bool write, UInt func);
Gpu::RasterState* DisplayRasterState(Int cull, BiasMode bias, Bool line, Bool wire, Bool scissor);

} // namespace ZR
