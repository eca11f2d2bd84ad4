#pragma once
// Where the in-world screen's windows reach parts built elsewhere.
//
// The quest editor: the in-game menu's "Exit Game" asks whether a quest
// holds unsaved changes and tries to save it; unset, there is nothing to
// save. The quest editor fills it when it is linked in.
//
// The teleport of "Go to safe spot" and of the world map's travel: unset,
// the background loader moves the player and streams the world again.

#include "math/vec.h"

namespace gui {

struct questEditorSeam {
  ZR::Bool (*needsSaving)() = nullptr;  // null: nothing to save
  ZR::Bool (*save)() = nullptr;         // false: the quest has no name the server confirmed
};
extern questEditorSeam QuestEditorSeam;

struct worldScreenHooks {
  void (*teleport)(const ZR::Vec& pos) = nullptr;
};
extern worldScreenHooks WorldScreenHooks;

void Teleport(const ZR::Vec& pos);  // through the hook, else the background loader

} // namespace gui
