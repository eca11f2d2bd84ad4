// Fixed-function state: samplers and the three state objects, the cache
// that sends GL only what differs, viewports, scissors, render targets and
// the framebuffers behind them.
//
// Sections: translation | samplers | state objects | applying state |
// framebuffers | targets, viewport, scissor | reset and unbinding

#include <cstring>

#include "platform/gpu/gpu_gl.h"

namespace ZR::Gpu {

/******************************************************************************/
// Translation of Direct3D's numbers

static GLenum GlCompare(Byte cmp) { return GL_NEVER + (InRange(cmp - 1, 8) ? cmp - 1 : 7); }

// BLEND_ONE and unlisted values both end at GL_ONE. It is constexpr, like GlBlendOp, so that
// DefaultBlend can be worked out at compile time.
static constexpr GLenum GlFactor(Byte b) {
  switch (b) {
    case BLEND_ZERO: return GL_ZERO;
    case BLEND_SRC_COLOR: return GL_SRC_COLOR;
    case BLEND_INV_SRC_COLOR: return GL_ONE_MINUS_SRC_COLOR;
    case BLEND_SRC_ALPHA: return GL_SRC_ALPHA;
    case BLEND_INV_SRC_ALPHA: return GL_ONE_MINUS_SRC_ALPHA;
    case BLEND_DEST_ALPHA: return GL_DST_ALPHA;
    case BLEND_INV_DEST_ALPHA: return GL_ONE_MINUS_DST_ALPHA;
    case BLEND_DEST_COLOR: return GL_DST_COLOR;
    case BLEND_INV_DEST_COLOR: return GL_ONE_MINUS_DST_COLOR;
    case BLEND_SRC_ALPHA_SAT: return GL_SRC_ALPHA_SATURATE;
    case BLEND_FACTOR: return GL_CONSTANT_COLOR;  // in the alpha function GL reads the factor's alpha, as Direct3D does
    case BLEND_INV_FACTOR: return GL_ONE_MINUS_CONSTANT_COLOR;
    default: return GL_ONE;
  }
}

static constexpr GLenum GlBlendOp(Byte op) {
  switch (op) {
    case BLEND_OP_SUBTRACT: return GL_FUNC_SUBTRACT;
    case BLEND_OP_REV_SUBTRACT: return GL_FUNC_REVERSE_SUBTRACT;
    case BLEND_OP_MIN: return GL_MIN;
    case BLEND_OP_MAX: return GL_MAX;
    default: return GL_FUNC_ADD;
  }
}

// The saturating forms map to GL's plain names and the plain forms to GL's wrapping ones: at 255
// in an 8-bit buffer, INCR_SAT stays at 255 while INCR goes to 0.
static GLenum GlStencilOp(Byte op) {
  switch (op) {
    case STENCIL_ZERO: return GL_ZERO;
    case STENCIL_REPLACE: return GL_REPLACE;
    case STENCIL_INCR_SAT: return GL_INCR;
    case STENCIL_DECR_SAT: return GL_DECR;
    case STENCIL_INVERT: return GL_INVERT;
    case STENCIL_INCR: return GL_INCR_WRAP;
    case STENCIL_DECR: return GL_DECR_WRAP;
    default: return GL_KEEP;
  }
}

// Clamping to the edge is the default branch; createSampler has already refused values outside 1
// to 5.
static GLint GlAddress(Byte a) {
  switch (a) {
    case ADDRESS_WRAP: return GL_REPEAT;
    case ADDRESS_MIRROR: return GL_MIRRORED_REPEAT;
    case ADDRESS_BORDER: return GL_CLAMP_TO_BORDER;
    case ADDRESS_MIRROR_ONCE: return GL_MIRROR_CLAMP_TO_EDGE;
    default: return GL_CLAMP_TO_EDGE;
  }
}

// Sends an enable or disable only when it changes the cached flag. This holds only while the cache
// mirrors GL, so a direct gl.Enable of the same capability must be undone or recorded.
static void Toggle(Bool& cached, Bool on, GLenum cap) {
  if (cached == on) return;
  cached = on;
  on ? gl.Enable(cap) : gl.Disable(cap);
}

/******************************************************************************/
// Samplers

Sampler* createSampler(const SamplerDesc& desc) {
  MutexLocker lock(DisplayLock);
  if (!created()) return nullptr;
  // The comparison bit is taken off first, so f holds just the filtering bits and can be compared
  // with FILTER_ANISOTROPIC.
  UInt f = desc.filter & ~FILTER_COMPARISON;
  // Direct3D numbers addresses from 1 to 5 and comparisons from 1 to 8, so subtracting one turns
  // both into zero-based range checks. The comparison must be in range even when the filter does
  // not compare.
  Bool addresses_ok = InRange(desc.address_u - 1, 5) && InRange(desc.address_v - 1, 5) && InRange(desc.address_w - 1, 5);
  if ((f & ~0x55u) || !addresses_ok || !InRange(desc.comparison - 1, 8) || desc.min_lod > desc.max_lod) {
    SetError("Sampler creation: filter, address or comparison outside Direct3D's values");
    return nullptr;
  }
  GLuint name = 0;
  gl.CreateSamplers(1, &name);
  Bool aniso = f == FILTER_ANISOTROPIC;
  // Bit 0x10 selects linear minification, 0x04 magnification and 0x01 blending between mip levels.
  // A filter of 0x14 thus gives GL_LINEAR_MIPMAP_NEAREST with GL_LINEAR magnification; anisotropic
  // filtering turns on all three.
  Bool min_linear = aniso || (f & 0x10), mag_linear = aniso || (f & 0x04), mip_linear = aniso || (f & 0x01);
  gl.SamplerParameteri(name, GL_TEXTURE_MIN_FILTER,
                       min_linear ? (mip_linear ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR_MIPMAP_NEAREST)
                                  : (mip_linear ? GL_NEAREST_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_NEAREST));
  gl.SamplerParameteri(name, GL_TEXTURE_MAG_FILTER, mag_linear ? GL_LINEAR : GL_NEAREST);
  // The request is capped at 16 while still unsigned, so a huge value cannot turn negative in the
  // cast to Int, then held between 1 and the device's limit. A request of 0 becomes 1.
  if (aniso && caps().max_anisotropy > 1)
    gl.SamplerParameterf(name, 0x84FE /* GL_TEXTURE_MAX_ANISOTROPY */,
                         Flt(Mid<Int>(Int(Min<UInt>(desc.max_anisotropy, 16)), 1, caps().max_anisotropy)));
  gl.SamplerParameteri(name, GL_TEXTURE_WRAP_S, GlAddress(desc.address_u));
  gl.SamplerParameteri(name, GL_TEXTURE_WRAP_T, GlAddress(desc.address_v));
  gl.SamplerParameteri(name, GL_TEXTURE_WRAP_R, GlAddress(desc.address_w));
  // Without the comparison bit the compare mode stays at GL's default of none, and the sampler
  // returns the texel values themselves.
  if (desc.filter & FILTER_COMPARISON) {
    gl.SamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    gl.SamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC, GlCompare(desc.comparison));
  }
  gl.SamplerParameterf(name, GL_TEXTURE_LOD_BIAS, desc.mip_lod_bias);
  gl.SamplerParameterf(name, GL_TEXTURE_MIN_LOD, desc.min_lod);
  gl.SamplerParameterf(name, GL_TEXTURE_MAX_LOD, desc.max_lod);
  gl.SamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, desc.border);
  if (!CheckGl("Sampler creation")) {
    gl.DeleteSamplers(1, &name);
    return nullptr;
  }
  return new Sampler{Generation, name, desc};
}

