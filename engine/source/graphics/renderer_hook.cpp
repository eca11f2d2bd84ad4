#include "graphics/renderer_hook.h"

namespace ZR {

RendererHook RendererSeam;

} // namespace ZR
