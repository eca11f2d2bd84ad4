// Meshes go into the archives with their drawable part as well as their
// geometry, as the mesh records hold them: a mesh loaded by the game then
// draws as it is, and only its techniques are chosen on load. The buffers
// are packed from the geometry on the GPU device, which the content tool
// makes headless (surfaceless EGL) when the process has none; the packing
// reads back the same bytes on every run.

#include "graphics/display.h"
#include "graphics/mesh_component.h"
#include "mesh/mesh.h"
#include "platform/gpu/gpu.h"
#include "tools/content/content.h"

namespace ZR::ContentTool {

Bool MeshBuffers(Mesh& mesh) {
  if (!Gpu::created() && Gpu::create(Gpu::DeviceDesc()) != Gpu::DeviceResult::Ok) return false;
  for (Int l = 0; l < mesh.levels(); l++)
    for (MeshPart& part : mesh.level(l).parts)
      if (part.base.vtx.elms() && !part.render.create(part.base, COMP_ALL, false, true)) return false;
  return true;
}

Bool MeshBuffers(MeshGroup& group) {
  for (Mesh& mesh : group.meshes)
    if (!MeshBuffers(mesh)) return false;
  return true;
}

namespace {
ShaderTech* NoTechnique(Int, const ShaderMaterials*, UInt, Int, Bool) { return nullptr; }
ForwardShaderSet* NoForwardSet(const ShaderMaterials*, UInt, Int, Bool) { return nullptr; }
BlendLightShaderSet* NoBlendLightSet(const ShaderMaterials*, UInt, Int, Bool) { return nullptr; }
} // namespace

DrawlessMeshes::DrawlessMeshes() {
  previous_[0] = reinterpret_cast<void (*)()>(Display.shaderCallback0());
  previous_[1] = reinterpret_cast<void (*)()>(Display.shaderCallback1());
  previous_[2] = reinterpret_cast<void (*)()>(Display.shaderCallback2());
  Display.shaderCallbacks(NoTechnique, NoForwardSet, NoBlendLightSet);
}

DrawlessMeshes::~DrawlessMeshes() {
  Display.shaderCallbacks(reinterpret_cast<DefaultShaderHook>(previous_[0]),
                          reinterpret_cast<ForwardShaderHook>(previous_[1]),
                          reinterpret_cast<BlendLightShaderHook>(previous_[2]));
}

} // namespace ZR::ContentTool
