#pragma once
// The shader runtime's bind caches: per stage, the view last bound to each
// texture slot and the buffer last bound to each constant-buffer slot, and
// beside them the pipeline, the topology and the sampler of every texture
// unit. A bind equal to the cached value reaches no GPU call. Everything
// that binds these goes through here; code that binds behind the caches'
// back calls `ResetBindCaches`, and a freed view or buffer is dropped with
// `ForgetBoundView` or `ForgetBoundBuffer` so that a new one at the same
// address is bound again.

#include "core/types.h"
#include "platform/gpu/gpu.h"

namespace ZR {

struct SamplerState;
struct ShaderTech;

void ResetBindCaches();  // every entry unknown: the next bind of each reaches the GPU
void ForgetBoundView(Gpu::ShaderView* view);  // null does nothing
void ForgetBoundBuffer(Gpu::Buffer* buffer);  // null does nothing
// Whether the cache holds buffer for the slot: binding it again would make
// no GPU call.
Bool UniformBufferBound(Int stage, Int slot, const Gpu::Buffer* buffer);

void SetTopology(Gpu::Topology topology);
void SetPipeline(Gpu::Pipeline* pipeline);
void SetUniformBuffer(Int stage, Int slot, Gpu::Buffer* buffer);
void SetTextureView(Int stage, Int slot, Gpu::ShaderView* view);

// The sampler of a stage's slot; units of the technique in use that read
// with that slot get it at once.
void BindStageSampler(Int stage, Int slot, const SamplerState* sampler);
void ForgetSampler(const SamplerState* sampler);  // its GPU object is about to change

ShaderTech* CurrentTech();  // the technique of the last bind, null after a reset
void RestoreImages();       // the current technique's pixel images again (display-state restore)

} // namespace ZR
