#include "tools/sound/sound_plain.h"

#include <FLAC/stream_decoder.h>
#include <mpg123.h>
#include <opus/opusfile.h>
#include <vorbis/vorbisfile.h>

#include <cstring>

namespace ZR {

namespace {

// vorbisfile has no memory reader of its own: the plainest callbacks.
struct Memory {
  const std::vector<Byte>* file;
  size_t pos = 0;
};

size_t MemRead(void* data, size_t size, size_t count, void* user) {
  Memory& m = *static_cast<Memory*>(user);
  size_t n = Min(size * count, m.file->size() - m.pos);
  std::memcpy(data, m.file->data() + m.pos, n);
  m.pos += n;
  return size ? n / size : 0;
}
int MemSeek(void* user, ogg_int64_t offset, int whence) {
  Memory& m = *static_cast<Memory*>(user);
  Long base = (whence == 0) ? 0 : (whence == 1) ? Long(m.pos) : Long(m.file->size());
  if (base + offset < 0) return -1;
  m.pos = Min(size_t(base + offset), m.file->size());
  return 0;
}
long MemTell(void* user) { return long(static_cast<Memory*>(user)->pos); }

// Where decoded bytes go: appended, or counted only.
struct Sink {
  std::vector<Byte>* pcm;
  Long bytes = 0;
  void put(const void* data, size_t n) {
    if (pcm) pcm->insert(pcm->end(), static_cast<const Byte*>(data), static_cast<const Byte*>(data) + n);
    bytes += Long(n);
  }
};

} // namespace

Long PlainVorbis(const std::vector<Byte>& file, std::vector<Byte>* pcm) {
  Sink out{pcm};
  if (pcm) pcm->clear();
  Memory m{&file};
  OggVorbis_File vf;
  if (ov_open_callbacks(&m, &vf, nullptr, 0, ov_callbacks{MemRead, MemSeek, nullptr, MemTell}) < 0) return -1;
  char buf[4096];
  int stream;
  long n;
  while ((n = ov_read(&vf, buf, sizeof buf, 0, 2, 1, &stream)) > 0) out.put(buf, size_t(n));
  ov_clear(&vf);
  return n == 0 ? out.bytes : -1;
}

Long PlainOpus(const std::vector<Byte>& file, std::vector<Byte>* pcm) {
  Sink out{pcm};
  if (pcm) pcm->clear();
  OggOpusFile* of = op_open_memory(file.data(), file.size(), nullptr);
  if (!of) return -1;
  Bool mono = op_channel_count(of, 0) == 1;
  opus_int16 buf[5760 * 2];
  int n;
  while ((n = mono ? op_read(of, buf, 5760 * 2, nullptr) : op_read_stereo(of, buf, 5760 * 2)) > 0)
    out.put(buf, size_t(n) * (mono ? 2 : 4));
  op_free(of);
  return n == 0 ? out.bytes : -1;
}

namespace {

ssize_t Mp3Read(void* user, void* data, size_t size) { return ssize_t(MemRead(data, 1, size, user)); }
off_t Mp3Seek(void* user, off_t offset, int whence) {
  return MemSeek(user, offset, whence) ? off_t(-1) : off_t(static_cast<Memory*>(user)->pos);
}

} // namespace

// Over memory through mpg123's reader hooks, with the full scan an exact
// length needs: the scan leaves the decoder where a seek to the start does,
// which rounds a rare sample one step away from a decode without it.
Long PlainMp3(const std::vector<Byte>& file, std::vector<Byte>* pcm) {
  Sink out{pcm};
  if (pcm) pcm->clear();
  mpg123_init();
  mpg123_handle* mh = mpg123_new(nullptr, nullptr);
  if (!mh) return -1;
  Memory m{&file};
  mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0);
  Bool ok = mpg123_replace_reader_handle(mh, Mp3Read, Mp3Seek, nullptr) == MPG123_OK &&
            mpg123_open_handle(mh, &m) == MPG123_OK && mpg123_scan(mh) == MPG123_OK;
  long rate;
  int channels, encoding;
  if (ok && mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK &&
      encoding != MPG123_ENC_SIGNED_16 && encoding != MPG123_ENC_UNSIGNED_8) {
    mpg123_format_none(mh);
    mpg123_format(mh, rate, channels, MPG123_ENC_SIGNED_16);
  }
  unsigned char buf[16384];
  int r = MPG123_OK;
  while (ok) {
    size_t done = 0;
    r = mpg123_read(mh, buf, sizeof buf, &done);
    out.put(buf, done);
    if (r != MPG123_OK) break;
  }
  mpg123_delete(mh);
  return (ok && r == MPG123_DONE) ? out.bytes : -1;
}

namespace {

struct FlacPlain {
  Memory m;
  Sink out;
  std::vector<Byte> block;
};

FLAC__StreamDecoderReadStatus FlacRead(const FLAC__StreamDecoder*, FLAC__byte data[], size_t* bytes, void* user) {
  auto& f = *static_cast<FlacPlain*>(user);
  *bytes = MemRead(data, 1, *bytes, &f.m);
  return *bytes ? FLAC__STREAM_DECODER_READ_STATUS_CONTINUE : FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM;
}
FLAC__StreamDecoderWriteStatus FlacWrite(const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                         const FLAC__int32* const buffer[], void* user) {
  auto& f = *static_cast<FlacPlain*>(user);
  UInt ch = frame->header.channels, n = frame->header.blocksize;
  Bool eight = frame->header.bits_per_sample == 8;
  f.block.resize(size_t(n) * ch * (eight ? 1 : 2));
  Byte* out = f.block.data();
  for (UInt i = 0; i < n; ++i)
    for (UInt c = 0; c < ch; ++c) {
      if (eight) {
        *out++ = Byte(buffer[c][i] + 128);
      } else {
        *out++ = Byte(buffer[c][i]);
        *out++ = Byte(buffer[c][i] >> 8);
      }
    }
  f.out.put(f.block.data(), f.block.size());
  return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
}
void FlacError(const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

} // namespace

Long PlainFlac(const std::vector<Byte>& file, std::vector<Byte>* pcm) {
  if (pcm) pcm->clear();
  FlacPlain f{{&file}, {pcm}, {}};
  FLAC__StreamDecoder* dec = FLAC__stream_decoder_new();
  Bool ok = dec &&
            FLAC__stream_decoder_init_stream(dec, FlacRead, nullptr, nullptr, nullptr, nullptr, FlacWrite, nullptr,
                                             FlacError, &f) == FLAC__STREAM_DECODER_INIT_STATUS_OK &&
            FLAC__stream_decoder_process_until_end_of_stream(dec);
  if (dec) FLAC__stream_decoder_delete(dec);
  return ok ? f.out.bytes : -1;
}

} // namespace ZR
