/*
 * Builds the engine's shared sampler states and puts them into the shader stages' slots.
 * InitSamplers fills descriptions through Desc and hands them to SamplerState::create, which makes
 * the GPU object; two states also depend on display settings and have creation functions of their
 * own, so they can be rebuilt alone. Binding goes through BindStageSampler, with stages numbered 0
 * vertex, 1 hull, 2 domain and 3 pixel. RestoreSamplers sets the standard slots and needs the
 * states created first; ShutSamplers releases them.
 */
#include "graphics/sampler.h"
#include "core/global_order.h"

#include <cstdio>

#include "core/exit.h"
#include "core/log.h"
#include "core/str.h"
#include "core/thread.h"
#include "graphics/display.h"
#include "graphics/shader_bind.h"

namespace ZR {

SamplerState SamplerPoint ZR_GLOBAL(Samplers), SamplerLinearWrap ZR_GLOBAL(Samplers),
    SamplerLinearWCC ZR_GLOBAL(Samplers), SamplerLinearCWC ZR_GLOBAL(Samplers), SamplerLinearWCW ZR_GLOBAL(Samplers),
    SamplerLinearClamp ZR_GLOBAL(Samplers), SamplerShadowMap ZR_GLOBAL(Samplers),
    SamplerLinearClampBias ZR_GLOBAL(Samplers), SamplerDefault ZR_GLOBAL(Samplers);
ZR_GLOBAL_MARK(Samplers);

Str8 SamplerFailureText(const Gpu::SamplerDesc& d) {
  char text[512];
  std::snprintf(text, sizeof(text),
                "Can't create Sampler State\nFilter: %d\nAddress: %d,%d,%d\nMipLODBias: %.3f\nAnisotropy: %u\n"
                "ComparisonFunc: %d\nMinMaxLOD: %.3f,%.3f",
                Int(d.filter), Int(d.address_u), Int(d.address_v), Int(d.address_w), Dbl(d.mip_lod_bias),
                d.max_anisotropy, Int(d.comparison), Dbl(d.min_lod), Dbl(d.max_lod));
  return Str8(text);
}

// Replaces the GPU object inside the same SamplerState, so pointers to the state stay valid across
// a rebuild. Holds DisplayLock throughout.
void SamplerState::create(const Gpu::SamplerDesc& desc) {
  MutexLocker lock(DisplayLock);
  ForgetSampler(this);
  Gpu::release(state);
  state = Display.created() ? Gpu::createSampler(desc) : nullptr;
  // Without a created display the state is null here as well, so calling create too early is
  // fatal, not ignored.
  if (!state) Exit(SamplerFailureText(desc)());
  // Slots that hold this state rebind the new object.
  for (Int stage = 0; stage < 4; stage++)
    for (Int slot = 0; slot < 16; slot++)
      if (StageSampler(stage, slot) == this) BindStageSampler(stage, slot, this);
}

void SamplerState::del() {
  if (!state) return;
  MutexLocker lock(DisplayLock);
  ForgetSampler(this);
  Gpu::release(state);
}

void SamplerState::setVS(Int slot) const { BindStageSampler(0, slot, this); }
void SamplerState::setHS(Int slot) const { BindStageSampler(1, slot, this); }
void SamplerState::setDS(Int slot) const { BindStageSampler(2, slot, this); }
void SamplerState::setPS(Int slot) const { BindStageSampler(3, slot, this); }

// Base description: no bias, no comparison and no upper mip limit (max_lod is the largest float).
// Callers override single fields afterwards.
static Gpu::SamplerDesc Desc(UInt filter, Byte u, Byte v, Byte w) {
  Gpu::SamplerDesc d;
  d.filter = filter;
  d.address_u = u;
  d.address_v = v;
  d.address_w = w;
  d.mip_lod_bias = 0;
  d.max_anisotropy = 1;
  d.comparison = Gpu::CMP_NEVER;
  d.min_lod = 0;
  d.max_lod = 3.4028235e38f;
  return d;
}

void InitSamplers() {
  if (LogInit) LogLine(u"InitSamplers");
  using namespace Gpu;
  const UInt linear = FILTER_MIN_MAG_MIP_LINEAR;
  SamplerPoint.create(Desc(FILTER_MIN_MAG_MIP_POINT, ADDRESS_CLAMP, ADDRESS_CLAMP, ADDRESS_CLAMP));
  SamplerLinearWrap.create(Desc(linear, ADDRESS_WRAP, ADDRESS_WRAP, ADDRESS_WRAP));
  SamplerLinearWCC.create(Desc(linear, ADDRESS_WRAP, ADDRESS_CLAMP, ADDRESS_CLAMP));
  SamplerLinearCWC.create(Desc(linear, ADDRESS_CLAMP, ADDRESS_WRAP, ADDRESS_CLAMP));
  SamplerLinearWCW.create(Desc(linear, ADDRESS_WRAP, ADDRESS_CLAMP, ADDRESS_WRAP));
  SamplerLinearClamp.create(Desc(linear, ADDRESS_CLAMP, ADDRESS_CLAMP, ADDRESS_CLAMP));
  SamplerDesc shadow = Desc(FILTER_COMPARISON | FILTER_MIN_MAG_LINEAR_MIP_POINT, ADDRESS_CLAMP, ADDRESS_CLAMP, ADDRESS_CLAMP);
  // A comparison filter needs a real test in place of Desc's CMP_NEVER: a sample passes when the
  // reference depth is less than the stored one.
  shadow.comparison = CMP_LESS;
  SamplerShadowMap.create(shadow);
  CreateSamplerDefault();
  CreateSamplerBias();
}

void ShutSamplers() {
  for (SamplerState* s : {&SamplerPoint, &SamplerLinearWrap, &SamplerLinearWCC, &SamplerLinearCWC, &SamplerLinearWCW,
                          &SamplerLinearClamp, &SamplerShadowMap, &SamplerLinearClampBias, &SamplerDefault})
    s->del();
}

// Reads the display's texture settings at the time of the call, so a changed setting takes effect
// only when this runs again.
void CreateSamplerDefault() {
  if (!Display.created()) return;
  using namespace Gpu;
  Byte f = Display.texFilter();
  Bool mip = Display.texMipFilter();
  UInt filter = f == 0   ? (mip ? FILTER_MIN_LINEAR_MAG_MIP_POINT : FILTER_MIN_LINEAR_MAG_POINT_MIP_LINEAR)
                : f == 1 ? (mip ? FILTER_MIN_MAG_MIP_LINEAR : FILTER_MIN_MAG_LINEAR_MIP_POINT)
                         : FILTER_ANISOTROPIC;
  SamplerDesc d = Desc(filter, ADDRESS_WRAP, ADDRESS_WRAP, ADDRESS_WRAP);
  // Filter settings 0 and 1 both give 1; a setting of 8 gives 8.
  d.max_anisotropy = UInt(Mid<Int>(f, 1, 16));
  d.min_lod = Display.texMipMin();
  SamplerDefault.create(d);
}

void CreateSamplerBias() {
  if (!Display.created()) return;
  using namespace Gpu;
  SamplerDesc bias = Desc(FILTER_MIN_MAG_MIP_LINEAR, ADDRESS_CLAMP, ADDRESS_CLAMP, ADDRESS_CLAMP);
  // The sign flips: a setting of 0.5 becomes a bias of -0.5, which picks more detailed mips.
  bias.mip_lod_bias = -Display.texBias();
  SamplerLinearClampBias.create(bias);
}

void RestoreSamplers() {
  for (Int stage = 0; stage < 3; stage++) BindStageSampler(stage, 0, &SamplerLinearWrap);
  for (Int stage = 0; stage < 4; stage++) BindStageSampler(stage, 1, &SamplerPoint);
  // The loop above left out pixel slot 0, which clamps where the other stages wrap.
  SamplerLinearClamp.setPS(0);
  SamplerLinearWrap.setPS(2);
  SamplerLinearWCW.setPS(3);
  SamplerShadowMap.setPS(4);
  SamplerLinearClamp.setPS(5);
}

void PixelSampler0(Bool clamp) { (clamp ? SamplerLinearClamp : SamplerDefault).setPS(0); }

} // namespace ZR
