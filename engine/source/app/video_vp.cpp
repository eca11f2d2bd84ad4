// VP9 in WebM: frames read by our WebmReader, decoded by libvpx.

#include <vpx/vp8dx.h>
#include <vpx/vpx_decoder.h>

#include "app/video.h"
#include "app/webm_reader.h"
#include "core/process.h"

namespace ZR {

class VP : public VideoCodec {
 public:
  ~VP() override { release(); }

  Bool create(Video& video) override {
    release();
    if (!_webm.open(video.file) || Compare(_webm.codecId(), "V_VP9", true) != 0) return false;
    Flt fps;
    if (!_webm.guessFrameRate(fps)) return false;
    vpx_codec_dec_cfg_t cfg = {};
    cfg.threads = UInt(Min(CPU.cores(), 2));
    cfg.w = UInt(_webm.width());
    cfg.h = UInt(_webm.height());
    if (vpx_codec_dec_init(&_decoder, vpx_codec_vp9_dx(), &cfg, 0) != VPX_CODEC_OK) return false;
    _ready = true;
    video.kind = VideoCodecKind::VP;
    video.width = _webm.width();
    video.height = _webm.height();
    video.bit_rate = 0;
    video.frame_rate = fps;
    return true;
  }

  Int nextFrame(Video& video, Flt& time) override {
    if (!_ready) return 0;
    Int r = _webm.readFrame();
    if (r != 1) return r;
    if (vpx_codec_decode(&_decoder, _webm.frameData(), UInt(_webm.frameSize()), nullptr, 0) != VPX_CODEC_OK) {
      release();
      return 0;
    }
    // A block's time stamp is when its frame starts; the frame's time here
    // is when it ends (one frame at the frame rate later), as with Theora: a
    // frame is then shown from the end of the one before, and the first is
    // shown from the start.
    time = Flt(_webm.frameTime() + (video.frame_rate > 0 ? 1.0 / video.frame_rate : 0.0));
    return 1;
  }

  // The decoder's next output image, in 4:2:0: chroma planes of half the
  // picture size, rounded up.
  void frameToImage(Video& video) override {
    if (!_ready) return;
    vpx_codec_iter_t iter = nullptr;
    const vpx_image_t* img = vpx_codec_get_frame(&_decoder, &iter);
    if (!img) return;
    Int w = Int(img->d_w), h = Int(img->d_h);
    video.setPlanes(w, h, (w + 1) / 2, (h + 1) / 2, img->planes[0], img->planes[1], img->planes[2], img->stride[0],
                    img->stride[1], img->stride[2]);
  }

 private:
  Bool _ready = false;
  WebmReader _webm;
  vpx_codec_ctx_t _decoder = {};

  void release() {
    if (_ready) vpx_codec_destroy(&_decoder);
    _ready = false;
  }
};

VideoCodec* NewVideoCodecVP() { return new VP; }

} // namespace ZR
