/*
 * Turns queued tracks and frames into a complete WebM file held in memory. addTrack, addFrame and
 * addLacedFrames only store what they are given; finish() does all the encoding. It builds from
 * the inside out: each element's body is filled in its own buffer and then appended to its parent
 * behind an id and a size. Frame offsets follow the same path, being shifted each time the buffer
 * that holds them moves into a larger one.
 */
#include "tools/webm/webm_writer.h"

#include <cstring>

namespace ZR {

// EBML: an element is its id (1..4 bytes, written as they stand), its size as
// a variable-length number (the length marker bit first) and its body.
namespace {

using Bytes = std::vector<Byte>;

void PutId(Bytes& out, UInt id) {
  Int n = id > 0xFFFFFF ? 4 : id > 0xFFFF ? 3 : id > 0xFF ? 2 : 1;
  for (Int i = n - 1; i >= 0; i--) out.push_back(Byte(id >> (8 * i)));
}

// Sizes are written in 8 bytes: lengths never need patching that way.
void PutSize(Bytes& out, ULong size) {
  // The marker 0x01 announces an 8-byte size and leaves 56 bits for the value, so 300 becomes 01
  // 00 00 00 00 00 01 2C. The offset sums in finish() count on this fixed width.
  out.push_back(0x01);
  for (Int i = 6; i >= 0; i--) out.push_back(Byte(size >> (8 * i)));
}

void PutElement(Bytes& out, UInt id, const Bytes& body) {
  PutId(out, id);
  PutSize(out, body.size());
  out.insert(out.end(), body.begin(), body.end());
}

void PutUInt(Bytes& out, UInt id, ULong v) {
  Bytes body;
  // Zero still takes one byte, and the n < 8 test stops the shift before it reaches 64 bits.
  // 1000000 takes three bytes: 0F 42 40.
  Int n = 1;
  while (n < 8 && (v >> (8 * n))) n++;
  for (Int i = n - 1; i >= 0; i--) body.push_back(Byte(v >> (8 * i)));
  PutElement(out, id, body);
}

void PutString(Bytes& out, UInt id, const std::string& s) { PutElement(out, id, Bytes(s.begin(), s.end())); }

void PutFloat(Bytes& out, UInt id, Dbl v) {
  ULong bits;
  std::memcpy(&bits, &v, 8);
  Bytes body;
  for (Int i = 7; i >= 0; i--) body.push_back(Byte(bits >> (8 * i)));
  PutElement(out, id, body);
}

enum : UInt {
  ID_EBML = 0x1A45DFA3,
  ID_EBML_VERSION = 0x4286,
  ID_EBML_READ_VERSION = 0x42F7,
  ID_EBML_MAX_ID_LENGTH = 0x42F2,
  ID_EBML_MAX_SIZE_LENGTH = 0x42F3,
  ID_DOC_TYPE = 0x4282,
  ID_DOC_TYPE_VERSION = 0x4287,
  ID_DOC_TYPE_READ_VERSION = 0x4285,
  ID_SEGMENT = 0x18538067,
  ID_INFO = 0x1549A966,
  ID_TIMECODE_SCALE = 0x2AD7B1,
  ID_DURATION = 0x4489,
  ID_MUXING_APP = 0x4D80,
  ID_WRITING_APP = 0x5741,
  ID_TRACKS = 0x1654AE6B,
  ID_TRACK_ENTRY = 0xAE,
  ID_TRACK_NUMBER = 0xD7,
  ID_TRACK_UID = 0x73C5,
  ID_TRACK_TYPE = 0x83,
  ID_CODEC_ID = 0x86,
  ID_VIDEO = 0xE0,
  ID_PIXEL_WIDTH = 0xB0,
  ID_PIXEL_HEIGHT = 0xBA,
  ID_CLUSTER = 0x1F43B675,
  ID_TIMECODE = 0xE7,
  ID_SIMPLE_BLOCK = 0xA3,
};

} // namespace

void WebmWriter::addTrack(Int number, Int type, const std::string& codec_id, Int width, Int height) {
  _tracks.push_back({number, type, width, height, codec_id});
}

// The bytes are copied, so the caller's buffer may go once this returns.
void WebmWriter::addFrame(Int track, Long time_ns, const void* data, Int size, Bool key) {
  const Byte* d = static_cast<const Byte*>(data);
  _blocks.push_back({track, time_ns, key, {Bytes(d, d + size)}});
}

void WebmWriter::addLacedFrames(Int track, Long time_ns, const std::vector<Bytes>& frames) {
  _blocks.push_back({track, time_ns, true, frames});
}

// The queue is left as it is, so a second call gives the same file and rebuilds the offsets.
std::vector<Byte> WebmWriter::finish() const {
  Bytes out, body;
  PutUInt(body, ID_EBML_VERSION, 1);
  PutUInt(body, ID_EBML_READ_VERSION, 1);
  PutUInt(body, ID_EBML_MAX_ID_LENGTH, 4);
  PutUInt(body, ID_EBML_MAX_SIZE_LENGTH, 8);
  PutString(body, ID_DOC_TYPE, doc_type);
  PutUInt(body, ID_DOC_TYPE_VERSION, 4);
  PutUInt(body, ID_DOC_TYPE_READ_VERSION, 2);
  PutElement(out, ID_EBML, body);

  Bytes segment, info, tracks;
  Long last_ns = _blocks.empty() ? 0 : _blocks.back().time_ns;
  PutUInt(info, ID_TIMECODE_SCALE, _timecode_scale);
  PutFloat(info, ID_DURATION, Dbl(last_ns) / Dbl(_timecode_scale));
  PutString(info, ID_MUXING_APP, "zr webm writer");
  PutString(info, ID_WRITING_APP, "zr webm writer");
  PutElement(segment, ID_INFO, info);
  for (const Track& t : _tracks) {
    Bytes entry;
    PutUInt(entry, ID_TRACK_NUMBER, ULong(t.number));
    PutUInt(entry, ID_TRACK_UID, ULong(t.number));
    PutUInt(entry, ID_TRACK_TYPE, ULong(t.type));
    PutString(entry, ID_CODEC_ID, t.codec);
    if (t.type == 1) {
      Bytes video;
      PutUInt(video, ID_PIXEL_WIDTH, ULong(t.width));
      PutUInt(video, ID_PIXEL_HEIGHT, ULong(t.height));
      PutElement(entry, ID_VIDEO, video);
    }
    PutElement(tracks, ID_TRACK_ENTRY, entry);
  }
  PutElement(segment, ID_TRACKS, tracks);

  // Clusters. A frame's offset is known inside its cluster's body first,
  // then inside the segment's body, then in the file.
  _frame_offsets.clear();
  // Offsets inside the open cluster's body, waiting until the cluster's place in the segment is
  // known.
  std::vector<Long> pending;
  Bytes cluster;
  Long cluster_time = 0;
  auto flush = [&] {
    if (cluster.empty()) return;
    // Has to be taken before PutElement makes the segment longer.
    Long body_at = Long(segment.size()) + 4 + 8;  // after the cluster's id and size
    for (Long o : pending) _frame_offsets.push_back(body_at + o);
    pending.clear();
    PutElement(segment, ID_CLUSTER, cluster);
    cluster.clear();
  };
  for (const Block& b : _blocks) {
    Long units = b.time_ns / Long(_timecode_scale);
    // The offset in a block is 16 bits, so a block 32768 units after the cluster's time opens a
    // new cluster. An earlier time does too, which keeps the offsets from going negative.
    if (cluster.empty() || units - cluster_time > 32767 || units < cluster_time) {
      flush();
      cluster_time = units;
      PutUInt(cluster, ID_TIMECODE, ULong(cluster_time));
    }
    Bytes block;
    // This short form fits track numbers below 127.
    block.push_back(Byte(0x80 | b.track));  // the track number as a 1-byte EBML number
    UShort rel = UShort(units - cluster_time);
    block.push_back(Byte(rel >> 8));
    block.push_back(Byte(rel));
    if (b.frames.size() == 1) {
      block.push_back(b.key ? 0x80 : 0x00);
    } else {
      block.push_back(0x80 | 0x02);  // key frames, Xiph lacing
      block.push_back(Byte(b.frames.size() - 1));
      for (size_t f = 0; f + 1 < b.frames.size(); f++) {
        size_t n = b.frames[f].size();
        // 600 is written as 255, 255, 90, and 255 as 255, 0. The last frame's size is left out: it
        // is what remains of the block.
        for (; n >= 255; n -= 255) block.push_back(255);
        block.push_back(Byte(n));
      }
    }
    // The block holds only its header here, so its length leads to the first frame's data.
    pending.push_back(Long(cluster.size()) + 1 + 8 + Long(block.size()));  // after the block's id and size
    for (const Bytes& f : b.frames) block.insert(block.end(), f.begin(), f.end());
    PutElement(cluster, ID_SIMPLE_BLOCK, block);
  }
  flush();

  Long segment_body_at = Long(out.size()) + 4 + 8;
  PutElement(out, ID_SEGMENT, segment);
  for (Long& o : _frame_offsets) o += segment_body_at;
  return out;
}

} // namespace ZR
