#pragma once
// The world's own small quest, which zr_world_server --demo-quest offers and
// scripts/run starts it with, so that a new player meets a quest on the
// plaza: the character who stands a few steps ahead of the spawn greets
// the player, asks one question and thanks it. Either answer ends the quest.
// It is written as the quest editor saves a quest, so it also serves as a
// file for --quest and as the seed of the quest file's fuzz target.
//
//   0 start (the greeter, "Thank you, @!") -> 1 talk -> 2 question
//       "Yes" -> 3 end
//       "Not now" -> 4 talk -> 5 end

#include "game/quest/quest_stream.h"
#include "tools/content/content_world.h"

namespace ZR {

class File;

constexpr Int DemoQuestGiver = ContentTool::GreeterNpc;
questData DemoQuest();
void WriteDemoQuest(File& f);  // the save form, as --quest reads it

} // namespace ZR
