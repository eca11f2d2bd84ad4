#pragma once
// The codec libraries' own decodes of bytes in memory, with no engine code
// in between: what our decoders must give for the same bytes, and what the
// benchmarks compare them with. Each returns the whole sound as little-endian
// 16-bit PCM (8-bit unsigned for 8-bit FLAC) in pcm, unless pcm is null (the
// benchmarks decode into one reused buffer), and the number of PCM bytes;
// -1 when decoding did not get through.

#include <vector>

#include "core/types.h"

namespace ZR {

Long PlainVorbis(const std::vector<Byte>& file, std::vector<Byte>* pcm);  // ov_read
Long PlainOpus(const std::vector<Byte>& file, std::vector<Byte>* pcm);    // op_read, or op_read_stereo
Long PlainMp3(const std::vector<Byte>& file, std::vector<Byte>* pcm);     // mpg123_read
Long PlainFlac(const std::vector<Byte>& file, std::vector<Byte>* pcm);    // the stream decoder

} // namespace ZR
