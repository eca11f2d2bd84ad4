#pragma once
// Sampler states and the fixed set the engine draws with.
//
// Each stage has sampler slots as Direct3D has them; a texture is read
// through the sampler of the slot its code names (the code's "//samplers"
// line). The GPU binds a sampler per texture unit, so binding a sampler to a
// stage's slot only records it; each unit that reads with that slot then
// gets it through a per-unit cache, at once for the technique in use and at
// the next bind for any other.
//
// The set is made by `InitSamplers` at display start-up. `SamplerDefault`
// follows the display's texture filtering, mip filtering and minimum mip
// level: `CreateSamplerDefault` remakes it when one of them changes.

#include "core/types.h"
#include "platform/gpu/gpu.h"

namespace ZR {

struct SamplerState {
  Gpu::Sampler* state = nullptr;

  SamplerState() = default;
  ~SamplerState() { del(); }
  SamplerState(const SamplerState&) = delete;
  SamplerState& operator=(const SamplerState&) = delete;

  // Fatal with the description when the GPU refuses; the old state goes first.
  void create(const Gpu::SamplerDesc& desc);
  void del();

  // This state for the slot of one stage.
  void setVS(Int slot) const;
  void setHS(Int slot) const;
  void setDS(Int slot) const;
  void setPS(Int slot) const;
};

extern SamplerState SamplerPoint, SamplerLinearWrap, SamplerLinearWCC, SamplerLinearCWC, SamplerLinearWCW,
    SamplerLinearClamp, SamplerShadowMap, SamplerLinearClampBias, SamplerDefault;

// The fatal text of a refused sampler.
Str8 SamplerFailureText(const Gpu::SamplerDesc& desc);

void InitSamplers();          // the set, SamplerDefault and SamplerLinearClampBias last
void ShutSamplers();          // releases the set
void CreateSamplerDefault();  // from the display's settings; only while the device exists
void CreateSamplerBias();     // SamplerLinearClampBias from the display's texture bias; the same

// The display state's sampler bindings: slot 0 of the vertex, hull and
// domain stages the wrapping sampler, slot 1 of every stage the point one,
// pixel slots 2..5 the wrapping, WCW, shadow-map and clamping ones. Pixel
// slot 0 is the state's own choice (`PixelSampler0`).
void RestoreSamplers();
void PixelSampler0(Bool clamp);  // SamplerLinearClamp, else SamplerDefault

// The sampler state recorded for a stage's slot (null: none).
const SamplerState* StageSampler(Int stage, Int slot);

} // namespace ZR
