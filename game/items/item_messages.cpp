/*
 * Holds what item code shares: one way out for messages, a snapshot of the engine's clocks,
 * readers for template parameters and the pulse of the selection glow.
 */
#include "game/items/item_messages.h"

#include <cmath>

#include "core/time.h"
#include "game/client/peer_link.h"
#include "world/object.h"

using namespace ZR;

ItemMessageSinkHook ItemMessageSink;
ItemEditorHook ItemEditors;

Bool sendItemMessage(File& msg, Bool sequenced) {
  if (msg.size() > 65535) return false;
  msg.pos(0);
  if (ItemMessageSink.send) return ItemMessageSink.send(msg, sequenced);
  return peerNet.sendToServerAndPeers(msg, sequenced);
}

itemClock itemClock::Now() {
  itemClock c;
  c.realTime = Time.realTime();
  c.appTime = Time.appTime();
  c.realDelta = Time.realD();
  c.smoothDelta = Time.smoothD();
  c.scaledDelta = Time.d();
  c.scaledTime = Time.scaledTime();
  return c;
}

void TemplateInt(const Object& t, const char* name, Int& out) {
  // A missing parameter leaves out as it was, so the caller's default stands.
  if (const Param* p = t.findParam(Str(name))) out = p->asInt();
}
void TemplateFlt(const Object& t, const char* name, Flt& out) {
  if (const Param* p = t.findParam(Str(name))) out = p->asFlt();
}
Bool TemplateVec(const Object& t, const char* name, Vec& out) {
  const Param* p = t.findParam(Str(name));
  if (p) out = p->asVec();
  return p != nullptr;
}

// Swings between 0.1 and 0.3, plus add: a sine of 1 gives (0.5 + 1) * 0.2 = 0.3, and -1 gives 0.1.
Flt SelectionGlow(Flt scaled_time, Flt add) { return (std::sin(3 * scaled_time) * 0.5f + 1) * 0.2f + add; }
