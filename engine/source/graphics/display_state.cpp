// Sections: state tables | cache and setters | restore

#include "graphics/display_state.h"
#include "core/global_order.h"

#include <cstring>

#include "app/video_seam.h"
#include "core/log.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/renderer_hook.h"

namespace ZR {

/******************************************************************************/
// State tables

namespace {

// These tables hold one prebuilt object per combination of settings. create fills them, del
// empties them, and the DisplayState setters only pick an entry, so changing a setting never
// builds an object.
Gpu::BlendState* Blends[Int(AlphaMode::Num)];
// Comparison functions are numbered from 1 to 8, so function 4 lives in slot 3. Whoever indexes
// this table has to subtract 1 first.
Gpu::DepthState* Depths[Int(StencilMode::Num)][2][2][8];  // [stencil][depth test][depth write][function - 1]
Gpu::RasterState* Rasters[3][Int(BiasMode::Num)][2][2][2];  // [cull][bias][line][wire][scissor]

// Turns a mode into a blend description by table lookup. Rows are matched to AlphaMode by position
// alone, so a new or moved enumerator needs its row in the same place.
Gpu::BlendDesc BlendFor(AlphaMode mode) {
  using namespace Gpu;
  struct Row { Byte src, dest, src_a, dest_a; };
  static const Row rows[Int(AlphaMode::Num)] = {
      {BLEND_ONE, BLEND_ZERO, BLEND_ONE, BLEND_ZERO},                          // Off (not enabled)
      {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLEND_INV_DEST_ALPHA, BLEND_ONE},  // Blend
      {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLEND_ZERO, BLEND_INV_SRC_ALPHA},  // BlendDec
      {BLEND_ONE, BLEND_ONE, BLEND_ONE, BLEND_ONE},                            // Add
      {BLEND_DEST_COLOR, BLEND_ZERO, BLEND_DEST_ALPHA, BLEND_ZERO},            // Mul
      {BLEND_ONE, BLEND_INV_SRC_ALPHA, BLEND_INV_DEST_ALPHA, BLEND_ONE},       // Merge
      {BLEND_SRC_ALPHA, BLEND_ONE, BLEND_ZERO, BLEND_ONE},                     // AddWeighted
      {BLEND_ONE, BLEND_ONE, BLEND_ZERO, BLEND_ONE},                           // AddKeep
      {BLEND_SRC_ALPHA, BLEND_INV_SRC_ALPHA, BLEND_FACTOR, BLEND_INV_SRC_ALPHA},  // BlendFactor
      {BLEND_ONE, BLEND_ONE, BLEND_FACTOR, BLEND_ONE},                         // AddFactor
      {BLEND_SRC_ALPHA, BLEND_ZERO, BLEND_ONE, BLEND_ZERO},                    // SetWeighted
      {BLEND_FACTOR, BLEND_INV_FACTOR, BLEND_FACTOR, BLEND_INV_FACTOR},        // Factor
      {BLEND_ONE, BLEND_ZERO, BLEND_ONE, BLEND_ONE},                           // SetAddAlpha
      {BLEND_INV_DEST_COLOR, BLEND_ZERO, BLEND_INV_DEST_ALPHA, BLEND_ZERO},    // MulInverse
      {BLEND_FACTOR, BLEND_INV_SRC_COLOR, BLEND_FACTOR, BLEND_INV_SRC_ALPHA},  // FactorColor
      {BLEND_FACTOR, BLEND_INV_SRC_COLOR, BLEND_ZERO, BLEND_INV_SRC_ALPHA},    // FactorColorKeep
  };
  const Row& r = rows[Int(mode)];
  BlendDesc d;
  // Off is the only mode that disables blending, so its row of factors merely fills the
  // description.
  d.enable = mode != AlphaMode::Off;
  d.src = r.src;
  d.dest = r.dest;
  d.src_alpha = r.src_a;
  d.dest_alpha = r.dest_a;
  d.op = d.op_alpha = BLEND_OP_ADD;
  d.write_mask = 0xF;
  return d;
}

// Builds the description for one slot of Depths. Depth settings are passed straight through, while
// the stencil part comes from a row chosen by position in StencilMode.
Gpu::DepthStencilDesc DepthFor(StencilMode stencil, Bool depth, Bool write, UInt func) {
  using namespace Gpu;
  struct Row { Byte read, write; Byte pass, func; };
  // After the None row, set and test modes come in pairs. The tests read 0x80, 0x40, 0x20 and
  // 0x1F, which do not overlap, so one stencil byte can hold several marks. The first set mode
  // writes with mask 0xFF and so replaces the other marks too, while the later ones touch only
  // their own bits. Test modes have write mask 0 and leave the buffer unchanged.
  static const Row rows[Int(StencilMode::Num)] = {
      {0xFF, 0xFF, 0, 0},
      {0xFF, 0xFF, STENCIL_REPLACE, CMP_ALWAYS}, {0x80, 0x00, STENCIL_KEEP, CMP_EQUAL},
      {0x40, 0x40, STENCIL_REPLACE, CMP_ALWAYS}, {0x40, 0x00, STENCIL_KEEP, CMP_EQUAL},
      {0x20, 0x20, STENCIL_REPLACE, CMP_ALWAYS}, {0x20, 0x00, STENCIL_KEEP, CMP_EQUAL},
      {0x1F, 0x1F, STENCIL_REPLACE, CMP_ALWAYS}, {0x1F, 0x00, STENCIL_KEEP, CMP_EQUAL},
      {0x1F, 0x1F, STENCIL_KEEP, CMP_ALWAYS},    {0x1F, 0x1F, STENCIL_KEEP, CMP_ALWAYS},
  };
  const Row& r = rows[Int(stencil)];
  DepthStencilDesc d;
  d.depth = depth;
  d.depth_write = write;
  d.depth_func = Byte(func);
  d.stencil = stencil != StencilMode::None;
  d.read_mask = r.read;
  d.write_mask = r.write;
  StencilFace face{STENCIL_KEEP, STENCIL_KEEP, r.pass, r.func};
  if (stencil == StencilMode::None) face = {STENCIL_KEEP, 0, 0, 0};  // only the fail operation is set
  d.front = d.back = face;
  // The two counting modes share identical rows and differ only here. Front and back faces count
  // in opposite directions: this mode counts where the depth test fails, the other where it
  // passes, with the signs swapped.
  if (stencil == StencilMode::CountFail) {
    d.front.depth_fail = STENCIL_INCR_SAT;
    d.back.depth_fail = STENCIL_DECR_SAT;
  } else if (stencil == StencilMode::CountPass) {
    d.front.pass = STENCIL_DECR_SAT;
    d.back.pass = STENCIL_INCR_SAT;
  }
  return d;
}

// Builds the description for one slot of Rasters. Here cull is an index from 0 to 2 for none, back
// and front, not the on/off flag that DisplayState keeps.
Gpu::RasterDesc RasterFor(Int cull, BiasMode bias, Bool line, Bool wire, Bool scissor) {
  // Both bias arrays are read with the same index and must be extended together. Index 1, for
  // example, has no constant bias and a slope bias of 2, while index 2 combines -5 with -1.
  static const Int depth_bias[Int(BiasMode::Num)] = {0, 0, -5, -10};
  static const Flt slope_bias[Int(BiasMode::Num)] = {0, 2.0f, -1.0f, -0.0036f};
  static const Byte culls[3] = {Gpu::CULL_NONE, Gpu::CULL_BACK, Gpu::CULL_FRONT};
  Gpu::RasterDesc d;
  d.fill = wire ? Gpu::FILL_WIREFRAME : Gpu::FILL_SOLID;
  d.cull = culls[cull];
  d.front_ccw = false;
  d.depth_bias = depth_bias[Int(bias)];
  d.depth_bias_clamp = 0;
  d.slope_bias = slope_bias[Int(bias)];
  d.depth_clip = true;
  d.scissor = scissor;
  // Older shader models multisample lines instead of smoothing them.
  Bool modern = Display.shaderModel >= 7;
  // The two flags are never both set. From shader model 7 on, multisample is false and line_smooth
  // follows line; below 7, multisample is true and line has no effect, so both line slots get
  // equal descriptions. The model is read when the tables are built, so a change shows only after
  // create runs again.
  d.multisample = !modern;
  d.line_smooth = modern && line;
  return d;
}

// These overloads let Remake choose the right creation call from the type of the description.
Gpu::BlendState* Make(const Gpu::BlendDesc& d) { return Gpu::createBlendState(d); }
Gpu::DepthState* Make(const Gpu::DepthStencilDesc& d) { return Gpu::createDepthState(d); }
Gpu::RasterState* Make(const Gpu::RasterDesc& d) { return Gpu::createRasterState(d); }

// The slot's old object goes (a record of a gone device is only freed), and
// a new one comes while the device exists.
template <typename T, typename Desc> void Remake(T*& slot, const Desc& desc) {
  // The lock covers release and replacement as one step, but only for this slot. create therefore
  // takes and drops it once per object.
  MutexLocker lock(DisplayLock);
  Gpu::release(slot);
  if (Display.created()) slot = Make(desc);
}

}  // namespace

// The table keeps ownership of the returned object, which the next create or del releases, so
// callers should not hold on to it across those calls.
Gpu::BlendState* DisplayBlendState(AlphaMode mode) { return InRange(Int(mode), Int(AlphaMode::Num)) ? Blends[Int(mode)] : nullptr; }

Gpu::DepthState* DisplayDepthState(StencilMode stencil, Bool depth, Bool write, UInt func) {
  // A function of 0 would become index -1, so the range test is made on the value after
  // subtracting 1.
  if (!InRange(Int(stencil), Int(StencilMode::Num)) || !InRange(Int(func) - 1, 8)) return nullptr;
  return Depths[Int(stencil)][depth][write][func - 1];
}

Gpu::RasterState* DisplayRasterState(Int cull, BiasMode bias, Bool line, Bool wire, Bool scissor) {
  if (!InRange(cull, 3) || !InRange(Int(bias), Int(BiasMode::Num))) return nullptr;
  return Rasters[cull][Int(bias)][line][wire][scissor];
}

/******************************************************************************/
// Cache and setters

DisplayState::DisplayState()
    : _alpha(AlphaMode::Blend),
      _depth_locked(false),
      _depth_on(false),
      _depth_write_on(true),
      _cull_on(false),
      _line_smooth(false),
      _wire_on(false),
      _clip_on(false),
      _clip_allowed(true),
      _scissor_on(false),
      _clip_plane_on(false),
      _sampler_clamp_on(true),
      _stencil(StencilMode::None),
      _stencil_ref(0),
      _bias(BiasMode::None),
      _depth_func(Gpu::CMP_LESS_EQUAL),
      _sample_mask(0xFFFFFFFF),
      _viewport_rect(0, 0, 0, 0),
      _clip_rect(0, 0, 0, 0),
      _alpha_factor_color(0, 0, 0, 0),
      _alpha_factor_vec(0, 0, 0, 0),
      _clip_plane_normal(0, 0, 0),
      _clip_plane_dist(0),
      _input_layout(nullptr) {}

// The state objects the cache selects; the GPU layer ignores them while no
// device exists.
void DisplayState::setBlend() { Gpu::setBlend(Blends[Int(_alpha)], _alpha_factor_vec, _sample_mask); }

// Depth switch, write switch, function and stencil mode together select a single object, so
// changing any of them binds the whole combination again. No range check is needed because the
// setters reject bad values before storing them.
void DisplayState::setDepthStencil() {
  Gpu::setDepthStencil(Depths[Int(_stencil)][_depth_on][_depth_write_on][_depth_func - 1], _stencil_ref);
}

void DisplayState::setRaster() {
  // The table in RendererSeam translates the on/off flag into a cull index. If the entry is
  // outside 0 to 2, nothing is bound and the previous raster state stays active.
  Int cull = RendererSeam.cull_table[_cull_on];
  if (InRange(cull, 3)) Gpu::setRaster(Rasters[cull][Int(_bias)][_line_smooth][_wire_on][_scissor_on]);
}

void DisplayState::setScissor() {
  // The scissor is on only when a clip rectangle is set and clipping is allowed. Raster state is
  // bound again only if that combined result changes.
  Bool on = _clip_on && _clip_allowed;
  if (on == _scissor_on) return;
  _scissor_on = on;
  setRaster();
}

// Returns the previous mode so that a caller can put it back later. An invalid mode changes
// nothing and still returns the current one.
AlphaMode DisplayState::alphaChange(AlphaMode mode) {
  AlphaMode old = _alpha;
  if (!InRange(Int(mode), Int(AlphaMode::Num))) return old;
  _alpha = mode;
  setBlend();
  return old;
}

// A video's conversion to RGBA switches blending off around its draw.
static const GlobalStep VideoAlphaHooked ZR_GLOBAL(DisplayStates) =
    (VideoDrawHook.alpha = [](Int mode) { return Int(Display.alpha(AlphaMode(mode))); }, true);
ZR_GLOBAL_MARK(DisplayStates);

void DisplayState::alphaFactor(const Color& color) {
  if (color == _alpha_factor_color) return;
  _alpha_factor_color = color;
  // Bytes are scaled to the range 0 to 1, so 255 becomes 1.0 and 51 becomes 0.2. The factor
  // travels in the same call as the blend state, which is why a new color binds blending again.
  _alpha_factor_vec = Vec4(color.r / 255.f, color.g / 255.f, color.b / 255.f, color.a / 255.f);
  setBlend();
}

void DisplayState::depthChange(Bool on) {
  // While locked, the request is dropped rather than remembered, so unlocking does not apply it
  // afterwards.
  if (_depth_locked) return;
  _depth_on = on;
  setDepthStencil();
}

// Unlike the depth test switch, this ignores the lock; depthLock and depthUnlock rely on that.
Bool DisplayState::depthWriteChange(Bool on) {
  Bool old = _depth_write_on;
  _depth_write_on = on;
  setDepthStencil();
  return old;
}

void DisplayState::depthFunc(UInt func) {
  if (func == _depth_func || !InRange(Int(func) - 1, 8)) return;
  _depth_func = func;
  setDepthStencil();
}

// The depth test must be switched on before the flag is set, since depthChange ignores requests
// afterwards. With on true, pixels at or before the stored depth pass; with false, only those with
// a greater depth do. Writes are off in both cases.
void DisplayState::depthLock(Bool on) {
  depth(true);
  _depth_locked = true;
  depthWrite(false);
  depthFunc(on ? Gpu::CMP_LESS_EQUAL : Gpu::CMP_GREATER);
}

// Returns to fixed values, not to those from before the lock: writes on and less-or-equal. The
// depth test itself stays as it was.
void DisplayState::depthUnlock() {
  depthWrite(true);
  _depth_locked = false;
  depthFunc(Gpu::CMP_LESS_EQUAL);
}

// A lighter lock that fixes only the test switch and leaves writes and function alone.
// depthUnlockOnly is its counterpart, as depthUnlock would also reset those two.
void DisplayState::depthOnLock(Bool on) {
  depth(on);
  _depth_locked = true;
}

void DisplayState::depthUnlockOnly() { _depth_locked = false; }

StencilMode DisplayState::stencilChange(StencilMode mode) {
  StencilMode old = _stencil;
  if (!InRange(Int(mode), Int(StencilMode::Num))) return old;
  _stencil = mode;
  setDepthStencil();
  return old;
}

void DisplayState::stencilRef(Byte ref) {
  if (ref == _stencil_ref) return;
  _stencil_ref = ref;
  setDepthStencil();
}

BiasMode DisplayState::depthBias(BiasMode mode) {
  BiasMode old = _bias;
  if (mode == old || !InRange(Int(mode), Int(BiasMode::Num))) return old;
  _bias = mode;
  setRaster();
  return old;
}

void DisplayState::cullChange(Bool on) {
  _cull_on = on;
  setRaster();
}

// setRaster reads the cull table on every call, so this makes a changed table entry take effect
// although no cached value has changed.
void DisplayState::cullApply() { setRaster(); }

void DisplayState::wire(Bool on) {
  if (on == _wire_on) return;
  _wire_on = on;
  setRaster();
}

void DisplayState::lineSmooth(Bool on) {
  if (on == _line_smooth) return;
  _line_smooth = on;
  setRaster();
}

// A null rectangle turns clipping off. Otherwise the rectangle is converted to pixels and used
// only if it cuts something off the target.
void DisplayState::clip(const Rect* rect) {
  Bool on = false;
  if (rect) {
    if (_clip_on && !std::memcmp(rect, &_clip_rect, sizeof(Rect))) return;
    // Without the renderer no rectangle can be placed in pixels: no clipping.
    if (RendererSeam.screenToPixel) {
      RectI r = RendererSeam.screenToPixel(*rect);
      IntVec2 size = RendererSeam.target_size;
      // On an 800 by 600 target, a pixel rectangle from 0,0 to 800,600 fails all four tests, so
      // clipping is turned off instead of using a scissor that cuts nothing. Raising min.x to 10
      // is enough to clip.
      if (r.min.x > 0 || r.min.y > 0 || r.max.x < size.x || r.max.y < size.y) {
        _clip_rect = *rect;
        if (r.min.x >= r.max.x || r.min.y >= r.max.y)  // empty: a rectangle outside, so that nothing passes
          r = RectI(size.x + 1, size.y + 1, size.x + 1, size.y + 1);
        // The rectangle is sent here because setScissor below returns early when scissoring is
        // already on, as when one clip rectangle replaces another.
        if (Display.created()) Gpu::setScissor(r);
        on = true;
      }
    }
  }
  _clip_on = on;
  setScissor();
}

// Suspends or resumes clipping without forgetting the rectangle, so a later true brings the same
// clip back.
void DisplayState::clipAllow(Bool on) {
  if (on == _clip_allowed) return;
  _clip_allowed = on;
  setScissor();
}

void DisplayState::clipPlaneParam() {
  if (!DisplayHook.clipPlane) return;
  // With the plane off, the equation 0,0,0,1 gives 1 for every point, so no point falls on the
  // negative side.
  DisplayHook.clipPlane(_clip_plane_on ? Vec4(_clip_plane_normal, _clip_plane_dist) : Vec4(0, 0, 0, 1));
}

// Moves the plane by the inverse camera matrix, if there is one, and stores it as normal and
// distance. The result is fixed at this moment, so a camera that moves later needs a new call.
// While the plane is off it is only stored, and switching it on sends it.
void DisplayState::clipPlane(const Plane& plane) {
  Vec pos = plane.pos, normal = plane.normal;
  if (RendererSeam.cameraInverse) {
    if (const Matrix* inv = RendererSeam.cameraInverse()) {
      pos *= *inv;
      // A normal is a direction, so only the 3 by 3 part is applied and the translation is left
      // out.
      normal *= static_cast<const Matrix3&>(*inv);
    }
  }
  _clip_plane_normal = normal;
  // With position 0,5,0 and normal 0,1,0 the distance is -5, so a point at height 7 evaluates to 2
  // and one at height 5 to 0.
  _clip_plane_dist = -Dot(pos, normal);
  if (_clip_plane_on) clipPlaneParam();
}

void DisplayState::clipPlane(Bool on) {
  _clip_plane_on = on;
  clipPlaneParam();
}

void DisplayState::samplerClamp() {
  _sampler_clamp_on = true;
  if (DisplayHook.pixelSampler0) DisplayHook.pixelSampler0(true);
}

void DisplayState::samplerDefault() {
  _sampler_clamp_on = false;
  if (DisplayHook.pixelSampler0) DisplayHook.pixelSampler0(false);
}

void DisplayState::setInputLayout(Gpu::InputLayout* layout) {
  if (layout == _input_layout) return;
  // The layout is remembered even without a device. restore resets this to null, so the next real
  // layout is not taken for one already bound.
  _input_layout = layout;
  if (Display.created()) Gpu::setInputLayout(layout);
}

// Pass false for lock to skip taking DisplayLock, as restore does.
void DisplayState::viewport(const RectI& rect, Bool lock) {
  if (!std::memcmp(&rect, &_viewport_rect, sizeof(RectI))) return;
  // Stored before the device check, so a viewport set while no device exists is sent later by
  // restore.
  _viewport_rect = rect;
  MutexLockerOpt guard(DisplayLock, lock);
  if (!Display.created()) return;
  Gpu::Viewport v;
  v.x = Flt(rect.min.x);
  v.y = Flt(rect.min.y);
  v.w = Flt(rect.max.x - rect.min.x);
  v.h = Flt(rect.max.y - rect.min.y);
  Gpu::setViewport(v);
}

/******************************************************************************/
// Tables and restore

void DisplayState::create() {
  if (LogInit) LogLine(u"DisplayState.create");
  if (DisplayHook.resetBindCaches) DisplayHook.resetBindCaches();
  // Only the objects are rebuilt here; nothing is bound until a setter or restore runs. Remake
  // releases what a slot held before, so create can be repeated for a new device.
  for (Int m = 0; m < Int(AlphaMode::Num); m++) Remake(Blends[m], BlendFor(AlphaMode(m)));
  for (Int s = Int(StencilMode::Num) - 1; s >= 0; s--)
    for (Int d = 1; d >= 0; d--)
      for (Int w = 1; w >= 0; w--)
        for (Int f = 8; f >= 1; f--) Remake(Depths[s][d][w][f - 1], DepthFor(StencilMode(s), d, w, UInt(f)));
  for (Int cull = 2; cull >= 0; cull--)
    for (Int bias = Int(BiasMode::Num) - 1; bias >= 0; bias--)
      for (Int line = 1; line >= 0; line--)
        for (Int wire = 1; wire >= 0; wire--)
          for (Int scissor = 1; scissor >= 0; scissor--)
            Remake(Rasters[cull][bias][line][wire][scissor], RasterFor(cull, BiasMode(bias), line, wire, scissor));
}

void DisplayState::del() {
  // Held over all three tables, so other users of the lock never see them half emptied. The cached
  // settings are left alone, and create followed by restore can bring them back to a device.
  MutexLocker lock(DisplayLock);
  for (auto& b : Blends) Gpu::release(b);
  for (auto& a : Depths)
    for (auto& b : a)
      for (auto& c : b)
        for (auto& d : c) Gpu::release(d);
  for (auto& a : Rasters)
    for (auto& b : a)
      for (auto& c : b)
        for (auto& d : c)
          for (auto& e : d) Gpu::release(e);
}

// Every cached value made to differ and set again through its setter, so
// that the device ends up with exactly what the cache says.
void DisplayState::restore() {
  if (DisplayHook.restoreSamplers) DisplayHook.restoreSamplers();
  // Runs before the copy is taken, so clamping is on after a restore whatever was selected before.
  samplerClamp();
  // The setters overwrite the members while this runs, so the wanted values are read from a copy.
  DisplayState saved = *this;

  // With the lock still set, depthChange would ignore the call below. The saved flag goes back
  // once the depth settings are done.
  _depth_locked = false;
  _depth_on = !saved._depth_on;
  depth(saved._depth_on);
  _depth_write_on = !saved._depth_write_on;
  depthWrite(saved._depth_write_on);
  // The temporary value must differ from the saved one, or depthFunc would return early. A saved
  // less-or-equal is replaced by never, and a saved never by less.
  _depth_func = saved._depth_func == Gpu::CMP_NEVER ? Gpu::CMP_LESS : Gpu::CMP_NEVER;
  depthFunc(saved._depth_func);
  _depth_locked = saved._depth_locked;
  _line_smooth = !saved._line_smooth;
  // Without a factory the value is put back directly and no raster state is bound for it.
  if (Display.factoryCreated()) lineSmooth(saved._line_smooth);
  else _line_smooth = saved._line_smooth;
  _wire_on = !saved._wire_on;
  wire(saved._wire_on);
  _cull_on = !saved._cull_on;
  cull(saved._cull_on);
  _bias = saved._bias == BiasMode::None ? BiasMode::Shadow : BiasMode::None;
  depthBias(saved._bias);
  _alpha = saved._alpha == AlphaMode::Off ? AlphaMode::Blend : AlphaMode::Off;
  alpha(saved._alpha);
  // Inverting one channel is enough to make the colors differ: a saved red of 200 becomes 55.
  _alpha_factor_color = Color(~saved._alpha_factor_color.r, 0, 0, 0);
  alphaFactor(saved._alpha_factor_color);

  // Clipping is allowed for the moment and the old clip dropped, so that clip does not skip the
  // saved rectangle as unchanged. It then converts the rectangle again for the current target
  // size. The saved permission comes last, as it may switch the scissor off again.
  clipAllow(true);
  _clip_on = false;
  setScissor();
  if (saved._clip_on) clip(&saved._clip_rect);
  clipAllow(saved._clip_allowed);

  // No ordinary viewport has these corners, so the comparison in viewport fails and the saved one
  // is sent.
  _viewport_rect = RectI(-1, -1, -1, -1);
  viewport(saved._viewport_rect, false);
  _stencil = saved._stencil == StencilMode::None ? StencilMode::Set : StencilMode::None;
  stencil(saved._stencil);
  _stencil_ref = ~saved._stencil_ref;
  stencilRef(saved._stencil_ref);
  // Unlike the other values, the layout is cleared rather than restored, so drawing code has to
  // set it again.
  _input_layout = nullptr;
  if (Display.created()) Gpu::setInputLayout(nullptr);
  if (DisplayHook.restoreImages) DisplayHook.restoreImages();
}

} // namespace ZR
