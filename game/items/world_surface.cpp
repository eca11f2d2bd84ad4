#include "game/items/world_surface.h"

#include "game/client/asset_ids.h"
#include "mesh/material.h"
#include "renderer/water.h"
#include "world/content_lookup.h"

using namespace ZR;

void setFastGroundMaterials() {
  // Start-up found these; a miss is told once and that ground is walked at
  // the common pace.
  for (const UID& id : assetIds::fastGroundMaterials) {
    if (Material* m = Materials.get(id, nullptr, false)) m->user_type = fastGroundType;
    else TellMissingAsset("ground", Materials.typeName(), id.asFileName());
  }
}

void setWorldWater(WaterClass& water) {
  WaterMaterialPtr material;
  if (FindAsset(material, assetIds::waterMaterial, "water")) water.material = *material;
}
