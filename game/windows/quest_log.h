#pragma once
// The quest log: the entries the world server sends (`questLogEntry`,
// 16/12), by quest id, each a button with the quest's title, its text and
// a value; a completed quest's entry goes. A title of 9 or more characters
// is kept as its first 8, labelled with "..." after them. The log loads a
// window of its own (a region and a template button); nothing opens it
// yet, so its entries are made hidden.
//
// Entry (after the sub-id): u32 quest id | Str title | Str text | u32 value

#include "core/mem_l.h"
#include "game/windows/game_window.h"
#include "gui/button.h"
#include "gui/region.h"

namespace gui {

// The quest log: entries by quest id, each a button with the quest's title
// (cut to 8 characters plus "..." from 9 on), its text and a value. Entries
// are made hidden in the log's own window.
struct questLogClass : gameWindow {
  struct entry : ZR::Button {
    ZR::Int key = 0;
    ZR::Str title, textBody;
    ZR::Int value = 0;
  };
  ZR::Region* region = nullptr;
  ZR::Button* templ = nullptr;
  ZR::Meml<entry> entries, second;  // only the first list is used

  void create();
  void release();
  void setEntry(ZR::File& f);  // 16/12 after the sub-id
  void removeEntry(ZR::Int quest);
  entry* find(ZR::Int key);
};
extern questLogClass questLog;

} // namespace gui

constexpr ZR::Int QuestLogTitleMax = 8;
