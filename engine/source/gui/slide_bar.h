#pragma once
// SlideBar: the scroll bar. It shows which part (the view) of a longer
// content is visible and lets the user move it. It is built from three
// Buttons it owns: the handle, whose length shows the visible share, and an
// end button at each end that scrolls while held (hidden when the skin has
// no look for it). The owner sets the two lengths and reads `offset()`.
//
// It scrolls by dragging the handle (mouse or fingers), by the end buttons,
// by presses on the track (`clickMode`: 0 nothing, 1 a page towards the
// pointer, 2 the end button on that side held, 3 jump there and drag), by
// the wheel, and by the arrow, page, Home and End keys. Wheel, page and
// Home/End steps glide towards `target` (an exponential approach) unless
// `instantScroll`; held buttons and drags move the offset directly and end
// any glide. Every real change of the offset queues the user function.
//
// Coordinates: the bar and its buttons share the bar's parent's child
// coordinates; offset 0 is the left or top end.

#include "gui/button.h"

namespace ZR {

class SlideBar : public GuiObj {
 public:
  Button buttons[3];            // 0 the handle, 1 the left or top end, 2 the right or bottom end
  Byte clickMode = 1;           // what a press on the track does (above)
  Bool instantScroll = false;   // steps jump instead of gliding
  Bool gliding = false;         // a glide towards target is under way
  Bool vertical = false;        // runs along y; follows the rectangle's shape
  Bool scrollable = false;      // totalLength exceeds viewLength by more than 0.0002
  Bool _kbFocus = true;         // may hold the keyboard focus
  Flt target = 0;               // where a glide ends
  Flt _offset = 0;              // start of the view, 0..totalLength - viewLength
  Flt viewLength = 0, totalLength = 0;  // in the owner's units
  Flt pageFraction = 0.5f, pageAdd = 0; // a step is pageFraction x viewLength + pageAdd
  Flt buttonSpeed = 1.5f;       // offset change per second while an end button is held
  Flt buttonLength = 0;         // of the end buttons along the bar: the bar's thickness
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;  // queued after every change of the offset
  GuiSkinPtr _skin;             // own skin, shared with the buttons

  SlideBar() = default;
  SlideBar& operator=(const SlideBar& src);  // an empty source deletes this bar
  ~SlideBar() override;

  SlideBar& create();
  SlideBar& func(void (*f)(Ptr user), Ptr user = nullptr);
  SlideBar& setLengths(Flt view, Flt total);
  Flt offset() const { return _offset; }
  SlideBar& offset(Flt offset, Bool stop_glide = true, Bool quiet = false);
  Flt fraction() const;  // offset over its range; 0 when the lengths are equal
  SlideBar& setFraction(Flt f, Bool quiet = false);
  // By delta: at once, or as a glide whose steps in one direction add up.
  SlideBar& scroll(Flt delta, Bool immediate = false);
  SlideBar& scrollTo(Flt pos, Bool immediate = false);             // makes pos visible
  SlideBar& scrollFit(Flt min, Flt max_pos, Bool immediate = false);  // makes the range visible
  SlideBar& skin(const GuiSkinPtr& skin);
  GuiSkin* skinUsed() const;  // its own, else the GUI's default one (may be null)
  Flt maxOffset() const { return totalLength - viewLength; }

  SlideBar& del() override;
  SlideBar& desc(const Str& text) override;
  SlideBar& rect(const Rect& r) override;
  using GuiObj::rect;
  SlideBar& move(const Vec2& delta) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;

  void layout();  // the buttons' places and visibility from the lengths, offset, rectangle and skin

 private:
  Flt clamp(Flt x) const;
  void setOffset(Flt o, Bool quiet);  // clamped; a real change queues the function unless quiet
  void adopt();
  Flt along(const Vec2& v) const { return vertical ? v.y : v.x; }
  Flt innerDistance() const;  // between the end buttons' inner edges
};

} // namespace ZR
