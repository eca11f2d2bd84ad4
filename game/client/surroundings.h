#pragma once
// What surrounds the player in the world, joined to the game's frame: the
// zones with the hour of day, the ambient sounds and the game camera fill
// their seams of the game shell (`GameZones`, `GameAmbience`, `GameCamera`)
// and the link's hour of day on entry goes to the zones' clock; a change of
// zone is announced through the windows' notice (`GameWindows.notice`).
// The game's start-up calls this once, before the sounds are created.

void joinSurroundings();
