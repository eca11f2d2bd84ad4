#include "game/windows/notice.h"

#include "graphics/display.h"
#include "core/global_order.h"

#include "core/time.h"
#include "game/client/asset_ids.h"

using namespace ZR;

namespace gui {

noticeClass notice ZR_GLOBAL(Notice);
ZR_GLOBAL_MARK(Notice);

void noticeClass::create() {
  if (created) return;
  style.fontPtr.require(assetIds::noticeFont);
  style.font = style.fontPtr();
  style.align.set(0, 0);
  style.color = Color(255, 255, 255, 0);
  showing = false;
  created = true;
}

void noticeClass::show(const Str& t) {
  if (showing && !announcing) return;
  startTime = Flt(Time.curTimeMs());
  style.color.a = 0;  // a replaced announcement's fade starts again
  showing = true;
  announcing = false;
  text = t;
}

void noticeClass::announce(const Str& t) {
  if (showing) return;
  show(t);
  announcing = true;
}

void noticeClass::hint(const Str& t) {
  if (showing && !announcing) return;
  show(t);
  announcing = true;
}

// Elapsed time as the difference of the millisecond counts, so that the
// counter's wrap (every 49.7 days) does not stop a notice for good.
void noticeClass::update() {
  if (!showing) return;
  Flt e = Flt(UInt(Time.curTimeMs() - UInt(startTime)));
  if (e < FadeIn) style.color.a = Byte(Int(e * 0.001f * 255));
  else if (e > HoldUntil) style.color.a = Byte(Max(Int(255 - (e - HoldUntil) * 0.0005f * 255), 0));
  if (e > Length) showing = false;
}

Color noticeClass::BackingOf(Byte text_alpha) { return Color(0, 0, 0, Byte(Int(text_alpha) * BackingAlpha / 255)); }

void noticeClass::draw() {
  // Wrapped at the screen's width less a margin: a longer notice (where
  // building is allowed, and how) would otherwise run off both edges. The
  // white text stands on a dark backing that fades with it: over a bright
  // sky it would be unreadable.
  if (!showing) return;
  Flt w = Display.w() * 0.9f;
  Flt widest = 0;
  Int lines = style.textLines(text(), 2 * w, AutoLine::WordsSplit, &widest);
  if (lines > 0) {
    Vec2 half(widest * 0.5f + BackingMargin, lines * style.size.y * style.lineSpacing * 0.5f + BackingMargin);
    Rect(Position - half, Position + half).draw(BackingOf(style.color.a), true);
  }
  style.drawText(Rect(Position.x - w, Position.y - 0.4f, Position.x + w, Position.y + 0.4f), text(), AutoLine::WordsSplit);
}

} // namespace gui
