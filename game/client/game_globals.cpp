// The game's long-lived objects, defined in one place so that their order
// of construction (first to last, as written) and of destruction (the
// reverse) reads at once. Nothing here touches another global while it is
// built: only defaults and empty containers.

#include "game/client/game_globals.h"
#include "core/global_order.h"

using ZR::State;

// The states' records are constant from here on.
State introState ZR_GLOBAL(GameGlobals)(IntroUpdate, IntroDraw, IntroInit);
State loginState ZR_GLOBAL(GameGlobals)(LoginUpdate, LoginDraw, LoginInit, LoginShut);
State avatarCreationState ZR_GLOBAL(GameGlobals)(AvatarCreationUpdate, AvatarCreationDraw, AvatarCreationInit, AvatarCreationShut);
State gameState ZR_GLOBAL(GameGlobals)(GameUpdate, GameDraw, GameInit, GameShut);
introScreenRecord introScreen ZR_GLOBAL(GameGlobals);
loginScreenRecord loginScreen ZR_GLOBAL(GameGlobals);
Brel::SOUND::interfaceObject avatarCreationMusic ZR_GLOBAL(GameGlobals);
backgroundLoaderRecord backgroundLoader ZR_GLOBAL(GameGlobals);
ZR::Bool lateClassesRegistered = false;

configRecord config ZR_GLOBAL(GameGlobals);
audioDeviceTree audioDevices ZR_GLOBAL(GameGlobals);
undergroundRecord undergroundState ZR_GLOBAL(GameGlobals);
Brel::CHANNEL::interfaceObject worldChannel ZR_GLOBAL(GameGlobals);
ZR_GLOBAL_MARK(GameGlobals);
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
