// MPEG audio through libmpg123, its reader replaced by our source.

#include "platform/sound/sound_codec.h"

#include <mpg123.h>

#include <mutex>

namespace ZR {

namespace {

// Decodes MPEG audio to 8- or 16-bit PCM, with libmpg123 fetching its input through Read and Seek.
// OpenMp3 makes sure the library is initialised, then open() sets up the handle, scans the stream
// and fills the format. After that, read and seek pass straight to the handle. The source is
// borrowed, and the destructor frees just the handle.
struct Mp3Decoder final : SoundDecoder {
  mpg123_handle* mh = nullptr;
  SoundSource* src;

  explicit Mp3Decoder(SoundSource& s) : src(&s) {}
  ~Mp3Decoder() override { if (mh) mpg123_delete(mh); }

  static ssize_t Read(void* self, void* data, size_t size) {
    return static_cast<Mp3Decoder*>(self)->src->read(data, ClampRead(size));
  }
  static off_t Seek(void* self, off_t offset, int whence) {
    SoundSource& s = *static_cast<Mp3Decoder*>(self)->src;
    return SeekFrom(s, offset, whence) ? off_t(s.pos()) : off_t(-1);
  }
  static void Cleanup(void*) {}

  Int read(Ptr data, Int size) override {
    size_t done = 0;
    // The status is not needed: done holds the bytes delivered even when the call stops at the end
    // or on an error.
    mpg123_read(mh, static_cast<unsigned char*>(data), size_t(size), &done);
    return Int(done);
  }
  Bool seek(Long frame) override { return mpg123_seek(mh, off_t(frame), SEEK_SET) == off_t(frame); }
  void source(SoundSource& s) override { src = &s; }

  Bool open(SoundFormat& f) {
    if (!(mh = mpg123_new(nullptr, nullptr))) return false;
    if (mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0) != MPG123_OK) return false;
    // The reader must be in place before the handle is opened; the this given there comes back as
    // self.
    if (mpg123_replace_reader_handle(mh, Read, Seek, Cleanup) != MPG123_OK) return false;
    if (mpg123_open_handle(mh, this) != MPG123_OK) return false;
    if (mpg123_scan(mh) != MPG123_OK) return false;  // an exact length
    long rate;
    int channels, encoding;
    if (mpg123_getformat(mh, &rate, &channels, &encoding) != MPG123_OK) return false;
    if (channels != 1 && channels != 2) return false;
    if (encoding != MPG123_ENC_SIGNED_16 && encoding != MPG123_ENC_UNSIGNED_8) {
      encoding = MPG123_ENC_SIGNED_16;
      // Clearing the format list and allowing one entry makes the library convert its output to 16
      // bits at the stream's own rate.
      if (mpg123_format_none(mh) != MPG123_OK || mpg123_format(mh, rate, channels, encoding) != MPG123_OK) return false;
    }
    f.frequency = ClampInt(rate);
    f.channels = Byte(channels);
    f.bytes = (encoding == MPG123_ENC_UNSIGNED_8) ? 1 : 2;
    f.block = Byte(f.channels * f.bytes);
    off_t frames = mpg123_length(mh);
    f.size = PcmBytes(frames, f.block);
    mpg123_frameinfo info;
    if (mpg123_info(mh, &info) != MPG123_OK) return false;
    // A constant rate comes in kilobits, so 128 gives 128000. Otherwise it is averaged: 4000000
    // bytes with 8820000 frames at 44100 Hz give 160000.
    f.bit_rate = (info.vbr != MPG123_CBR && frames > 0) ? FileBitRate(src->size(), rate, frames)
                                                         : ClampInt(Long(info.bitrate) * 1000);
    return true;
  }
};

} // namespace

void SoundCodecsInit() {
  // The decoder's tables are built once per process.
  static std::once_flag once;
  std::call_once(once, [] { mpg123_init(); });
}

SoundDecoder* OpenMp3(SoundSource& src, SoundFormat& f) {
  SoundCodecsInit();
  auto* d = new Mp3Decoder(src);
  if (!d->open(f)) {
    delete d;
    // open() may have filled in part of the format before it failed.
    f = SoundFormat();
    return nullptr;
  }
  return d;
}

} // namespace ZR
