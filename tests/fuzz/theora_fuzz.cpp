// The Ogg/Theora path: a video made from the bytes (which the VP9 test
// refuses first), its Theora headers, packets and picture region decoded
// into planes. The first byte's low bit makes the video loop.

#include "fuzz/fuzz.h"
#include "fuzz/video_fuzz.h"
#include "tools/webm/video_encoder.h"

using namespace ZR;

ZR_FUZZ_TARGET(data, size) {
  if (!size) return;
  Fuzz::PlayVideo(data + 1, size - 1, data[0] & 1);
}

ZR_FUZZ_SEEDS(seeds) {
  auto add = [&](const char* name, Byte mode, std::vector<Byte> file) { Fuzz::AddVideoSeed(seeds, name, mode, file); };
  add("theora", 0, EncodeOggTheora(PatternFrames(16, 16, 3), 10));
  add("picture_region_looping", 1, EncodeOggTheora(PatternFrames(20, 12, 2), 25, {4, 2, 8, 4, false}));
  add("other_stream_first", 0, EncodeOggTheora(PatternFrames(16, 16, 2), 10, {0, 0, 0, 0, true}));
  add("microsecond_loop", 1, EncodeOggTheora(PatternFrames(16, 16, 2), 1000000));
}
