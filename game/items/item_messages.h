#pragma once
// What the world items share: the transport of every item message, the
// clock an item's frame reads, and reading an item's fields from its
// object template.
//
// `sendItemMessage` hands a finished item message (read from its start) to
// the world server on the TCP link and, by UDP, to every linked peer,
// enciphered with the peer's key; a sequenced one (a move) carries the
// peer's next sequence byte. A message longer than 65,535 bytes goes
// nowhere. Tests and tools may put their own sink in `ItemMessageSink`.
//
// The items' own edit lock and editor state live with the editors; the
// hooks in `ItemEditorHook` are how the items reach them (null: no editor).

#include "core/file.h"
#include "core/str.h"
#include "math/vec.h"

namespace ZR {
struct Object;
namespace Game {
class Obj;
}
}

// Returns false when nothing was sent (too long, or no link).
ZR::Bool sendItemMessage(ZR::File& msg, ZR::Bool sequenced);

struct ItemMessageSinkHook {
  ZR::Bool (*send)(ZR::File& msg, ZR::Bool sequenced) = nullptr;  // null: the game's link and peers
};
extern ItemMessageSinkHook ItemMessageSink;

// The times an item's frame reads, in seconds: filled from the engine's
// clock once a frame, or by a test.
struct itemClock {
  ZR::Flt realTime = 0;     // since start, real
  ZR::Flt appTime = 0;      // sum of frame times
  ZR::Flt realDelta = 0;    // this frame, measured
  ZR::Flt smoothDelta = 0;  // this frame, smoothed
  ZR::Flt scaledDelta = 0;  // this frame, smoothed and times the game speed
  ZR::Flt scaledTime = 0;   // sum of scaled frame times

  static itemClock Now();  // from the engine's clock
};

// The editors the items reach: the selected item deselected before it is
// removed, and the sound-ball editor's sent flags cleared by a new pitch or
// volume.
struct ItemEditorHook {
  void (*deselect)(ZR::Ptr item) = nullptr;
  void (*pitchVolumeChanged)(ZR::Ptr ball) = nullptr;
  // The building tool's current tool (0 none, 1 move, 2 vertical, 3
  // rotate, 4 rotateSide) and snap, which turning a held block reads.
  ZR::Int tool = 0;
  ZR::Bool snap = false;
  // The mouse's movement this frame, which turning a held block reads.
  ZR::Vec2 (*mouseDelta)() = nullptr;
};
extern ItemEditorHook ItemEditors;

// A template's parameter, read only when the template (or its base) holds it.
void TemplateInt(const ZR::Object& t, const char* name, ZR::Int& out);
void TemplateFlt(const ZR::Object& t, const char* name, ZR::Flt& out);
ZR::Bool TemplateVec(const ZR::Object& t, const char* name, ZR::Vec& out);

// Whether a world map holds that very object (its key may differ from the
// object's own id).
template <typename MAP> ZR::Bool Holds(MAP& map, const ZR::Game::Obj* obj) {
  for (ZR::Int i = 0; i < map.elms(); i++)
    if (&map[i] == obj) return true;
  return false;
}

// The selection glow: (Sin(3 x scaled time) x 0.5 + 1) x 0.2 + add.
ZR::Flt SelectionGlow(ZR::Flt scaled_time, ZR::Flt add);
