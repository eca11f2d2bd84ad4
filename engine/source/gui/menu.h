#pragma once
// Menu: the pop-up menu. A panel holding a list of elements (`MenuElm`),
// each with a text, up to two keyboard shortcuts, an optional check mark, an
// optional sub-menu and the functions to run when it is chosen.
//
// A menu is built from a tree of elements (`Node<MenuElm>`): the node's
// children become the elements, and a child with children of its own
// becomes a sub-menu. Menus open next to what owns them (a combo box, a menu
// bar, the game's own buttons), cascade into sub-menus to the right (or to
// the left when the right has no room), and are driven by mouse, touch,
// keyboard and wheel. A choice is reported twice: through the element's own
// functions, and through the path function of the nearest menu up the chain
// that has one, which receives the element names from the root menu down,
// joined with "\". A menu's shortcuts work while it is closed.
//
// A menu's rectangle is in screen coordinates. A root menu lies in a child
// list (normally the desktop's) with level 2, so it sorts above windows.
// Sub-menus have their menu as parent but lie in no child list: their parent
// menu tests, updates and draws them. `owner` links a menu to the widget it
// belongs to (a combo box, a menu bar); walks up the tree continue there.
//
// Sections: MenuElm | Menu

#include "app/keyboard.h"
#include "core/node.h"
#include "gui/list.h"

namespace ZR {

class Menu;

/******************************************************************************/
// MenuElm

namespace MenuElmFlag {
enum : Byte {
  Toggle = 1,        // choosing flips `on` and keeps the menu open
  OpensSubMenu = 2,  // choosing opens the sub-menu even when the element could act
  Hidden = 4,        // not shown
};
}

// One element. Copies are deep: a copied element gets its own sub-menu.
struct MenuElm {
  Str name;                // in the chosen path
  Str text;                // shown
  Bool on = false;         // check state
  Bool disabled = false;   // can not be chosen; its shortcuts and sub-menu are ignored
  Bool immediate = false;  // the functions run at once instead of queued on the GUI
  Byte flags = 0;          // MenuElmFlag
  Ptr funcUser = nullptr;
  void (*func)() = nullptr;
  void (*funcWithUser)(Ptr user) = nullptr;
  Str desc;                // tooltip
  KeyShortcut kbsc, kbsc2;
  Menu* menu = nullptr;    // owned sub-menu

  MenuElm() = default;
  MenuElm(const MenuElm& src) { *this = src; }
  MenuElm& operator=(const MenuElm& src);
  ~MenuElm();

  // The sub-menu deleted, every state and function cleared, name and text
  // set, then the given function.
  MenuElm& create(const Str& name, void (*func)(Ptr user), Ptr user, Bool immediate = false);
  MenuElm& create(const Str& name, void (*func)() = nullptr, Bool immediate = false);

  Bool toggle() const { return flags & MenuElmFlag::Toggle; }
  Bool canAct() const { return toggle() || func || funcWithUser; }
  // Flips a toggle, then runs both functions (queued unless immediate).
  void call();
};
template <> struct IsRelocatable<MenuElm> : std::true_type {};

/******************************************************************************/
// Menu

class Menu : public GuiObj {
 public:
  List<MenuElm> list;         // the rows; its parent is the menu
  Bool keyboardMode = false;  // keys were used: the sub-menu under the cursor no longer opens by itself
  Bool pointerScroll = false; // the pointer scrolls a menu taller than the screen
  Rect clientRect{0, 0, 0, 0};  // screen area inside the panel's insets and the margin; the list's origin
  GuiObj* kb = nullptr;       // leads to the keyboard focus: the list, or an open sub-menu
  GuiObj* owner = nullptr;    // the widget the menu belongs to
  Memc<MenuElm> elms;
  GuiSkinPtr skin;            // null: the GUI's default skin
  Ptr funcUser = nullptr;
  void (*_func)(const Str& path, Ptr user) = nullptr;

  // The last choice reported through this root menu: the visible row of
  // the root's list that leads to it and the chosen element's own name (for
  // a menu with its own columns, the chosen row's text). Owners that must
  // tell elements apart read it instead of splitting the path, since a name
  // may hold a "/" or a "\".
  struct Choice {
    Int row = -1;
    Str name;
  } chosen;

  Menu();
  Menu(const Menu& src) : Menu() { *this = src; }
  Menu& operator=(const Menu& src);  // deep; an empty source deletes this menu
  ~Menu() override;

  Menu& create();  // empty and hidden
  // The node's children become the elements; a child with children becomes
  // a sub-menu. hide_on_column hides the check column.
  Menu& create(const Node<MenuElm>& node, Bool hide_on_column = false);
  // Every element deleted; the list shows the application's data with these
  // columns (attached to `list` afterwards). Such a menu reports a choice by
  // the row's text in its first data column.
  Menu& setColumns(const ListColumn* columns, Int num, Bool hidden = false);
  Menu& func(void (*f)(const Str& path, Ptr user), Ptr user = nullptr);
  Menu& setSkin(const GuiSkinPtr& skin, Bool deep = true);
  GuiSkin* skinUsed() const;
  // Just large enough for a list of that size: the panel's insets and the
  // margin around it.
  Menu& fitToList(const Vec2& size);
  ListColumn* firstDataColumn();
  void closeAll();  // the outermost menu of the chain deactivated
  // Next to r: align 1 puts the client area's left edge on r's left edge,
  // -1 its right edge on r's right edge; below r unless above has more room.
  virtual Menu& posAround(const Rect& r, Flt align = 1);

  // The element's shortcuts (and its sub-menus'), run when pushed this frame.
  void checkShortcuts();

  Menu& del() override;
  Menu& show() override;
  Menu& rect(const Rect& r) override;
  // Both keep the menu on screen: a menu larger than the screen keeps its
  // left-top corner on it.
  Menu& pos(const Vec2& p) override;
  Menu& posRU(const Vec2& p) override;
  Menu& move(const Vec2& delta) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  // A menu's file record is the base record; loading makes it an empty menu.
  Bool load(File& f, const Str& path) override;

  // The context the list (and the sub-menus) get.
  GuiParentContext listContext(const GuiParentContext& ctx) const;
  Menu* parentMenu() const { return GuiIs(parent, GO_MENU) ? static_cast<Menu*>(parent) : nullptr; }

 private:
  Menu& clamped(const Vec2& corner, const Vec2& p);
  void report(Int elm);                 // the path of element elm of this menu
  void reportPath(const Str& name, Int root_row);
  void checkOwnShortcuts();
  void keepOnScreen();
  void placeSubMenu(Menu& sub, Int vis);
  // The nearest menu bar up the owner chain opens its next (dir 1) or
  // previous (dir -1) enabled menu.
  void menuBarStep(Int dir);
};

} // namespace ZR
