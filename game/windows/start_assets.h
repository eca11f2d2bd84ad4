#pragma once
// The assets the game looks up after start-up, when a window opens or
// draws or the player enters the world: the world's loading picture, zone
// map, sky images, water and fast ground materials, the avatar creation's
// template and materials, the knobs', graphs' and menu buttons' pictures
// and font, the story pages, the sound-ball window's and building tool's
// buttons and the build menu's tab, category and "Dome Manager" images.
// Start-up finds every one and holds it until the game's end
// (`FindStartAssets`, the windows' `findStartAssets` hook): content that
// lacks one is said before play, in one error naming each missing asset,
// never by a fatal look-up in the middle of it. The windows then find them
// where they use them, a hit in the cache; a miss there, which start-up
// rules out, is told once and drawn without.

#include "core/str.h"

// Finds and holds each asset; the error text naming those the archives
// lack, one a line ("<type> "<file name>" (<what uses it>)"), or an empty
// text when all are there.
ZR::Str FindStartAssets();
void ReleaseStartAssets();  // at the game's end
