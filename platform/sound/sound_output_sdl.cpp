// The process's one audio output on SDL2: a stereo 16-bit device whose
// callback mixes every registered client in floats and converts once.

#include "platform/sound/sound.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZR {

SoundOutputClass SoundOutput;

namespace {

constexpr Int OutputFrames = 1024;  // per callback: about 23 ms at 44.1 kHz

Short ToSample(Flt v) {
  Flt s = std::nearbyint(v * 32768.0f);
  return Short(Mid(s, -32768.0f, 32767.0f));
}

} // namespace

// SDL's audio thread pulls the mix through here.
struct SoundOutputThread {
  static void Callback(void* user, Uint8* stream, int len) {
    auto& out = *static_cast<SoundOutputClass*>(user);
    auto* samples = reinterpret_cast<Short*>(stream);
    Int frames = len / Int(sizeof(Short) * SoundOutputClass::Channels);
    MutexLocker lock(out._lock);
    while (frames > 0) {
      Int n = Min(frames, out._scratch_frames);
      out.mixLocked(out._scratch, n);
      for (Int i = 0; i < n * SoundOutputClass::Channels; ++i) samples[i] = ToSample(out._scratch[i]);
      samples += n * SoundOutputClass::Channels;
      frames -= n;
    }
  }
};

Bool SoundOutputClass::open() {
  MutexLocker guard(_open_lock);
  if (_users++) return opened();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    _users = 0;
    return false;
  }
  SDL_AudioSpec want{}, have{};
  want.freq = WantedRate;
  want.format = AUDIO_S16SYS;
  want.channels = Channels;
  want.samples = OutputFrames;
  want.callback = SoundOutputThread::Callback;
  want.userdata = this;
  // Any rate SDL prefers is mixed to directly; the sample format and the
  // channels are ours, SDL converts them for the hardware.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    _users = 0;
    return false;
  }
  {
    MutexLocker lock(_lock);
    _scratch_frames = Max(Int(have.samples), OutputFrames);
    _scratch = static_cast<Flt*>(std::malloc(sizeof(Flt) * size_t(_scratch_frames) * Channels));
    _rate = have.freq;
    _device = device;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SoundOutputClass::close() {
  MutexLocker guard(_open_lock);
  if (_users <= 0 || --_users) return;
  if (!_device) return;
  // Closing waits for SDL's thread, which may be waiting for the lock: close
  // first, then clear what the callback used.
  SDL_CloseAudioDevice(_device);
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  MutexLocker lock(_lock);
  _device = 0;
  _rate = 0;
  std::free(_scratch);
  _scratch = nullptr;
  _scratch_frames = 0;
}

void SoundOutputClass::add(SoundMixer& mixer) {
  MutexLocker lock(_lock);
  for (Int i = 0; i < _mixer_count; ++i)
    if (_mixers[i] == &mixer) return;
  if (_mixer_count < Elms(_mixers)) _mixers[_mixer_count++] = &mixer;
}

void SoundOutputClass::remove(SoundMixer& mixer) {
  MutexLocker lock(_lock);
  for (Int i = 0; i < _mixer_count; ++i)
    if (_mixers[i] == &mixer) {
      _mixers[i] = _mixers[--_mixer_count];
      return;
    }
}

void SoundOutputClass::hold(Bool on) {
  MutexLocker guard(_open_lock);
  if (_device) SDL_PauseAudioDevice(_device, on ? 1 : 0);
}

void SoundOutputClass::render(Flt* out, Int frames) {
  MutexLocker lock(_lock);
  mixLocked(out, frames);
}

void SoundOutputClass::mixLocked(Flt* out, Int frames) {
  std::memset(out, 0, sizeof(Flt) * size_t(frames) * Channels);
  Int rate = _rate ? _rate : WantedRate;
  for (Int i = 0; i < _mixer_count; ++i) _mixers[i]->mix(out, frames, rate);
}

} // namespace ZR
