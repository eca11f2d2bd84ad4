#pragma once
// Chat on the world-server link: the lines the server sends (local, global,
// group, whisper, system and error lines alike) go to the chat window, and
// the chat groups the player belongs to are kept here as the server tells
// them. A group joined (37) is appended; a group left (40) is removed, and
// when it was the chat's current channel the chat falls back to the local
// channel ("local:"). They are the server's word for one stay in the
// world, forgotten when the stay ends (the chat window's `endStay`). Group
// names are checked with the server while the group-name window is typed
// in (35).
//
// Main thread only.

#include "core/file.h"
#include "core/mem_x.h"
#include "core/str.h"

struct chatGroup {
  ZR::UInt id = 0;
  ZR::Str name;
  ZR::Bool captain = false;  // the player owns the group
};

extern ZR::Memx<chatGroup> chatGroups;

// Handlers (the message after its id byte).
void chatByServer(ZR::File& m);            // 14
void groupNameCheckByServer(ZR::File& m);  // 35
void groupJoinedByServer(ZR::File& m);     // 37
void groupLeftByServer(ZR::File& m);       // 40