// The sampler is taken off its units before its name is deleted, so the cache cannot match a later
// sampler allocated at the same address.
void release(Sampler*& sampler) {
  if (!sampler) return;
  MutexLocker lock(DisplayLock);
  if (Live(sampler->gen)) {
    Unbind(sampler);
    gl.DeleteSamplers(1, &sampler->name);
  }
  delete sampler;
  sampler = nullptr;
}

/******************************************************************************/
// State objects: descriptions kept by the layer, applied field by field.

// GL's blend factors and equations all fit in 16 bits.
static constexpr GlBlend ToGl(const BlendDesc& d) {
  // Each factor takes 16 bits: source at 0, destination at 16, source alpha at 32, destination
  // alpha at 48. The casts to ULong come before the shifts, since a 32-bit value cannot be shifted
  // that far.
  ULong funcs = ULong(GlFactor(d.src)) | ULong(GlFactor(d.dest)) << 16 | ULong(GlFactor(d.src_alpha)) << 32 |
                ULong(GlFactor(d.dest_alpha)) << 48;
  UInt ops = GlBlendOp(d.op) | GlBlendOp(d.op_alpha) << 16;
  // Everything but the factors goes into one comparable word: the equations in bits 0 to 31,
  // enable at 32, alpha to coverage at 33, the write mask at 36 to 39. Fields must not overlap, or
  // two different states could compare equal.
  ULong rest = ULong(ops) | ULong(d.enable) << 32 | ULong(d.alpha_to_coverage) << 33 | ULong(d.write_mask & 0xF) << 36;
  return GlBlend{d.enable, d.alpha_to_coverage, Byte(d.write_mask & 0xF), funcs, ops, rest};
}

