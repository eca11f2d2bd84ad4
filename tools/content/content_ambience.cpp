// The ambience's eleven sounds (game/client/ambience.h), each a short Ogg
// Vorbis clip of its own character: a seamless wash of water, bells and
// chimes for the zone sounds, a low hum for the place sound. Mono at
// 22,050 Hz; the random noise comes from a fixed seed, so every run writes
// the same bytes.

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/client/asset_ids.h"
#include "tools/content/content.h"
#include "tools/sound/sound_writer.h"

namespace ZR::ContentTool {

namespace {

constexpr Int Rate = 22050;
const Flt Pi2 = 6.2831853f;

std::vector<Short> Pcm(const std::vector<Flt>& s) {
  std::vector<Short> pcm(s.size());
  for (size_t i = 0; i < s.size(); i++) pcm[i] = Short(std::lround(std::clamp(s[i], -1.0f, 1.0f) * 32767));
  return pcm;
}

// Water: noise smoothed twice, its level swelling a whole number of times
// over the loop.
std::vector<Flt> Water() {
  Int n = Rate * 2;
  std::vector<Flt> s(static_cast<size_t>(n));
  UInt seed = 51;
  Flt a = 0, b = 0;
  for (Int i = 0; i < n; i++) {
    seed = seed * 1664525 + 1013904223;
    Flt white = Flt(seed >> 8) / Flt(1 << 23) - 1;
    a += (white - a) * 0.25f;
    b += (a - b) * 0.25f;
    s[size_t(i)] = b * (0.8f + 0.2f * std::sin(Pi2 * 2 * i / n)) * 1.6f;
  }
  return s;
}

// A struck tone: partials at the ratios given, each decaying.
std::vector<Flt> Bell(Flt seconds, Flt f, std::initializer_list<Flt> ratios, Flt decay) {
  Int n = Int(Rate * seconds);
  std::vector<Flt> s(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) {
    Flt t = Flt(i) / Rate, v = 0, k = 1;
    for (Flt r : ratios) v += std::sin(Pi2 * f * r * t) * std::exp(-decay * r * t) / k++;
    s[size_t(i)] = v * 0.35f;
  }
  return s;
}

// A hum: two close tones beating, fading in and out.
std::vector<Flt> Hum(Flt seconds, Flt f) {
  Int n = Int(Rate * seconds);
  std::vector<Flt> s(static_cast<size_t>(n));
  for (Int i = 0; i < n; i++) {
    Flt t = Flt(i) / Rate;
    s[size_t(i)] = (std::sin(Pi2 * f * t) + std::sin(Pi2 * (f + 1.5f) * t)) * 0.3f * std::sin(Pi2 * 0.5f * t / seconds);
  }
  return s;
}

std::vector<Flt> AmbienceSound(Int i) {
  switch (i) {
    case 0: return Water();
    case 1: return Bell(3, 392, {1, 2.01f, 3.02f}, 1.2f);        // zone sound A
    case 2: return Bell(2, 880, {1, 2.76f, 5.4f}, 2.5f);         // zone sound B, the rare chime
    case 5: return Bell(3, 523, {1, 1.5f, 2}, 0.9f);             // the entry sound
    case 10: return Hum(3, 110);                                 // the place sound
    default: return Bell(3, 196 + 37 * Flt(i), {1, 2, 3, 4.2f}, 0.7f);  // the fading sounds
  }
}

} // namespace

Bool AddAmbienceContent(PakWriter& pak, Str8& error) {
  for (Int i = 0; i < 11; i++) {
    std::vector<Byte> ogg = EncodeVorbis(Pcm(AmbienceSound(i)), 1, Rate);
    if (ogg.empty()) {
      error = "Can't encode an ambient sound";
      return false;
    }
    if (!AddEntry(pak, IdPath(assetIds::ambienceSounds[i]), ogg.data(), Int(ogg.size()), error)) return false;
  }
  return true;
}

} // namespace ZR::ContentTool
