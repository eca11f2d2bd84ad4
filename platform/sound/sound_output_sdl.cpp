// The process's one audio output on SDL2: a stereo 16-bit device whose
// callback mixes every registered client in floats and converts once.

#include "platform/sound/sound.h"
#include "core/global_order.h"
#include "platform/sound/sound_alsa.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace ZR {

SoundOutputClass SoundOutput ZR_GLOBAL(SoundOutput);
ZR_GLOBAL_MARK(SoundOutput);

namespace {

constexpr Int OutputFrames = 1024;  // per callback: about 23 ms at 44.1 kHz

} // namespace

void SoundToShorts(const Flt* in, Short* out, Int samples) {
  for (Int i = 0; i < samples; ++i) out[i] = SoundSample(in[i]);
}

// SDL's audio thread pulls the mix through here. The mix is stereo; a
// device of more channels gets it on its front pair, a mono one the mean.
struct SoundOutputThread {
  static void Callback(void* user, Uint8* stream, int len) {
    auto& out = *static_cast<SoundOutputClass*>(user);
    auto* samples = reinterpret_cast<Short*>(stream);
    MutexLocker lock(out._lock);
    Int channels = Max(out._device_channels.load(), 1);
    Int frames = len / Int(sizeof(Short) * channels);
    while (frames > 0) {
      Int n = Min(frames, out._scratch_frames);
      const Flt* mix = out._scratch;
      out.mixLocked(out._scratch, n);
      if (channels == SoundOutputClass::Channels) {
        SoundToShorts(mix, samples, n * 2);
      } else if (channels == 1) {
        for (Int i = 0; i < n; ++i) samples[i] = SoundSample((mix[2 * i] + mix[2 * i + 1]) * 0.5f);
      } else {
        for (Int i = 0; i < n; ++i) {
          Short* s = samples + i * channels;
          s[0] = SoundSample(mix[2 * i]);
          s[1] = SoundSample(mix[2 * i + 1]);
          for (Int c = 2; c < channels; ++c) s[c] = 0;
        }
      }
      samples += n * channels;
      frames -= n;
    }
  }
};

namespace {

// SDL's audio started (ALSA's messages held) for the length of a question
// about its devices.
struct AudioQuestion {
  Bool started = (AlsaMessagesHeld(), SDL_InitSubSystem(SDL_INIT_AUDIO) == 0);
  ~AudioQuestion() {
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AlsaMessagesToLog();
  }
};

} // namespace

Bool SoundOutputClass::openLocked(CChar8* name, Int channels) {
  SDL_AudioSpec want{}, have{};
  want.freq = WantedRate;
  want.format = AUDIO_S16SYS;
  want.channels = Uint8(Mid(channels, 1, 8));
  want.samples = OutputFrames;
  want.callback = SoundOutputThread::Callback;
  want.userdata = this;
  // Any rate SDL prefers is mixed to directly; the sample format and the
  // channels are ours, SDL converts them for the hardware.
  SDL_AudioDeviceID device = SDL_OpenAudioDevice(name, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (!device) return false;
  {
    MutexLocker lock(_lock);
    _scratch_frames = Max(Int(have.samples), OutputFrames);
    _scratch = static_cast<Flt*>(std::malloc(sizeof(Flt) * size_t(_scratch_frames) * Channels));
    _rate = have.freq;
    _device_channels = have.channels;
    _device = device;
  }
  SDL_PauseAudioDevice(device, 0);
  return true;
}

void SoundOutputClass::closeLocked() {
  if (!_device) return;
  // Closing waits for SDL's thread, which may be waiting for the lock: close
  // first, then clear what the callback used.
  SDL_CloseAudioDevice(_device);
  MutexLocker lock(_lock);
  _device = 0;
  _rate = 0;
  _device_channels = 0;
  std::free(_scratch);
  _scratch = nullptr;
  _scratch_frames = 0;
}

Bool SoundOutputClass::open() {
  MutexLocker guard(_open_lock);
  if (_users++) return opened();
  AlsaMessagesHeld();
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
    AlsaMessagesToLog();
    _users = 0;
    return false;
  }
  if (!openLocked(nullptr, Channels)) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    AlsaMessagesToLog();
    _users = 0;
    return false;
  }
  AlsaMessagesToLog();
  return true;
}

void SoundOutputClass::close() {
  MutexLocker guard(_open_lock);
  if (_users <= 0 || --_users) return;
  closeLocked();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Bool SoundOutputClass::openDevice(Int index, Int channels) {
  MutexLocker guard(_open_lock);
  if (_users <= 0) return false;
  closeLocked();
  Bool named = index >= 0;
  const char* n = named ? SDL_GetAudioDeviceName(index, 0) : nullptr;
  Str8 name(n ? n : "");  // SDL's text lives only until its next call
  Bool ok = (!named || n) && openLocked(named ? name() : nullptr, channels);
  if (!ok && named) openLocked(nullptr, channels);
  AlsaMessagesToLog();
  return ok;
}

void SoundOutputClass::closeDevice() {
  MutexLocker guard(_open_lock);
  closeLocked();
}

Int SoundOutputClass::deviceCount() {
  MutexLocker guard(_open_lock);
  AudioQuestion audio;
  return audio.started ? Max(SDL_GetNumAudioDevices(0), 0) : 0;
}

Str8 SoundOutputClass::deviceName(Int i) {
  MutexLocker guard(_open_lock);
  AudioQuestion audio;
  const char* n = audio.started ? SDL_GetAudioDeviceName(i, 0) : nullptr;
  return Str8(n ? n : "");
}

Int SoundOutputClass::deviceChannels(Int i) {
  MutexLocker guard(_open_lock);
  AudioQuestion audio;
  SDL_AudioSpec spec{};
  if (!audio.started || SDL_GetAudioDeviceSpec(i, 0, &spec) != 0) return 0;
  return spec.channels;
}

Str8 SoundOutputClass::driverName() {
  MutexLocker guard(_open_lock);
  AudioQuestion audio;
  const char* n = audio.started ? SDL_GetCurrentAudioDriver() : nullptr;
  return Str8(n ? n : "");
}

Str8 SoundOutputClass::defaultDeviceName() {
  MutexLocker guard(_open_lock);
  AudioQuestion audio;
  char* n = nullptr;
  SDL_AudioSpec spec{};
  if (!audio.started || SDL_GetDefaultAudioInfo(&n, &spec, 0) != 0 || !n) return Str8();
  Str8 name(n);
  SDL_free(n);
  return name;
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
  Int rate = _rate ? _rate.load() : WantedRate;
  for (Int i = 0; i < _mixer_count; ++i) _mixers[i]->mix(out, frames, rate);
}

} // namespace ZR
