#include "game/windows/notice.h"

#include "graphics/display.h"
#include "core/global_order.h"

#include "core/time.h"
#include "game/client/asset_ids.h"
#include "game/windows/minimap.h"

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

void noticeClass::put(const Str& t, Kind k) {
  startTime = Flt(Time.curTimeMs());
  style.color.a = 0;  // a replaced notice's fade starts again
  showing = true;
  kind = k;
  text = t;
}

void noticeClass::show(const Str& t) {
  if (showing && kind == Answer) return;
  put(t, Answer);
}

// The newer announcement replaces the older: crossing two zone borders
// within a notice's time, the one named is the one the player stands in
// (the minimap's label), not the one just left.
void noticeClass::announce(const Str& t) {
  if (showing && kind != Announcement) return;
  put(t, Announcement);
}

void noticeClass::hint(const Str& t) {
  if (showing && kind == Answer) return;
  put(t, Hint);
}

void noticeClass::endHint() {
  if (showing && kind == Hint) showing = false;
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
  Vec2 half(widest * 0.5f + BackingMargin, Max(lines, 1) * style.size.y * style.lineSpacing * 0.5f + BackingMargin);
  // Kept clear of the minimap's window: on a narrow screen its zoom buttons
  // stand level with the notice, which is drawn over the windows. It then
  // stands just under the window.
  Vec2 c = Position;
  if (minimap.isVisible()) {
    Rect map = minimap.window->screenRect();
    if (Overlaps(Rect(c - half, c + half), map)) c.y = map.min.y - BackingMargin - half.y;
  }
  if (lines > 0) Rect(c - half, c + half).draw(BackingOf(style.color.a), true);
  style.drawText(Rect(c.x - w, c.y - 0.4f, c.x + w, c.y + 0.4f), text(), AutoLine::WordsSplit);
}

} // namespace gui
