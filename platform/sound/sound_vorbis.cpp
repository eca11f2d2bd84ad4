// Ogg Vorbis through vorbisfile, reading the source through our callbacks.

#include "platform/sound/sound_codec.h"

#include <vorbis/vorbisfile.h>

namespace ZR {

namespace {

// Decodes Ogg Vorbis to interleaved 16-bit PCM, with vorbisfile reading through the static
// callbacks. OpenVorbis opens the stream, checks its channel count and fills the format; read and
// seek then work on the same vf. The source is borrowed, so the callbacks include no close.
struct VorbisDecoder final : SoundDecoder {
  OggVorbis_File vf{};  // cleared, so that a failed open can be cleared again
  SoundSource* src;

  explicit VorbisDecoder(SoundSource& s) : src(&s) {}
  ~VorbisDecoder() override { ov_clear(&vf); }

  static size_t Read(void* data, size_t size, size_t count, void* self) {
    if (!size) return 0;
    // The division tests for overflow before size and count are multiplied. The result is in whole
    // items, as with fread, hence the division by size below.
    Int bytes = ClampRead(count > size_t(INT_MAX) / size ? size_t(INT_MAX) : size * count);
    return size_t(static_cast<VorbisDecoder*>(self)->src->read(data, bytes)) / size;
  }
  static int Seek(void* self, ogg_int64_t offset, int whence) {
    return SeekFrom(*static_cast<VorbisDecoder*>(self)->src, offset, whence) ? 0 : -1;
  }
  static long Tell(void* self) { return long(static_cast<VorbisDecoder*>(self)->src->pos()); }

  Int read(Ptr data, Int size) override {
    int stream;
    return Int(ov_read(&vf, static_cast<char*>(data), size, 0, 2, 1, &stream));  // little-endian signed 16-bit
  }
  Bool seek(Long frame) override { return ov_pcm_seek(&vf, frame) == 0; }
  void source(SoundSource& s) override { src = &s; }
};

const ov_callbacks VorbisCallbacks = {VorbisDecoder::Read, VorbisDecoder::Seek, nullptr, VorbisDecoder::Tell};

} // namespace

SoundDecoder* OpenVorbis(SoundSource& src, SoundFormat& f) {
  auto* d = new VorbisDecoder(src);
  if (ov_open_callbacks(d, &d->vf, nullptr, 0, VorbisCallbacks) < 0) {
    delete d;
    return nullptr;
  }
  vorbis_info* info = ov_info(&d->vf, -1);
  // More than 127 channels would not fit the frame size: nothing can play it.
  if (!info || info->channels < 1 || info->channels > 127) {
    delete d;
    return nullptr;
  }
  f.frequency = Int(info->rate);
  f.channels = Byte(info->channels);
  f.bytes = 2;
  f.block = Byte(f.channels * f.bytes);
  // A failed total is negative, which PcmBytes turns into -1.
  f.size = PcmBytes(ov_pcm_total(&d->vf, -1), f.block);
  Long rate = info->bitrate_nominal;
  // Without a nominal rate the middle of the limits serves: 96000 and 160000 give 128000. If
  // either limit is missing too, the rate is 0.
  if (rate < 1) rate = (info->bitrate_upper >= 1 && info->bitrate_lower >= 1)
                           ? (Long(info->bitrate_upper) + info->bitrate_lower) / 2 : 0;
  f.bit_rate = ClampInt(rate);
  return d;
}

} // namespace ZR
