#pragma once
// The game's four application states and what they keep:
//
//   introState            two logo videos with their sounds; Escape skips
//   loginState            the login screen over a looping video, with music
//   avatarCreationState   after a login whose account has no avatar yet
//   gameState             the world: its set-up, frame and render callback
//
// Transitions: the intro goes to the login screen (Escape: at once; at its
// end: a 1 s fade); the login reply or the server's world entry request the
// avatar creation or the world (0.5 s); a lost connection returns to the
// login screen (0.5 s from avatar creation with a warning, 0.2 s from the
// world); `exitRequested` ends the login and in-world updates, and so does
// Escape while the world is loading.

#include "app/state.h"
#include "app/video.h"
#include "platform/sound/brel.h"

struct introScreenRecord {
  ZR::Video firstLogo, secondLogo;
  Brel::SOUND::interfaceObject firstSound, secondSound;
  ZR::Bool firstLogoShown = true;  // still in the first logo
  ZR::Flt time = 0;                // seconds into the current logo
};

struct loginScreenRecord {
  ZR::Video background;
  ZR::Flt timeOffset = 0;  // makes the state's time restart with each loop of the video
  Brel::SOUND::interfaceObject music;
};

extern ZR::State introState, loginState, avatarCreationState, gameState;
extern introScreenRecord introScreen;
extern loginScreenRecord loginScreen;
extern Brel::SOUND::interfaceObject avatarCreationMusic;
// The two item classes of the first full update are registered: once per
// run, as the world keeps its registrations.
extern ZR::Bool lateClassesRegistered;

// The states' functions.
ZR::Bool IntroInit();
ZR::Bool IntroUpdate();
void IntroDraw();
ZR::Bool LoginInit();
ZR::Bool LoginUpdate();
void LoginDraw();
void LoginShut();
ZR::Bool AvatarCreationInit();
ZR::Bool AvatarCreationUpdate();
void AvatarCreationDraw();
void AvatarCreationShut();
ZR::Bool GameInit();
ZR::Bool GameUpdate();
void GameDraw();
void GameShut();
// Called by the renderer once in each render mode of the in-world frame.
void GameRender();

// The collision-group pairs the world never lets touch, in the order the
// in-world init sets them.
struct GroupPair {
  ZR::Int a, b;
};
extern const GroupPair IgnoredGroupPairs[22];

// The band along the top of the screen that the login and avatar creation
// screens fit the game's logo into, for the current screen size: their
// windows open below it.
ZR::Rect LogoArea();

// F9 on the login screen: "Screenshots\<UTC date and time>.bmp".
ZR::Str ScreenshotName();
