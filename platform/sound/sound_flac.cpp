// FLAC through libFLAC's stream decoder, reading the source through our
// callbacks. Decoded blocks are interleaved straight into the caller's
// buffer; what does not fit waits in a carry buffer for the next read.

#include "platform/sound/sound_codec.h"

#include <FLAC/stream_decoder.h>

#include <cstdlib>
#include <cstring>

namespace ZR {

namespace {

// Turns a FLAC stream into interleaved PCM on demand, with libFLAC pulling file bytes through the
// static callbacks and pushing decoded blocks back through Write. A read first empties the carry,
// then lets libFLAC take one step with dest aimed at the rest of the caller's buffer. Because
// decoding starts only once the carry is drained, Write may overwrite it freely. OpenFlac has to
// run the metadata first, since Write compares each block with the bits and channels taken from
// it.
struct FlacDecoder final : SoundDecoder {
  FLAC__StreamDecoder* dec = nullptr;
  SoundSource* src;
  Bool have_info = false;
  Int bits = 0, channels = 0;
  // Where the write callback puts samples: the caller's buffer, then the carry.
  Byte* dest = nullptr;
  Int dest_left = 0;
  Int written = 0;
  Byte* carry = nullptr;
  Int carry_size = 0, carry_pos = 0, carry_max = 0;

  explicit FlacDecoder(SoundSource& s) : src(&s) {}
  ~FlacDecoder() override {
    if (dec) FLAC__stream_decoder_delete(dec);
    std::free(carry);
  }

  static FlacDecoder& Of(void* self) { return *static_cast<FlacDecoder*>(self); }

