// The game's sound start-up, its file callbacks and occlusion test.

#include "game/client/sound_start.h"

#include "world/physics/physics.h"

using namespace ZR;

namespace {

// Whether anything of the groups lies on the segment; the scene takes its
// own read lock, and without a scene nothing is hit.
Bool PhysicsRay(const Vec& pos, const Vec& move, UInt groups) { return Physics.ray(pos, move, nullptr, groups); }

} // namespace

SoundRayHook SoundRaySeam{PhysicsRay};

namespace {

// Null is not tested, so the handle must come from a successful soundFileOpen and not yet be
// closed.
File& Handle(Ptr handle) { return *static_cast<File*>(handle); }

} // namespace

void startSoundEngine() {
  Brel::System().init();
  Brel::IO()
      .read(soundFileRead)
      .endOfFile(soundFileAtEnd)
      .fileExists(soundFileExists)
      .getPosition(soundFilePosition)
      .setPosition(soundFileSeek)
      .open(soundFileOpen)
      .close(soundFileClose)
      .setActive(true);
}

Bool soundFileOpen(CChar8* name, Long* size, Ptr* handle) {
  *handle = nullptr;
  UID id;
  if (!name || !id.fromTuple(Str(name))) return false;
  // The File passes to the engine only on success, to be freed by soundFileClose. On failure it is
  // deleted here, and the handle stays null with the size unset.
  auto* f = new File;
  if (!f->readTry(id)) {
    delete f;
    return false;
  }
  *size = f->size();
  *handle = f;
  return true;
}

Int soundFileRead(Ptr buffer, Int count, Ptr handle) {
  File& f = Handle(handle);
  // The clamp is done in Long, before narrowing, so a large remainder can not overflow Int. With
  // 30 bytes left, a request for 100 gives 30 and a negative one gives 0.
  Int n = Int(Mid<Long>(f.left(), 0, Max(count, 0)));
  f.get(buffer, n);
  return n;
}

Bool soundFileAtEnd(Ptr handle) { return Handle(handle).end(); }

Bool soundFileSeek(Long position, Ptr handle) { return position >= 0 && Handle(handle).pos(position); }

Long soundFilePosition(Ptr handle) { return Handle(handle).pos(); }

Bool soundFileExists(CChar8* name) {
  UID id;
  return name && id.fromTuple(Str(name)) && id.valid();
}

void soundFileClose(Ptr handle) { delete static_cast<File*>(handle); }

Str8 soundName(const UID& id) { return Str8(id.asText()); }

Brel::Vec& toBrelVec(Brel::Vec& out, const Vec& in) {
  out.x = in.x;
  out.y = in.y;
  out.z = in.z;
  return out;
}

Flt soundOcclusion(const Brel::Vec& a, const Brel::Vec& b) {
  // Both ends rise equally, so the ray keeps its direction; the difference passed as its move
  // makes it end at b.
  Vec from(a.x, a.y + 0.5f, a.z), to(b.x, b.y + 0.5f, b.z);
  if (!SoundRaySeam.ray) return 0;
  return SoundRaySeam.ray(from, to - from, SoundOcclusionGroups) ? 1.0f : 0.0f;
}
