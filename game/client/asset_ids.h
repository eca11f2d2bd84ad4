#pragma once
// Every asset id the game names, in one place: the ones start-up and the
// application states load by fixed id, and those of our own content that
// the game reaches by id (the world, its environment). `zr_content` writes
// an asset under each of them, and its tests check that each is there and
// loads. Each id is written as its four 32-bit words, first word first.
//
// Large families of our own (the catalogue's templates, sounds and icons,
// the non-player characters' paths) are not typed one by one: each asset's
// id is made from a name by `contentId`.

#include <cstdio>
#include <cstring>

#include "core/md5.h"
#include "core/uid.h"

namespace assetIds {

using ZR::UID;

// The GUI's default skin, set before the display starts.
inline const UID guiSkin{0x406C8364, 0x41B6E810, 0xE38A2089, 0x5022BAB5};

// Intro and login screens.
inline const UID firstLogoVideo{0x87580DC0, 0x47DCE6D8, 0x8502C3B1, 0x5B552C1D};
inline const UID firstLogoSound{0x22567958, 0x487874BB, 0x45B3D192, 0x3EF6B34F};
inline const UID secondLogoVideo{0x49444354, 0x4F93DD6E, 0xEA2C2D9B, 0x061D258A};
inline const UID secondLogoSound{0x06DB2902, 0x4D0AB806, 0xFB7FEE9E, 0xC1260C1B};
inline const UID loginVideo{0x04C045AE, 0x443B4F29, 0x02D0E1B5, 0x4A9E90CC};
inline const UID loginMusic{0xB0FB9100, 0x4B2F240C, 0x1424CAA2, 0xDA1CFD76};
inline const UID logoImage{0xB1AA2FA4, 0x413B5C91, 0xFF6A7E87, 0x7828B8A4};
inline const UID decorationImage{0x24CDBFCC, 0x4C82939F, 0xD4B6D7A4, 0xAA60BB91};
inline const UID avatarCreationMusic{0xEEA4E446, 0x4BC57411, 0x42137DBC, 0xC80BD3A3};

// The world.
inline const UID miniMap{0x8B6CE0E7, 0x40E8E0A0, 0x4F325E9B, 0xE0BEE21A};
inline const UID loadingImage{0xF9E2CD4A, 0x477084C2, 0xAFFD23BC, 0xC15861B4};
inline const UID waterMaterial{0xD3275D13, 0x423068B2, 0x63605A97, 0xD0C9CFC7};
inline const UID gizmoTemplate{0xC4085915, 0x4C35568F, 0x509AA4B7, 0x5BBE31BB};
inline const UID blockMaterial{0xA621F5F0, 0x452FD5FC, 0x82ADB9B0, 0xE04A3B3A};  // a new sound block's paint

// The game windows' common parts: the popups' GUI object file, the item
// info window's, the fonts of the menu buttons and of the fading notice,
// the knob's four images and the graph's point marker.
inline const UID popupWindow{0xAD3C5047, 0x96F45747, 0x373FA791, 0x9F701512};
inline const UID itemInfoWindow{0xC9B06C4D, 0x01D8D114, 0x85BEDE6B, 0xDEAA229A};
inline const UID chatWindow{0xE127C865, 0x4962445E, 0x7EB8E482, 0xA9442874};
inline const UID groupNameWindow{0x69F96B6B, 0x4955FAEB, 0x336355A0, 0xE68063C1};
inline const UID invitationWindow{0x7568B9ED, 0x46DBCF23, 0x85697C9A, 0xB6BD548A};
inline const UID groupNamePendingSkin{0x851531EE, 0x446A3160, 0xAC5166A2, 0x37ABF7C4};
inline const UID groupNameRejectedSkin{0xE1CE9E14, 0x4E4A6BEF, 0x049A2E8A, 0x8A8BE97E};
inline const UID groupNameAcceptedSkin{0x487496FC, 0x4DB27331, 0xEDC202B8, 0x64D34393};
inline const UID chatStyle{0x0C6EE3BE, 0x45FC7F85, 0x892206A5, 0xFB23950C};  // the chat lines' text style
inline const UID menuButtonFont{0x9A025070, 0x84E4FEA2, 0xB7725CFE, 0x56BA227E};
inline const UID noticeFont{0x3BA6B3C6, 0x649526ED, 0x7FD7762A, 0x821AAD54};
inline const UID knobBackground{0x57F1C7C9, 0xFD37A582, 0x99CF5905, 0xB2F40452};
inline const UID knobPointer{0xA8E73238, 0x8999A02C, 0x38C900FB, 0xB0FC8940};
inline const UID knobDotLit{0x27362718, 0xA6AE1C41, 0x8B90C42C, 0x83EFAC58};
inline const UID knobDotUnlit{0x5BE6F0A9, 0x3F04D0EA, 0x5DA59C95, 0x79CE01DB};
inline const UID graphPoint{0x0D56DC76, 0x9EFBF46A, 0xF96B497E, 0x838CA2C5};

// The login screen's account windows and the skins of their fields (a
// check passed, failed, or refused by the server).
inline const UID loginWindow{0x8AE69E89, 0x455C650B, 0xC3C256AC, 0xB276B35B};
inline const UID registerWindow{0xF3F5A6F7, 0x4771D4D5, 0x92EB2D82, 0x28BFD83A};
inline const UID changePasswordWindow{0x8A161ED3, 0x48848ABF, 0x2A82D091, 0x1938551E};
inline const UID recoverWindow{0x782AA964, 0x4C805859, 0x1884B6B0, 0x5D9CC373};
inline const UID validSkin{0x487496FC, 0x4DB27331, 0xEDC202B8, 0x64D34393};
inline const UID invalidSkin{0x851531EE, 0x446A3160, 0xAC5166A2, 0x37ABF7C4};
inline const UID rejectedSkin{0xE1CE9E14, 0x4E4A6BEF, 0x049A2E8A, 0x8A8BE97E};
// The loading window.
inline const UID loadingWindow{0x23A6E44A, 0x47DD4408, 0xDE3A438D, 0x9E54D2BF};
// The option windows, the login menu's logo and the avatar creation window
// with its preview: the avatar's material and animation, the room's
// material.
inline const UID audioOptions{0xF76DB5F3, 0x46FE0044, 0xBA885C8D, 0xE476EC63};
inline const UID videoOptions{0x66615D7E, 0x4A30FA14, 0x37797EB6, 0x78FD8A8A};
inline const UID loginMenuLogo{0xD7229C2A, 0x46E409A3, 0x4D018999, 0x60DD6F5A};
inline const UID avatarCreationWindow{0xBC7E8F97, 0x400732F9, 0x02F7289D, 0x04DF90FA};
inline const UID avatarCreationMaterial{0x6CD0B091, 0x40E89BFE, 0x8D042DAC, 0x632B50BE};
inline const UID avatarCreationAnimation{0xC7A08AD8, 0x46523110, 0xD92BF9BD, 0x5BCC0EA6};
inline const UID avatarRoomMaterial{0x469B4084, 0x43301BB9, 0xBC4914A5, 0x90428C13};

// Our own: the world the server sends players into (its folder, for the
// net world and the game world alike) and its environment.
inline const UID world{0x5A6C0E11, 0x4E7D9A20, 0x8B31C4F2, 0x27D5E603};
inline const UID worldEnvironment{0x1C93B7A4, 0x46F2D018, 0x9E5A7C3B, 0xA04F6D29};

// The local player's object template, which the background loader
// creates the player from.
inline const UID playerTemplate{0xC6339A28, 0x4ED46D31, 0x604C379E, 0xB3AAB89A};

// Our own: the avatar's skinned body mesh (over the avatar skeleton) and
// the building gizmo's frame (the edges of a cube about a sound block).
inline const UID playerMesh{0x2F84A6D1, 0x4C5E0B93, 0x81D7F42C, 0x6A03E95B};
inline const UID gizmoMesh{0x93C2E04B, 0x4D71A8F6, 0xA5B0396E, 0x1E8C4D72};

// The image every achievement shows.
inline const UID achievementImage{0x84D1B7E0, 0x4F89EEE4, 0x8225C4AD, 0xBBF06214};

// The ground materials on which the local avatar walks faster.
inline const UID fastGroundMaterials[4] = {{0xEED87C22, 0x40F44015, 0x40C54286, 0x072EF8E0},
                                           {0xE85134CA, 0x4BDDB6F8, 0xC2F3049B, 0x53F7FB11},
                                           {0x9E1F5529, 0x4A789886, 0x4C6E9597, 0xC2F2515D},
                                           {0x252B4318, 0x41CEA0C8, 0x16EB0790, 0x81CD2EFF}};

// Zones and the hour of day: the zone map (one colour per zone over the
// world's 3840 x 3840 units), the sun's and the moon's discs and the clouds'
// image. Each zone's environment text is contentId("zone/environment/N")
// and its path, in the world's "Waypoint/" folder, contentId("zone/path/N")
// (zones 0, 3, 4 and 11 have none).
inline const UID zoneMap{0x3E572E0F, 0xD6A74DBE, 0x8090C4BD, 0x8D62D777};
inline const UID sunImage{0x2974BCB6, 0x3EFF111C, 0xD23B9E69, 0xFE5D4775};
inline const UID moonImage{0x3B3CFF92, 0xD525350F, 0x8D6568E2, 0x417E93AF};
inline const UID cloudImage{0xED25C282, 0xDE053771, 0x65BA9D39, 0x8C5CB75B};

// The eleven ambient sounds, in the order the ambience creates them: the
// water, zone sounds A and B, fading sounds 1 and 2, the entry sound,
// fading sounds 3 to 6 and the place sound.
inline const UID ambienceSounds[11] = {{0xF7C630A4, 0x76AFDD56, 0xBB41BE54, 0xB2290794},
                                       {0x8C514596, 0x86048E6B, 0xA1011F73, 0x57A87375},
                                       {0x9608509A, 0xA91FDD94, 0x5C377356, 0x63035808},
                                       {0xFF28E85F, 0x471718D2, 0x676597A7, 0xB27DB204},
                                       {0xFBDD47BB, 0x01F24518, 0xDA423ED3, 0x1D2815FE},
                                       {0x0741979A, 0x89F780CA, 0x42198998, 0x0857F4DC},
                                       {0x7A4EBF83, 0xAD0C7FD4, 0xD0896384, 0xF1864C54},
                                       {0x2D7942B5, 0x58E6F2FE, 0x9DA7BA99, 0x4CB858E8},
                                       {0x5E016F45, 0x72F493B5, 0xC92240EB, 0xCB1B4519},
                                       {0xED2A3380, 0xDB243A17, 0xC31A2506, 0xA6103B81},
                                       {0x317B7F36, 0xC3A7D114, 0xC2A23B9C, 0x078B958C}};

// The object types templates carry: ids of elements of the game's
// object-type enumeration (OBJ_PLAYER; and what catalogue items become:
// sound balls are OBJ_ITEM, sound blocks OBJ_SOUNDBLOCKER, DSP objects
// OBJ_DSP).
inline const UID objPlayerType{0x37A2A0EB, 0x4A31C96A, 0xF65C7E8F, 0x966F8E0D};
inline const UID objItemType{0xF2FDF60C, 0x405A8CC1, 0xCC8D7EB0, 0x20E47D2B};
inline const UID objSoundBlockerType{0x55D75063, 0x47D96F94, 0x9A7EDF96, 0xB03EAB90};
inline const UID objDspType{0xB80C89CB, 0x45A7F5FD, 0x6318B687, 0xC0F42843};
inline const UID objBlueprintType{0xBEAD8701, 0x4BF4C4FE, 0x892526B2, 0xFB983DBF};
// The world's own objects.
inline const UID objAnimalType{0x35E21F41, 0x4381AF2F, 0xDAC1F68F, 0xCDC1E38A};
inline const UID objBoardType{0x54B8FF4D, 0x41360E23, 0xBB3C3DB7, 0xF98F738B};
inline const UID objDoorType{0x1E5725C7, 0x4432365D, 0xF62E0B9F, 0x43BB997C};
inline const UID objKinematicType{0x720AA9C3, 0x4E465E27, 0xB758CE90, 0x46646B59};
inline const UID objLampType{0xEDA9D6D6, 0x403F9665, 0x612D8ABD, 0x48187E85};
inline const UID objLightConeType{0x09F584B5, 0x43F5AE33, 0x3B586994, 0xD68CC148};
inline const UID objLightPointType{0xFDC71C29, 0x46777DBA, 0xA3C1D7A5, 0xADA8DB10};
inline const UID objMusicPlayerType{0x9ADE6037, 0x4502BB23, 0x05E125B8, 0x3E9F1048};
inline const UID objNpcType{0xDD37DC32, 0x4E32607A, 0x8B361883, 0x22E50D19};
inline const UID objParticlesType{0x4A682DA8, 0x45BD7D19, 0xD0FD3F84, 0xFAEA3206};
inline const UID objSpiralType{0xA71F59DD, 0x4E9C4525, 0xD0A759A9, 0x73929D3E};
inline const UID objStaticType{0x1DB2D186, 0x416EB3F3, 0x82FFC0AE, 0xF9EA3821};
inline const UID objWorldSoundType{0x1481B90D, 0x4A1F42E7, 0xD3F9C987, 0xC4701F77};

// The avatars: the skeleton under the body mesh (typed bones, the bone
// "bodyU" the pitch bends, the points "head" and "shootpoint"), the body
// material every avatar copies and tints, the air bubbles' particle
// template, the name labels' text style, and the demo walk's route: a
// waypoint of this id in the world's "Waypoint/" folder.
inline const UID avatarSkeleton{0xBAC4282E, 0x0BD44E48, 0xBFB8707F, 0xC41FAD88};
inline const UID avatarMaterial{0x93BFC822, 0x10C04A61, 0x87449B74, 0xA48E09ED};
inline const UID avatarBubbles{0xBE9AC134, 0xD2824AFD, 0x8813DB0B, 0xAC9A2816};
inline const UID avatarNameStyle{0x264CE0C7, 0x479A406C, 0x84C5562B, 0x1C872C22};
inline const UID demoRoute{0x9E3526A6, 0x05AD4ED7, 0xBE5F8202, 0x57059D86};
// A peer's arrival: the materials of its two turning beams and the
// template of the particles rising round it.
inline const UID beamMaterialInner{0x7C58251E, 0x31DE4EF5, 0xABD44D81, 0x208635BE};
inline const UID beamMaterialOuter{0x71652F7A, 0x5A1146C3, 0xBDA689A2, 0x93E00A82};
inline const UID arrivalParticles{0xA7C685DE, 0xBF5849FA, 0xB85C6F18, 0xF1770AB0};

// The id of an asset of a large family, from its name ("catalogue/sound/17"):
// the MD5 digest of the name's bytes as the id's 16 bytes. Names are ours
// and fixed, so the ids never change between runs or machines.
inline UID contentId(const char* name) {
  UID id;
  ZR::MD5(name, ZR::Int(std::strlen(name)), id.b);
  return id;
}

// The template every dome the server spawns is made from.
inline UID domeTemplate() { return contentId("object/dome"); }

// A zone's environment text and path (see above), zone 0..30.
inline UID zoneEnvironment(ZR::Int zone) {
  char name[32];
  std::snprintf(name, sizeof(name), "zone/environment/%d", zone);
  return contentId(name);
}
inline bool zoneHasPath(ZR::Int zone) { return zone > 0 && zone < 31 && zone != 3 && zone != 4 && zone != 11; }
inline UID zonePath(ZR::Int zone) {
  char name[32];
  std::snprintf(name, sizeof(name), "zone/path/%d", zone);
  return contentId(name);
}

// The avatars' families. Animations: the locomotion set (run, strafe left,
// strafe right, stand, fidget, walk, swim, then three air variants), the
// eight emotes (4 and 5 share one, 6 and 7 another) and five dances. The
// 48 footstep and splash sounds, numbered 0..47 in their groups' order
// (avatar_character.h), and the eleven tattoo images, 1..11.
enum avatarAnim : ZR::Int {
  animRun, animStrafeLeft, animStrafeRight, animStand, animFidget, animWalk, animSwim, animAir0, animAir1, animAir2,
  avatarLocomotionAnims
};
constexpr ZR::Int avatarEmoteAnims = 6, avatarDances = 5, avatarSounds = 48, avatarTattoos = 11;
inline UID numbered(const char* family, ZR::Int i) {
  char name[48];
  std::snprintf(name, sizeof(name), "%s/%d", family, i);
  return contentId(name);
}
inline UID avatarLocomotion(ZR::Int anim) { return numbered("avatar/anim", anim); }
inline UID avatarEmote(ZR::Int distinct) { return numbered("avatar/emote", distinct); }  // 0..5
inline UID avatarDance(ZR::Int dance) { return numbered("avatar/dance", dance); }
inline UID avatarSound(ZR::Int sound) { return numbered("avatar/sound", sound); }
inline UID avatarTattoo(ZR::Int tattoo) { return numbered("avatar/tattoo", tattoo); }  // 1..11

// The companion pets: the bunny's and the butterfly's object templates,
// their meshes over skeletons of their own, the hop, idle and flapping
// animations, and their skins (ten bunnies, three butterflies).
inline UID bunnyTemplate() { return contentId("pet/bunny/template"); }
inline UID bunnyMesh() { return contentId("pet/bunny/mesh"); }
inline UID bunnySkeleton() { return contentId("pet/bunny/skeleton"); }
inline UID bunnyHop() { return contentId("pet/bunny/hop"); }
inline UID bunnyIdle() { return contentId("pet/bunny/idle"); }
inline UID butterflyTemplate() { return contentId("pet/butterfly/template"); }
inline UID butterflyMesh() { return contentId("pet/butterfly/mesh"); }
inline UID butterflySkeleton() { return contentId("pet/butterfly/skeleton"); }
inline UID butterflyFlap() { return contentId("pet/butterfly/flap"); }
constexpr ZR::Int bunnySkins = 10, butterflySkins = 3;
inline UID bunnySkin(ZR::Int skin) { return numbered("pet/bunny/skin", skin); }          // 0..9
inline UID butterflySkin(ZR::Int skin) { return numbered("pet/butterfly/skin", skin); }  // 0..2

// Building: the domes' object type, the dome shell's material (each dome tints its own copy) and
// the minimap's blueprint icons by kind: sound, shape, material, filter.
inline UID objDomeType() { return UID(0x8AE3550F, 0x48035298, 0xC9E8D0AA, 0xFEFF72AE); }
inline UID domeMaterial() { return UID(0x7EE69736, 0x4B2E9AC6, 0x12D912AD, 0x8F37BA1F); }
inline UID blueprintIcon(ZR::Int which) {  // 0 sound, 1 shape, 2 material, 3 filter
  switch (which) {
    case 0: return UID(0xF921FA1C, 0x40AC2AF9, 0x75B265B4, 0xA6708B1C);
    case 1: return UID(0x12E84A5F, 0x41EB0E09, 0x21C274AE, 0xD75DAAEA);
    case 2: return UID(0x83F4FAC6, 0x46F77479, 0xB6419DB1, 0xCA52A440);
  }
  return UID(0x584C8E5C, 0x4257EF39, 0x9B144889, 0x30588D2B);
}

} // namespace assetIds
