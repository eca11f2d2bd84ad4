#pragma once
// The game windows' side of the game shell's seam (`GameWindows`,
// game/client/game_hooks.h): start-up creates the windows in their order of
// the start-up's list (the four popups, the notice, the item info window,
// then the chat, account, loading, options and login windows, and the parts
// below), the shell's popups are these popups, and the game's update
// advances the notice and the item info window; the game's end gives them
// back. The player's Escape closes the front popup, else the newest game
// window of the window stack; the notice shows what the game answers and
// announces (a new zone). Every hook of the seam is filled by one of the
// parts; the seam check (tests/windows/seam_check_test.cpp) names the few
// the program leaves empty.

void WireGameWindows();
void UnwireGameWindows();  // the seam back to null

// The quest editor and its windows (quest_wiring.cpp): joined to the hooks
// above by WireGameWindows, after the others.
void WireQuestWindows();
void UnwireQuestWindows();
// The heads-up display, minimap, game cursor and notifications on the same
// seam (hud_wiring.cpp); WireGameWindows runs it last.
void WireHudWindows();
void UnwireHudWindows();
// The build menu and the dome windows (build_windows_wiring.cpp), chained
// onto the same seam; WireGameWindows runs it after the HUD.
void WireBuildWindows();
void UnwireBuildWindows();
// The DSP effect windows, the sound-ball window and the building tool on
// the same seam and on the item editors' (building_wiring.cpp); after the
// HUD.
void WireBuildingWindows();
void UnwireBuildingWindows();
