// Ogg Opus through opusfile, reading the source through our callbacks.

#include "platform/sound/sound_codec.h"

#include <opus/opusfile.h>

namespace ZR {

namespace {

// Decodes Ogg Opus to 16-bit mono or stereo, with opusfile reading through the static callbacks.
// OpenOpus picks the layout from the first link's channel count, and mono then selects the way
// each read decodes. Errors from the library come back from read as negative values.
struct OpusDecoder final : SoundDecoder {
  OggOpusFile* of = nullptr;
  SoundSource* src;
  Bool mono = false;

  explicit OpusDecoder(SoundSource& s) : src(&s) {}
  ~OpusDecoder() override { if (of) op_free(of); }

  static int Read(void* self, unsigned char* data, int size) {
    return static_cast<OpusDecoder*>(self)->src->read(data, size);
  }
  static int Seek(void* self, opus_int64 offset, int whence) {
    return SeekFrom(*static_cast<OpusDecoder*>(self)->src, offset, whence) ? 0 : -1;
  }
  static opus_int64 Tell(void* self) { return static_cast<OpusDecoder*>(self)->src->pos(); }

  Int read(Ptr data, Int size) override {
    auto* pcm = static_cast<opus_int16*>(data);
    if (mono) {
      // A later link with more channels would interleave into a mono stream:
      // such a read ends the sound instead.
      int link = -1;
      int n = op_read(of, pcm, size / 2, &link);
      if (n <= 0) return n;
      return (op_channel_count(of, link) == 1) ? n * 2 : 0;
    }
    // The library mixes any channel count to stereo, so links may differ. It takes a count of
    // 16-bit values and returns frames: 4096 bytes are 2048 values, at most 1024 frames.
    int n = op_read_stereo(of, pcm, size / 2);
    return (n <= 0) ? n : n * 4;
  }
  Bool seek(Long frame) override { return op_pcm_seek(of, frame) == 0; }
  void source(SoundSource& s) override { src = &s; }
};

// No close callback, as the source is not the decoder's to close.
const OpusFileCallbacks OpusCallbacks = {OpusDecoder::Read, OpusDecoder::Seek, OpusDecoder::Tell, nullptr};

} // namespace

SoundDecoder* OpenOpus(SoundSource& src, SoundFormat& f) {
  auto* d = new OpusDecoder(src);
  d->of = op_open_callbacks(d, &OpusCallbacks, nullptr, 0, nullptr);
  if (!d->of) {
    delete d;
    return nullptr;
  }
  Int channels = Min(op_channel_count(d->of, 0), 2);
  d->mono = (channels == 1);
  // Opus is decoded at 48 kHz whatever the rate of the original recording.
  f.frequency = 48000;
  f.channels = Byte(channels);
  f.bytes = 2;
  f.block = Byte(channels * 2);
  // A negative total, when the length can not be told, becomes size -1 and bit rate 0.
  Long total = op_pcm_total(d->of, -1);
  f.size = PcmBytes(total, f.block);
  f.bit_rate = FileBitRate(src.size(), 48000, total);
  return d;
}

} // namespace ZR
