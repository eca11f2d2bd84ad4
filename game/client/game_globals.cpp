// The game's long-lived objects, defined in one place so that their order
// of construction (first to last, as written) and of destruction (the
// reverse) reads at once. Nothing here touches another global while it is
// built: only defaults and empty containers.

#include "game/client/game_globals.h"

using ZR::State;

// The states' records are constant from here on.
State introState(IntroUpdate, IntroDraw, IntroInit);
State loginState(LoginUpdate, LoginDraw, LoginInit, LoginShut);
State avatarCreationState(AvatarCreationUpdate, AvatarCreationDraw, AvatarCreationInit, AvatarCreationShut);
State gameState(GameUpdate, GameDraw, GameInit, GameShut);
introScreenRecord introScreen;
loginScreenRecord loginScreen;
Brel::SOUND::interfaceObject avatarCreationMusic;
backgroundLoaderRecord backgroundLoader;
ZR::Bool lateClassesRegistered = false;

configRecord config;
audioDeviceTree audioDevices;
undergroundRecord undergroundState;
Brel::CHANNEL::interfaceObject worldChannel;
ZR::Flt stateSendTimer = 0;

// The seams to the parts of the game built elsewhere; each owner fills its
// own when linked in.
GameNetHook GameNet;
GameWindowsHook GameWindows;
GameItemsHook GameItems;
GameAvatarsHook GameAvatars;
GameInputHook GameInput;
GameCameraHook GameCamera;
GameZonesHook GameZones;
GameAmbienceHook GameAmbience;
GameStatsHook GameStats;
