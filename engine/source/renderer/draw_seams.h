#pragma once
// The seams through which libraries below the renderer draw: the software
// mouse cursor's image (app/mouse.h `CursorImageHook`) and a video's frames
// and their conversion to RGBA in the renderer's targets (app/video_seam.h
// `VideoDrawHook`). The renderer's constructor fills them; tests that empty
// the hooks fill them again with `InstallDrawSeams`.

namespace ZR {

void InstallDrawSeams();

} // namespace ZR
