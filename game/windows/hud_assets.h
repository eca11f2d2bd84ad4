#pragma once
// The asset ids of the heads-up display, the minimap, the game cursor and
// the notifications: fixed ids the game code names, each written as its
// four 32-bit words, first word first. `zr_content` writes an asset under
// each of them.

#include "core/uid.h"

namespace hudAssets {

using ZR::UID;

// The seventeen screen-framing images, by element number.
inline constexpr UID hudImages[17] = {
    {0x3F0483E8, 0x41EAFDE7, 0xB2469A8C, 0xC2710468}, {0xABBA4A05, 0x48D1D7AF, 0x3A47FAB9, 0x726EA0B8},
    {0xF5556718, 0x4ED976C3, 0xD2F78594, 0xF55333D6}, {0x3C8600E7, 0x429ED5BB, 0x204EC2B2, 0x011B258F},
    {0x59A754C1, 0x48CECB0E, 0xBFF134A1, 0x851BB97A}, {0x09389DBE, 0x42B05EDF, 0x754D658B, 0x62D7626B},
    {0x9742DFB5, 0x45FE4825, 0x3469F8B4, 0xD1586570}, {0xC00DA650, 0x48CEB4CB, 0xAEFF1694, 0x26FD47ED},
    {0x4053484E, 0x4483EC8E, 0x2677008B, 0xB5ACBBEA}, {0x22331053, 0x43E8E7EE, 0x64468CAA, 0x9FAAF679},
    {0x6B442B67, 0x46DD6F8A, 0xCBEBB0A4, 0xAA7D42FE}, {0xC557AA4E, 0x4581AFAD, 0x87E6F5A7, 0x53CD40F4},
    {0x579CC69D, 0x44CBC22E, 0x15167AA5, 0x916F3BD2}, {0xDAEFC7E2, 0x4EFC0E55, 0xB61147BE, 0x302CE4B3},
    {0x0B41B990, 0x4CC09206, 0x6D417AAE, 0x4F3BCF3B}, {0x8A9A57F7, 0x4B5B546F, 0x349EBFB7, 0xC2314EB4},
    {0x614B0DE0, 0x4409D455, 0x329F938F, 0x033193A7}};

// The minimap: its window's GUI object file, the player's arrow, the two
// frames, the mask that shapes the map and the other players' marker.
inline constexpr UID minimapWindow{0xAA5D69E5, 0x404E46AB, 0xB514A493, 0xBE814D60};
inline constexpr UID minimapArrow{0x2FE84188, 0x4C7661C3, 0xE70E9399, 0x32BA855C};
inline constexpr UID minimapFrameA{0xC51A3E96, 0x4C040D35, 0xADE23DBA, 0x90C88E80};
inline constexpr UID minimapFrameB{0x2B2B37E2, 0x4523CCC5, 0x55F15B9B, 0x5A90332E};
inline constexpr UID minimapMask{0xD34AB52D, 0x464D0328, 0x70E27786, 0x22ADF9BA};
inline constexpr UID minimapPeer{0x5B41038D, 0x4B0CD437, 0x55863AB9, 0xD9302A86};
// Where the minimap's parts stand, in screen units, for the game that
// draws them and the content that paints the frames' pictures alike: the
// map square's side (the mask's disc fills it to 63/64 of its half side),
// the width of frame A's ring round the disc, and how far the disc's
// centre stands in from the screen's top-right corner, which is also the
// top-right corner of both frames' rectangles (frame A's 1 x 0.76, B's
// 0.765 x 0.503): far enough that the whole ring shows, in the pictures
// and on the screen.
inline constexpr float MinimapSide = 0.66f;
inline constexpr float MinimapDiscRadius = MinimapSide / 2 * 63 / 64;
inline constexpr float MinimapRingWidth = 0.028f;
inline constexpr float MinimapDiscInset = 0.38f;
inline constexpr float MinimapFrameAW = 1, MinimapFrameAH = 0.76f, MinimapFrameBW = 0.765f, MinimapFrameBH = 0.503f;
static_assert(MinimapDiscInset >= MinimapDiscRadius + MinimapRingWidth + 0.015f, "the ring clear of the top and right");
static_assert(MinimapFrameAH >= MinimapDiscInset + MinimapDiscRadius + MinimapRingWidth, "the ring whole in frame A");

// Our own: the skin of the minimap's window, which draws no frame panel so
// that the map under it shows.
inline constexpr UID minimapSkin{0x7D3E51A2, 0x4B96C0E4, 0x9A1F27D8, 0x3C65E0B1};

// The game cursor: the text cursor over text lines, the arrow elsewhere.
inline constexpr UID textCursor{0x3DDEC2F8, 0x4CBEA0B8, 0x3BAC5AA2, 0xC7B3D6CE};
inline constexpr UID arrowCursor{0xCAD45E6E, 0x492CA8EB, 0xD99D0D99, 0xC94392BB};

// The notification windows' GUI object file and their three icons.
inline constexpr UID notificationWindow{0xF0CFF47F, 0x47C060AE, 0xF9BB6C94, 0xE51F740B};
inline constexpr UID notificationIcons[3] = {{0x20A231D4, 0x40DD9170, 0x5154AEB1, 0x5761DDDB},
                                             {0xC40F4C9D, 0x4AFE7160, 0xF89F1D8E, 0x0BF454D1},
                                             {0x94D329AD, 0x4215AC1E, 0x1D09DEAA, 0x6BA0B3C4}};

} // namespace hudAssets
