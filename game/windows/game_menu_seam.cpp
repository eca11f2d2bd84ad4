#include "game/windows/game_menu_seam.h"

namespace gui {

GameMenuHook GameMenuSeam;

} // namespace gui
