// Our RIFF WAVE reader, and the choice of decoder for a sound's bytes.

#include "platform/sound/sound_codec.h"

#include <climits>
#include <cstring>

namespace ZR {

namespace {

UInt U32(const Byte* b) { return UInt(b[0]) | UInt(b[1]) << 8 | UInt(b[2]) << 16 | UInt(b[3]) << 24; }
UShort U16(const Byte* b) { return UShort(b[0] | b[1] << 8); }

Bool ReadExact(SoundSource& src, Byte* data, Int size) { return src.read(data, size) == size; }

Bool Skip(SoundSource& src, Long bytes) { return bytes <= 0 || src.seek(src.pos() + bytes); }

// One pass over the chunks. pad: a chunk of odd size is followed by RIFF's
// pad byte. Files written without the pad byte exist, so the caller tries
// without it first and with it when that fails.
Bool ParseWav(SoundSource& src, Bool pad, SoundFormat& f, Long& data_offset) {
  Byte head[12];
  if (!ReadExact(src, head, 12) || std::memcmp(head, "RIFF", 4) || std::memcmp(head + 8, "WAVE", 4)) return false;
  Bool have_fmt = false;
  for (;;) {
    Byte chunk[8];
    if (!ReadExact(src, chunk, 8)) return false;
    Int size = Int(U32(chunk + 4));
    if (size < 0) return false;
    Long skip_pad = (pad && (size & 1)) ? 1 : 0;
    if (!std::memcmp(chunk, "fmt ", 4)) {
      // A shorter format chunk would make the skip of its rest go backwards.
      if (size < 16) return false;
      Byte fmt[16];
      if (!ReadExact(src, fmt, 16)) return false;
      UShort tag = U16(fmt), channels = U16(fmt + 2), bits = U16(fmt + 14);
      if (tag != 1 || (channels != 1 && channels != 2)) return false;
      if (bits != 8 && bits != 16 && bits != 24 && bits != 32) return false;
      f.channels = Byte(channels);
      f.frequency = Int(U32(fmt + 4));
      f.bytes = Byte(bits / 8);
      have_fmt = true;
      if (!Skip(src, Long(size) - 16 + skip_pad)) return false;
    } else if (!std::memcmp(chunk, "data", 4)) {
      if (!have_fmt) return false;
      f.size = size;
      f.block = Byte(f.channels * f.bytes);
      Long rate = Long(f.bytes) * f.frequency * f.channels * 8;
      f.bit_rate = Int(Mid<Long>(rate, INT_MIN, INT_MAX));
      data_offset = src.pos();
      return true;
    } else if (!Skip(src, Long(size) + skip_pad)) {
      return false;
    }
  }
}

} // namespace

Bool SoundWavOpen(SoundSource& src, SoundFormat& format, Long& data_offset) {
  Long start = src.pos();
  for (Bool pad : {false, true}) {
    format = SoundFormat();
    if ((!pad || src.seek(start)) && ParseWav(src, pad, format, data_offset)) return true;
  }
  format = SoundFormat();
  return false;
}

SoundDecoder* SoundDecoderOpen(SoundCodec codec, SoundSource& src, SoundFormat& format) {
  format = SoundFormat();
  SoundDecoder* d = nullptr;
  switch (codec) {
    case SoundCodec::Vorbis: d = OpenVorbis(src, format); break;
    case SoundCodec::Opus: d = OpenOpus(src, format); break;
    case SoundCodec::Mp3: d = OpenMp3(src, format); break;
    case SoundCodec::Flac: d = OpenFlac(src, format); break;
    default: break;
  }
  if (!d) format = SoundFormat();
  return d;
}

SoundCodec SoundOpen(SoundSource& src, SoundFormat& format, Long& data_offset, SoundDecoder*& decoder) {
  decoder = nullptr;
  data_offset = 0;
  if (SoundWavOpen(src, format, data_offset)) return SoundCodec::Wav;
  for (SoundCodec codec : SoundDecoder::Order) {
    if (!src.seek(0)) break;
    if ((decoder = SoundDecoderOpen(codec, src, format))) return codec;
  }
  format = SoundFormat();
  return SoundCodec::None;
}

} // namespace ZR
