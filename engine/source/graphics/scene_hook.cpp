#include "graphics/scene_hook.h"

namespace ZR {

SceneHook SceneSeam;

} // namespace ZR
