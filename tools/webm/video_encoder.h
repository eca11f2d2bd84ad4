#pragma once
// Video fixtures: frames of known Y'CbCr made here, encoded by the codecs'
// own encoders (libvpx for VP8 and VP9, libtheora for Theora) and packed
// into their containers by our writers (WebM by `WebmWriter`, Ogg through
// libogg's framing).

#include <string>
#include <vector>

#include "core/types.h"

namespace ZR {

// One frame in 4:2:0: a luma plane of w x h and two chroma planes of
// ((w + 1) / 2) x ((h + 1) / 2), rows packed.
struct YuvFrame {
  Int w = 0, h = 0;
  std::vector<Byte> y, u, v;

  Int chromaW() const { return (w + 1) / 2; }
  Int chromaH() const { return (h + 1) / 2; }
};

// A pattern that differs from frame to frame: gradients that move with
// index, and a square whose place tells the frame apart.
YuvFrame PatternFrame(Int w, Int h, Int index);
std::vector<YuvFrame> PatternFrames(Int w, Int h, Int count);

// Encoded packets of libvpx, one per frame, the first a key frame. VP9 may
// be lossless; VP8 never is.
struct VpxPacket {
  std::vector<Byte> data;
  Long pts;  // in frames
  Bool key;
};
std::vector<VpxPacket> EncodeVpx(const std::vector<YuvFrame>& frames, Bool vp9, Bool lossless);

// A WebM with one video track ("V_VP9" or "V_VP8") holding the frames at
// fps, each in its own block at its time stamp.
std::vector<Byte> EncodeWebm(const std::vector<YuvFrame>& frames, Int fps, Bool vp9 = true, Bool lossless = true);

// An Ogg file with one Theora stream at the encoder's highest quality. The
// frames are the picture region; the coded frame around it is padded to
// multiples of 16 plus (extra_w, extra_h), with the picture at (pic_x,
// pic_y). other_stream_first: a logical stream that is not Theora begins
// before the video one.
struct TheoraLayout {
  Int pic_x = 0, pic_y = 0, extra_w = 0, extra_h = 0;
  Bool other_stream_first = false;
};
std::vector<Byte> EncodeOggTheora(const std::vector<YuvFrame>& frames, Int fps, const TheoraLayout& layout = {});

} // namespace ZR
