#pragma once
// The quest records and stream live in their own library (game/quest), which
// the world server links as well; the windows keep including them from here.
#include "game/quest/quest_stream.h"
