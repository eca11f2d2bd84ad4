/*
 * Decodes Vorbis, Opus, MP3 or FLAC bytes by driving each codec library directly. The constructor
 * opens the chosen library over the caller's vector, through the Memory cursor except for Opus,
 * and decode drains it into one Sink; FLAC pushes its blocks there through FlacWrite. The
 * libraries hold pointers into State and the vector, so the vector must outlive the decoder and
 * stay unchanged. Nothing rewinds the stream, so a decoder yields its file once.
 */
#include "tools/sound/sound_plain.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

namespace ZR {

namespace {

// The plainest reader of bytes in memory, for the libraries that have none.
struct Memory {
  const std::vector<Byte>* file;
  size_t pos = 0;
};

// Follows fread: copies what is left at most and returns whole items, so 10 bytes left with size 4
// and count 3 copies 10 and returns 2. The subtraction can't wrap because MemSeek keeps pos within
// the file. A size of 0 returns 0 instead of dividing by it.
size_t MemRead(void* data, size_t size, size_t count, void* user) {
  Memory& m = *static_cast<Memory*>(user);
  size_t n = Min(size * count, m.file->size() - m.pos);
  std::memcpy(data, m.file->data() + m.pos, n);
  m.pos += n;
  return size ? n / size : 0;
}
// Follows fseek: 0 for success, -1 for a target before the start, which leaves pos alone. A target
// past the end is clamped to the end, so the next read returns 0.
int MemSeek(void* user, ogg_int64_t offset, int whence) {
  Memory& m = *static_cast<Memory*>(user);
  Long base = (whence == 0) ? 0 : (whence == 1) ? Long(m.pos) : Long(m.file->size());
  if (base + offset < 0) return -1;
  m.pos = Min(size_t(base + offset), m.file->size());
  return 0;
}
long MemTell(void* user) { return long(static_cast<Memory*>(user)->pos); }
ssize_t Mp3Read(void* user, void* data, size_t size) { return ssize_t(MemRead(data, 1, size, user)); }
// mpg123 expects lseek's result, the new position, where MemSeek gives only 0 or -1.
off_t Mp3Seek(void* user, off_t offset, int whence) {
  return MemSeek(user, offset, whence) ? off_t(-1) : off_t(static_cast<Memory*>(user)->pos);
}

// Where decoded bytes go: appended, or counted only.
struct Sink {
  std::vector<Byte>* pcm = nullptr;
  Long bytes = 0;
  void put(const void* data, size_t n) {
    if (pcm) pcm->insert(pcm->end(), static_cast<const Byte*>(data), static_cast<const Byte*>(data) + n);
    bytes += Long(n);
  }
};

FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte data[], size_t* bytes, void* user);
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* user);
// libFLAC refuses to initialise a decoder that has no error callback.
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

} // namespace

struct PlainDecoder::State {
  PlainCodec codec;
  Memory m;
  Sink out;
  // Zeroed so that the destructor can run ov_clear on it whichever codec was opened.
  OggVorbis_File vf{};
  OggOpusFile* of = nullptr;
  Bool mono = false;
  mpg123_handle* mh = nullptr;
  FLAC__StreamDecoder* flac = nullptr;
  std::vector<Byte> block;
};

namespace {

FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte data[], size_t* bytes, void* user) {
  *bytes = MemRead(data, 1, *bytes, &static_cast<PlainDecoder::State*>(user)->m);
  return *bytes ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}

// Turns libFLAC's separate channel arrays into interleaved bytes. 8-bit samples shift from signed
// to unsigned, -128 to 0 and 127 to 255; others go out low byte first, so -2 becomes FE FF.
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* user) {
  auto& s = *static_cast<PlainDecoder::State*>(user);
  UInt ch = frame->header.channels, n = frame->header.blocksize;
  Bool eight = frame->header.bits_per_sample == 8;
  s.block.resize(size_t(n) * ch * (eight ? 1 : 2));
  Byte* out = s.block.data();
  for (UInt i = 0; i < n; ++i)
    for (UInt c = 0; c < ch; ++c) {
      if (eight) {
        *out++ = Byte(buffer[c][i] + 128);
      } else {
        *out++ = Byte(buffer[c][i]);
        *out++ = Byte(buffer[c][i] >> 8);
      }
    }
  s.out.put(s.block.data(), s.block.size());
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}

} // namespace

