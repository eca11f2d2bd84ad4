#include "game/items/world_surface.h"

#include "game/client/asset_ids.h"
#include "mesh/material.h"
#include "renderer/water.h"

using namespace ZR;

void setFastGroundMaterials() {
  for (const UID& id : assetIds::fastGroundMaterials) Materials.require(id, nullptr, false)->user_type = fastGroundType;
}

void setWorldWater(WaterClass& water) {
  WaterMaterialPtr material;
  material.require(assetIds::waterMaterial);
  water.material = *material;
}