constexpr GlBlend DefaultBlend = ToGl(BlendDesc());

// The translation to GL's values is done here once, so binding the state later needs only
// compares. No GL call is made, so these three creators need neither a lock nor a device.
BlendState* createBlendState(const BlendDesc& desc) { return new BlendState{desc, ToGl(desc)}; }
DepthState* createDepthState(const DepthStencilDesc& desc) { return new DepthState{desc}; }
RasterState* createRasterState(const RasterDesc& desc) { return new RasterState{desc}; }

// Unbind runs before the delete because the setters compare addresses: a new state allocated where
// the old one stood would otherwise look already bound and be skipped.
template <typename T> static void ReleaseState(T*& state) {
  if (!state) return;
  MutexLocker lock(DisplayLock);
  Unbind(state);
  delete state;
  state = nullptr;
}
void release(BlendState*& state) { ReleaseState(state); }
void release(DepthState*& state) { ReleaseState(state); }
void release(RasterState*& state) { ReleaseState(state); }

// The returned pointer leads into the state object itself and is valid only until that object is
// released.
const BlendDesc* stateDesc(const BlendState* state) { return state ? &state->desc : nullptr; }
const DepthStencilDesc* stateDesc(const DepthState* state) { return state ? &state->desc : nullptr; }
const RasterDesc* stateDesc(const RasterState* state) { return state ? &state->desc : nullptr; }

/******************************************************************************/
// Applying state. Null objects stand for Direct3D's default descriptions.

// The blend state's own fields; the factor and the sample mask apart, since
// most changes leave them alone. Switching between two enabled modes that
// differ only in their functions (the common change) costs two compares and
// the one GL call; anything else goes the long way.
static void ApplyBlendRest(const GlBlend& d);

// Compares four factors as one 64-bit value and unpacks them in the order they were packed by
// ToGl. The last one needs no mask, as the shift by 48 leaves just its 16 bits.
static inline void ApplyBlendFuncs(const GlBlend& d) {
  StateCache& c = Cache;
  if (d.funcs == c.blend_funcs) return;
  c.blend_funcs = d.funcs;
  gl.BlendFuncSeparate(GLenum(d.funcs & 0xFFFF), GLenum(d.funcs >> 16 & 0xFFFF), GLenum(d.funcs >> 32 & 0xFFFF),
                       GLenum(d.funcs >> 48));
}

static inline void ApplyBlendState(const GlBlend& d) {
  if (d.rest != Cache.blend_rest) ApplyBlendRest(d);
  if (d.enable) ApplyBlendFuncs(d);  // the functions of a disabled blend do not matter: leave them
}

// Reached when something besides the factors differs. The whole word is recorded first, then each
// part is compared with its own cached value, so just the parts that changed are sent.
[[gnu::noinline]] static void ApplyBlendRest(const GlBlend& d) {
  StateCache& c = Cache;
  c.blend_rest = d.rest;
  Toggle(c.blend, d.enable, GL_BLEND);
  // The equations of a disabled blend are not sent, and blend_ops keeps what GL really holds.
  // Enabling the same equations later changes the enable bit in rest, so the code comes back here
  // and sends them.
  if (d.enable && d.ops != c.blend_ops) {
    c.blend_ops = d.ops;
    gl.BlendEquationSeparate(d.ops & 0xFFFF, d.ops >> 16);
  }
  if (d.mask != c.color_mask) {
    c.color_mask = d.mask;
    gl.ColorMask(d.mask & 1, (d.mask >> 1) & 1, (d.mask >> 2) & 1, (d.mask >> 3) & 1);
  }
  Toggle(c.alpha_to_coverage, d.alpha_to_coverage, GL_SAMPLE_ALPHA_TO_COVERAGE);
}

[[gnu::noinline]] static void ApplyBlendFactor(const Vec4& factor) {
  Cache.blend_factor = factor;
  gl.BlendColor(factor.x, factor.y, factor.z, factor.w);
}

// A mask of all ones means that sample masking is off. The switch is flipped only when crossing
// between all ones and something else; going from 0x1 to 0x3 sends the new mask alone.
[[gnu::noinline]] static void ApplySampleMask(UInt sample_mask) {
  StateCache& c = Cache;
  Bool was_all = c.sample_mask == 0xFFFFFFFF, all = sample_mask == 0xFFFFFFFF;
  c.sample_mask = sample_mask;
  if (was_all != all) all ? gl.Disable(GL_SAMPLE_MASK) : gl.Enable(GL_SAMPLE_MASK);
  if (!all) gl.SampleMaski(0, sample_mask);
}

