#pragma once
// The ids of the game's messages on the world-server link and on the peer
// link: every message begins with a u8 id, and the ids 16, 17, 18 and 45
// (both ways) and 34 (from the server) with a u8 sub-id after it.

#include "core/types.h"

enum netMsg : ZR::Byte {
  msgVersion = 0,
  msgSession = 1,
  msgLogin = 3,
  msgCreateCharacter = 5,
  msgEnterWorld = 6,
  msgNameTaken = 9,
  msgPing = 10,
  msgPeerState = 11,
  msgPeerLinked = 13,
  msgChat = 14,
  msgNpc = 15,
  msgQuest = 16,
  msgDome = 17,
  msgItem = 18,
  msgCollection = 21,
  msgPeerJoin = 22,
  msgPeerLeave = 23,
  msgReserved24 = 24,
  msgEmote = 25,
  msgNotification = 33,
  msgStatistics = 34,
  msgGroupNameCheck = 35,
  msgGroupCreate = 36,
  msgGroupJoined = 37,
  msgGroupInvite = 38,
  msgGroupInviteAnswer = 39,
  msgGroupLeave = 40,
  msgGroupKick = 41,
  msgDance = 43,
  msgBlueprintVisibility = 44,
  msgAccount = 45,
  msgAchievement = 46,
  msgAppearance = 47,
};

// Sub-ids, each set in a namespace of its own: the names are short and the
// game has many globals.

// msgQuest (16) sub-ids.
namespace questSub {
enum : ZR::Byte {
  questList = 0,
  questLoad = 1,
  questSave = 2,
  questNameCheck = 3,
  questDelete = 4,
  questDeploy = 5,
  npcQuestAdd = 8,
  npcQuestRemove = 9,
  questInteract = 10,
  questDialogue = 11,
  questLogEntry = 12,
  questProgress = 14,
  questDialogueEnd = 15,
  questAnswer = 16,
  questCompleted = 18,
};
}

// msgDome (17) sub-ids.
namespace domeSub {
enum : ZR::Byte {
  domeCreate = 0,
  domeRejected = 2,
  domeUnusedCount = 3,
  domeHealth = 4,
  domeLike = 5,
  domeRemove = 7,
  domeRecord = 8,  // request (client) and record (server)
  domeList = 9,
  domeSpawn = 10,
  domeDespawn = 11,
};
}

// msgItem (18) sub-ids.
namespace itemSub {
enum : ZR::Byte {
  dspParams = 7,
  itemCreate = 12,
  itemMove = 13,
  soundBallPitchVolume = 14,
  itemRemove = 15,
  soundBallRoute = 16,
  blueprintState = 17,
  soundBallAutomation = 18,
  soundBlockPaint = 19,
  itemLock = 20,
  blueprintRespawn = 21,
  itemServerID = 22,
  itemListRequest = 23,
  itemCreateFailed = 24,
  blueprintCollect = 26,
  itemDestroy = 27,
  blueprintRemove = 28,
  dspRange = 32,
};
}

// msgAccount (45) requests of the client.
namespace accountSub {
enum : ZR::Byte {
  accountRegister = 0,
  accountChangePassword = 5,
  accountRequestCode = 10,
  accountResetPassword = 13,
};
}
