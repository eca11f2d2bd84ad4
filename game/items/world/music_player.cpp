/*
 * Runs a jukebox whose sound, screen and effects volume depend on the local player's distance.
 * update hands player and cursor to step, which places sphere and screen, finds what the cursor
 * points at and turns a click into toggle or stop; these choose the picture that drawPrepare puts
 * on the button. Pictures and materials are taken at the first draw, not in create or load. The
 * world sound at the end only keeps a number.
 */
#include "game/items/world/music_player.h"

#include <cmath>

#include "app/mouse.h"
#include "core/file.h"
#include "core/util.h"
#include "game/client/sound_start.h"
#include "game/items/world/world_context.h"
#include "renderer/camera.h"
#include "renderer/draw_queue.h"
#include "world/content_lookup.h"
#include "world/object.h"

using namespace ZR;

namespace object::world {

namespace {

// Rows 4 to 29 are the content's own tracks, numbered in their last word.
constexpr musicPlayer::Track Row(UInt n) {
  return {UID(0x7A1C5000 + n, 0x4D2E11A0, 0x9C3B5E21, 0x1E00A000 + n), UID(0x7A1C6000 + n, 0x4D2E11A0, 0x9C3B5E21, 0x1E00B000 + n)};
}

Bool PartNamed(const MeshPart& part, CChar8* name) { return Equal(Str(part.name), name); }

} // namespace

// The index is id - 1, so Row(4) stands at index 3; moving a row changes what saved ids play. Ids
// 2 and 3 share one sound under different covers.
const musicPlayer::Track musicPlayer::TrackTable[Tracks] = {
    {UID(0x88C63FBF, 0x4380A9BB, 0x270CB490, 0x77535B15), UID(0x53C23297, 0x4444505B, 0x937F0CBE, 0x7E44DF91)},
    {UID(0x8AE0A622, 0x40C596FE, 0xE8B953A4, 0x46D03944), UID(0x57181C1E, 0x439CA4E6, 0x9D97C595, 0x4E3CF9B4)},
    {UID(0x8AE0A622, 0x40C596FE, 0xE8B953A4, 0x46D03944), UID(0x810D3A02, 0x401682CA, 0x573F94A6, 0x6472D27F)},
    Row(4), Row(5), Row(6), Row(7), Row(8), Row(9), Row(10), Row(11), Row(12), Row(13), Row(14), Row(15), Row(16),
    Row(17), Row(18), Row(19), Row(20), Row(21), Row(22), Row(23), Row(24), Row(25), Row(26), Row(27), Row(28),
    Row(29),
    {UID(0x2961600, 0x4EEC9F06, 0x96B1178B, 0x20207277), UID(0xFEDC231D, 0x4B1A9388, 0x52BC9E83, 0xED4CDDF0)},
};
const UID musicPlayer::ScreenTemplate(0xF9DE2CA0, 0x487E6836, 0xB75685B0, 0xA496C0A);
const UID musicPlayer::PlayImage(0x2124F2BE, 0x4EE34465, 0xFEB23D9A, 0x5DC10940);
const UID musicPlayer::PauseImage(0x9F181532, 0x458CDB97, 0xFCB48D8A, 0xB830A827);
const UID musicPlayer::ButtonMaterial(0xD0C70D57, 0x4F22AFD3, 0x396325B8, 0xBCC48233);
const UID musicPlayer::StopMaterial(0x823C11FD, 0x490067E0, 0x656749B5, 0x5A303E29);

// Without this, a player removed while it holds the effects channel down would leave it quiet.
musicPlayer::~musicPlayer() { restoreEffects(); }

void musicPlayer::create(Object& t) {
  Static::create(t);
  const Param* p = t.findParam(u"ID");
  id = p ? p->asInt() : 0;
  placeBase();
}

void musicPlayer::placeBase() {
  baseMatrix = matrix();
  Vec at = baseMatrix.pos;
  // The position is taken out while the axes are scaled and then put back, so the scale cannot
  // move the object.
  baseMatrix.pos.zero();
  baseMatrix.scale(scale);
  baseMatrix.pos = at;
}

Bool musicPlayer::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  f.put<Int>(id);
  return f.ok();
}

