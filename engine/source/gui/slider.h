#pragma once
// Slider: edits a value from 0 to 1 along its long side (`vertical` when
// it is higher than wide): a track, a part filled up to the value and a
// handle image centred on the value. A pointer on it sets the value to the
// pointer's place (no grab offset); the wheel steps it by 0.1 a notch; the
// arrow keys sweep it in 5 seconds of held key on the scaled time. Every
// change queues the user function on the GUI, never runs it at once. The
// hit area reaches over the handle where it sticks out past the ends.

#include "gui/gui_obj.h"
#include "gui/gui_skin.h"

namespace ZR {

class Slider : public GuiObj {
 public:
  GuiSkinPtr skin;         // null: the GUI's default skin
  Bool vertical = false;   // follows the rectangle: higher than wide
  Bool kbFocus = false;    // may hold the keyboard focus
  Flt value = 0;           // 0 at the left or bottom end
  Flt lit = 0;             // highlight 0..1
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;

  Slider() = default;
  Slider& operator=(const Slider& src);  // an empty source deletes this slider
  ~Slider() override;

  Slider& func(void (*f)(Ptr user), Ptr user = nullptr);
  Slider& set(Flt value, Bool quiet = false);  // clamped to 0..1
  GuiSkin* skinUsed() const;

  Slider& del() override;
  Slider& rect(const Rect& r) override;
  using GuiObj::rect;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;

 private:
  Flt handleAspect() const;  // width over height of the handle image; 0 without one
  void change(Flt v);        // clamped; queues the function when it changed
};

} // namespace ZR