// Brings GL's depth and stencil state in line with the bound state object, the wanted reference
// and the read-only flags of the bound depth view. It runs again when one of these changes, so it
// takes its input from the cache and not from arguments.
void ApplyDepthState() {
  StateCache& c = Cache;
  DepthStencilDesc d = c.depth_state ? c.depth_state->desc : DepthStencilDesc();
  Toggle(c.depth, d.depth, GL_DEPTH_TEST);
  // A read-only depth view overrides the state object's wish to write. Both are kept apart in the
  // cache, so the wish takes effect again once a writable view is bound.
  Bool write = d.depth_write && !c.depth_read_only;
  if (write != c.depth_write) gl.DepthMask(c.depth_write = write);
  GLenum func = GlCompare(d.depth_func);
  if (func != c.depth_func) gl.DepthFunc(c.depth_func = func);
  Toggle(c.stencil, d.stencil, GL_STENCIL_TEST);
  // With the test off the remaining stencil fields are left alone. Their cached values still say
  // what GL holds, so the differences are found and sent when stencil is next enabled.
  if (!d.stencil) return;
  const StencilFace* faces[2] = {&d.front, &d.back};
  static const GLenum gl_faces[2] = {GL_FRONT, GL_BACK};
  // GL takes function, reference and read mask in one call per face, so a change in the reference
  // or the read mask makes both faces send theirs again, even if their functions stayed the same.
  Bool ref_changed = c.stencil_ref != c.stencil_ref_wanted || c.stencil_read != d.read_mask;
  c.stencil_ref = c.stencil_ref_wanted;
  c.stencil_read = d.read_mask;
  for (Int i = 0; i < 2; i++) {
    GLenum func_i = GlCompare(faces[i]->func);
    if (ref_changed || func_i != c.stencil_func[i])
      gl.StencilFuncSeparate(gl_faces[i], c.stencil_func[i] = func_i, c.stencil_ref, c.stencil_read);
    GLenum ops[3] = {GlStencilOp(faces[i]->fail), GlStencilOp(faces[i]->depth_fail), GlStencilOp(faces[i]->pass)};
    if (std::memcmp(ops, c.stencil_op[i], sizeof(ops))) {
      std::memcpy(c.stencil_op[i], ops, sizeof(ops));
      gl.StencilOpSeparate(gl_faces[i], ops[0], ops[1], ops[2]);
    }
  }
  // A read-only stencil view forces the write mask to 0 without touching the state object's own
  // mask.
  GLuint write_mask = c.stencil_read_only ? 0 : d.write_mask;
  if (write_mask != c.stencil_write) gl.StencilMaskSeparate(GL_FRONT_AND_BACK, c.stencil_write = write_mask);
}

// Direct3D's MultisampleEnable only picks the line antialiasing method on
// multisampled targets; triangles stay multisampled, so GL's switch stays on.
static void ApplyRaster(const RasterDesc& d) {
  StateCache& c = Cache;
  GLenum mode = d.fill == FILL_WIREFRAME ? GL_LINE : GL_FILL;
  if (mode != c.polygon_mode) gl.PolygonMode(GL_FRONT_AND_BACK, c.polygon_mode = mode);
  Toggle(c.cull, d.cull != CULL_NONE, GL_CULL_FACE);
  // With culling off the face is not sent; cull_face keeps GL's last value for the next state that
  // does cull.
  if (d.cull != CULL_NONE) {
    GLenum face = d.cull == CULL_FRONT ? GL_FRONT : GL_BACK;
    if (face != c.cull_face) gl.CullFace(c.cull_face = face);
  }
  GLenum front = d.front_ccw ? GL_CCW : GL_CW;  // the clip control keeps Direct3D's sense of turning
  if (front != c.front_face) gl.FrontFace(c.front_face = front);
  // Either bias is enough to switch the offset on. Fill and line modes are switched together, so
  // wireframe drawing is offset like solid drawing.
  Bool offset = d.depth_bias != 0 || d.slope_bias != 0;
  if (offset != c.offset) {
    c.offset = offset;
    offset ? gl.Enable(GL_POLYGON_OFFSET_FILL) : gl.Disable(GL_POLYGON_OFFSET_FILL);
    offset ? gl.Enable(GL_POLYGON_OFFSET_LINE) : gl.Disable(GL_POLYGON_OFFSET_LINE);
  }
  // While the offset is off its amounts are neither sent nor recorded, so the next biased state
  // compares against what GL really has.
  if (offset && (d.slope_bias != c.offset_factor || Flt(d.depth_bias) != c.offset_units))
    gl.PolygonOffset(c.offset_factor = d.slope_bias, c.offset_units = Flt(d.depth_bias));
  // The sense is reversed: Direct3D's flag asks for clipping at the near and far planes, while
  // GL's switch turns that clipping off and clamps the depth.
  Toggle(c.depth_clamp, !d.depth_clip, GL_DEPTH_CLAMP);
  Toggle(c.scissor, d.scissor, GL_SCISSOR_TEST);
  Toggle(c.line_smooth, d.line_smooth, GL_LINE_SMOOTH);
}