Bool musicPlayer::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  id = f.getT<Int>();
  if (!f.ok()) return false;
  placeBase();
  return true;
}

// The pictures, the screen and the materials: textures and buffers are
// made on the drawing thread, while the world's loader thread may be the one
// that creates the player.
void musicPlayer::prepareAssets() {
  // Set before the lookups, so a missing asset is not looked up again at each draw.
  assetsReady = true;
  if (const Track* row = track()) FindAsset(coverImage, row->cover, "music player");
  ObjectPtr screen;
  if (FindAsset(screen, ScreenTemplate, "music player")) screenMesh = screen->mesh();
  FindAsset(playImage, PlayImage, "music player");
  FindAsset(pauseImage, PauseImage, "music player");
  currentImage = playImage();

  if (screenMesh && screenMesh->parts.elms()) {
    const MaterialPtr& first = screenMesh->parts[0].own.material;
    // A copy, so the cover and glow set later stay with this player.
    if (first) infoMaterial = *first;
  }
  MaterialPtr m;
  if (FindAsset(m, StopMaterial, "music player")) stopMaterial = *m;
  if (FindAsset(m, ButtonMaterial, "music player")) buttonMaterial = *m;
  m.clear();
  infoMaterial.col_map = coverImage();
  infoMaterial.color.w = 0.44f;
  infoMaterial.validate();

  scaleKept = scale;
  for (Int i = 0; i < 3; i++) {
    Box b(Vec(0), Vec(0));
    if (screenMesh && i < screenMesh->parts.elms()) screenMesh->parts[i].getBox(b);
    // Scaled here because step strips the scale from the matrix that places the boxes. A missing
    // part gives a box of no size.
    partBoxes[i] = Box(b.min * scale, b.max * scale);
  }
  // drawPrepare picks these groups by mask, group n being bit 1 << n: groups 0 to 4 answer to 1,
  // 2, 4, 8 and 16.
  if (mesh)
    for (MeshPart& part : mesh->parts) part.setDrawGroup(PartNamed(part, "sphere") ? 1 : 0, nullptr);
  if (screenMesh)
    for (MeshPart& part : screenMesh->parts)
      part.setDrawGroup(PartNamed(part, "screenInfoMesh") ? 2 : PartNamed(part, "left") ? 3 : 4, nullptr);
}

// With d already less 1, a true distance of 6.5 gives (5.5 - 4) / 3 = 0.5.
Flt musicPlayer::effectsVolume(Flt d) { return Mid((d - 4) / 3, 0.0f, 1.0f); }

void musicPlayer::restoreEffects() {
  // A player out of range calls this each frame; the flag keeps it from undoing what a nearer one
  // has set.
  if (!turnedDown) return;
  Brel::ChannelFX().setVolume(1);
  turnedDown = false;
}

Bool musicPlayer::update() {
  sphereMatrix = baseMatrix;
  Vec player;
  if (!worldNow::player(player)) return true;
  Vec2 cursor = Mouse.position;
  step(player, Edge(ScreenToPos(cursor, 0), ScreenToPos(cursor, 5)), Mouse.pushed(0));
  return true;
}

