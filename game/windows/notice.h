#pragma once
// The fading notice: one line of text in the middle of the screen for
// short refusals and announcements ("This dome is not yours"). It fades in
// over a second, stays a second, fades out over two; while one shows, a
// new one is dropped. An announcement (a new zone's name) comes unasked and
// gives way instead: the answer to what the player just did (a drop the
// build menu refuses) replaces it, or the player would never see it, and
// so does the next announcement, so the zone named is always the one the
// player stands in. The heads-up display draws it over the windows, kept
// clear of the minimap's window (on a narrow screen its zoom buttons stand
// level with it); the game's update fades it. Times are milliseconds of
// `Time.curTimeMs`.

#include "core/str.h"
#include "renderer/text_style.h"

namespace gui {

class noticeClass {
 public:
  static constexpr ZR::Flt FadeIn = 1000, HoldUntil = 2000, FadeOut = 2000, Length = 4000;  // ms
  static constexpr ZR::Vec2 Position{0, 0.1f};
  // The dark backing under the text: white on it over the brightest sky
  // stands well above 4.5:1 (black at this alpha over white leaves 89).
  static constexpr ZR::Int BackingAlpha = 166;
  static constexpr ZR::Flt BackingMargin = 0.02f;  // around the text, screen units
  static ZR::Color BackingOf(ZR::Byte text_alpha);  // its colour as the text fades

  // What shows: the answer to the player's step, a hint or an announcement.
  enum Kind : ZR::Byte { Answer, Hint, Announcement };

  ZR::Str text;
  ZR::TextStyle style;     // the notice font, white, centred; its alpha fades
  ZR::Flt startTime = 0;   // ms when the current notice started
  ZR::Bool showing = false;
  Kind kind = Answer;
  ZR::Bool created = false;

  void create();                      // the font required; once, at the game's start
  void show(const ZR::Str& text);     // an answer: ignored while another answer shows
  void announce(const ZR::Str& text); // ignored while an answer or a hint shows
  // A hint the player's own step brings (where building is allowed, on
  // opening the build menu): it replaces an announcement as an answer does,
  // and gives way to the next answer as an announcement does, so the answer
  // to a drop made right after still shows.
  void hint(const ZR::Str& text);
  // A hint showing ends at once: the player opened what it pointed to (the
  // Dome Manager), which it would be drawn across.
  void endHint();
  void update();                  // once a frame
  void draw();                    // while showing

 private:
  void put(const ZR::Str& text, Kind kind);  // shown from now, its fade started
};
extern noticeClass notice;

} // namespace gui
