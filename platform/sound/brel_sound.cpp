// The sound engine's sounds: file access through the callbacks, streams and
// whole-file loads on the decoders of the sound layer, and the sound handle.

#include <climits>
#include <cstring>

#include "core/file.h"
#include "platform/sound/brel_engine.h"

namespace Brel {
namespace Engine {

/******************************************************************************/
// Files

namespace {

// The inactive table: disk files by their path, each handle a File of its own.
Bool DiskOpen(CChar8* name, Long* size, Ptr* handle) {
  *handle = nullptr;
  // A file that cannot be opened is deleted here and the handle stays null, so FileSource::open
  // finds nothing to close. On success the File belongs to the handle, and DiskClose deletes it.
  auto* f = new ZR::File;
  if (!f->readStdTry(ZR::Str(name)())) {
    delete f;
    return false;
  }
  *size = f->size();
  *handle = f;
  return true;
}
Int DiskRead(Ptr buffer, Int count, Ptr handle) { return static_cast<ZR::File*>(handle)->getUpTo(buffer, count); }
Bool DiskEnd(Ptr handle) { return static_cast<ZR::File*>(handle)->end(); }
// Existing means that the file can be opened for reading: one that is present but unreadable
// counts as missing.
Bool DiskExists(CChar8* name) {
  ZR::File f;
  return f.readStdTry(ZR::Str(name)());
}
Long DiskPos(Ptr handle) { return static_cast<ZR::File*>(handle)->pos(); }
Bool DiskSeek(Long pos, Ptr handle) { return pos >= 0 && static_cast<ZR::File*>(handle)->pos(pos); }
void DiskClose(Ptr handle) { delete static_cast<ZR::File*>(handle); }

// Filled by position, so this order must follow the order of the fields in IoTable.
const IoTable Disk{DiskRead, DiskEnd, DiskExists, DiskPos, DiskSeek, DiskOpen, DiskClose};

// The PCM of a decoder as 16-bit samples: 8-bit ones are unsigned.
void Widen(const Byte* raw, Int samples, Int bytes, Short* out) {
  if (bytes == 2) {
    std::memcpy(out, raw, size_t(samples) * 2);
  } else {
    // 128 is the silent level of unsigned samples: 128 becomes 0, 0 becomes -32768 and 255 becomes
    // 32512.
    for (Int i = 0; i < samples; ++i) out[i] = Short((Int(raw[i]) - 128) << 8);
  }
}

} // namespace

const IoTable& DiskIo() { return Disk; }

// Keeps its own copy of the table, so callbacks changed later do not touch a file already open.
// The open, read and close callbacks are required. Without exists, open alone decides; without
// seek or pos, those calls report failure or -1.
Bool FileSource::open(const IoTable& io, CChar8* name) {
  close();
  _io = io;
  if (!_io.open || !_io.read || !_io.close) return false;
  if (_io.exists && !_io.exists(name)) return false;
  Ptr handle = nullptr;
  Long size = 0;
  if (!_io.open(name, &size, &handle)) {
    // A callback may hand out a handle and still report failure. It is closed here because _open
    // is still false and close() would pass it over.
    if (handle) _io.close(handle);
    return false;
  }
  _handle = handle;
  _size = Max<Long>(size, 0);
  _open = true;
  return true;
}

void FileSource::close() {
  // Decided by _open and not by the handle, since a callback may open a file with a null handle.
  if (_open) _io.close(_handle);
  _open = false;
  _handle = nullptr;
  _size = 0;
}

Int FileSource::read(Ptr data, Int size) {
  if (!_open || size <= 0 || (_io.end && _io.end(_handle))) return 0;
  Int n = _io.read(data, size, _handle);
  return Mid(n, 0, size);  // a callback that claims more than it was asked for is not believed
}

Bool FileSource::seek(Long pos) { return _open && _io.seek && pos >= 0 && _io.seek(pos, _handle); }

Long FileSource::pos() { return (_open && _io.pos) ? _io.pos(_handle) : -1; }

/******************************************************************************/
// Streams

Stream::~Stream() { delete _decoder; }

// A stream left without a decoder is plain PCM, read straight from the file at _data_offset. A
// failure part way leaves what was opened to the stream's owner, and LoadSound then deletes the
// stream.
Bool Stream::open(const IoTable& io, CChar8* name) {
  if (!_file.open(io, name)) return false;
  if (ZR::SoundOpen(_file, _format, _data_offset, _decoder) == ZR::SoundCodec::None) return false;
  // Widen knows only one and two bytes a sample, and frequency later divides in getTime and
  // getLength.
  if ((_format.bytes != 1 && _format.bytes != 2) || (_format.channels != 1 && _format.channels != 2) ||
      _format.frequency <= 0)
    return false;
  if (!_decoder && !_file.seek(_data_offset)) return false;
  // The window holds 16-bit samples, the raw buffer the same number of frames in the source's own
  // width. read() relies on that size when it caps a request at Capacity.
  _window.resize(size_t(Capacity) * _format.channels);
  _raw.resize(size_t(Capacity) * _format.block);
  return true;
}

// Gives -1 when the length is not known. With a block of 4, a header that promises 4000 bytes and
// a file that holds 3000 after the offset, the result is 750.
Long Stream::frames() const {
  if (_format.size < 0 || !_format.block) return -1;
  Long bytes = _format.size;
  if (!_decoder) bytes = Min(bytes, Max<Long>(_file.length() - _data_offset, 0));  // a WAV header may promise more than the file holds
  return bytes / _format.block;
}

// Returns the frames written to out, at most Capacity a call, so a caller that wants more has to
// loop. Once it finds nothing, _eof holds it at 0 until seek() clears it.
Int Stream::read(Short* out, Int frames) {
  if (_eof || frames <= 0) return 0;
  Int block = _format.block;
  Int want = Min(frames, Capacity) * block;
  // Plain PCM ends where the header says, so that whatever follows the samples in the file is not
  // played as sound.
  if (!_decoder && _format.size >= 0) want = Int(Min<Long>(want, _format.size - _data_read));
  Int got = (want <= 0) ? 0 : _decoder ? _decoder->read(_raw.data(), want) : _file.read(_raw.data(), want);
  // With a block of 4, 4099 bytes are cut to 4096. Max keeps a negative result as it is, and the
  // test below then takes it as the end.
  got -= Max(got, 0) % block;  // a partial frame at the end is dropped
  if (got <= 0) {
    _eof = true;
    return 0;
  }
  _data_read += got;
  // Counts samples and not frames, so both channels of a stereo frame are converted.
  Widen(_raw.data(), got / _format.bytes, _format.bytes, out);
  return got / block;
}

// Empties the window and restarts it at the given frame. When the seek fails, _eof makes the reads
// that follow return nothing instead of samples from the wrong place.
void Stream::seek(Long frame) {
  _start = frame;
  _count = 0;
  _eof = false;
  Bool ok = _decoder ? _decoder->seek(frame) : _file.seek(_data_offset + frame * _format.block);
  if (!_decoder) _data_read = frame * _format.block;
  if (!ok) _eof = true;
}

// Makes the window begin at from and hold at least need frames, or fewer at the end of the sound.
// Going back costs a seek, going forward only drops or decodes. With _start 1000 and _count 500,
// from 1200 moves 300 frames down; from 2000 drops all 500 and decodes another 500 to reach it.
void Stream::ensure(Long from, Int need) {
  Int channels = _format.channels;
  if (from < _start) seek(from);
  if (from > _start) {
    Long drop = Min<Long>(from - _start, _count);
    std::memmove(_window.data(), _window.data() + drop * channels, size_t(_count - drop) * channels * sizeof(Short));
    _count -= Int(drop);
    _start += drop;
    // Frames the window never held are decoded and thrown away.
    while (_start < from && !_eof) {
      // The window serves as scratch space here: _start is still below from only when all its
      // frames were dropped, so nothing in it is lost.
      Int n = read(_window.data(), Int(Min<Long>(from - _start, Capacity)));
      _start += n;
    }
    if (_start < from) _start = from;  // the file ended before: the window is empty there
  }
  // Without this cap a full window would ask read() for 0 frames, which returns 0 without setting
  // _eof, and the loop below would never end. Each pass asks for all the free room, so it often
  // decodes ahead of need.
  need = Min(need, Capacity);
  while (_count < need && !_eof) _count += read(_window.data() + size_t(_count) * channels, Capacity - _count);
}

/******************************************************************************/
// Loading

void LoadSound(SoundRec& r, const IoTable& io) {
  // Runs on the loader thread without the state lock until the result is published at the end. The
  // early returns leave r.load alone, and LoaderTurn then turns Loading into Failed.
  auto* s = new Stream;
  if (!s->open(io, r.name())) {
    delete s;
    return;
  }
  Int channels = s->channels(), rate = s->rate();
  Long frames = s->frames();
  std::vector<Short> pcm;
  if (!r.streaming) {
    // Grown as it decodes: a header's length is not trusted with memory.
    // The whole sound stays below 2 GB of PCM, as a stream of the engine's
    // own sound path does.
    constexpr Long MaxFrames = INT_MAX / 4;
    Long total = 0;
    for (;;) {
      // read() may write up to Capacity frames, so that much room must lie behind total before
      // each call. Doubling keeps the number of copies low for long sounds.
      if (pcm.size() < size_t(total + Stream::Capacity) * channels)
        pcm.resize(Max(pcm.size() * 2, size_t(total + Stream::Capacity) * channels));
      Int n = s->read(pcm.data() + total * channels, Stream::Capacity);
      if (n <= 0) break;
      total += n;
      if (total >= MaxFrames) break;
    }
    pcm.resize(size_t(total) * channels);
    pcm.shrink_to_fit();
    delete s;
    s = nullptr;
    // A file that opens but yields no frame counts as failed.
    if (!total) return;
    // The decoded count replaces the header's, which may be wrong or -1.
    frames = total;
  }
  // The fields change together under the lock, so whoever sees Ready there also sees the samples
  // or the stream that go with it.
  ZR::MutexLocker lock(Sys.lock);
  r.channels = channels;
  r.rate = rate;
  r.frames = frames;
  r.pcm.swap(pcm);
  r.stream = s;
  r.load = Load::Ready;
}

void FreeSound(SoundRec* r) { delete r; }

// Blocks while Sys.running holds this object. Both callers first take the object out of the record
// and let go of the state lock.
void WaitDsp(DSP::dspObject* obj) {
  if (!obj) return;
  while (Sys.running.load() == obj) Sys.running.wait(obj);
}

} // namespace Engine

/******************************************************************************/
// The sound handle

namespace SOUND {

using namespace Engine;

namespace {

// A record the handle may still change: listed by a running engine.
SoundRec* Live(SoundRec* r) { return (r && r->listed) ? r : nullptr; }

// A volume as the mix takes it: 0..1, and 0 for one that is not a number.
Flt Volume(Flt v) { return (v > 0) ? Min(v, 1.0f) : 0.0f; }

} // namespace

// Only queues the sound; the loader thread opens and decodes it later, so isReady() is normally
// still false on return. Controls can be set meanwhile, as they live in the record. With no name
// or no running engine the handle stays empty, and the other methods accept that.
interfaceObject& interfaceObject::create(CChar8* name, CHANNEL::interfaceObject* channel, Bool loop, Flt volume,
                                         Bool streaming) {
  release();
  if (!name || !*name) return *this;
  ZR::MutexLocker lock(Sys.lock);
  if (!Sys.initialised) return *this;
  auto* r = new SoundRec;
  r->name = name;
  r->streaming = streaming;
  ChannelRec* c = channel ? channel->_rec : nullptr;
  // A missing channel, or one whose record is no longer listed, falls back to the master.
  r->channel = (c && c->listed) ? c : Sys.master;
  r->ctl.loop = loop;
  r->ctl.volume = r->voice.volume = r->voice.fade_to = Volume(volume);
  r->next = Sys.sounds;
  Sys.sounds = r;
  Sys.queue.push_back(r);
  Sys.loader_wake.signal();
  _rec = r;
  return *this;
}

// While the engine runs, the record is only marked as given back: the lists and threads may still
// refer to it. After close() nothing else does, and the handle frees it itself.
void interfaceObject::release() {
  SoundRec* r = _rec;
  if (!r) return;
  _rec = nullptr;
  DSP::dspObject* old;
  {
    ZR::MutexLocker lock(Sys.lock);
    if (!r->listed) {  // the engine closed: nothing runs on it any more
      FreeSound(r);
      return;
    }
    r->handle = false;
    old = r->dsp.exchange(nullptr);
  }
  WaitDsp(old);
}

Bool interfaceObject::isValid() const {
  ZR::MutexLocker lock(Sys.lock);
  SoundRec* r = Live(_rec);
  // A sound still queued or loading counts as valid.
  return r && r->load != Load::Failed;
}

Bool interfaceObject::isReady() const {
  ZR::MutexLocker lock(Sys.lock);
  SoundRec* r = Live(_rec);
  return r && r->load == Load::Ready;
}

Bool interfaceObject::isPlaying() const {
  ZR::MutexLocker lock(Sys.lock);
  SoundRec* r = Live(_rec);
  // Tells what was asked for, not what is heard: play() on a sound still loading already makes
  // this true.
  return r && r->load != Load::Failed && r->ctl.state == Play::Playing;
}

Bool interfaceObject::isStopped() const {
  ZR::MutexLocker lock(Sys.lock);
  SoundRec* r = Live(_rec);
  return !r || r->load == Load::Failed || r->ctl.state == Play::Stopped;
}

// The setters: each changes the control under the state lock.
#define BREL_SET(body)                      \
  ZR::MutexLocker lock(Sys.lock);           \
  if (SoundRec* r = Live(_rec)) {           \
    Control& c = r->ctl;                    \
    body;                                   \
  }                                         \
  return *this

// A call on a playing sound changes nothing, not even serial. To start over, call stop() first.
interfaceObject& interfaceObject::play() {
  BREL_SET(if (c.state != Play::Playing) {
    c.state = Play::Playing;
    c.serial++;
  });
}

interfaceObject& interfaceObject::pause() {
  BREL_SET(if (c.state == Play::Playing) {
    c.state = Play::Paused;
    c.serial++;
  });
}

// Drops a pending fade and raises serial even when the sound was already stopped.
interfaceObject& interfaceObject::stop() {
  BREL_SET({
    c.state = Play::Stopped;
    c.rewind = true;
    c.fade_ms = -1;
    c.fade_stop = false;
    c.serial++;
  });
}

// The target volume becomes 0 whatever the state. A playing sound keeps its state and serial here,
// so isPlaying() is still true right after the call.
interfaceObject& interfaceObject::fadeAndStop(Int ms) {
  BREL_SET({
    c.volume = 0;
    if (c.state == Play::Playing) {
      c.fade_ms = Max(ms, 0);
      c.fade_stop = true;
    } else {  // nothing to fade: stopped at once
      c.state = Play::Stopped;
      c.rewind = true;
      c.fade_ms = 0;
      c.fade_stop = false;
      c.serial++;
    }
  });
}

interfaceObject& interfaceObject::setPosition(const Vec& pos) { BREL_SET(c.pos = pos); }

interfaceObject& interfaceObject::setSpeed(Flt speed) {
  // A speed that is not a number fails the comparison and becomes MinSpeed.
  BREL_SET(c.speed = (speed >= MinSpeed) ? Min(speed, MaxSpeed) : MinSpeed);
}

// Clearing fade_stop also calls off the stop that an earlier fadeAndStop() asked for.
interfaceObject& interfaceObject::setVolume(Flt volume, Int fade_ms) {
  BREL_SET({
    c.volume = Volume(volume);
    c.fade_ms = Max(fade_ms, 0);
    c.fade_stop = false;
  });
}

interfaceObject& interfaceObject::set2D(Bool on) { BREL_SET(c.is2D = on); }
interfaceObject& interfaceObject::setDoppler(Bool on) { BREL_SET(c.doppler = on); }
interfaceObject& interfaceObject::setLooping(Bool on) { BREL_SET(c.loop = on); }
interfaceObject& interfaceObject::setOcclusion(Bool on) { BREL_SET(c.occlusion = on); }

// Takes samples at TimeRate, the unit of getTime(), and not at the sound's own rate. Negative and
// non-number values become 0, as a negative seek stands for no request.
interfaceObject& interfaceObject::setTime(Flt samples) {
  BREL_SET(c.seek = (samples > 0) ? samples : 0);
}

#undef BREL_SET

interfaceObject& interfaceObject::setDSP(DSP::dspObject* dsp) {
  DSP::dspObject* old;
  {
    ZR::MutexLocker lock(Sys.lock);
    SoundRec* r = Live(_rec);
    if (!r) return *this;
    old = r->dsp.exchange(dsp);
  }
  // Waiting lets the caller destroy the old object after the return. Setting the same one again
  // does not wait, since it stays in use.
  if (old != dsp) WaitDsp(old);
  return *this;
}

Flt interfaceObject::getTime() const {
  ZR::MutexLocker lock(Sys.lock);
  SoundRec* r = Live(_rec);
  if (!r) return 0;
  // A seek or rewind not yet carried out is reported as if it were done, so the caller reads back
  // what it just set.
  if (r->ctl.seek >= 0) return r->ctl.seek;
  if (r->ctl.rewind || r->load != Load::Ready || r->rate <= 0) return 0;
  // Converts from the sound's own frames: at a rate of half TimeRate, frame 1000 reads as 2000.
  return Flt(r->time * TimeRate / r->rate);
}

UInt interfaceObject::getLength() const {
  ZR::MutexLocker lock(Sys.lock);
  SoundRec* r = Live(_rec);
  // 0 also stands for a length that is not known, such as that of a stream whose header gives
  // none.
  if (!r || r->load != Load::Ready || r->frames < 0 || r->rate <= 0) return 0;
  return UInt(Min<Long>(r->frames * TimeRate / r->rate, UINT_MAX));
}

} // namespace SOUND
} // namespace Brel
