#pragma once
// MenuBar: a horizontal bar of named elements across the top of its parent's
// client area (usually a window), each opening a menu below it (or above,
// when there is more room there). Menus open by mouse, touch and keyboard
// (Alt or the "Menu" key alone; Left and Right step between them from inside
// the menus); the element under the mouse or the open one is highlighted.
// The bar places itself from the skin's bar height.
//
// Each element's menu is a root menu: it lies in the desktop's child list
// (so it draws above every window) with the bar as its owner, so walks up
// from the menu reach the bar and its window.

#include "gui/menu.h"

namespace ZR {

struct MenuBarElm {
  Str name, text;
  Menu menu;             // counts as disabled while the menu is
  Bool hidden = false;   // not shown, takes no room
  Flt x = 0, width = 0;  // left edge from the bar's left edge, and width (layout)
};

class MenuBar : public GuiObj {
 public:
  Byte shareShortcuts = 0;  // bit 0: the menus' shortcut check also covers the combo boxes and bars around the window
  Bool altMode = false;     // Alt or "Menu" went down and may open the first menu when released
  Int lit = -1;             // highlighted element
  Int request = -1;         // element whose menu opens in the next update
  Int open = -1;            // element whose menu holds the GUI's innermost menu
  GuiSkinPtr skin;          // null: the GUI's default skin
  Memx<MenuBarElm> elms;    // stable addresses: the desktop lists their menus

  MenuBar() = default;
  ~MenuBar() override;

  MenuBar& create();
  // Appends an element named name showing text, whose menu is built from node.
  MenuBarElm& add(const Str& name, const Str& text, const Node<MenuElm>& node);
  GuiSkin* skinUsed() const;
  void openMenu(MenuBarElm& elm, const GuiParentContext& ctx);
  // The next (dir 1) or previous (dir -1) element from `lit` whose menu is
  // enabled, wrapping, becomes the request.
  void step(Int dir);

  MenuBar& del() override;
  MenuBar& rect(const Rect& r) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  void parentClientRectChanged(const Rect* old, const Rect* now) override;
  Bool load(File& f, const Str& path) override;  // the base record alone

 private:
  void layout();
  Int elmAt(Flt x, const GuiParentContext& ctx) const;  // last shown enabled element under screen x
  Bool elmEnabled(Int i) const { return !elms[i].hidden && !elms[i].menu._disabled; }
};

} // namespace ZR
