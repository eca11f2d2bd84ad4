#pragma once
// The asset ids of the building windows: the GUI object files of the ten
// DSP effect windows (by effect type), of the sound-ball window and of the
// building tool, the route button's and the automation buttons' images,
// and the building tool's four tool images. All are ours; `zr_content`
// writes an asset under each.

#include "core/uid.h"

namespace buildingAssets {

using ZR::UID;

// Effect type 0..9: ring modulator, low pass, high pass, band pass, sweep
// filter, granulator, phaser, delay, high-pass delay, low-pass delay.
inline constexpr UID effectWindows[10] = {
    {0x151325B1, 0x8E124FA6, 0x95CB3742, 0xA9D16116}, {0x36015C7D, 0xBAAC4777, 0xAB58A5F1, 0x6E6DEC6C},
    {0xE1D44869, 0x27B44BF4, 0x87BAD99A, 0x007AB938}, {0xDC591F20, 0x457D4C37, 0x9D6C86CD, 0x302B5E2C},
    {0x08BCDBC2, 0xE3AC450C, 0xA94E8A31, 0xDA82F803}, {0xED087B3E, 0xE7D643C4, 0x8E9C7316, 0xD27EA972},
    {0x21CAD0C1, 0xA9E9489A, 0xA11606A2, 0xCA5A3258}, {0x68A31EEC, 0x9C4C4F74, 0x8C229C56, 0x24D029CD},
    {0x5E95BC93, 0x24304444, 0xAD7255EF, 0xB5F0BD0F}, {0x87B5F7F7, 0x61C74088, 0xB33D705F, 0xEB9AF4A7}};

inline constexpr UID soundBallWindow{0xF083394B, 0xC8DF4F43, 0x99AD4C01, 0x5D26371A};
inline constexpr UID routeOn{0x8A00C721, 0x10E74B57, 0xBA377007, 0x002E57DD};
inline constexpr UID routeOff{0xC52BF008, 0x16AA48A4, 0xBAC67607, 0x206B47B2};
inline constexpr UID automationOn{0x98384C4A, 0x8CFB4932, 0xB02B0715, 0xE15C36CF};
inline constexpr UID automationOff{0x0884B0A7, 0x4C064E13, 0xA105728F, 0x5BB39381};

inline constexpr UID buildToolWindow{0x76204D0E, 0xEE9244A8, 0xA0E49FC4, 0x3D6500AB};
// The images of "move", "vertical", "rotate" and "rotateSide": the tool's
// colour tints them.
inline constexpr UID toolImages[4] = {{0x38D1C312, 0xB8AF498B, 0xB380881B, 0xB3F6EDA6},
                                      {0x2002008B, 0xDFE94CCF, 0x85C95C32, 0x6CBD58C8},
                                      {0x7320E541, 0xA3A24A2E, 0xB870A3F3, 0x9AA868BC},
                                      {0xAF8E10CC, 0x99D1415F, 0xA4A3C8F8, 0xD067DF59}};

} // namespace buildingAssets
