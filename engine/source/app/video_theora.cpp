// Theora in Ogg: pages read from the file in 4,096-byte pieces by libogg,
// decoded by libtheora.

#include <ogg/ogg.h>
#include <theora/theoradec.h>

#include "app/video.h"

namespace ZR {

class Theora : public VideoCodec {
 public:
  ~Theora() override { release(); }

  // The usual start of a Theora stream: the beginning-of-stream pages come
  // first, one per logical stream; the first whose first packet is a Theora
  // header becomes the video, the others are dropped. Then packets are read
  // until the three headers are decoded, and the pages read with them are
  // queued.
  Bool create(Video& video) override {
    release();
    _started = true;
    ogg_sync_init(&_sync);
    th_info_init(&_info);
    th_comment_init(&_comment);
    File& f = video.file;

    for (Bool bos = true; bos;) {
      if (!feed(f)) break;
      while (ogg_sync_pageout(&_sync, &_page) > 0) {
        if (!ogg_page_bos(&_page)) {
          if (_headers) ogg_stream_pagein(&_stream, &_page);
          bos = false;
          break;
        }
        ogg_stream_state test;
        ogg_stream_init(&test, ogg_page_serialno(&_page));
        ogg_stream_pagein(&test, &_page);
        if (!_headers && ogg_stream_packetout(&test, &_packet) > 0 &&
            th_decode_headerin(&_info, &_comment, &_setup, &_packet) > 0) {
          _stream = test;  // the stream's state moves over whole
          _headers = 1;
        } else {
          ogg_stream_clear(&test);
        }
      }
    }
    if (!_headers) return false;

    while (_headers < 3) {
      Int r = ogg_stream_packetout(&_stream, &_packet);
      if (r < 0) return false;  // a gap in the header packets
      if (r > 0) {
        if (th_decode_headerin(&_info, &_comment, &_setup, &_packet) <= 0) return false;
        _headers++;
        continue;
      }
      if (ogg_sync_pageout(&_sync, &_page) > 0) ogg_stream_pagein(&_stream, &_page);
      else if (!feed(f)) return false;  // the file ended inside the headers
    }
    // The pages read along with the headers hold the first frames: a frame
    // is read only when the stream has no packet left, and by then the file
    // may have no more bytes to read.
    queuePages();
    if (!sane() || !(_decoder = th_decode_alloc(&_info, _setup))) return false;

    video.kind = VideoCodecKind::Theora;
    video.width = Int(_info.pic_width);
    video.height = Int(_info.pic_height);
    video.bit_rate = _info.target_bitrate >= 1 ? Int(_info.target_bitrate) : Int(_info.quality);
    video.frame_rate = _info.fps_denominator ? Flt(Dbl(_info.fps_numerator) / _info.fps_denominator) : 0;
    return true;
  }

  Int nextFrame(Video& video, Flt& time) override {
    if (!_decoder) return 0;
    while (ogg_stream_packetout(&_stream, &_packet) <= 0) {
      if (!feed(video.file)) return 2;
      queuePages();
    }
    ogg_int64_t granule = 0;
    if (th_decode_packetin(_decoder, &_packet, &granule) < 0) return 0;
    time = Flt(th_granule_time(_decoder, granule));
    return 1;
  }

  // The decoded buffer has the coded size; the picture region is cut out of
  // it, each chroma plane at the place and size scaled by its subsampling.
  void frameToImage(Video& video) override {
    if (!_decoder) return;
    th_ycbcr_buffer buf;
    if (th_decode_ycbcr_out(_decoder, buf) || buf[0].width <= 0 || buf[0].height <= 0) return;
    Int lw = buf[0].width, lh = buf[0].height, cw = buf[1].width, ch = buf[1].height;
    Int x = Int(_info.pic_x), y = Int(_info.pic_y), w = Int(_info.pic_width), h = Int(_info.pic_height);
    Int cx = x * cw / lw, cy = y * ch / lh;
    auto at = [](const th_img_plane& p, Int px, Int py) { return p.data + ptrdiff_t(py) * p.stride + px; };
    video.setPlanes(w, h, w * cw / lw, h * ch / lh, at(buf[0], x, y), at(buf[1], cx, cy), at(buf[2], cx, cy),
                    buf[0].stride, buf[1].stride, buf[2].stride);
  }

 private:
  Int _headers = 0;  // Theora header packets decoded (0..3)
  Bool _started = false;
  ogg_sync_state _sync = {};
  ogg_page _page = {};
  ogg_stream_state _stream = {};
  ogg_packet _packet = {};
  th_info _info = {};
  th_comment _comment = {};
  th_setup_info* _setup = nullptr;
  th_dec_ctx* _decoder = nullptr;

  // The next 4,096 bytes of the file into the sync state; false at its end.
  Bool feed(File& f) {
    char* buffer = ogg_sync_buffer(&_sync, 4096);
    Int got = buffer ? f.getUpTo(buffer, 4096) : 0;
    if (got <= 0) return false;
    ogg_sync_wrote(&_sync, got);
    return true;
  }

  // Every whole page the sync state holds into the video's stream.
  void queuePages() {
    while (ogg_sync_pageout(&_sync, &_page) > 0) ogg_stream_pagein(&_stream, &_page);
  }

  // The picture region must lie inside the coded frame, and the frame must
  // fit a texture: a damaged header can not make the decoder ask for more
  // memory than any video needs.
  Bool sane() const {
    const th_info& i = _info;
    return i.frame_width <= 16384 && i.frame_height <= 16384 && i.pic_width && i.pic_height &&
           i.pic_x + i.pic_width <= i.frame_width && i.pic_y + i.pic_height <= i.frame_height;
  }

  void release() {
    if (_decoder) th_decode_free(_decoder);
    _decoder = nullptr;
    if (_setup) th_setup_free(_setup);
    _setup = nullptr;
    if (!_started) return;
    if (_headers) ogg_stream_clear(&_stream);
    _headers = 0;
    th_comment_clear(&_comment);
    th_info_clear(&_info);
    ogg_sync_clear(&_sync);
    _started = false;
  }
};

VideoCodec* NewVideoCodecTheora() { return new Theora; }

} // namespace ZR