// State object, blend factor and sample mask are compared separately, and each one that differs is
// applied alone. Skip is called only when all three match.
void setBlend(BlendState* state, const Vec4& factor, UInt sample_mask) {
  MutexLocker lock(DisplayLock);
  StateCache& c = Cache;
  if (!DeviceCreated) return;
  Bool same = true;
  if (state != c.blend_state) {
    c.blend_state = state;
    ApplyBlendState(state ? state->gl : DefaultBlend);
    same = false;
  }
  // A comparison of raw bytes: 0.0 and -0.0 count as different and cost one extra call, while a
  // NaN with the same bits counts as unchanged.
  if (std::memcmp(&factor, &c.blend_factor, sizeof(Vec4))) {
    ApplyBlendFactor(factor);
    same = false;
  }
  if (sample_mask != c.sample_mask) {
    ApplySampleMask(sample_mask);
    same = false;
  }
  if (same) Skip();
}

// The reference is stored as wanted, not as sent: ApplyDepthState moves it to stencil_ref only
// once it gets past the stencil test, so a reference set while stencil is off is not lost.
void setDepthStencil(DepthState* state, UInt stencil_ref) {
  MutexLocker lock(DisplayLock);
  StateCache& c = Cache;
  if (!DeviceCreated) return;
  if (state == c.depth_state && GLint(stencil_ref) == c.stencil_ref_wanted) {
    Skip();
    return;
  }
  c.depth_state = state;
  c.stencil_ref_wanted = GLint(stencil_ref);
  ApplyDepthState();
}

// Compares object addresses, not descriptions. Switching between two objects with equal contents
// passes this test, but then ApplyRaster finds no field to send.
void setRaster(RasterState* state) {
  MutexLocker lock(DisplayLock);
  if (!DeviceCreated) return;
  if (state == Cache.raster_state) {
    Skip();
    return;
  }
  Cache.raster_state = state;
  ApplyRaster(state ? state->desc : RasterDesc());
}

// Lifts the scissor and the write masks, which would otherwise limit clears. It changes GL but not
// the cache, so no state setter may run while the object lives: it would compare against values
// that GL does not hold at that moment.
RawWrites::RawWrites() {
  StateCache& c = Cache;
  scissor = c.scissor;
  color_mask = c.color_mask;
  depth_write = c.depth_write;
  stencil_write = c.stencil_write;
  if (scissor) gl.Disable(GL_SCISSOR_TEST);
  if (color_mask != 0xF) gl.ColorMask(1, 1, 1, 1);
  if (!depth_write) gl.DepthMask(GL_TRUE);
  if (stencil_write != 0xFF) gl.StencilMaskSeparate(GL_FRONT_AND_BACK, 0xFF);
}

// Puts back exactly what the constructor lifted, from the copies it took, after which GL and the
// cache agree again.
RawWrites::~RawWrites() {
  if (scissor) gl.Enable(GL_SCISSOR_TEST);
  if (color_mask != 0xF) gl.ColorMask(color_mask & 1, (color_mask >> 1) & 1, (color_mask >> 2) & 1, (color_mask >> 3) & 1);
  if (!depth_write) gl.DepthMask(GL_FALSE);
  if (stencil_write != 0xFF) gl.StencilMaskSeparate(GL_FRONT_AND_BACK, stencil_write);
}

/******************************************************************************/
// Framebuffers, one per attachment set, made on first use.

static void Attach(GLuint fbo, GLenum point, Texture* t, Int mip, Int layer, Bool layered) {
  // Here layered means that one layer is picked from a cube or 3D texture. The other call attaches
  // the whole level, which for a 2D texture is its single image.
  if (layered)
    gl.NamedFramebufferTextureLayer(fbo, point, t->name, mip, layer);
  else
    gl.NamedFramebufferTexture(fbo, point, t->name, mip);
}

