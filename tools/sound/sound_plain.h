#pragma once
// The codec libraries' own decodes of bytes in memory, with no engine code
// in between: what our decoders must give for the same bytes, and what the
// benchmarks compare them with. PCM is little-endian 16-bit (8-bit unsigned
// for 8-bit FLAC).

#include <vector>

#include "core/types.h"

namespace ZR {

enum class PlainCodec { Vorbis, Opus, Mp3, Flac };

// One library decoder over a file in memory: the constructor opens it (and
// reads its headers), decode runs the library's own read loop to the end.
class PlainDecoder {
 public:
  PlainDecoder(PlainCodec codec, const std::vector<Byte>& file);
  ~PlainDecoder();
  PlainDecoder(const PlainDecoder&) = delete;
  PlainDecoder& operator=(const PlainDecoder&) = delete;

  Bool ok() const { return _ok; }
  // Every PCM byte into pcm (null: into one reused buffer, counted only);
  // the number of bytes, or -1 when decoding did not get through.
  Long decode(std::vector<Byte>* pcm);

  struct State;  // the library's objects

 private:
  State* _s;
  Bool _ok = false;
};

inline Long PlainDecode(PlainCodec codec, const std::vector<Byte>& file, std::vector<Byte>* pcm) {
  PlainDecoder d(codec, file);
  return d.ok() ? d.decode(pcm) : -1;
}
inline Long PlainVorbis(const std::vector<Byte>& file, std::vector<Byte>* pcm) { return PlainDecode(PlainCodec::Vorbis, file, pcm); }
inline Long PlainOpus(const std::vector<Byte>& file, std::vector<Byte>* pcm) { return PlainDecode(PlainCodec::Opus, file, pcm); }
inline Long PlainMp3(const std::vector<Byte>& file, std::vector<Byte>* pcm) { return PlainDecode(PlainCodec::Mp3, file, pcm); }
inline Long PlainFlac(const std::vector<Byte>& file, std::vector<Byte>* pcm) { return PlainDecode(PlainCodec::Flac, file, pcm); }

} // namespace ZR
