#pragma once
// Writes small WebM files for tests and content: the EBML header, one
// Segment with its Info and Tracks, and Clusters of SimpleBlocks. Every size
// is known when written (no live streaming form); a new Cluster starts when a
// block's time no longer fits the 16-bit offset from the Cluster's time.
// Tests damage the result by hand; the offsets of the last blocks are kept
// for that.

#include <string>
#include <vector>

#include "core/types.h"

namespace ZR {

class WebmWriter {
 public:
  // timecode_scale: nanoseconds per time unit of the file (WebM's usual 1 ms).
  explicit WebmWriter(ULong timecode_scale = 1000000) : _timecode_scale(timecode_scale) {}

  // Track types: 1 video, 2 audio. Width and height are written for video.
  void addTrack(Int number, Int type, const std::string& codec_id, Int width = 0, Int height = 0);
  // One frame of a track in its own SimpleBlock, at time_ns from the start.
  void addFrame(Int track, Long time_ns, const void* data, Int size, Bool key = true);
  // A block holding several frames with Xiph lacing.
  void addLacedFrames(Int track, Long time_ns, const std::vector<std::vector<Byte>>& frames);

  std::string doc_type = "webm";
  std::vector<Byte> finish() const;  // the whole file

  // Byte offsets in the last finish() of each block's frame data, in order.
  const std::vector<Long>& frameOffsets() const { return _frame_offsets; }

 private:
  struct Track {
    Int number, type, width, height;
    std::string codec;
  };
  struct Block {
    Int track;
    Long time_ns;
    Bool key;
    std::vector<std::vector<Byte>> frames;
  };
  ULong _timecode_scale;
  std::vector<Track> _tracks;
  std::vector<Block> _blocks;
  mutable std::vector<Long> _frame_offsets;
};

} // namespace ZR