// Deletes entry i and closes the gap by moving the last entry into it. Entries therefore change
// place, and a reference or index held across this call may point to another framebuffer.
static void DropFramebuffer(Int i) {
  StateCache& c = Cache;
  // A bound framebuffer is unbound first, and the cache is set to match. The zero in draw_fbo is
  // also how both view Unbind functions learn that the current targets were lost.
  if (c.draw_fbo == c.fbos[i].fbo) {
    gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    c.draw_fbo = 0;
    c.draw_attached = c.draw_buffers = 0;
  }
  gl.DeleteFramebuffers(1, &c.fbos[i].fbo);
  c.fbos[i] = c.fbos[--c.fbo_count];
}

// Draw buffers name the attachments of mask, in place.
static void SetDrawBuffers(FramebufferEntry& e, UInt mask) {
  // Draw buffers belong to the framebuffer object, so the last mask sent is remembered in its
  // entry and survives binding another one.
  if (e.drawing == mask) return;
  GLenum buffers[MaxTargets];
  Int n = 0;
  for (Int i = 0; i < MaxTargets; i++) {
    // Unused slots below the highest one stay as GL_NONE, so shader output i still goes to
    // attachment i. A mask of 0x5 gives attachment 0, none, attachment 2, with n at 3; a mask of 0
    // sends a single GL_NONE.
    buffers[i] = (mask >> i & 1) ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
    if (mask >> i & 1) n = i + 1;
  }
  gl.NamedFramebufferDrawBuffers(e.fbo, Max(n, 1), buffers);
  e.drawing = mask;
  if (e.fbo == Cache.draw_fbo) Cache.draw_buffers = mask;
}

