#pragma once
// The item editors: the client side of the one placed item the local
// player edits. `dspEditor` holds a DSP object, `soundBallEditor` a sound
// ball, `soundBlockEditor` a sound block; at most one of the three is active,
// for every `select` first deselects all three.
//
// An item is selected only when the world server grants this client its
// edit lock (`itemLock` {netID, 0} asks, the grant selects); a peer's word
// at most marks an item locked by another. Every `deselect` of an active
// editor gives the lock back (`itemLock` {netID, 1}). The selection drops
// when the player walks more than 40 units away (exactly 40 keeps it), on
// Escape, on a click that hits no editable item, outside build mode, and
// before the item is removed.
//
// Pitch and volume of the selected ball reach the linked peers by UDP at
// most every 0.1 s and the server at most every 2 s; the last value always
// goes out (at once on deselect).
//
// The editors do not own their items: the world's containers do. Removing
// an item goes through its remove operation, which deselects it first, so
// an editor never points at a destroyed item (`clearItems`).
//
// Main thread only.

#include "core/types.h"
#include "math/vec.h"

namespace object {
class soundBall;
class soundBlock;
} // namespace object
class dspWorldObject;

// What an editor has in common: the item while active.
template <typename T> struct itemEditor {
  ZR::Bool active = false;
  T* item = nullptr;

  T* selected() const { return active ? item : nullptr; }
};

struct dspEditorClass : itemEditor<dspWorldObject> {
  ZR::Bool changed = false;  // a parameter was set since the selection

  void select(dspWorldObject* o);
  void deselect(ZR::Bool refresh_tool);
  // The DSP windows' knobs and check boxes: nothing while none is selected.
  void setParm(ZR::Int index, ZR::Flt value);  // index 0..6 (parm1..parm7)
  void setParm1(ZR::Flt v) { setParm(0, v); }
  void setParm2(ZR::Flt v) { setParm(1, v); }
  void setParm3(ZR::Flt v) { setParm(2, v); }
  void setParm4(ZR::Flt v) { setParm(3, v); }
  void setParm5(ZR::Flt v) { setParm(4, v); }
  void setParm6(ZR::Flt v) { setParm(5, v); }
  void setParm7(ZR::Flt v) { setParm(6, v); }
  void setType(ZR::Int type);
  void setFreq(ZR::Flt freq);
  void checkRange();
};

struct soundBallEditorClass : itemEditor<object::soundBall> {
  ZR::Bool peersSent = false;      // the current pitch and volume went to the peers
  ZR::Bool serverSent = false;     // and to the world server
  ZR::Flt peersSendTime = 0;       // real time of the last peer send (or the selection)
  ZR::Flt serverSendTime = 0;      // of the last server send (or the selection)

  void select(object::soundBall* b);
  void deselect(ZR::Bool refresh_tool);
  void update();  // once a frame: the pending pitch and volume sends
  void checkRange();
  ZR::Str& soundName(ZR::Str& out) const;  // the selected ball's catalogue name; empty: none
  void sendPitchVolumeToPeers();
  void sendPitchVolume();
};

struct soundBlockEditorClass : itemEditor<object::soundBlock> {
  void select(object::soundBlock* b);
  void deselect(ZR::Bool refresh_tool);
  void checkRange();
};

extern constinit dspEditorClass dspEditor;
extern constinit soundBallEditorClass soundBallEditor;
extern constinit soundBlockEditorClass soundBlockEditor;

// What the editors open and close, filled by the windows when they are
// linked (null: no such window), and the clock the sends read (null: the
// engine's real time; tests set their own).
struct ItemEditorSeamsHook {
  void (*openBuildTool)(ZR::Int kind) = nullptr;  // 7 DSP object, 8 sound ball, 9 sound block
  void (*closeBuildTool)() = nullptr;
  void (*soundBallWindowLoad)() = nullptr;
  void (*soundBallWindowClose)() = nullptr;         // closed and reset
  void (*hideEffectWindow)(ZR::Int type) = nullptr;  // the DSP effect window of that effect type
  ZR::Flt (*now)() = nullptr;
  // A click in the world at pos while the selected ball's route shows: a
  // route position added or removed (the sound-ball window).
  void (*routeClick)(const ZR::Vec& pos) = nullptr;
};
extern constinit ItemEditorSeamsHook ItemEditorSeams;

// All three editors deselected, the building tool closed.
void deselectEditors();
ZR::Bool editorSelection();  // an item is selected in one of the editors
// The per-frame step: the ball editor's sends, then the three range checks.
void updateEditors();
// The editors' part of a left push on the world along the pick ray: in
// build mode, pick-up of the selected item under the ray or a lock request
// for the item hit (sound ball, sound block, DSP object in that order;
// refused near a dome of someone else), every selection cleared when
// nothing is hit; outside build mode every selection cleared. While the
// selected ball's route shows, a build-mode click edits the route instead:
// the point the ray hits, raised by 0.5, under the same dome rule.
void editorsBuildClick(const ZR::Vec& from, const ZR::Vec& move, ZR::Bool build_mode);
// The dome rule of a click at pos: false (and the notice shown) when the
// nearest-listed dome within 13 units is not the player's own.
ZR::Bool domeAllows(const ZR::Vec& pos);

// Every sound ball, DSP object and sound block taken out of the world: the
// three editors deselected first (their locks given back), then each item
// through its remove operation (effect links unlinked, modules back in
// their pools, sounds detached), so nothing keeps a pointer to a gone item.
void clearItems();

// The editors behind the items' hook (`ItemEditors`): deselect and the
// pitch/volume flags. Called by the items' wiring.
void wireItemEditors();
void unwireItemEditors();
