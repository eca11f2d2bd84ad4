#pragma once
// SoundStream: a sound file, or a sound the program generates, as raw PCM
// bytes on demand. The format is recognised by trying the decoders in a fixed
// order (WAV, Vorbis, Opus, MP3, FLAC); every decoder reads the stream's own
// `File`, so sounds are read from the pak set like any other asset, or from
// a copy already held by the `Sounds` cache.
//
// A stream is used by one thread at a time. Two streams exchange places with
// `Swap`, which re-aims each decoder at the File it now belongs to (the sound
// thread opens a stream outside its locks and swaps it into its voice).

#include "core/cache.h"
#include "core/file.h"
#include "core/mem_c.h"
#include "core/str.h"
#include "platform/sound/sound.h"

namespace ZR {

// A sound the program generates. The stream owns it once opened with it and
// calls del exactly once when it lets go of it (also when opening fails).
class SoundCallback {
 public:
  // Fills the format: bits 8 or 16, channels 1 or 2, frequency 1..192000;
  // size (PCM bytes) and bit_rate arrive as -1 and may stay so.
  virtual Bool create(Byte& bits, Byte& channels, Int& frequency, Int& size, Int& bit_rate) = 0;
  virtual Bool setPos(Int raw) = 0;            // jump to a PCM byte position
  virtual Int read(Ptr data, Int size) = 0;    // up to size PCM bytes; the count
  virtual void del() = 0;

 protected:
  ~SoundCallback() = default;
};

// A whole sound file held in memory by the "Sound" cache.
struct SoundData {
  Memc<Byte> data;
  Str name;
};
extern Cache<SoundData> Sounds;

class SoundStream {
 public:
  SoundStream();
  ~SoundStream() { del(); }
  SoundStream(const SoundStream&) = delete;
  SoundStream& operator=(const SoundStream&) = delete;

  // Opening fails silently (false, the stream empty).
  Bool open(const Str& name);
  Bool open(SoundCallback* callback);
  void del();

  // setPos: true at once when raw is the position; otherwise the position
  // becomes raw whatever the outcome, and the codec's seek decides the result.
  Bool setPos(Int raw);
  Int read(Ptr data, Int size);  // bytes; 0 or less at the end or on an error
  Flt length() const;            // seconds; 0 when the format has no rate

  SoundCodec codec() const { return _codec; }
  Bool is() const { return _codec != SoundCodec::None; }
  Int pos() const { return _pos; }
  const SoundFormat& format() const { return _format; }
  Byte bytes() const { return _format.bytes; }  // per sample
  Byte channels() const { return _format.channels; }
  Byte block() const { return _format.block; }
  Int frequency() const { return _format.frequency; }
  Int size() const { return _format.size; }  // PCM bytes; -1 when unknown
  Int bitRate() const { return _format.bit_rate; }

  friend void Swap(SoundStream& a, SoundStream& b);

 private:
  // The decoders' view of the stream's File.
  struct FileSource final : SoundSource {
    File* file;
    explicit FileSource(File* f) : file(f) {}
    Int read(Ptr data, Int size) override { return file->getUpTo(data, size); }
    Bool seek(Long pos) override { return file->pos(pos); }
    Long pos() override { return file->pos(); }
    Long size() override { return file->size(); }
  };

  SoundCodec _codec = SoundCodec::None;
  Int _pos = 0;
  Int _data_offset = 0;  // WAV: file position of the first PCM byte
  SoundDecoder* _decoder = nullptr;
  File _file;
  SoundFormat _format;
  SoundCallback* _callback = nullptr;
  SoundData* _data = nullptr;  // a counted reference to the cached copy being read
  FileSource _source{&_file};
};

// At application create: the decoders' global set-up (once per process).
void SoundDecodersInit();

} // namespace ZR