// Finds the framebuffer for a set of views by address, or builds it. The reference points into the
// cache's array, so it must not be kept past the next call that may drop an entry.
static FramebufferEntry& Framebuffer(TargetView* const* targets, Int count, DepthView* depth) {
  StateCache& c = Cache;
  // Unfilled slots are null, so the whole array can be compared at once and a short list matches
  // the same list padded with nulls.
  TargetView* key[MaxTargets] = {};
  for (Int i = 0; i < Min(count, MaxTargets); i++) key[i] = targets[i];
  // The clock goes up by one per lookup and is stamped on the entry found or made, which is what
  // the search for the oldest entry compares.
  c.clock++;
  for (Int i = 0; i < c.fbo_count; i++) {
    FramebufferEntry& e = c.fbos[i];
    if (e.depth == depth && !std::memcmp(e.targets, key, sizeof(key))) {
      e.used = c.clock;
      return e;
    }
  }
  if (c.fbo_count == Elms(c.fbos)) {  // full: drop the least recently used one
    Int oldest = 0;
    for (Int i = 1; i < c.fbo_count; i++)
      if (c.fbos[i].used < c.fbos[oldest].used) oldest = i;
    DropFramebuffer(oldest);
  }
  FramebufferEntry& e = c.fbos[c.fbo_count++];
  std::memcpy(e.targets, key, sizeof(key));
  e.depth = depth;
  e.used = c.clock;
  e.attached = 0;
  e.drawing = ~0u;  // unknown: the first SetDrawBuffers applies
  gl.CreateFramebuffers(1, &e.fbo);
  for (Int i = 0; i < MaxTargets; i++)
    if (TargetView* t = key[i]) {
      Attach(e.fbo, GL_COLOR_ATTACHMENT0 + i, t->texture, t->mip, t->layer, t->layered);
      e.attached |= 1u << i;
    }
  // A format with stencil bits is attached to the combined point so that stencil tests and clears
  // reach it; a pure depth format goes to the depth point.
  if (depth)
    Attach(e.fbo, depth->texture->fmt->info.stencil_bits ? GL_DEPTH_STENCIL_ATTACHMENT : GL_DEPTH_ATTACHMENT,
           depth->texture, depth->mip, depth->layer, depth->layered);
  SetDrawBuffers(e, e.attached);
  // Reading is aimed at the first target, or at nothing when slot 0 is empty, since a read buffer
  // without an attachment behind it is not readable.
  gl.NamedFramebufferReadBuffer(e.fbo, key[0] ? GL_COLOR_ATTACHMENT0 : GL_NONE);
  // An incomplete set is reported but still cached and returned, so the message comes when the
  // entry is built and not on each later use.
  if (gl.CheckNamedFramebufferStatus(e.fbo, GL_DRAW_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    SetError("Render targets: the views do not form a complete framebuffer (sizes or formats differ)");
  return e;
}

// For clears: draw buffers narrowed earlier by a pipeline's outputs are widened to all attachments
// again, or a clear could miss its target. If this framebuffer is also the bound one,
// SetDrawBuffers updates the cache, and PrepareDrawBuffers can narrow it again.
GLuint FramebufferFor(TargetView* const* targets, Int count, DepthView* depth) {
  FramebufferEntry& e = Framebuffer(targets, count, depth);
  SetDrawBuffers(e, e.attached);
  return e.fbo;
}

void PrepareDrawBuffers() {
  StateCache& c = Cache;
  // Draws go to attachments that the pixel stage really writes. With targets 0 and 1 attached
  // (0x3) and a shader writing only location 0 (0x1), buffer 1 is switched off. With no pipeline
  // bound, all attachments stay on.
  UInt want = c.draw_attached & (c.pipeline ? c.pipeline->outputs : ~0u);
  if (!c.draw_fbo || want == c.draw_buffers) return;
  for (Int i = 0; i < c.fbo_count; i++)
    if (c.fbos[i].fbo == c.draw_fbo) return SetDrawBuffers(c.fbos[i], want);
}

void ForgetTargets(const TargetView* target, const DepthView* depth) {
  StateCache& c = Cache;
  // Runs from the end because DropFramebuffer moves the last entry into the hole: going down, that
  // entry has already been checked, while going up it would be skipped.
  for (Int i = c.fbo_count - 1; i >= 0; i--) {
    FramebufferEntry& e = c.fbos[i];
    Bool uses = depth && e.depth == depth;
    // Empty slots are null, so the test for a null target keeps a call about a depth view alone
    // from matching them.
    for (TargetView* t : e.targets) uses |= target && t == target;
    if (uses) DropFramebuffer(i);
  }
}

/******************************************************************************/
// Targets, viewport, scissor

void setTargets(TargetView* const* targets, Int count, DepthView* depth) {
  MutexLocker lock(DisplayLock);
  StateCache& c = Cache;
  if (!created()) return;
  // Views from an earlier context generation are replaced by null, so the comparison and the
  // framebuffer lookup see live ones only.
  TargetView* key[MaxTargets] = {};
  Bool any = depth != nullptr;
  for (Int i = 0; i < Min(count, MaxTargets); i++)
    if (targets[i] && Live(targets[i]->gen)) {
      key[i] = targets[i];
      any = true;
    }
  if (depth && !Live(depth->gen)) depth = nullptr;
  // Compares against the last set asked for. The view Unbind functions clear these fields when the
  // bound framebuffer goes away, so setting the remaining views again is not mistaken for a
  // repeat.
  if (!std::memcmp(key, c.targets, sizeof(key)) && depth == c.depth_target) {
    Skip();
    return;
  }
  std::memcpy(c.targets, key, sizeof(key));
  c.depth_target = depth;
  FramebufferEntry* e = any ? &Framebuffer(key, MaxTargets, depth) : nullptr;
  GLuint fbo = e ? e->fbo : 0;
  if (fbo != c.draw_fbo) gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, c.draw_fbo = fbo);
  c.draw_attached = e ? e->attached : 0;
  // Taken from the entry, not from the attachments: a reused framebuffer may still have the
  // narrower draw buffers of its last pipeline, and PrepareDrawBuffers must start from what GL
  // has.
  c.draw_buffers = e ? e->drawing : 0;
  Bool ro_depth = depth && depth->read_only_depth, ro_stencil = depth && depth->read_only_stencil;
  // A change of read-only flags alters the write masks even though the depth state object stayed
  // the same, so it is applied again here.
  if (ro_depth != c.depth_read_only || ro_stencil != c.stencil_read_only) {
    c.depth_read_only = ro_depth;
    c.stencil_read_only = ro_stencil;
    ApplyDepthState();
  }
}

void setViewport(const Viewport& v) {
  MutexLocker lock(DisplayLock);
  Viewport& c = Cache.viewport;
  if (!created()) return;
  if (!std::memcmp(&v, &c, sizeof(Viewport))) {
    Skip();
    return;
  }
  // Rectangle and depth range are separate GL calls, so each is sent only if its own fields
  // changed. The cache is overwritten after both comparisons, since c refers to it directly.
  if (v.x != c.x || v.y != c.y || v.w != c.w || v.h != c.h) gl.ViewportIndexedf(0, v.x, v.y, v.w, v.h);
  if (v.min_depth != c.min_depth || v.max_depth != c.max_depth) gl.DepthRangeIndexed(0, v.min_depth, v.max_depth);
  c = v;
}

void setScissor(const RectI& r) {
  MutexLocker lock(DisplayLock);
  RectI& c = Cache.scissor_rect;
  if (!created()) return;
  if (!std::memcmp(&r, &c, sizeof(RectI))) {
    Skip();
    return;
  }
  c = r;
  // GL takes an origin and a size and refuses negative sizes. A rectangle with its right edge left
  // of its left edge, say 50 to 20, becomes width 0 and cuts everything.
  gl.ScissorIndexed(0, r.min.x, r.min.y, Max(0, r.max.x - r.min.x), Max(0, r.max.y - r.min.y));
}

/******************************************************************************/
// Reset and unbinding

void ResetCache() {
  // Starts the cache afresh for a new context, which must be current and untouched, because the
  // cache now claims GL's defaults. GL names held by the old cache are forgotten, not deleted.
  Cache = StateCache();
  StateCache& c = Cache;
  // Places the window origin at the top and runs clip depth from 0 to 1, as Direct3D does.
  // ApplyRaster's choice of front face relies on this.
  gl.ClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
  gl.Enable(GL_FRAMEBUFFER_SRGB);             // sRGB targets encode, as Direct3D's do
  gl.Enable(GL_TEXTURE_CUBE_MAP_SEAMLESS);    // Direct3D filters across cube faces
  // Rows in memory are packed without padding. GL's default alignment of 4 would read a row of
  // three one-byte pixels as 4 bytes and shear the image.
  gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
  gl.PixelStorei(GL_PACK_ALIGNMENT, 1);
  gl.PatchParameteri(GL_PATCH_VERTICES, 3);
  // GL's own starting viewport and scissor follow the window's size, so both are set to zero
  // explicitly to give a known start.
  gl.ViewportIndexedf(0, 0, 0, 0, 0);
  gl.ScissorIndexed(0, 0, 0, 0, 0);
  c.empty.gen = Generation;
  gl.CreateVertexArrays(1, &c.empty.vao);
  // A core context cannot draw without a vertex array bound, so an empty one is bound from the
  // start.
  gl.BindVertexArray(c.vao = c.empty.vao);
  gl.CreateFramebuffers(2, c.blit_fbo);
  // GL starts from its own defaults, which the cache mirrors; the engine's
  // null states mean Direct3D's defaults, so those are applied once now.
  ApplyBlendState(DefaultBlend);
  ApplyDepthState();
  ApplyRaster(RasterDesc());
  CheckGl("Context set-up");
}

// Checks every unit, as one sampler may be bound to several at once.
void Unbind(const Sampler* s) {
  for (Int u = 0; u < MaxUnits; u++)
    if (Cache.samplers[u] == s) {
      Cache.samplers[u] = nullptr;
      gl.BindSampler(u, 0);
    }
}

// A view that is not part of the bound framebuffer leaves the current targets in place; only the
// cached framebuffers that use it are dropped.
void Unbind(const TargetView* view) {
  StateCache& c = Cache;
  for (TargetView*& t : c.targets)
    if (t == view) t = nullptr;
  ForgetTargets(view, nullptr);
  // With these fields empty, the next setTargets that names a view cannot match them and binds a
  // framebuffer again.
  if (!c.draw_fbo) {  // it was bound: the rest goes back on the next set
    std::memset(c.targets, 0, sizeof(c.targets));
    c.depth_target = nullptr;
  }
}

void Unbind(const DepthView* view) {
  StateCache& c = Cache;
  if (c.depth_target == view) c.depth_target = nullptr;
  ForgetTargets(nullptr, view);
  if (!c.draw_fbo) {
    std::memset(c.targets, 0, sizeof(c.targets));
    c.depth_target = nullptr;
  }
  if (c.depth_read_only || c.stencil_read_only) {
    c.depth_read_only = c.stencil_read_only = false;
    ApplyDepthState();
  }
}

// A released state object leaves its state in GL; only the cache forgets it,
// so that a new object at the same address is applied.
void Unbind(const BlendState* state) {
  // Null cannot serve as the forgotten mark because it stands for the default description: a
  // following setBlend with null would be skipped while GL still had the released state. An
  // address of -1 matches neither null nor a real object.
  if (Cache.blend_state == state) Cache.blend_state = reinterpret_cast<BlendState*>(-1);
}
// Unlike the other two, this one goes back to the defaults at once. ApplyDepthState reads through
// the cached pointer, also when called from setTargets, so the field must hold null or a living
// object. GL is touched only if the device still exists.
void Unbind(const DepthState* state) {
  if (Cache.depth_state == state) {
    Cache.depth_state = nullptr;
    if (created()) ApplyDepthState();
  }
}
void Unbind(const RasterState* state) {
  if (Cache.raster_state == state) Cache.raster_state = reinterpret_cast<RasterState*>(-1);
}

} // namespace ZR::Gpu
