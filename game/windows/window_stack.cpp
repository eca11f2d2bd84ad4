#include "game/windows/window_stack.h"

#include "gui/window.h"

using namespace ZR;

namespace gui {

namespace {

using List = Meml<windowStack::Entry>;

struct Lists {
  List list[2];
  List* current = &list[windowStack::MainList];
};

// The game's windows are globals of other files, and destroying one at the
// program's end takes it off the lists, in whatever order the globals go:
// so the lists are made on first use and never destroyed.
Lists& S() {
  static Lists* lists = new Lists;
  return *lists;
}

MemlNode* Find(const List& list, const GuiObj* window) {
  for (MemlNode* n = list.first(); n; n = n->next())
    if (List::Data(n).window == window) return n;
  return nullptr;
}

// Every window of a list by index from the first, the count read again
// after each call: the fades may change the lists.
template <typename F> void EachWindow(List& list, F&& f) {
  for (Int i = 0; i < list.elms(); i++) f(*static_cast<Window*>(list[i]->window));
}

} // namespace

void windowStack::push(GuiObj* window, Bool keep_on_escape, Int list) {
  Lists& s = S();
  List* to = list == MainList || list == DialogueList ? &s.list[list] : list == CurrentList ? s.current : nullptr;
  if (!to || Find(*to, window)) return;
  Entry& e = to->New();
  e.window = window;
  e.keepOnEscape = keep_on_escape;
}

void windowStack::remove(GuiObj* window) {
  List& current = *S().current;
  if (MemlNode* n = Find(current, window)) current.removeNode(n);
}

// A window hidden at once (the Dome Manager's "Close") still stands in the
// list, and one fading out is closing already: neither is open, so neither
// takes the press (the hidden one leaves the list), or Escape would seem to
// do nothing until it has gone through them.
Bool windowStack::closeTop() {
  List& current = *S().current;
  for (MemlNode* n = current.last(); n;) {
    MemlNode* before = n->prev();
    Entry& e = List::Data(n);
    Window& w = *static_cast<Window*>(e.window);
    if (!w.visible()) current.removeNode(n);
    else if (!e.keepOnEscape && !w.hiding()) {
      w.fadeOut();
      return true;
    }
    n = before;
  }
  return false;
}

void windowStack::switchList(Int list) {
  if (list != MainList && list != DialogueList) return;
  Lists& s = S();
  s.current = &s.list[list];
  EachWindow(s.list[1 - list], [](Window& w) { w.fadeOut(); });
  EachWindow(s.list[list], [](Window& w) { w.fadeIn(); });
}

void windowStack::closeAll(Bool (*keep)(const GuiObj* window)) {
  Lists& s = S();
  s.current = &s.list[MainList];
  for (List& l : s.list)
    for (Int i = 0; i < l.elms();) {
      GuiObj* window = l[i]->window;
      if (keep && keep(window)) {
        i++;
        continue;
      }
      l.remove(i);
      static_cast<Window*>(window)->fadeOut();  // its own leave finds it gone
    }
}

const List& windowStack::list(Int list) { return S().list[list == DialogueList]; }
Int windowStack::current() { return S().current == &S().list[DialogueList] ? DialogueList : MainList; }
Bool windowStack::contains(Int list, const GuiObj* window) { return Find(windowStack::list(list), window); }

void windowStack::forget(const GuiObj* window) {
  for (List& l : S().list)
    if (MemlNode* n = Find(l, window)) l.removeNode(n);
}

} // namespace gui
