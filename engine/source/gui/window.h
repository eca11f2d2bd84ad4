#pragma once
// Window: a container of level 1 with a skinned frame, an optional title bar
// with a title and three title-bar buttons, and a client area in which its
// children live. Windows sort above ordinary widgets and below menus, among
// themselves by their order number (higher above), and activating anything
// inside one raises it in its parent's list.
//
// The frame panel of the skin (its own, else the GUI's default one) is
// chosen by the title bar and by whether the window is active; its insets
// give the client area and the bar's height. A window is dragged by the
// mouse or by touches, resized at its edges (the hit area grows by 0.01 for
// that), with the right mouse button, by pinching or with Ctrl and the
// wheel, always within its size limits and never out of its parent's client
// area (one that lies partly out already is taken no further out). It
// follows its parent's edges when the parent changes size.
//
// Fading in and out runs on the frame time; a fading window draws itself
// into the renderer's capture target and back with premultiplied blending,
// scaled about its centre. An opaque window draws straight to the screen.
//
// The keyboard: fading in activates a window, which takes the focus, unless
// it is one that opens by itself (`takesKeyboard` off: a notice of the
// world, not something the player asked for), which comes to the front and
// leaves the focus where it was. A window on its way out gives the focus up
// as its fade starts, to the topmost other window that is showing, not
// fading out and takes the keyboard, else to nothing (the world behind the
// windows): what is typed during the fade no longer reaches it.
//
// The title-bar buttons live in the window's parent coordinates (they move
// with the window), belong to it as parent but are not in its child list.

#include "gui/button.h"
#include "gui/gui_obj.h"
#include "gui/gui_skin.h"

namespace ZR {

namespace WindowFlag {
enum : Byte { Movable = 1, Resizable = 2 };
}
namespace WindowFadeState {
enum : Byte { None, In, Out };
}

class Window : public GuiObj {
 public:
  Byte flag = WindowFlag::Movable;
  Byte resizeMask = 15;     // edges that may be dragged: 1 right, 2 left, 4 top, 8 bottom
  Str title;
  Button button[3];         // bar buttons 1 and 2, then close (which hides the window)
  Bool bar = true;          // the title bar is shown
  Bool takesKeyboard = true;  // fading in takes the keyboard focus (not stored in the file)
  Byte fadeState = WindowFadeState::None;
  Byte resizeEdges = 0;     // edges under the pointer or being dragged, in resizeMask's bits
  Int orderNum = 0;         // among windows of the same parent: higher lies above
  Flt alpha = 0;            // own opacity
  Flt fadeValue = 0;        // fade progress 0..1
  Flt fadeAlpha = 0;        // alpha x fadeValue: what it is drawn with
  Flt lit = 0;              // hover highlight 0..1
  Rect client{0, 0, 0, 0};  // client area in the parent's child coordinates
  GuiSkinPtr skin;          // null: the GUI's default skin
  GuiObjChildren children;

  Window();
  ~Window() override;

  Window& create(const Str& title = Str());
  Window& create(const Rect& r, const Str& title = Str());  // create, then the rectangle
  Window& barVisible(Bool on);
  Window& order(Int o);  // stores and re-sorts the window in its parent's list
  Bool hiding() const { return !_visible || fadeState == WindowFadeState::Out; }

  GuiSkin* skinUsed() const;  // its own, else the GUI's default one (may be null)
  const Panel* framePanel(Bool active) const;  // by `bar` and active; null without
  GuiParentContext childContext(const GuiParentContext& parent) const;

  Window& del() override;
  Window& hide() override;
  Window& show() override;
  Window& rect(const Rect& r) override;
  Window& move(const Vec2& delta) override;
  using GuiObj::rect;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
  void parentClientRectChanged(const Rect* old, const Rect* now) override;

  // The six operations windows add.
  virtual void sizeLimit(Rect& out) const;  // min size in min, max size in max
  virtual void visualRect(Rect& out) const; // what the frame panel covers, in parent coordinates
  virtual void fadeIn();
  virtual void fadeOut();
  virtual void fadeToggle();
  virtual void fade(Bool on);

 private:
  void setupButtons();
  void showBehindFocus();
  void giveUpFocus();
  void layoutButtons();
  void dragEdges(const Vec2& p, const Rect& parent_client);
  void resizeByMouse(const Rect& parent_client);
  void movePointers(const Rect* parent_client);
  void drawFrame(const GuiParentContext& ctx, Bool active);
  void drawTitle(const GuiParentContext& ctx, Bool active, GuiSkin& s);
  void drawResizeCursor(const GuiParentContext& ctx);
};

} // namespace ZR
