#pragma once
// Tabs: a row or a column of tab buttons of which at most one is selected.
// Each `Tab` is a Button that also holds a page (a child list) shown while
// it is selected. The Tabs lays its tabs out inside its rectangle (side by
// side or stacked, chosen from the rectangle's shape unless fixed), gives
// each tab the skin record of its place (first, middle, last; kinds 13 to
// 16 set on a tab are left alone), keeps the tabs' toggle states and the
// selection in step, and routes update, drawing and hit tests to the
// selected page. Every page is updated each frame; the unselected ones see
// an invisible context, so they are neither drawn nor hit.
//
// The tabs are owned (stable addresses); page widgets live in their GUI
// object set and are attached with the tab's `add`. Tabs come from GUI
// object files: there is no `create`.

#include "core/mem_x.h"
#include "gui/button.h"

namespace ZR {

class Tab : public Button {
 public:
  GuiObjChildren children;  // the page

  Tab() = default;
  ~Tab() override;
  Tab& del() override;  // the page's widgets deleted, then the button
  Bool load(File& f, const Str& path) override;
  void parentClientRectChanged(const Rect* old, const Rect* now) override;
};

class Tabs : public GuiObj {
 public:
  Bool keepSelected = false;  // a tab is always selected: it can not be clicked off, and set ignores invalid indexes
  Bool autoWidth = false;     // in a row, each tab as wide as its text plus an equal share of the rest
  Bool immediate = false;     // the user function runs at once instead of queued
  Byte layout = 0;            // 0 chosen from the rectangle, 1 row, 2 column
  Byte layoutUsed = 0;        // 1 or 2
  Int selected = -1;          // -1 none
  Flt spacing = 0;            // gap between neighbouring tabs
  Ptr funcUser = nullptr;
  void (*_func)(Ptr user) = nullptr;  // when the selection changes
  GuiSkinPtr skin;            // stored with the record; the tabs draw with their own
  Memx<Tab> tabs{32};

  Tabs() = default;
  ~Tabs() override;

  // notify < 0: the function without sound; 0: the click sound and the
  // function; > 0: neither.
  Tabs& set(Int index, Int notify = 0);
  Tabs& func(void (*f)(Ptr user), Ptr user = nullptr, Bool immediate = false);
  Tabs& setRect(const Rect& r, Flt spacing, Bool auto_width);
  Tab* selectedTab() const { return InRange(selected, tabs.elms()) ? &tabs[selected] : nullptr; }
  Tabs& removeChild(GuiObj& child);  // from every page that lists it

  Tabs& del() override;
  Tabs& desc(const Str& text) override;
  Tabs& rect(const Rect& r) override;
  using GuiObj::rect;
  Tabs& move(const Vec2& delta) override;
  GuiObj* test(const GuiParentContext& ctx, const Vec2& pos, GuiObj*& mouse_wheel) override;
  void update(const GuiParentContext& ctx) override;
  void draw(const GuiParentContext& ctx) override;
  Bool save(File& f, const Str& path) const override;
  Bool load(File& f, const Str& path) override;
  void parentClientRectChanged(const Rect* old, const Rect* now) override;

 private:
  void chooseLayout();
  void assignSkinKinds();
};

} // namespace ZR
