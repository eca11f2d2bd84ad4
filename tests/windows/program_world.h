#pragma once
// The whole client in the world joined as the program joins it: the world
// harness with the program's own start-up wiring (`WireProgram`, what
// `sorvk` runs before the shell starts) in place of the game's three joins.
//
// Every hook record of the engine and the game is listed here: its name,
// its type, where it lives and its size. The seam check reads the engine's
// and the game's headers for records of function pointers and fails on one
// this table does not hold (or its own list does not set aside). The
// fixture keeps a copy of each record before the program's wiring and puts
// it back at the end, so a test leaves the seams as the harness had them;
// the seam check walks the same table. A record's plain values (a tool
// number, a flag, the renderer's state) are listed with it as not being
// seams.

#include <gtest/gtest.h>

#include <cxxabi.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <typeinfo>
#include <type_traits>
#include <vector>

#include "app/application.h"
#include "game/windows/popup.h"
#include "app/gui_seam.h"
#include "app/mouse.h"
#include "app/net_world.h"
#include "app/present.h"
#include "app/state.h"
#include "app/video_seam.h"
#include "core/exit.h"
#include "core/file.h"
#include "core/process.h"
#include "core/util.h"
#include "game/client/ambience.h"
#include "game/client/avatar_character.h"
#include "game/client/avatar_player.h"
#include "game/client/config.h"
#include "game/client/game_camera.h"
#include "game/client/game_hooks.h"
#include "game/client/net_client.h"
#include "game/client/net_senders.h"
#include "game/client/peer_link.h"
#include "game/client/player_statistics.h"
#include "game/client/sound_start.h"
#include "game/client/zone_manager.h"
#include "game/items/item_editors.h"
#include "game/items/item_messages.h"
#include "game/items/world/world_context.h"
#include "game/windows/account_windows.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/game_menu_seam.h"
#include "game/windows/hud.h"
#include "game/windows/login_menu.h"
#include "game/windows/minimap.h"
#include "game/windows/notifications.h"
#include "game/windows/program_wiring.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_runtime.h"
#include "game/windows/tattoo_window.h"
#include "game/windows/world_menu.h"
#include "game/windows/world_screen_seams.h"
#include "graphics/batcher.h"
#include "graphics/display.h"
#include "graphics/image_seam.h"
#include "graphics/renderer_hook.h"
#include "graphics/scene_hook.h"
#include "graphics/vr.h"
#include "image/image.h"
#include "image/image_codec_hook.h"
#include "mesh/physics_step.h"
#include "platform/sound/sound.h"
#include "renderer/object_draw.h"
#include "renderer/renderer.h"
#include "renderer/text_style.h"
#include "world/game/obj.h"
#include "world_frame.h"

namespace ZR::GameTest {

// A hook record: its bytes, and the byte ranges of its plain values.
struct SeamRecord {
  std::string name;
  // As the headers name it: the record's class ("BatcherHooks"), the class
  // and the member for one member of a class ("SoundDeviceClass.active"),
  // empty for a lone function pointer (found by its name).
  std::string type;
  void* at = nullptr;
  size_t size = 0;
  std::vector<std::pair<size_t, size_t>> values;  // offset, size
  std::vector<unsigned char> kept;                // its bytes before the program's wiring