PlainDecoder::PlainDecoder(PlainCodec codec, const std::vector<Byte>& file) : _s(new State) {
  State& s = *_s;
  s.codec = codec;
  s.m.file = &file;
  switch (codec) {
    case PlainCodec::Vorbis:
      // No close callback, since the bytes belong to the caller; the seek and tell callbacks make
      // the stream seekable for vorbisfile.
      _ok = ov_open_callbacks(&s.m, &s.vf, nullptr, 0, ov_callbacks{MemRead, MemSeek, nullptr, MemTell}) == 0;
      break;
    case PlainCodec::Opus:
      s.of = op_open_memory(file.data(), file.size(), nullptr);
      _ok = s.of != nullptr;
      // The first link's channel count picks the read call for the whole decode: op_read for mono,
      // otherwise op_read_stereo, which gives two channels whatever the stream has.
      s.mono = _ok && op_channel_count(s.of, 0) == 1;
      break;
    case PlainCodec::Mp3: {
      // With the full scan an exact length needs: the scan leaves the decoder
      // where a seek to the start does, which rounds a rare sample one step
      // away from a decode without it.
      mpg123_init();
      s.mh = mpg123_new(nullptr, nullptr);
      long rate;
      int channels, encoding;
      // The order matters: the reader must be replaced before the handle is opened, and the scan
      // and format query need an open handle. The chain stops at the first failure, so the format
      // variables are read only when they were set.
      _ok = s.mh && mpg123_param(s.mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0) == MPG123_OK &&
            mpg123_replace_reader_handle(s.mh, Mp3Read, Mp3Seek, nullptr) == MPG123_OK &&
            mpg123_open_handle(s.mh, &s.m) == MPG123_OK && mpg123_scan(s.mh) == MPG123_OK &&
            mpg123_getformat(s.mh, &rate, &channels, &encoding) == MPG123_OK;
      // Some mpg123 builds output float or 32-bit samples by default; this leaves 16-bit as the
      // one permitted encoding, at the file's own rate and channels.
      if (_ok && encoding != MPG123_ENC_SIGNED_16 && encoding != MPG123_ENC_UNSIGNED_8) {
        mpg123_format_none(s.mh);
        mpg123_format(s.mh, rate, channels, MPG123_ENC_SIGNED_16);
      }
      break;
    }
    case PlainCodec::Flac:
      s.flac = FLAC__stream_decoder_new();
      _ok = s.flac &&
            FLAC__stream_decoder_init_stream(s.flac, FlacRead, nullptr, nullptr, nullptr, nullptr, FlacWrite, nullptr,
                                             FlacError, &s) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
            FLAC__stream_decoder_process_until_end_of_metadata(s.flac);
      break;
  }
}

PlainDecoder::~PlainDecoder() {
  ov_clear(&_s->vf);
  if (_s->of) op_free(_s->of);
  if (_s->mh) mpg123_delete(_s->mh);
  if (_s->flac) FLAC__stream_decoder_delete(_s->flac);
  delete _s;
}

Long PlainDecoder::decode(std::vector<Byte>* pcm) {
  if (!_ok) return -1;
  State& s = *_s;
  // A fresh Sink starts the count at 0 for this call. When decoding fails midway, pcm keeps what
  // was appended before the failure.
  s.out = Sink{pcm};
  if (pcm) pcm->clear();
  switch (s.codec) {
    case PlainCodec::Vorbis: {
      char buf[16384];
      int stream;
      long n;
      while ((n = ov_read(&s.vf, buf, sizeof buf, 0, 2, 1, &stream)) > 0) s.out.put(buf, size_t(n));
      return n == 0 ? s.out.bytes : -1;
    }
    case PlainCodec::Opus: {
      opus_int16 buf[8192];
      int n;
      // Both calls return samples per channel, not bytes: 960 means 1920 bytes in mono and 3840 in
      // stereo.
      while ((n = s.mono ? op_read(s.of, buf, 8192, nullptr) : op_read_stereo(s.of, buf, 8192)) > 0)
        s.out.put(buf, size_t(n) * (s.mono ? 2 : 4));
      return n == 0 ? s.out.bytes : -1;
    }
    case PlainCodec::Mp3: {
      unsigned char buf[16384];
      int r;
      do {
        size_t done = 0;
        r = mpg123_read(s.mh, buf, sizeof buf, &done);
        // Stored before the status is looked at, because the call that reports the end may also
        // deliver bytes.
        s.out.put(buf, done);
      } while (r == MPG123_OK);
      return r == MPG123_DONE ? s.out.bytes : -1;
    }
    case PlainCodec::Flac:
      return FLAC__stream_decoder_process_until_end_of_stream(s.flac) ? s.out.bytes : -1;
  }
  return -1;
}

} // namespace ZR
