/*
 * Delivers PCM bytes by position from a file, a cached copy of one or a callback. Both opens empty
 * the stream, then set the source and _codec, which decides where setPos and read go. _pos counts
 * PCM bytes rather than file bytes, and del is the common way back to the empty state.
 */
#include "app/sound_stream.h"
#include "core/global_order.h"

#include <climits>

namespace ZR {

namespace {

Bool LoadSound(SoundData& d, const Str& name) {
  File f;
  // The size limit keeps the casts to Int below from overflowing.
  if (!f.readTry(name()) || f.size() > INT_MAX) return false;
  d.data.setNum(Int(f.size()));
  if (!f.get(d.data.data(), d.data.elms())) {
    d.data.del();
    return false;
  }
  d.name = name;
  return true;
}

} // namespace

Cache<SoundData> Sounds ZR_GLOBAL(Sounds)("Sound", 64, LoadSound);
ZR_GLOBAL_CACHE(Sounds);

void SoundDecodersInit() { SoundCodecsInit(); }

SoundStream::SoundStream() {}

Bool SoundStream::open(const Str& name) {
  del();
  if (!name.is()) return false;
  // A copy the cache already holds is read in place; the reference keeps it
  // alive while the stream reads it.
  if ((_data = Sounds.getExisting(name()))) {
    // From here _file reads the cache's own bytes, so _data must be held until _file is closed.
    _file.readMem(_data->data.data(), _data->data.elms());
  } else if (!_file.readTry(name())) {
    return false;
  }
  Long offset;
  _codec = SoundOpen(_source, _format, offset, _decoder);
  if (_codec == SoundCodec::None) {
    del();
    return false;
  }
  _data_offset = Int(Min<Long>(offset, INT_MAX));
  return true;
}

Bool SoundStream::open(SoundCallback* callback) {
  del();
  if (!callback) return false;
  Byte bits = 0, channels = 0;
  Int frequency = 0, size = -1, bit_rate = -1;
  if (!callback->create(bits, channels, frequency, size, bit_rate) || (bits != 8 && bits != 16) ||
      (channels != 1 && channels != 2) || frequency < 1 || frequency > 192000) {
    // _callback is not set yet, so the stream's own del would not reach this one.
    callback->del();
    return false;
  }
  _format.bytes = Byte(bits / 8);
  _format.channels = channels;
  // For 16-bit stereo, bytes is 2 and block is 4.
  _format.block = Byte(channels * _format.bytes);
  _format.frequency = frequency;
  _format.size = size;
  _format.bit_rate = bit_rate;
  _callback = callback;
  _codec = SoundCodec::Callback;
  return true;
}

void SoundStream::del() {
  delete _decoder;
  _decoder = nullptr;
  if (_callback) {
    SoundCallback* c = _callback;
    // Cleared before the call, so a nested del of this stream cannot delete the callback twice.
    _callback = nullptr;
    c->del();
  }
  _codec = SoundCodec::None;
  _pos = _data_offset = 0;
  // Closed before the reference is dropped, since it may be reading the cached bytes.
  _file.del();
  if (_data) {
    Sounds.decRef(_data);
    _data = nullptr;
  }
  _format = SoundFormat();
}

Bool SoundStream::setPos(Int raw) {
  if (raw == _pos) return true;
  _pos = raw;
  switch (_codec) {
    case SoundCodec::Wav: return raw >= 0 && _file.pos(Long(_data_offset) + raw);
    case SoundCodec::Callback: return _callback->setPos(raw);
    case SoundCodec::None: return false;
    // Decoders seek in whole blocks: with a block of 4, raw 1000 becomes 250. The remainder is
    // dropped, so raw should be a multiple of the block.
    default: return raw >= 0 && _format.block && _decoder->seek(raw / _format.block);
  }
}

Int SoundStream::read(Ptr data, Int size) {
  // Positions are Ints: a sound ends at 2 GB of PCM (over three hours).
  if (_pos >= 0) size = Min(size, INT_MAX - _pos);
  if (size <= 0) return 0;
  Int n;
  switch (_codec) {
    // The data chunk may be followed by other chunks: they are not sound.
    case SoundCodec::Wav: n = _file.getUpTo(data, (_format.size >= 0) ? Min(size, _format.size - _pos) : size); break;
    case SoundCodec::Callback: n = _callback->read(data, size); break;
    case SoundCodec::None: return 0;
    default: n = _decoder->read(data, size); break;
  }
  if (n > 0) _pos += n;
  return n;
}

Flt SoundStream::length() const {
  Dbl rate = Dbl(_format.block) * _format.frequency;
  // At 48000 Hz with a block of 4 the rate is 192000, so 384000 bytes last 2 seconds.
  return rate ? Flt(_format.size / rate) : 0;
}

// _source is not exchanged, as it points to the _file of its own object.
void Swap(SoundStream& a, SoundStream& b) {
  Swap(a._codec, b._codec);
  Swap(a._pos, b._pos);
  Swap(a._data_offset, b._data_offset);
  Swap(a._decoder, b._decoder);
  Swap(a._file, b._file);
  Swap(a._format, b._format);
  Swap(a._callback, b._callback);
  Swap(a._data, b._data);
  // Each File stayed with its stream object: the decoders follow their File.
  if (a._decoder) a._decoder->source(a._source);
  if (b._decoder) b._decoder->source(b._source);
}

} // namespace ZR