  static FLAC__StreamDecoderReadStatus Read(const FLAC__StreamDecoder*, FLAC__byte* data, size_t* bytes, void* self) {
    // Zero bytes read would be reported as the end of the stream, so an empty request is refused
    // before it reaches the source.
    if (!*bytes) return FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    Int n = Of(self).src->read(data, ClampRead(*bytes));
    *bytes = size_t(n);
    return n ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
  }
  static FLAC__StreamDecoderSeekStatus Seek(const FLAC__StreamDecoder*, FLAC__uint64 offset, void* self) {
    // An offset above INT64_MAX would turn negative in the cast, so it fails here.
    Bool ok = offset <= FLAC__uint64(INT64_MAX) && Of(self).src->seek(Long(offset));
    return ok ? FLAC__STREAM_DECODER_SEEK_STATUS_OK : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
  }
  static FLAC__StreamDecoderTellStatus Tell(const FLAC__StreamDecoder*, FLAC__uint64* offset, void* self) {
    *offset = FLAC__uint64(Of(self).src->pos());
    return FLAC__STREAM_DECODER_TELL_STATUS_OK;
  }
  static FLAC__StreamDecoderLengthStatus Length(const FLAC__StreamDecoder*, FLAC__uint64* length, void* self) {
    *length = FLAC__uint64(Of(self).src->size());
    return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
  }
  static FLAC__bool Eof(const FLAC__StreamDecoder*, void* self) {
    SoundSource& s = *Of(self).src;
    return s.pos() >= s.size();
  }
  static void Metadata(const FLAC__StreamDecoder*, const FLAC__StreamMetadata* m, void* self) {
    FlacDecoder& d = Of(self);
    if (m->type != FLAC__METADATA_TYPE_STREAMINFO || d.have_info) return;  // the first one only
    d.have_info = true;
    // Copied whole, because libFLAC's metadata object is valid only during the callback.
    d.info = m->data.stream_info;
  }
  // libFLAC refuses to start without an error callback; it finds the next frame by itself, so
  // nothing is done here.
  static void Error(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

  // Interleaves one decoded block: 8-bit samples as unsigned, 16-bit as
  // their low 16 bits; other widths, or a block whose layout differs from the
  // stream's, give nothing (the read yields 0, which ends the sound).
  static FLAC__StreamDecoderWriteStatus Write(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                              const FLAC__int32* const buffer[], void* self) {
    FlacDecoder& d = Of(self);
    Int bps = Int(frame->header.bits_per_sample);
    Int ch = Int(frame->header.channels);
    if ((bps != 8 && bps != 16) || bps != d.bits || ch != d.channels) return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    Int bytes = bps / 8;
    Int block = ch * bytes;
    Int frames = Int(frame->header.blocksize);
    // Whole frames only. With 16-bit stereo (block 4), 10000 bytes left and a block of 4096
    // frames, 2500 go to the caller and 1596, or 6384 bytes, to the carry.
    Int direct = Min(frames, d.dest_left / block);
    d.put(d.dest, buffer, 0, direct, ch, bytes);
    d.dest += direct * block;
    d.dest_left -= direct * block;
    d.written += direct * block;
    if (direct < frames) {
      Int need = (frames - direct) * block;
      if (d.carry_max < need) {
        // The old contents are already used up, so there is nothing to copy over; the buffer only
        // grows.
        std::free(d.carry);
        d.carry = static_cast<Byte*>(std::malloc(size_t(need)));
        d.carry_max = need;
      }
      d.put(d.carry, buffer, direct, frames, ch, bytes);
      d.carry_pos = 0;
      d.carry_size = need;
    }
    return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
  }

  static void put(Byte* out, const FLAC__int32* const buffer[], Int from, Int to, Int ch, Int bytes) {
    if (bytes == 1) {
      // Adding 128 moves the signed range to the unsigned one: -128 becomes 0, and 0 becomes 128.
      for (Int i = from; i < to; ++i)
        for (Int c = 0; c < ch; ++c) *out++ = Byte(buffer[c][i] + 128);
    } else {
      for (Int i = from; i < to; ++i)
        for (Int c = 0; c < ch; ++c) {
          // Low byte first whatever the machine's order: -2 is 0xFFFE and goes out as FE, FF.
          UShort v = UShort(buffer[c][i]);
          *out++ = Byte(v);
          *out++ = Byte(v >> 8);
        }
    }
  }

  Int read(Ptr data, Int size) override {
    Byte* out = static_cast<Byte*>(data);
    Int served = Min(size, carry_size - carry_pos);
    if (served > 0) {
      std::memcpy(out, carry + carry_pos, size_t(served));
      carry_pos += served;
    } else {
      served = 0;
    }
    // One step yields at most one block, so a read may return less than size before the sound has
    // ended. written is reset since Write may not be called at all.
    if (served < size && FLAC__stream_decoder_get_state(dec) != FLAC__STREAM_DECODER_END_OF_STREAM) {
      dest = out + served;
      dest_left = size - served;
      written = 0;
      FLAC__stream_decoder_process_single(dec);
      served += written;
      // The caller's buffer is not ours after this read; with dest_left at 0 a later block goes
      // wholly to the carry.
      dest = nullptr;
      dest_left = 0;
    }
    return served;
  }

  Bool seek(Long frame) override {
    // Samples waiting from the old position must not be played after the jump.
    carry_size = carry_pos = 0;
    dest = nullptr;
    dest_left = 0;
    // The block holding the target arrives through Write, into the carry.
    if (FLAC__stream_decoder_seek_absolute(dec, FLAC__uint64(frame))) return true;
    // A failed seek leaves the decoder needing a flush before it decodes again.
    if (FLAC__stream_decoder_get_state(dec) == FLAC__STREAM_DECODER_SEEK_ERROR) FLAC__stream_decoder_flush(dec);
    // The failed attempt may have delivered a block of its own; the samples that waited before the
    // call are gone too.
    carry_size = carry_pos = 0;
    return false;
  }
  void source(SoundSource& s) override { src = &s; }

  FLAC__StreamMetadata_StreamInfo info{};
};

} // namespace

SoundDecoder* OpenFlac(SoundSource& src, SoundFormat& f) {
  auto* d = new FlacDecoder(src);
  // Each step needs the one before it, and MD5 checking can be set only before the init.
  // Processing the metadata calls Read and Metadata, so have_info is settled when it returns. The
  // destructor copes with a failure at any step.
  Bool ok = (d->dec = FLAC__stream_decoder_new()) && FLAC__stream_decoder_set_md5_checking(d->dec, false) &&
            FLAC__stream_decoder_init_stream(d->dec, FlacDecoder::Read, FlacDecoder::Seek, FlacDecoder::Tell,
                                             FlacDecoder::Length, FlacDecoder::Eof, FlacDecoder::Write,
                                             FlacDecoder::Metadata, FlacDecoder::Error,
                                             d) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
            FLAC__stream_decoder_process_until_end_of_metadata(d->dec) && d->have_info;
  if (!ok) {
    delete d;
    return nullptr;
  }
  const FLAC__StreamMetadata_StreamInfo& info = d->info;
  d->bits = Int(info.bits_per_sample);
  d->channels = Int(info.channels);
  f.frequency = Int(info.sample_rate);
  f.channels = Byte(info.channels);
  f.bytes = Byte(info.bits_per_sample / 8);
  f.block = Byte(f.channels * f.bytes);
  // STREAMINFO uses 0 for an unknown sample count; size and bit rate then both come out as 0.
  Long total = Long(Min<FLAC__uint64>(info.total_samples, INT64_MAX));
  f.size = (total > 0 && f.block) ? PcmBytes(total, f.block) : 0;
  f.bit_rate = FileBitRate(src.size(), f.frequency, total);
  return d;
}

} // namespace ZR
