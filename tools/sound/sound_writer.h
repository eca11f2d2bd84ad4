#pragma once
// Sound fixtures for tests and benchmarks: our WAV writer, with the layouts
// that readers trip over, and the codec libraries' own encoders. Samples are
// interleaved; 16-bit samples are signed, 8-bit ones unsigned.

#include <vector>

#include "core/types.h"

namespace ZR {

// How a WAV file is laid out around its "fmt " and "data" chunks.
struct WavLayout {
  Bool data_first = false;  // "data" before "fmt "
  Bool list_first = false;  // a "LIST" chunk before "fmt "
  Int odd_chunk = 0;        // an extra chunk of this (odd) size before "data"; 0 for none
  Bool pad = true;          // RIFF's pad byte after an odd chunk
  Int fmt_size = 16;        // the "fmt " chunk's size; below 16 writes only that much
  Int trailer = 0;          // bytes of a chunk after "data"
};

std::vector<Byte> WavFile(Int frequency, Int bits, Int channels, const void* pcm, Int bytes,
                          const WavLayout& layout = {});

// A test tone: frames frames of a few mixed sines with a little noise, never
// all-zero, so that a search finds it in a longer stream.
std::vector<Short> TestTone(Int frames, Int channels, Int rate, UInt seed = 1);

std::vector<Byte> EncodeVorbis(const std::vector<Short>& pcm, Int channels, Int rate);
std::vector<Byte> EncodeOpus(const std::vector<Short>& pcm, Int channels);  // 48 kHz, in Ogg
std::vector<Byte> EncodeMp3(const std::vector<Short>& pcm, Int channels, Int rate);
// samples in the range of bits (8: -128..127 as FLAC stores them).
std::vector<Byte> EncodeFlac(const std::vector<Int>& samples, Int channels, Int bits, Int rate);

} // namespace ZR
