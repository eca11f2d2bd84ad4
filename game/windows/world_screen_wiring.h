#pragma once
// The in-world screen's windows in the game shell's seam: start-up creates
// the achievements, tattoo, world menu, story, credits and in-game menu
// windows and the world map after the windows before them; the game's end
// gives them back. Escape closes the story page first (in the menu as
// outside it), else steps the in-game menu back, else closes the top game
// window, else opens the menu; the world map takes the frame while it is
// open (M toggles it, a portal opens it for travel); entering the world
// shows the world menu, leaving it closes the menu and its windows; F1 and
// F2 choose explore and create; a new progress level refreshes the world
// menu. Called by `WireGameWindows` after its own hooks, whose hooks it
// keeps and extends.

void WireWorldScreen();
void UnwireWorldScreen();
