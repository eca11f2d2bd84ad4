// The window stack as Escape meets it: game windows join it as they fade
// in and leave it as they fade out, closeTop closes the most recently
// opened one that Escape may close, and the dialogue list takes over while
// a conversation runs. Windows made in code on the harness's desktop; each
// case is a script of steps and checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/windows/stack_window.h"
#include "game/windows/window_stack.h"
#include "game_harness.h"

namespace ZR {
namespace {

using gui::windowStack;
using gui::parts::stackWindow;

class WindowStack : public GameTest::Harness {
 protected:
  // A and B plain; K and L kept on Escape (as the chat and the minimap);
  // D of the dialogue list; C of whichever list is current.
  static constexpr CChar8* Names = "ABKLDC";

  void SetUp() override {
    GameTest::Harness::SetUp();
    if (HasFatalFailure()) return;
    makeWindows();
  }
  void makeWindows() {
    for (Int i = 0; Names[i]; i++) {
      auto& w = windows_[i];
      w = std::make_unique<stackWindow>();
      Char8 title[2] = {Names[i], 0};
      w->create(pxRect(20 + 40 * i, 20 + 30 * i, 220 + 40 * i, 160 + 30 * i), Str(Str8(title)));
      w->keepOnEscape = Names[i] == 'K' || Names[i] == 'L';
      w->stackList = Names[i] == 'D' ? windowStack::DialogueList : Names[i] == 'C' ? windowStack::CurrentList : 0;
      w->hide();
      GUI.desktop->add(*w);
    }
  }
  void release() override {
    for (auto& w : windows_) w.reset();
  }

  stackWindow& window(Char8 name) { return *windows_[std::string(Names).find(name)]; }
  // The names of a list's windows, first opened first.
  std::string names(Int list) {
    std::string s;
    const Meml<windowStack::Entry>& l = windowStack::list(list);
    for (Int i = 0; i < l.elms(); i++)
      for (Int w = 0; Names[w]; w++)
        if (l[i]->window == windows_[w].get()) s += Names[w];
    return s;
  }
  std::string visible() {
    std::string s;
    for (Int w = 0; Names[w]; w++)
      if (windows_[w] && windows_[w]->visible()) s += Names[w];
    return s;
  }
  void settle() { settleFrames(20); }

  std::unique_ptr<stackWindow> windows_[6];
};

// Steps: +X fades X in, -X fades it out, !X hides it at once, ~X destroys
// it, E is an Escape that closes one (e one that closes none), 0 and 1
// switch the list, f lets the fades finish. Checks: m:.. and d:.. the main
// and dialogue lists in order, v:.. the visible windows.
TEST_F(WindowStack, EscapeClosesTheMostRecentlyOpenedWindow) {
  struct Case {
    CChar8* what;
    CChar8* script;
  } cases[] = {
      {"a window opened twice stands once", "+A f +A m:A v:A"},
      {"fading in while fading out keeps one entry", "+A f -A m: +A m:A f m:A v:A"},
      {"A then B: two Escapes close B, then A", "+A +B f E f m:A v:A E f m: v:"},
      {"only windows kept on Escape: nothing closes", "+K +L f e f m:KL v:KL"},
      {"hidden at once it stays, and Escape passes it by to close the one that shows",
       "+A +B f !B m:AB v:A E f m: v:"},
      {"with only a hidden one, Escape closes none and takes it off", "+A f !A m:A e m:"},
      {"one fading out is closing already: Escape closes the one before it", "+A +B f -B E f m: v:"},
      {"a main window hidden while the dialogue list is current comes back",
       "+A +B f 1 +D f m:AB d:D v:D -A f m:AB d:D 0 f m:AB d:D v:AB"},
      {"Escape during a dialogue closes only dialogue windows", "+A f 1 +D f E f d: m:A v: 0 f v:A"},
      {"list 2 joins whichever list is current", "1 +C f m: d:C v:C 0 f +C f m:C d:C v:C"},
      {"a destroyed window leaves both lists", "+A +D f m:A d:D ~A ~D m: d:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string script = c.script;
    for (size_t at = 0; at < script.size();) {
      size_t end = script.find(' ', at);
      std::string step = script.substr(at, end == std::string::npos ? std::string::npos : end - at);
      at = end == std::string::npos ? script.size() : end + 1;
      SCOPED_TRACE(step);
      switch (step[0]) {
        case '+': window(step[1]).fadeIn(); break;
        case '-': window(step[1]).fadeOut(); break;
        case '!': window(step[1]).hide(); break;
        case '~': windows_[std::string(Names).find(step[1])].reset(); break;
        case 'E': EXPECT_TRUE(windowStack::closeTop()); break;
        case 'e': EXPECT_FALSE(windowStack::closeTop()); break;
        case '0': case '1': windowStack::switchList(step[0] - '0'); break;
        case 'f': settle(); break;
        case 'm': EXPECT_EQ(names(windowStack::MainList), step.substr(2)); break;
        case 'd': EXPECT_EQ(names(windowStack::DialogueList), step.substr(2)); break;
        case 'v': EXPECT_EQ(visible(), step.substr(2)); break;
        default: FAIL() << "unknown step";
      }
    }
    release();
    windowStack::switchList(windowStack::MainList);
    makeWindows();
  }
}

} // namespace
} // namespace ZR
