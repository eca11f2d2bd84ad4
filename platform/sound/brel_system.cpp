// The sound engine's system: start and end, its loader and mix threads and
// the frames they hand to the output, the file callbacks, the channels, the
// reverb settings, the listener and the output devices.

#include <chrono>
#include "core/global_order.h"
#include <cstring>

#include "platform/sound/brel_engine.h"

namespace Brel {
namespace Engine {

State Sys ZR_GLOBAL(SoundEngine);

// A steady clock does not jump when the system time is changed. Its start is arbitrary, so only
// differences between two calls mean anything.
Dbl Seconds() {
  using namespace std::chrono;
  return duration<Dbl>(steady_clock::now().time_since_epoch()).count();
}

// Call it with Sys.lock held. It returns a copy, so one load works with one set of callbacks from
// start to end.
IoTable CurrentIo() { return Sys.io_active ? Sys.io : DiskIo(); }

/******************************************************************************/
// Output

void Output::push(const Flt* data, Int frames, Int rate) {
  // The mix thread's side of a ring with one writer and one reader. head and tail count frames
  // since the start and are not wrapped; the remainder by Capacity gives the place in the ring.
  // There is no test for room here: MixTurn calls this only while the fill is low enough.
  ring_rate.store(rate, std::memory_order_relaxed);
  Long h = head.load(std::memory_order_relaxed);
  for (Int done = 0; done < frames;) {
    // A block that crosses the end of the ring is copied in two parts: with 3 places left and 10
    // frames to store, 3 go to the end and 7 to the front.
    Int at = Int((h + done) % Capacity);
    Int n = Min(frames - done, Capacity - at);
    std::memcpy(ring + at * 2, data + done * 2, sizeof(Flt) * 2 * size_t(n));
    done += n;
  }
  // Stored last and with release, so a reader that sees the new head also sees the samples and the
  // rate written before it.
  head.store(h + frames, std::memory_order_release);
}

// SDL's thread, under the output's lock: takes what is ready, never waits.
void Output::mix(Flt* out, Int frames, Int rate) {
  // Adds to what out already holds. When fewer frames are ready than asked for, the rest of out is
  // left as it is.
  Long t = tail.load(std::memory_order_relaxed);
  Long h = head.load(std::memory_order_acquire);
  if (ring_rate.load(std::memory_order_relaxed) != rate) {
    tail.store(h, std::memory_order_release);  // mixed for another device: dropped
  } else {
    Int n = Int(Min<Long>(frames, h - t));
    for (Int done = 0; done < n;) {
      Int at = Int((t + done) % Capacity);
      Int k = Min(n - done, Capacity - at);
      const Flt* src = ring + at * 2;
      Flt* dst = out + done * 2;
      for (Int i = 0; i < k * 2; ++i) dst[i] += src[i];
      done += k;
    }
    // Moved only after the samples are read, since this hands their places back to push().
    tail.store(t + n, std::memory_order_release);
  }
  // Room may have come free, so the mix thread need not sit out its wait.
  Sys.mixer_wake.signal();
}

/******************************************************************************/
// Threads

namespace {

// One turn loads at most one sound. The lock is held to pick it and to settle the result, but not
// while the file is opened and decoded, so a slow file does not hold up the callers of the
// handles.
Bool LoaderTurn(ZR::Thread& thread) {
  SoundRec* r = nullptr;
  IoTable io;
  {
    ZR::MutexLocker lock(Sys.lock);
    while (!Sys.queue.empty() && !r) {
      SoundRec* q = Sys.queue.front();
      Sys.queue.erase(Sys.queue.begin());
      if (q->handle) {
        r = q;
        r->load = Load::Loading;
        // Names the record the loader works on while the lock is released.
        Sys.loading = r;
      } else {
        q->load = Load::Failed;  // given back before it loaded
      }
    }
    // Taken with the same lock as the sound, so a change of callbacks counts from the next load
    // on.
    io = CurrentIo();
  }
  if (!r) {
    // The wait has a limit, so the queue is looked at again even when no signal comes.
    Sys.loader_wake.wait(100);
    return true;
  }
  LoadSound(*r, io);
  ZR::MutexLocker lock(Sys.lock);
  // LoadSound sets Ready only on success, so a record still at Loading has failed.
  if (r->load == Load::Loading) r->load = Load::Failed;
  Sys.loading = nullptr;
  return true;
}

// With a device, keeps Ahead frames ready for it; without one, mixes as
// much as the clock says has passed and drops it, so that sounds advance.
struct MixClock {
  // Negative while no time is being counted.
  Dbl last = -1;
};
MixClock Clock;
Flt MixBuffer[Block * 2];

Bool MixTurn(ZR::Thread& thread) {
  Int rate = ZR::SoundOutput.rate();
  if (rate > 0) {
    // Stops the clock while a device plays, so that its loss does not make all that time due at
    // once.
    Clock.last = -1;
    // One more Block is mixed only if the fill stays within Ahead after it, which bounds the delay
    // before a change is heard.
    while (Sys.output.fill() <= Output::Ahead - Block && !thread.wantStop()) {
      MixBlock(MixBuffer, Block, rate);
      Sys.output.push(MixBuffer, Block, rate);
    }
    Sys.mixer_wake.wait(20);
    return true;
  }
  Dbl now = Seconds();
  if (Clock.last < 0) Clock.last = now;
  // At most one second is made up after a long stall.
  Int due = Int(Min((now - Clock.last) * TimeRate, Dbl(TimeRate)));
  // Advances by the whole frames taken, not to now, so the fraction is kept: if 10.6 frames have
  // passed, 10 are mixed and 0.6 counts towards the next turn. At the one second limit the
  // remaining backlog is dropped instead.
  Clock.last = (due >= TimeRate) ? now : Clock.last + Dbl(due) / TimeRate;
  for (Int n; due > 0 && !thread.wantStop(); due -= n) {
    n = Min(due, Block);
    MixBlock(MixBuffer, n, TimeRate);
  }
  Sys.mixer_wake.wait(10);
  return true;
}

// The engine's own channel handles.
CHANNEL::interfaceObject Master ZR_GLOBAL(SoundEngine), FX ZR_GLOBAL(SoundEngine), Ambient ZR_GLOBAL(SoundEngine),
    Music ZR_GLOBAL(SoundEngine);
ZR_GLOBAL_MARK(SoundEngine);

// Call it with Sys.lock held, as it links the record into the shared list. Only the master has no
// parent.
ChannelRec* NewChannel(CChar8* name, ChannelRec* parent) {
  auto* c = new ChannelRec;
  c->name = name;
  c->parent = parent;
  c->next = Sys.channels;
  Sys.channels = c;
  return c;
}

} // namespace
} // namespace Engine

using namespace Engine;

/******************************************************************************/
// Files

io& IO() {
  static io the;
  return the;
}

// A callback set here is used only while the table is active, and only by files opened afterwards,
// as FileSource copies the table.
#define BREL_IO(field, f)             \
  ZR::MutexLocker lock(Sys.lock);     \
  Sys.io.field = f;                   \
  return *this

io& io::read(ReadFunc f) { BREL_IO(read, f); }
io& io::endOfFile(EndFunc f) { BREL_IO(end, f); }
io& io::fileExists(ExistsFunc f) { BREL_IO(exists, f); }
io& io::getPosition(PositionFunc f) { BREL_IO(pos, f); }
io& io::setPosition(SeekFunc f) { BREL_IO(seek, f); }
io& io::open(OpenFunc f) { BREL_IO(open, f); }
io& io::close(CloseFunc f) { BREL_IO(close, f); }
// Switching the table leaves files that are already open on the callbacks they were opened with.
io& io::setActive(Bool on) {
  ZR::MutexLocker lock(Sys.lock);
  Sys.io_active = on;
  return *this;
}

#undef BREL_IO

Bool io::isActive() const {
  ZR::MutexLocker lock(Sys.lock);
  return Sys.io_active;
}

/******************************************************************************/
// Channels

CHANNEL::interfaceObject& ChannelMaster() { return Engine::Master; }
CHANNEL::interfaceObject& ChannelFX() { return Engine::FX; }
CHANNEL::interfaceObject& ChannelAmbient() { return Engine::Ambient; }
CHANNEL::interfaceObject& ChannelMusic() { return Engine::Music; }

namespace CHANNEL {

namespace {

ChannelRec* Live(ChannelRec* c) { return (c && c->listed) ? c : nullptr; }

} // namespace

// A parent that is missing or no longer listed gives way to the master, so a new channel always
// hangs below it. A null name is stored as an empty one.
interfaceObject& interfaceObject::create(CChar8* name, interfaceObject* parent) {
  release();
  ZR::MutexLocker lock(Sys.lock);
  if (!Sys.initialised) return *this;
  ChannelRec* p = parent ? Live(parent->_rec) : nullptr;
  _rec = NewChannel(name ? name : "", p ? p : Sys.master);
  return *this;
}

void interfaceObject::release() {
  ChannelRec* c = _rec;
  if (!c) return;
  _rec = nullptr;
  ZR::MutexLocker lock(Sys.lock);
  // No list refers to the record any more, so the handle is its last owner.
  if (!c->listed) {  // the engine closed
    delete c;
    return;
  }
  // What lay below moves up; the master channel itself goes only at close.
  ChannelRec* up = c->parent ? c->parent : Sys.master;
  // Sounds and channels may still hang on the master. With handle cleared, close() deletes the
  // record even though Master no longer points to it.
  if (c == Sys.master) {
    c->handle = false;
    return;
  }
  // Children and sounds are moved before the record is deleted, so none is left pointing at it.
  for (ChannelRec* o = Sys.channels; o; o = o->next)
    if (o->parent == c) o->parent = up;
  for (SoundRec* s = Sys.sounds; s; s = s->next)
    if (s->channel == c) s->channel = up;
  // Walks the links themselves rather than the records, so removing the first channel needs no
  // case of its own.
  for (ChannelRec** at = &Sys.channels; *at; at = &(*at)->next)
    if (*at == c) {
      *at = c->next;
      break;
    }
  delete c;
}

// A null parent means the master. A parent handle without a live record leaves the channel where
// it is.
interfaceObject& interfaceObject::moveTo(interfaceObject* parent) {
  ZR::MutexLocker lock(Sys.lock);
  ChannelRec* c = Live(_rec);
  if (!c || c == Sys.master) return *this;
  ChannelRec* p = parent ? Live(parent->_rec) : Sys.master;
  if (!p) return *this;
  // Walks up from the new parent. If A lies below B, moving B under A meets B on the way and is
  // refused; a loop would make this same walk endless.
  for (ChannelRec* a = p; a; a = a->parent)
    if (a == c) return *this;  // under itself: a loop
  c->parent = p;
  return *this;
}

interfaceObject& interfaceObject::setVolume(Flt volume) {
  ZR::MutexLocker lock(Sys.lock);
  // Limited to 0..1; a value that is not a number fails the comparison and becomes 0.
  if (ChannelRec* c = Live(_rec)) c->volume = (volume > 0) ? Min(volume, 1.0f) : 0.0f;
  return *this;
}

interfaceObject& interfaceObject::attachReverb(Bool on) {
  ZR::MutexLocker lock(Sys.lock);
  if (ChannelRec* c = Live(_rec)) c->reverb = on;
  return *this;
}

Bool interfaceObject::isValid() const {
  ZR::MutexLocker lock(Sys.lock);
  return Live(_rec) != nullptr;
}

Flt interfaceObject::getVolume() const {
  ZR::MutexLocker lock(Sys.lock);
  ChannelRec* c = Live(_rec);
  return c ? c->volume : 0;
}

} // namespace CHANNEL

namespace REVERB {

// The settings live in the shared state and not in this object.
interfaceObject& interfaceObject::setActive(Bool on) {
  ZR::MutexLocker lock(Sys.lock);
  Sys.reverb_on = on;
  return *this;
}

interfaceObject& interfaceObject::setPreset(Int preset) {
  ZR::MutexLocker lock(Sys.lock);
  // A preset out of range is ignored and the one before it stays.
  if (ZR::InRange(preset, Presets)) Sys.preset = preset;
  return *this;
}

Bool interfaceObject::isActive() const {
  ZR::MutexLocker lock(Sys.lock);
  return Sys.reverb_on;
}

Int interfaceObject::getPreset() const {
  ZR::MutexLocker lock(Sys.lock);
  return Sys.preset;
}

} // namespace REVERB

/******************************************************************************/
// Listener

listener& Listener() {
  static listener the;
  return the;
}

listener& listener::setPosition(const Vec& pos) {
  ZR::MutexLocker lock(Sys.lock);
  Sys.listener_pos = pos;
  return *this;
}

listener& listener::setOrientation(const Vec& forward, const Vec& up) {
  ZR::MutexLocker lock(Sys.lock);
  Sys.listener_front = forward;
  Sys.listener_up = up;
  return *this;
}

/******************************************************************************/
// Devices

namespace DEVICE {

// Types count from 1: type 3 gives 4 channels and type 7 gives 8. A type outside 1 to 7 gives
// stereo.
Int SpeakerChannels(Int type) {
  static constexpr Int channels[] = {1, 2, 4, 6, 6, 7, 8};
  return ZR::InRange(type - 1, Elms(channels)) ? channels[type - 1] : 2;
}

} // namespace DEVICE

// Refreshes the list that getDevice() reads, so call it first. Entries are reused and not removed:
// a pointer from getDevice() stays valid when the list grows, but may describe another device
// after a refresh. When devices go away, _device_count hides the entries left over.
Int system::getNumDevices() {
  Int n = ZR::SoundOutput.deviceCount();
  ZR::Str8 host = ZR::SoundOutput.driverName();
  while (Int(_devices.size()) < n) _devices.push_back(std::make_unique<DEVICE::interfaceObject>());
  for (Int i = 0; i < n; ++i) {
    DEVICE::interfaceObject& d = *_devices[size_t(i)];
    d._name = ZR::SoundOutput.deviceName(i);
    d._type = host;
    Int channels = ZR::SoundOutput.deviceChannels(i);
    d._channels = (channels > 0) ? channels : 2;  // SDL does not know: the mix's own stereo
  }
  _device_count = n;
  return n;
}

DEVICE::interfaceObject* system::getDevice(Int i) {
  return ZR::InRange(i, _device_count) ? _devices[size_t(i)].get() : nullptr;
}

CChar8* system::getDefaultHost() {
  // The name is kept in a member because the caller gets a pointer into it; the next call replaces
  // it.
  _default_host = ZR::SoundOutput.driverName();
  return _default_host();
}

CChar8* system::getDefaultDevice() {
  _default_device = ZR::SoundOutput.defaultDeviceName();
  return _default_device();
}

void system::closeCurrentDevice() {
  {
    ZR::MutexLocker lock(Sys.lock);
    if (!Sys.output_open) return;
  }
  ZR::SoundOutput.closeDevice();
}

// Works only while the engine has the output open. The state lock is released before the device is
// touched, so a slow device does not hold up other callers.
Bool system::openDevice(const DEVICE::setupObject& setup, Int speaker_type) {
  {
    ZR::MutexLocker lock(Sys.lock);
    if (!Sys.output_open) return false;
  }
  Bool ok = ZR::SoundOutput.openDevice(setup.getOutput(), DEVICE::SpeakerChannels(speaker_type));
  // Wakes the mix thread so that it looks at the output's new rate without waiting out its turn.
  Sys.mixer_wake.signal();
  return ok;
}

/******************************************************************************/
// System

system& System() {
  static system the;
  return the;
}

// A second call returns true and changes nothing, so it does not switch between offline and normal
// running.
Bool system::start(Bool offline) {
  {
    ZR::MutexLocker lock(Sys.lock);
    if (Sys.initialised) return true;
    ZR::SoundCodecsInit();
    // Made first because the other three hang below it.
    Sys.master = NewChannel("master", nullptr);
    Master._rec = Sys.master;
    FX._rec = NewChannel("fx", Sys.master);
    Ambient._rec = NewChannel("ambient", Sys.master);
    Music._rec = NewChannel("music", Sys.master);
    // Settings from an earlier run are put back to their defaults, so each start begins the same.
    Sys.occlusion = nullptr;
    Sys.reverb_on = false;
    Sys.preset = 1;
    Sys.listener_pos = Sys.listener_vel = Vec();
    Sys.listener_front = Vec{0, 0, 1};
    Sys.listener_up = Vec{0, 1, 0};
    Sys.listener_measured = false;
    Sys.last_update = -1;
    Sys.offline = offline;
    Sys.mix = NewMixer();
    // Emptied before the output is added below, when no reader or mix thread uses the ring.
    Sys.output.head = Sys.output.tail = 0;
    Sys.initialised = true;
  }
  // The threads start after the lock is released and the state is complete, since a loader turn
  // begins by taking that lock.
  Sys.loader.create(LoaderTurn, nullptr, 1);
  if (!offline) {
    // The mix thread is made even if the output does not open: MixTurn then goes by the clock.
    // Offline there is neither output nor mix thread, and render() does the mixing on the caller's
    // thread.
    Sys.output_open = ZR::SoundOutput.open();
    ZR::SoundOutput.add(Sys.output);
    Sys.mixer.create(MixTurn, nullptr, 2);
  }
  return true;
}

Bool system::init() { return start(false); }
Bool system::initOffline() { return start(true); }

Bool system::isInitialised() const {
  ZR::MutexLocker lock(Sys.lock);
  return Sys.initialised;
}

void system::close() {
  {
    ZR::MutexLocker lock(Sys.lock);
    if (!Sys.initialised) return;
  }
  // Both threads are told to stop and then signalled, which cuts their waits short, before either
  // is waited for. They must be gone before the lists below are taken apart.
  Sys.loader.stop();
  Sys.loader_wake.signal();
  Sys.mixer.stop();
  Sys.mixer_wake.signal();
  Sys.loader.del();
  Sys.mixer.del();
  if (!Sys.offline) {
    ZR::SoundOutput.remove(Sys.output);
    if (Sys.output_open) ZR::SoundOutput.close();
  }
  // No thread of the engine runs now. What a handle still holds stays as an
  // empty record for it to free; the rest goes, the sounds' files closed
  // outside the lock.
  std::vector<SoundRec*> dead;
  std::vector<Stream*> streams;
  {
    ZR::MutexLocker lock(Sys.lock);
    for (SoundRec* s = Sys.sounds; s;) {
      SoundRec* next = s->next;
      // The handle keeps its pointer and looks at listed under the lock, so the record must
      // outlive the engine. Its methods then act as on an empty handle until release() frees it.
      if (s->handle) {
        streams.push_back(s->stream);
        s->stream = nullptr;
        s->pcm = std::vector<Short>();
        s->listed = false;
        s->next = nullptr;
        s->channel = nullptr;
        s->dsp = nullptr;
      } else {
        dead.push_back(s);
      }
      s = next;
    }
    Sys.sounds = nullptr;
    Sys.queue.clear();
    Sys.loading = nullptr;
    for (ChannelRec* c = Sys.channels; c;) {
      ChannelRec* next = c->next;
      // The engine's own handles are reset below, so their records go now. Other channels still
      // held by a handle stay for release() to delete.
      Bool own = c == Master._rec || c == FX._rec || c == Ambient._rec || c == Music._rec;
      if (c->handle && !own) {
        c->listed = false;
        c->parent = nullptr;
        c->next = nullptr;
      } else {
        delete c;
      }
      c = next;
    }
    Master._rec = FX._rec = Ambient._rec = Music._rec = nullptr;
    Sys.channels = nullptr;
    Sys.master = nullptr;
    Sys.initialised = false;
    Sys.output_open = false;
  }
  for (Stream* st : streams) delete st;
  for (SoundRec* s : dead) FreeSound(s);
  DeleteMixer(Sys.mix);
  Sys.mix = nullptr;
}

// Call it regularly: the velocities come from how far the listener and each sound moved since the
// last call that counted.
void system::update() {
  ZR::MutexLocker lock(Sys.lock);
  if (!Sys.initialised) return;
  Dbl now = Seconds(), dt = now - Sys.last_update;
  Bool measure = Sys.last_update >= 0 && dt > 0.001;
  // Returns before last_update moves, so the short time is added to the next measurement instead
  // of being lost.
  if (Sys.last_update >= 0 && !measure) return;  // called again within the same millisecond
  Sys.last_update = now;
  auto velocity = [&](const Vec& pos, Vec& last, Bool& measured) {
    Vec v;
    // A move of 1 along x in 0.02 seconds gives a velocity of 50. A position seen for the first
    // time has nothing to compare with and gets zero, so placing a sound does not look like a
    // sudden leap.
    if (measure && measured) v = Vec{(pos.x - last.x) / Flt(dt), (pos.y - last.y) / Flt(dt), (pos.z - last.z) / Flt(dt)};
    last = pos;
    measured = true;
    return v;
  };
  Sys.listener_vel = velocity(Sys.listener_pos, Sys.listener_last, Sys.listener_measured);
  for (SoundRec* s = Sys.sounds; s; s = s->next)
    if (s->handle) s->ctl.vel = velocity(s->ctl.pos, s->ctl.last_pos, s->ctl.measured);
}

system& system::occlusionCallback(OcclusionFunc f) {
  ZR::MutexLocker lock(Sys.lock);
  Sys.occlusion = f;
  return *this;
}

REVERB::interfaceObject& system::getGlobalReverb() {
  static REVERB::interfaceObject the;
  return the;
}

// Works only after initOffline(), as otherwise the mix thread does the mixing. out must have room
// for two values a frame. 0 frames succeed and write nothing.
Bool system::render(Flt* out, Int frames, Int rate) {
  {
    ZR::MutexLocker lock(Sys.lock);
    if (!Sys.initialised || !Sys.offline || !out || frames < 0 || rate <= 0) return false;
  }
  // Cut into pieces of at most Block frames: two and a half Blocks are mixed as two full ones and
  // a half, with out moving on by two values a frame.
  for (Int n; frames > 0; frames -= n, out += 2 * n) {
    n = Min(frames, Block);
    MixBlock(out, n, rate);
  }
  return true;
}

} // namespace Brel
