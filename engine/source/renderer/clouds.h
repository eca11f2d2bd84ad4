#pragma once
// Clouds: up to four scrolling cloud layers, each an image with its own
// colour, scale, offset and drift, drawn together in one pass on the inside
// of a dome around the camera after the sky ("Layered Clouds" shaders); and
// beside them a volumetric cloud image drawn at reduced resolution and laid
// over the colour, which also casts its shadow into the cloud-shadow map of
// the directional light ("Volumetric Clouds").
//
// The zone's environment sets the layers, the game's in-world update
// scrolls them (`update`, once a frame), the frame draws them after the sky
// unless it renders the mirrored view. The offsets keep growing; they are
// not wrapped.

#include "graphics/main_shader.h"
#include "image/image.h"
#include "math/color.h"
#include "mesh/mesh_render.h"

namespace ZR {

struct CloudLayer {
  Color color{255, 255, 255, 255};
  Flt scale = 0;
  Vec2 position{0, 0};  // the texture offset
  Vec2 velocity{0, 0};  // offset change per second
  ImagePtr image;
};

// Drawn only with a created cloud image; what sets the images and the
// values is the caller's (the shader gives them their meaning).
struct VolumetricClouds {
  Byte resShift = 1;  // the small target as a right shift of the screen, used up to 2
  const Image* image = nullptr;   // the cloud image (not owned)
  const Image* detail = nullptr;  // the detail image (not owned)
  Flt values[7] = {3.0f, 0.5f, 0.25f, 0.03f, 0.77f, 0, 0};
  Vec color{0.38f, 0.38f, 0.38f}, color2{0.7f, 0.7f, 0.7f};

  void draw();     // into the colour target, through a small target
  void drawMap();  // the clouds' shadow into the bound cloud-shadow map
  // "Cloud": 18 values; the last four only the map technique reads.
  void setParams(const Vec4& map_values);
};

class LayeredCloudsClass {
 public:
  CloudLayer layers[4];
  Bool soft = false;     // the soft-edged techniques while the frame has a linear depth
  Byte layerCount = 0;   // 0..4
  Flt scaleY = 0;        // the value last sent to "LCScaleY"
  Flt maskContrast = 0;  // the value last sent to "LCMaskContrast"
  MeshRender dome;
  VolumetricClouds volumetric;
  LayeredCloudsShaders shaders;

  void create();  // the default layers, soft, the values sent, the dome built
  void del();
  void set(Byte layers, const ImagePtr& image);  // count min(layers, 4); a given image to each of them
  void setScaleY(Flt scale);           // 1..2
  void setMaskContrast(Flt contrast);  // at least 1: (c, 0.5 - 0.5 c)
  void update();                       // each shown layer's offset moves by its velocity x the frame step

  Bool layersShown() const { return layerCount > 0; }
  void setShaderParams();  // "CL[0]".."CL[3]" and the images "Col".."Col3" (also for the sky's cloud techniques)
  void draw();             // the frame's clouds, after the sky
  void drawLayers();
  // The technique drawLayers uses: "Clouds" + count + B (soft, with a
  // linear depth) + M (the sun's rays read a mask); null without layers.
  ShaderTech* layersTech();
};
extern LayeredCloudsClass LayeredClouds;

// The layers' dome: the faces of a ball of radius 1, seen from inside, that
// reach above the horizon.
void CloudDome(MeshBase& dome);

// The clouds' shadow for the directional light's shadow maps: how much
// they cast (0 without a volumetric cloud image), and their shadow drawn
// into the cloud-shadow map's tile of a cascade.
Flt CloudShadowAmount();
void DrawCloudShadow(Int tile, const Matrix& light_matrix);

} // namespace ZR
