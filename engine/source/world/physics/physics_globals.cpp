// The physics globals, in one place so that their order is fixed: at exit
// they go in reverse, the world first, then the bodies (releasing their
// meshes), the materials, and last the pool of meshes.

#include "world/physics/physics.h"
#include "core/global_order.h"

namespace ZR {

Memx<PhysMesh> PhysMeshes ZR_GLOBAL(PhysMeshes)(32);
Mutex PhysMeshesLock ZR_GLOBAL(PhysMeshes);
ZR_GLOBAL_MARK(PhysMeshes);

static Bool LoadMaterial(PhysicsMaterial& m, const Str& name) { return m.load(name); }
static Bool LoadBody(PhysBody& b, const Str& name) { return b.load(name); }

Cache<PhysicsMaterial> PhysicsMaterials ZR_GLOBAL(PhysicsMaterials)("Physics Material", 64, LoadMaterial);
ZR_GLOBAL_CACHE(PhysicsMaterials);
Cache<PhysBody> PhysBodies ZR_GLOBAL(PhysBodies)("PhysBody", 64, LoadBody);
ZR_GLOBAL_CACHE(PhysBodies);
ZR_CACHE_FRAME_UPDATE(PhysBodies);

PhysxClass Physx ZR_GLOBAL(Physics);
PhysicsClass Physics ZR_GLOBAL(Physics);
ZR_GLOBAL_MARK(Physics);

} // namespace ZR
