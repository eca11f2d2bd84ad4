/*
 * Draws moving test pictures and encodes them as VP8 or VP9 in WebM, or as Theora in Ogg.
 * EncodeVpx returns packets numbered by frame index, which EncodeWebm turns into times for
 * WebmWriter; EncodeOggTheora places each picture in a larger padded frame and writes pages
 * itself. Both encoders take their dimensions from the first frame, so all frames must share its
 * size.
 */
#include "tools/webm/video_encoder.h"

#include <ogg/ogg.h>
#include <theora/theoraenc.h>
#include <vpx/vp8cx.h>
#include <vpx/vpx_encoder.h>

#include <cstring>

#include "tools/webm/webm_writer.h"

namespace ZR {

YuvFrame PatternFrame(Int w, Int h, Int index) {
  YuvFrame f;
  f.w = w;
  f.h = h;
  f.y.resize(size_t(w) * h);
  f.u.resize(size_t(f.chromaW()) * f.chromaH());
  f.v.resize(f.u.size());
  // The square's side is a quarter of the shorter edge, at least 2. It moves 7 right and 3 down
  // per frame and wraps: at 64x48 the side is 12, and frame 10 puts it at x = 70 % 52 = 18, y =
  // 30. The inner Max avoids a modulo by zero when the square fills the picture.
  Int sq = Max(2, Min(w, h) / 4), sx = (index * 7) % Max(1, w - sq), sy = (index * 3) % Max(1, h - sq);
  for (Int y = 0; y < h; y++)
    for (Int x = 0; x < w; x++) {
      Bool in = x >= sx && x < sx + sq && y >= sy && y < sy + sq;
      // The background stays within 16 to 215, so the square at 235 stands out everywhere.
      f.y[size_t(y) * w + x] = in ? Byte(235) : Byte(16 + (x * 2 + y + index * 5) % 200);
    }
  for (Int y = 0; y < f.chromaH(); y++)
    for (Int x = 0; x < f.chromaW(); x++) {
      f.u[size_t(y) * f.chromaW() + x] = Byte(64 + (x * 3 + index * 4) % 128);
      f.v[size_t(y) * f.chromaW() + x] = Byte(64 + (y * 3 + index * 2) % 128);
    }
  return f;
}

std::vector<YuvFrame> PatternFrames(Int w, Int h, Int count) {
  std::vector<YuvFrame> frames;
  for (Int i = 0; i < count; i++) frames.push_back(PatternFrame(w, h, i));
  return frames;
}

/******************************************************************************/
// VP8 and VP9

static void CopyPlane(Byte* dest, Int dest_pitch, const Byte* src, Int w, Int h) {
  // Source rows are packed, while the encoder's image may have a wider pitch, so one copy of the
  // whole plane would shear it.
  for (Int y = 0; y < h; y++) std::memcpy(dest + ptrdiff_t(y) * dest_pitch, src + ptrdiff_t(y) * w, size_t(w));
}

// Failure to configure or start the encoder gives an empty list, as does an empty input.
std::vector<VpxPacket> EncodeVpx(const std::vector<YuvFrame>& frames, Bool vp9, Bool lossless) {
  std::vector<VpxPacket> packets;
  if (frames.empty()) return packets;
  vpx_codec_iface_t* iface = vp9 ? vpx_codec_vp9_cx() : vpx_codec_vp8_cx();
  vpx_codec_enc_cfg_t cfg;
  if (vpx_codec_enc_config_default(iface, &cfg, 0)) return packets;
  Int w = frames[0].w, h = frames[0].h;
  cfg.g_w = UInt(w);
  cfg.g_h = UInt(h);
  cfg.g_timebase = {1, 30};
  cfg.g_lag_in_frames = 0;  // every frame comes out at once, shown: no hidden reference frames
  cfg.g_threads = 1;
  cfg.kf_max_dist = 30;
  // Constant quality mode, so no bitrate target governs the packets.
  cfg.rc_end_usage = VPX_Q;
  vpx_codec_ctx_t ctx;
  if (vpx_codec_enc_init(&ctx, iface, &cfg, 0)) return packets;
  vpx_codec_control(&ctx, VP8E_SET_CPUUSED, 8);
  if (vp9 && lossless) vpx_codec_control(&ctx, VP9E_SET_LOSSLESS, 1);
  vpx_image_t img;
  vpx_img_alloc(&img, VPX_IMG_FMT_I420, UInt(w), UInt(h), 16);
  // One encode call may leave several packets, so the iterator runs until null; statistics and
  // other kinds are skipped. The data belongs to the codec and lasts only until its next call,
  // hence the copy.
  auto drain = [&] {
    vpx_codec_iter_t iter = nullptr;
    while (const vpx_codec_cx_pkt_t* pkt = vpx_codec_get_cx_data(&ctx, &iter)) {
      if (pkt->kind != VPX_CODEC_CX_FRAME_PKT) continue;
      const Byte* d = static_cast<const Byte*>(pkt->data.frame.buf);
      packets.push_back({std::vector<Byte>(d, d + pkt->data.frame.sz), Long(pkt->data.frame.pts),
                         (pkt->data.frame.flags & VPX_FRAME_IS_KEY) != 0});
    }
  };
  for (size_t i = 0; i < frames.size(); i++) {
    const YuvFrame& f = frames[i];
    CopyPlane(img.planes[0], img.stride[0], f.y.data(), f.w, f.h);
    CopyPlane(img.planes[1], img.stride[1], f.u.data(), f.chromaW(), f.chromaH());
    CopyPlane(img.planes[2], img.stride[2], f.v.data(), f.chromaW(), f.chromaH());
    // The frame's index is its timestamp and its duration is 1, so EncodeWebm can apply any frame
    // rate later.
    vpx_codec_encode(&ctx, &img, vpx_codec_pts_t(i), 1, 0, VPX_DL_GOOD_QUALITY);
    drain();
  }
  vpx_codec_encode(&ctx, nullptr, 0, 1, 0, VPX_DL_GOOD_QUALITY);  // flush
  drain();
  vpx_img_free(&img);
  vpx_codec_destroy(&ctx);
  return packets;
}

std::vector<Byte> EncodeWebm(const std::vector<YuvFrame>& frames, Int fps, Bool vp9, Bool lossless) {
  WebmWriter w;
  w.addTrack(1, 1, vp9 ? "V_VP9" : "V_VP8", frames.empty() ? 0 : frames[0].w, frames.empty() ? 0 : frames[0].h);
  // Nanoseconds, computed from the index each time so rounding doesn't build up: at 30 fps frame 1
  // is at 33333333 and frame 3 at exactly 100000000.
  for (const VpxPacket& p : EncodeVpx(frames, vp9, lossless))
    w.addFrame(1, p.pts * 1000000000 / fps, p.data.data(), Int(p.data.size()), p.key);
  return w.finish();
}

/******************************************************************************/
// Theora in Ogg

static void Append(std::vector<Byte>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

std::vector<Byte> EncodeOggTheora(const std::vector<YuvFrame>& frames, Int fps, const TheoraLayout& layout) {
  std::vector<Byte> out;
  if (frames.empty()) return out;
  Int w = frames[0].w, h = frames[0].h;
  th_info info;
  th_info_init(&info);
  // Theora frames are multiples of 16 in both directions: a width of 100 with pic_x 4 gives 119 &
  // ~15 = 112. The true picture size and offset are stated separately, so players crop the rest.
  info.frame_width = UInt((w + layout.pic_x + layout.extra_w + 15) & ~15);
  info.frame_height = UInt((h + layout.pic_y + layout.extra_h + 15) & ~15);
  info.pic_width = UInt(w);
  info.pic_height = UInt(h);
  info.pic_x = UInt(layout.pic_x);
  info.pic_y = UInt(layout.pic_y);
  info.colorspace = TH_CS_UNSPECIFIED;
  info.pixel_fmt = TH_PF_420;
  info.quality = 63;
  info.target_bitrate = 0;
  info.fps_numerator = UInt(fps);
  info.fps_denominator = 1;
  th_enc_ctx* enc = th_encode_alloc(&info);
  if (!enc) return out;

  ogg_page page;
  if (layout.other_stream_first) {
    // A logical stream of another kind: its first packet is not a Theora header.
    ogg_stream_state other;
    ogg_stream_init(&other, 7);
    static unsigned char text[] = "\x01other stream";
    ogg_packet op{};
    op.packet = text;
    // Leaves out the string literal's closing zero.
    op.bytes = sizeof(text) - 1;
    op.b_o_s = 1;
    op.e_o_s = 1;
    ogg_stream_packetin(&other, &op);
    while (ogg_stream_flush(&other, &page)) Append(out, page);
    ogg_stream_clear(&other);
  }

  ogg_stream_state os;
  ogg_stream_init(&os, 1234);
  th_comment comment;
  th_comment_init(&comment);
  ogg_packet op;
  // The first header alone on the beginning-of-stream page, then the others.
  for (Int n = 0; th_encode_flushheader(enc, &comment, &op) > 0; n++) {
    ogg_stream_packetin(&os, &op);
    if (n == 0)
      while (ogg_stream_flush(&os, &page)) Append(out, page);
  }
  while (ogg_stream_flush(&os, &page)) Append(out, page);

  Int fw = Int(info.frame_width), fh = Int(info.frame_height), cw = fw / 2, ch = fh / 2;
  // Black in video range, 16 for luma and 128 for chroma. The planes are kept across frames and
  // only the picture area is overwritten, so the border stays black.
  std::vector<Byte> y(size_t(fw) * fh, 16), u(size_t(cw) * ch, 128), v(u.size(), 128);
  for (size_t i = 0; i < frames.size(); i++) {
    const YuvFrame& f = frames[i];
    for (Int r = 0; r < f.h; r++)
      std::memcpy(&y[size_t(layout.pic_y + r) * fw + layout.pic_x], &f.y[size_t(r) * f.w], size_t(f.w));
    for (Int r = 0; r < f.chromaH(); r++) {
      // Chroma has half the resolution, so a pic_x of 6 starts at column 3.
      size_t at = size_t(layout.pic_y / 2 + r) * cw + layout.pic_x / 2;
      std::memcpy(&u[at], &f.u[size_t(r) * f.chromaW()], size_t(f.chromaW()));
      std::memcpy(&v[at], &f.v[size_t(r) * f.chromaW()], size_t(f.chromaW()));
    }
    th_ycbcr_buffer buf;
    buf[0] = {fw, fh, fw, y.data()};
    buf[1] = {cw, ch, cw, u.data()};
    buf[2] = {cw, ch, cw, v.data()};
    // The encoder takes the full padded planes. Its packets are drained before the next frame, and
    // the flag given with the last frame marks the end of the stream.
    th_encode_ycbcr_in(enc, buf);
    // One page per frame, as a stream with larger frames would have.
    while (th_encode_packetout(enc, i + 1 == frames.size(), &op) > 0) ogg_stream_packetin(&os, &op);
    while (ogg_stream_flush(&os, &page)) Append(out, page);
  }
  ogg_stream_clear(&os);
  th_comment_clear(&comment);
  th_encode_free(enc);
  return out;
}

} // namespace ZR
