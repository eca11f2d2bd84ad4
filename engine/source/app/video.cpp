#include "app/video.h"

#include <cmath>
#include <cstring>

#include "app/video_seam.h"
#include "core/thread.h"
#include "core/uid.h"
#include "math/rect.h"

namespace ZR {

VideoImageHooks VideoImageHook;
VideoDrawHooks VideoDrawHook;

/******************************************************************************/
// Life

Video& Video::del() {
  end();
  for (Image** image : {&_y, &_u, &_v, &_rgba}) {
    if (*image && VideoImageHook.deleteImage) VideoImageHook.deleteImage(*image);
    *image = nullptr;
  }
  kind = VideoCodecKind::None;
  loop = rgba = false;
  width = height = bit_rate = 0;
  time = time_offset = frame_rate = 0;
  return *this;
}

Bool Video::create(const Str& name, Bool loop, Bool rgba) {
  del();
  if (!name.is()) return true;
  if (!file.readTry(name())) {
    del();
    return false;
  }
  VideoCodec* codec = NewVideoCodecVP();
  if (!codec->create(*this)) {
    delete codec;
    codec = NewVideoCodecTheora();
    if (!file.pos(0) || !codec->create(*this)) {
      delete codec;
      del();
      return false;
    }
  }
  _codec = codec;
  this->loop = loop;
  this->rgba = rgba;
  return true;
}

Bool Video::create(const UID& id, Bool loop, Bool rgba) {
  return create(id.valid() ? id.asFileName() : Str(), loop, rgba);
}

// The decoder is gone and the file closed; the images keep the last frame.
void Video::end() {
  delete _codec;
  _codec = nullptr;
  file.del();
}

/******************************************************************************/
// Playback

// One frame on: 1 decoded, 2 decoded after starting again, 0 the video
// ended or failed (the decoder is left for the caller to show its last
// frame). At the end of a looping video the decoder starts again from the
// file's start, and the new pass begins where the last one ended: every
// codec's frame time marks the end of its frame, so the last frame's time is
// the length of the pass.
Int Video::nextFrame() {
  Flt t;
  Int r = _codec->nextFrame(*this, t);
  Bool restarted = false;
  if (r == 2 && loop && file.pos(0)) {
    time_offset = time;
    restarted = true;
    r = _codec->create(*this) ? _codec->nextFrame(*this, t) : 0;
  }
  if (r != 1) return 0;
  time = time_offset + t;
  return restarted ? 2 : 1;
}

Bool Video::update(Flt t) {
  if (!_codec) return false;
  if (t < time) return true;  // the current frame still stands
  for (Int decoded = 0;; decoded++) {
    Flt offset = time_offset;
    Int r = nextFrame();
    if (!r) {
      // The end: a frame decoded on the way there is still shown.
      if (decoded) _codec->frameToImage(*this);
      end();
      return decoded > 0;
    }
    if (r == 2) {
      // A new pass. A pass that does not move the time on would repeat for
      // ever: show what there is. Every pass is the same, so the whole passes
      // that end before t are stepped over instead of decoded: a very short
      // video (or one whose times are tiny) would take millions of passes.
      Dbl length = Dbl(time_offset) - offset;
      if (!(length > 0)) break;
      Dbl passes = std::floor((Dbl(t) - time) / length);
      if (passes >= 1) {
        time_offset = Flt(time_offset + passes * length);
        time = Flt(time + passes * length);
      }
    }
    if (time > t) break;
  }
  _codec->frameToImage(*this);
  return true;
}

/******************************************************************************/
// Images

// One plane into its image: made on first use, (re)created at a new size,
// then written row by row (from the last row to the first).
static Bool Upload(Image*& image, Int w, Int h, CPtr plane, Int pitch) {
  const VideoImageHooks& hook = VideoImageHook;
  if (!hook.newImage || !hook.size || !hook.createPlane || !hook.lockWrite || !hook.unlock) return false;
  if (!image && !(image = hook.newImage())) return false;
  IntVec2 size = hook.size(*image);
  if ((size.x != w || size.y != h) && !hook.createPlane(*image, w, h)) return false;
  Int dest_pitch;
  Byte* dest = hook.lockWrite(*image, dest_pitch);
  if (!dest) return false;
  const Byte* src = static_cast<const Byte*>(plane);
  for (Int y = h - 1; y >= 0; y--)
    std::memcpy(dest + ptrdiff_t(y) * dest_pitch, src + ptrdiff_t(y) * pitch, size_t(w));
  hook.unlock(*image);
  return true;
}

Bool Video::setPlanes(Int w, Int h, Int chroma_w, Int chroma_h, CPtr y, CPtr u, CPtr v, Int y_pitch, Int u_pitch,
                      Int v_pitch) {
  if (!Upload(_y, w, h, y, y_pitch) || !Upload(_u, chroma_w, chroma_h, u, u_pitch) ||
      !Upload(_v, chroma_w, chroma_h, v, v_pitch))
    return false;

  // The conversion into the RGBA image needs the renderer's targets.
  const VideoImageHooks& images = VideoImageHook;
  const VideoDrawHooks& d = VideoDrawHook;
  if (rgba && images.hasTexture && images.hasTexture(*_y) && images.createTarget && d.getTargets && d.setTargets) {
    if (!_rgba && !(_rgba = images.newImage())) return false;
    IntVec2 size = images.size(*_rgba);
    if (size.x != w || size.y != h) images.createTarget(*_rgba, w, h);
    MutexLocker lock(DisplayLock);
    Image* saved[5] = {};
    d.getTargets(saved);
    d.setTargets(_rgba, nullptr, nullptr, nullptr, nullptr, false, false);
    Int alpha = d.alpha ? d.alpha(0) : 0;
    Vec2 ext = d.screenExtents ? d.screenExtents() : Vec2(1, 1);
    draw(Rect(-ext.x, -ext.y, ext.x, ext.y));
    if (d.alpha) d.alpha(alpha);
    d.setTargets(saved[0], saved[1], saved[2], saved[3], saved[4], true, false);
  }
  return true;
}

/******************************************************************************/
// Drawing

void Video::drawPlanes(const Rect* rect, Int fit_mode) const {
  if (!_y || !VideoImageHook.size || VideoImageHook.size(*_y).x <= 0) return;
  const VideoDrawHooks& d = VideoDrawHook;
  if (d.shaderImage) {
    d.shaderImage("Col1", _u);
    d.shaderImage("Col2", _v);
  }
  if (d.materialClear) d.materialClear();
  if (d.getTech && d.batcherShader) d.batcherShader(d.getTech("YUV"));
  if (rect) {
    if (d.drawImage) d.drawImage(*_y, *rect);
  } else if (d.drawImageFullScreen) {
    d.drawImageFullScreen(*_y, fit_mode, 0);
  }
  if (d.batcherClear) d.batcherClear();
}

void Video::draw(const Rect& rect) const { drawPlanes(&rect, 0); }
void Video::drawFullScreen(Int fit_mode) const { drawPlanes(nullptr, fit_mode); }

} // namespace ZR