void musicPlayer::step(const Vec& player, const Edge& ray, Bool pushed) {
  sphereMatrix = baseMatrix;
  Vec at = pos();
  Flt d = Dist(player, at) - 1;
  if (d > 10) {
    if (sound.isPlaying()) sound.stop();
    currentImage = playImage();
    restoreEffects();
  } else {
    Flt v = effectsVolume(d);
    Brel::ChannelFX().setVolume(v);
    turnedDown = v < 1;
  }
  // Sphere and screen both sink as the local player moves away: c is 0.25 at d = 2 and stays 0.5
  // from d = 4 on.
  Flt c = Mid(d * 0.125f, 0.0f, 0.5f);
  sphereMatrix.pos.y -= c;

  Vec dir(player.x - at.x, 0, player.z - at.z);
  // Straight above or below the object the flat direction has no length and cannot be normalized,
  // so a fixed one is used.
  if (dir.length2() > 0) dir.normalize();
  else dir.set(0, 0, 1);
  screenMatrix.setPosDir(Vec(0), dir);
  screenMatrix.scale(scale);
  screenMatrix.pos = at;
  // Turning y up and negating x together make a half turn about the facing direction, so the
  // screen is not mirrored.
  if (screenMatrix.y.y < 0) {
    screenMatrix.y.set(std::fabs(screenMatrix.y.x), std::fabs(screenMatrix.y.y), std::fabs(screenMatrix.y.z));
    screenMatrix.x = -screenMatrix.x;
  }
  screenMatrix.pos.y += 1 - c;

  if (d < 10) {
    Matrix m = screenMatrix;
    // The part boxes already hold the scale; left in this matrix it would count twice.
    m.orn().normalize();
    // Hit areas go by part index but drawing goes by part name, so a changed screen mesh has to
    // fit both.
    stopBox = OrientedBox(partBoxes[1], m);
    buttonBox = OrientedBox(partBoxes[0], m);
    infoBox = OrientedBox(partBoxes[2], m);
    mouseRay = ray;
    hoverStop = hoverButton = hoverInfo = false;
    if (Intersect(mouseRay, stopBox)) {
      hoverStop = true;
      if (pushed) stop();
    } else if (Intersect(mouseRay, buttonBox)) {
      hoverButton = true;
      if (pushed) toggle();
    } else if (Intersect(mouseRay, infoBox)) {
      hoverInfo = true;
    }
  }
}

void musicPlayer::play() {
  const Track* row = track();
  if (!row) return;
  // A paused or stopped sound still exists and is simply played again below; one is created only
  // when there is none.
  if (!sound.isValid() && !sound.isReady()) {
    sound.create(soundName(row->sound)(), &Brel::ChannelMusic(), false, 1, true);
    if (sound.isValid()) sound.set2D(true).play();
    return;
  }
  sound.play();
}

void musicPlayer::toggle() {
  if (sound.isValid() && sound.isPlaying()) {
    sound.pause();
    currentImage = playImage();
  } else {
    play();
    currentImage = pauseImage();
  }
}

void musicPlayer::stop() {
  if (!sound.isReady()) return;
  sound.stop();
  currentImage = playImage();
}

UInt musicPlayer::drawPrepare() {
  if (!assetsReady) prepareAssets();
  Vec player;
  if (!worldNow::player(player)) return 0;
  const Vec zero(0);
  // Draws the screen mesh with one material and one group of parts. The override is global, so it
  // is cleared at once, or later draws would take it too.
  auto screen = [&](Material& m, Flt glow, UInt mask) {
    m.glow = glow;
    m.validate();
    MaterialOverride = &m;
    SetDrawMask(mask);
    if (screenMesh) screenMesh->draw(screenMatrix, zero, zero);
    MaterialOverride = nullptr;
  };
  if (mesh) {
    SetDrawMask(1);
    mesh->draw(baseMatrix, zero, zero);
    SetDrawMask(2);
    mesh->draw(sphereMatrix, zero, zero);
  }
  screen(infoMaterial, hoverInfo ? 0.2f : 0, 4);
  screen(stopMaterial, hoverStop ? 0.2f : 0, 8);
  buttonMaterial.col_map = currentImage();
  screen(buttonMaterial, hoverButton ? 0.2f : 0, 16);
  // The mask is global as well, so all groups are switched on again for whatever is drawn next.
  SetDrawMask(~0u);
  return 0x4;
}

/******************************************************************************/
// World sound

void worldSound::create(Object& t) {
  Static::create(t);
  const Param* p = t.findParam(u"sound");
  // A missing parameter and a negative value both give 0.
  soundIndex = p ? Max(p->asEnum(), 0) : 0;
}

Bool worldSound::save(File& f) {
  if (!Static::save(f)) return false;
  f.putVarUInt(0);
  f.put<Int>(soundIndex);
  return f.ok();
}

Bool worldSound::load(File& f) {
  if (!Static::load(f) || f.getVarUInt() != 0 || !f.ok()) return false;
  soundIndex = f.getT<Int>();
  return f.ok();
}

} // namespace object::world
