// The WebM reader on its own (every frame, the frame-rate guess), then the
// whole VP9 path: a video made from the bytes, decoded by libvpx into
// planes. The first byte's low bit makes the video loop.

#include "app/webm_reader.h"
#include "core/file.h"
#include "fuzz/fuzz.h"
#include "fuzz/video_fuzz.h"
#include "tools/webm/video_encoder.h"
#include "tools/webm/webm_writer.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (!size || size > (1 << 20)) return;
  File f(data + 1, Int(size - 1));
  WebmReader r;
  if (r.open(f)) {
    Flt fps;
    if (r.guessFrameRate(fps))
      while (r.readFrame() == 1) {}
  }
  Fuzz::PlayVideo(data + 1, size - 1, data[0] & 1);
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, Byte mode, std::vector<Byte> file) { Fuzz::AddVideoSeed(seeds, name, mode, file); };
  add("vp9_lossless", 0, EncodeWebm(PatternFrames(16, 16, 3), 10));
  add("vp9_odd_size_looping", 1, EncodeWebm(PatternFrames(17, 9, 2), 25, true, false));
  add("vp8", 0, EncodeWebm(PatternFrames(16, 16, 2), 10, false, false));

  // Two tracks, laced frames and a second cluster.
  WebmWriter w;
  w.addTrack(1, 2, "A_OPUS");
  w.addTrack(2, 1, "V_VP9", 16, 16);
  std::vector<VpxPacket> packets = EncodeVpx(PatternFrames(16, 16, 3), true, true);
  std::vector<Byte> audio(5, 1);
  w.addFrame(1, 0, audio.data(), Int(audio.size()));
  w.addFrame(2, 0, packets[0].data.data(), Int(packets[0].data.size()));
  w.addLacedFrames(2, 40000000, {packets[1].data, packets[2].data});
  w.addFrame(2, 50000000000LL, packets[2].data.data(), Int(packets[2].data.size()));
  add("tracks_lacing_clusters", 1, w.finish());

  // A looping video of microseconds: the clock leaves passes behind.
  WebmWriter tiny(1000);
  tiny.addTrack(1, 1, "V_VP9", 16, 16);
  for (const VpxPacket& p : EncodeVpx(PatternFrames(16, 16, 2), true, true))
    tiny.addFrame(1, p.pts * 1000, p.data.data(), Int(p.data.size()));
  add("microsecond_loop", 1, tiny.finish());
}
