// The physics globals, in one place so that their order is fixed: at exit
// they go in reverse, the world first, then the bodies (releasing their
// meshes), the materials, and last the pool of meshes.

#include "world/physics/physics.h"

namespace ZR {

Memx<PhysMesh> PhysMeshes(32);
Mutex PhysMeshesLock;

static Bool LoadMaterial(PhysicsMaterial& m, const Str& name) { return m.load(name); }
static Bool LoadBody(PhysBody& b, const Str& name) { return b.load(name); }

Cache<PhysicsMaterial> PhysicsMaterials("Physics Material", 32, LoadMaterial);
Cache<PhysBody> PhysBodies("PhysBody", 64, LoadBody);

PhysxClass Physx;
PhysicsClass Physics;

} // namespace ZR