  // The record's pointer-sized words that are seams (no plain value in them).
  std::vector<size_t> seamWords() const {
    std::vector<size_t> words;
    for (size_t o = 0; o + sizeof(void*) <= size; o += sizeof(void*)) {
      Bool value = false;
      for (const auto& [from, n] : values) value |= from < o + sizeof(void*) && o < from + n;
      if (!value) words.push_back(o);
    }
    return words;
  }
  Bool filled(size_t offset) const {
    void* word;
    std::memcpy(&word, static_cast<const unsigned char*>(at) + offset, sizeof(word));
    return word != nullptr;
  }
};

// A class's name without its namespaces ("ZR::gui::tattooHooks" is
// "tattooHooks").
template <typename T> std::string ClassName() {
  int status = 0;
  char* full = abi::__cxa_demangle(typeid(T).name(), nullptr, nullptr, &status);
  std::string name = status == 0 && full ? full : typeid(T).name();
  std::free(full);
  size_t colons = name.rfind("::");
  return colons == std::string::npos ? name : name.substr(colons + 2);
}

template <typename T> SeamRecord Seam(const char* name, T& record, std::vector<std::pair<size_t, size_t>> values = {}) {
  static_assert(std::is_trivially_copyable_v<T>, "a hook record is kept and put back as bytes");
  static_assert(sizeof(T) % sizeof(void*) == 0 || std::is_pointer_v<T>, "a hook record is whole words");
  std::string type = std::is_class_v<T> ? ClassName<T>() : std::string();
  return SeamRecord{name, std::move(type), &record, sizeof(T), std::move(values), {}};
}
// One function-pointer member of a class that is no hook record itself.
template <typename Owner, typename T> SeamRecord SeamIn(const char* name, Owner&, T& member) {
  static_assert(std::is_pointer_v<T>, "one member: one word");
  std::string member_name = name;
  member_name = member_name.substr(member_name.rfind('.') + 1);
  SeamRecord r = Seam(name, member);
  r.type = ClassName<Owner>() + "." + member_name;
  return r;
}
#define ZR_SEAM_VALUE(T, member) std::pair<size_t, size_t>(offsetof(T, member), sizeof(T::member))

// Every hook record of the engine and the game. A new record joins this
// table: the seam check finds it in the headers and fails until it is here.
inline std::vector<SeamRecord> SeamTable() {
  using RH = RendererHook;
  return {
      // Engine: core, application, input, video.
      Seam("FatalHook", FatalHook),
      Seam("FileHook", FileHook),
      Seam("ClipboardHook", ClipboardHook),
      Seam("ProcessWindowHook", ProcessWindowHook),
      Seam("AppHook", AppHook),
      Seam("GameHook", GameHook),
      Seam("StateHook", StateHook),
      Seam("GuiHook", GuiHook),
      Seam("CursorImageHook", CursorImageHook),
      Seam("WorldSettingsHook", WorldSettingsHook),
      Seam("VideoDrawHook", VideoDrawHook),
      Seam("VideoImageHook", VideoImageHook),
      SeamIn("SoundDevice.active", SoundDevice, SoundDevice.active),
      SeamIn("SoundDevice.globalFocus", SoundDevice, SoundDevice.globalFocus),
      // Engine: graphics, images, meshes, renderer, world.
      Seam("DisplayHook", DisplayHook),
      Seam("BatcherHook", BatcherHook),
      Seam("ImageSeam", ImageSeam),
      Seam("VRRuntimeEntries", VRRuntimeEntries),
      Seam("RendererSeam", RendererSeam,
           {ZR_SEAM_VALUE(RH, type), ZR_SEAM_VALUE(RH, water_mode), ZR_SEAM_VALUE(RH, cur), ZR_SEAM_VALUE(RH, cur_ds),
            ZR_SEAM_VALUE(RH, target_size), ZR_SEAM_VALUE(RH, ambient_occlusion), ZR_SEAM_VALUE(RH, mirror),
            ZR_SEAM_VALUE(RH, stereo_both_eyes), ZR_SEAM_VALUE(RH, cull_table), ZR_SEAM_VALUE(RH, amb_color),
            ZR_SEAM_VALUE(RH, highlight), ZR_SEAM_VALUE(RH, shader_flag), ZR_SEAM_VALUE(RH, draw_variation),
            ZR_SEAM_VALUE(RH, has_glow)}),
      Seam("Renderer.stages", Renderer.stages),
      Seam("SceneSeam", SceneSeam),
      Seam("ImageReleaseHook", ImageReleaseHook),
      Seam("ImageCodecHook", ImageCodecHook),
      Seam("PhysicsStepSeam", PhysicsStepSeam),
      Seam("WorldDrawHook", WorldDrawHook),
      Seam("GuiSkinHook", GuiSkinHook),
      Seam("ObjWorldSeam", Game::ObjWorldSeam),
      // The game shell.
      Seam("GameNet", GameNet),
      Seam("GameWindows", GameWindows),
      Seam("PopupSeam", gui::PopupSeam),
      Seam("GameItems", GameItems),
      Seam("GameAvatars", GameAvatars),
      Seam("GameInput", GameInput),
      Seam("GameCamera", GameCamera),
      Seam("GameZones", GameZones),
      Seam("GameAmbience", GameAmbience),
      Seam("GameStats", GameStats),
      // The game's parts.
      Seam("netClient.hooks", netClient.hooks),
      Seam("netClient.peerLink", netClient.peerLink, {ZR_SEAM_VALUE(netPeerLink, user)}),
      Seam("netSendHook", netSendHook),
      Seam("peerNet.events", peerNet.events),
      Seam("playerStatistics.hooks", playerStatistics.hooks),
      Seam("zoneManager.hooks", zoneManager.hooks),
      Seam("gameCamera.hooks", gameCamera.hooks),
      Seam("ambienceWaterSeam", ambienceWaterSeam),
      Seam("avatarWorld", avatar::avatarWorld),
      Seam("avatarPets", avatar::avatarPets),
      Seam("playerLink", avatar::playerLink),
      Seam("ConfigPasswordSeam", ConfigPasswordSeam),
      Seam("SoundRaySeam", SoundRaySeam),
      Seam("ItemEditors", ItemEditors, {ZR_SEAM_VALUE(ItemEditorHook, tool), ZR_SEAM_VALUE(ItemEditorHook, snap)}),
      Seam("ItemMessageSink", ItemMessageSink),
      Seam("ItemEditorSeams", ItemEditorSeams),
      Seam("worldContext", worldContext),
      Seam("AccountHooks", gui::AccountHooks),
      Seam("AvatarCreationHooks", gui::AvatarCreationHooks),
      Seam("GameMenuSeam", gui::GameMenuSeam),
      Seam("HudSeam", gui::HudSeam),
      Seam("LoginMenuHooks", gui::LoginMenuHooks),
      Seam("MinimapSeam", gui::MinimapSeam),
      Seam("NotificationSeam", gui::NotificationSeam),
      Seam("questEditorNet", questEditorNet),
      Seam("questRuntimeNet", questRuntimeNet),
      Seam("TattooHooks", gui::TattooHooks),
      Seam("WorldMenuHooks", gui::WorldMenuHooks),
      Seam("QuestEditorSeam", gui::QuestEditorSeam),
      Seam("questEditor.canvas.hook", gui::questEditor.canvas.hook),
      Seam("WorldScreenHooks", gui::WorldScreenHooks),
  };
}
#undef ZR_SEAM_VALUE

// A record that is one hook alone: its only word.
struct Word {
  void* word;
};

// The harness joined as the program is; every record put back at the end.
class ProgramWorld : public WorldFrame {
 protected:
  void wire() override {
    for (SeamRecord& r : seams_) {
      const unsigned char* b = static_cast<const unsigned char*>(r.at);
      r.kept.assign(b, b + r.size);
    }
    display_ = AppDisplay;
    WireProgram();
  }
  void release() override {
    WorldFrame::release();
    for (SeamRecord& r : seams_)
      if (!r.kept.empty()) std::memcpy(r.at, r.kept.data(), r.size);
    AppDisplay = display_;
  }

  std::vector<SeamRecord> seams_ = SeamTable();

 private:
  FrameDisplay* display_ = nullptr;
};

} // namespace ZR::GameTest
