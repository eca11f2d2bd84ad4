#pragma once
// The knob lists of the ten DSP effect windows, by effect type: what the
// windows look up in their GUI object files and what the content tool
// writes into them. Each list begins with the range knob and ends with the
// LFO rate knob; the knobs between set parm1, parm2, ... in order. Types 0,
// 1 and 2 share one list, 3 and 6 another (by shape: both have two
// parameters), 8 and 9 a third.

#include "core/types.h"

namespace effectLayouts {

inline constexpr const char16_t* OneKnob[] = {u"rangeknob", u"frequencyknob", u"lfoknob"};
inline constexpr const char16_t* BandPass[] = {u"rangeknob", u"frequencyknob", u"qknob", u"lfoknob"};
inline constexpr const char16_t* Sweep[] = {u"rangeknob", u"frequencyknob", u"speedknob", u"depthknob", u"lfoknob"};
inline constexpr const char16_t* Granulator[] = {u"rangeknob", u"frequencyknob", u"lengthknob",
                                                 u"pitchknob", u"gainknob",      u"lfoknob"};
inline constexpr const char16_t* Phaser[] = {u"rangeknob", u"frequencyknob", u"widthknob", u"lfoknob"};
inline constexpr const char16_t* Delay[] = {u"rangeknob", u"freq1knob", u"freq2knob", u"freq3knob",
                                            u"gain1knob", u"gain2knob", u"gain3knob", u"lfoknob"};
inline constexpr const char16_t* FilteredDelay[] = {u"rangeknob", u"freq1knob", u"freq2knob",
                                                    u"freq3knob", u"gain1knob", u"gain2knob",
                                                    u"gain3knob", u"frequencyknob", u"lfoknob"};

template <ZR::Int N> ZR::Int Names(const char16_t* const (&list)[N], const char16_t* const*& names) {
  names = list;
  return N;
}

// The names of an effect type's list and their count; none outside 0..9.
inline ZR::Int Knobs(ZR::Int effect_type, const char16_t* const*& names) {
  switch (effect_type) {
    case 0:
    case 1:
    case 2: return Names(OneKnob, names);
    case 3: return Names(BandPass, names);
    case 4: return Names(Sweep, names);
    case 5: return Names(Granulator, names);
    case 6: return Names(Phaser, names);
    case 7: return Names(Delay, names);
    case 8:
    case 9: return Names(FilteredDelay, names);
    default: names = nullptr; return 0;
  }
}

} // namespace effectLayouts
