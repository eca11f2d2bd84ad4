#pragma once
// What the decoder files share: the per-codec openers and the arithmetic on
// values that come from the data (clamped, so that damaged headers can not
// overflow anything).

#include <climits>

#include "platform/sound/sound.h"

namespace ZR {

SoundDecoder* OpenVorbis(SoundSource& src, SoundFormat& format);
SoundDecoder* OpenOpus(SoundSource& src, SoundFormat& format);
SoundDecoder* OpenMp3(SoundSource& src, SoundFormat& format);
SoundDecoder* OpenFlac(SoundSource& src, SoundFormat& format);

inline Int ClampInt(Long v) { return Int(Mid<Long>(v, INT_MIN, INT_MAX)); }

// A library's request of size bytes, as one read of the source.
inline Int ClampRead(size_t size) { return Int(Min<size_t>(size, INT_MAX)); }

// PCM bytes of frames frames; -1 when the library does not know, and at most
// the largest whole number of frames an Int holds.
inline Int PcmBytes(Long frames, Int block) {
  if (frames < 0 || block <= 0) return -1;
  Long max = INT_MAX / block;
  return Int(Min(frames, max) * block);
}

// Bits per second of a file of bytes bytes holding frames frames.
inline Int FileBitRate(Long bytes, Long rate, Long frames) {
  if (frames <= 0 || bytes < 0 || rate < 0) return 0;
  return ClampInt(Long(__int128(bytes) * 8 * rate / frames));
}

// The C libraries' seek: whence 0 from the start, 1 from the current
// position, 2 from the end.
inline Bool SeekFrom(SoundSource& src, Long offset, int whence) {
  Long base = (whence == 0) ? 0 : (whence == 1) ? src.pos() : (whence == 2) ? src.size() : -1;
  if (base < 0) return false;
  Long to;
  if (__builtin_add_overflow(base, offset, &to) || to < 0) return false;
  return src.seek(to);
}

} // namespace ZR
