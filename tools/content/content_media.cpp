// The game's media: the logo and login videos (two seconds each, VP9 in
// WebM), the logo sounds and the looping music (16-bit PCM in WAV), and the
// images of the login, avatar-creation and loading screens. All are drawn
// or synthesised here; they only have to be recognisable and load.

#include <cmath>
#include <vector>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "tools/content/content.h"
#include "tools/gui/gui_writer.h"
#include "tools/pak/pak_writer.h"
#include "tools/sound/sound_writer.h"
#include "tools/webm/video_encoder.h"

namespace ZR::ContentTool {

Str8 IdPath(const UID& id) { return Str8(id.asFileName()); }

Bool AddPicture(PakWriter& pak, const UID& id, const GuiTool::Picture& picture, Str8& error) {
  File f;
  f.writeMem();
  GuiTool::WriteImage(f, picture);
  return AddEntry(pak, IdPath(id), FileBytes(f), error);
}

namespace {

using GuiTool::Picture;

Bool AddBytes(PakWriter& pak, const UID& id, const std::vector<Byte>& bytes, Str8& error) {
  return AddEntry(pak, IdPath(id), bytes.data(), Int(bytes.size()), error);
}

// Videos: the screens play them in full and restart or move on when they
// end, so a short one is enough.
constexpr Int VideoW = 160, VideoH = 90, VideoFps = 25, VideoSeconds = 2;

std::vector<Byte> Video() {
  return EncodeWebm(PatternFrames(VideoW, VideoH, VideoFps * VideoSeconds), VideoFps, true, false);
}

// Sounds: mono at 22,050 Hz; each its own seed, so that no two are alike.
constexpr Int SoundRate = 22050;

std::vector<Byte> Sound(Flt seconds, UInt seed) {
  std::vector<Short> pcm = TestTone(Int(seconds * SoundRate), 1, SoundRate, seed);
  return WavFile(SoundRate, 16, 1, pcm.data(), Int(pcm.size() * sizeof(Short)));
}

// Images: R8G8B8A8 textures. The logo is a dark ring with a bar through it
// on a clear ground (the login screen fits it by its aspect); the
// decoration is a thin ring the screen turns and tints; the loading image a
// vertical gradient.
Flt Distance(Int x, Int y, Flt cx, Flt cy) { return std::hypot(x + 0.5f - cx, y + 0.5f - cy); }

Picture LogoPicture() {
  Picture p(256, 128, Color(0, 0, 0, 0));
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++) {
      Flt d = Distance(x, y, 64, 64);
      if (d > 36 && d < 52) p.at(x, y) = Color(43, 36, 42, 255);
    }
  p.fill(120, 56, 240, 72, Color(43, 36, 42, 255));
  return p;
}

// The login menu's logo: an upright mark for its narrow place at the lower
// left, a ring above three bars.
Picture MenuLogoPicture() {
  Picture p(64, 160, Color(0, 0, 0, 0));
  for (Int y = 0; y < 64; y++)
    for (Int x = 0; x < p.w; x++) {
      Flt d = Distance(x, y, 32, 32);
      if (d > 18 && d < 28) p.at(x, y) = Color(0, 113, 188, 255);
    }
  for (Int bar = 0; bar < 3; bar++) p.fill(8, 80 + bar * 26, 56, 94 + bar * 26, Color(82, 39, 36, 255));
  return p;
}

Picture DecorationPicture() {
  Picture p(128, 128, Color(255, 255, 255, 0));
  for (Int y = 0; y < p.h; y++)
    for (Int x = 0; x < p.w; x++) {
      Flt d = Distance(x, y, 64, 64);
      if (d > 56 && d < 62) p.at(x, y) = Color(255, 255, 255, 255);
      if (d < 62 && (x / 8 + y / 8) % 5 == 0 && d > 40) p.at(x, y) = Color(255, 255, 255, 160);
    }
  return p;
}

Picture LoadingPicture() {
  Picture p(256, 144, Color(0, 0, 0, 255));
  for (Int y = 0; y < p.h; y++) p.fill(0, y, p.w, y + 1, Color(Byte(40 + y), Byte(70 + y), Byte(110 + y), 255));
  return p;
}

} // namespace

Bool AddMediaContent(PakWriter& pak, Str8& error) {
  std::vector<Byte> video = Video();
  return AddBytes(pak, assetIds::firstLogoVideo, video, error) &&
         AddBytes(pak, assetIds::secondLogoVideo, video, error) &&
         AddBytes(pak, assetIds::loginVideo, video, error) &&
         AddBytes(pak, assetIds::firstLogoSound, Sound(2, 1), error) &&
         AddBytes(pak, assetIds::secondLogoSound, Sound(2, 2), error) &&
         AddBytes(pak, assetIds::loginMusic, Sound(4, 3), error) &&
         AddBytes(pak, assetIds::avatarCreationMusic, Sound(4, 4), error) &&
         AddPicture(pak, assetIds::logoImage, LogoPicture(), error) &&
         AddPicture(pak, assetIds::decorationImage, DecorationPicture(), error) &&
         AddPicture(pak, assetIds::loadingImage, LoadingPicture(), error) &&
         AddPicture(pak, assetIds::loginMenuLogo, MenuLogoPicture(), error);
}

} // namespace ZR::ContentTool
