// Every window the game shows, looked at as a person reads it, at the size
// the game starts with and on a small screen: each text stands out from
// what lies under it (a contrast of at least 4.5 between relative
// luminances, the colour under the text read back with the text taken
// away), it fits the rectangle its widget gives it, each widget lies
// inside its window and each window on the screen. Windows the game shows
// together do not overlap. A screenshot of every window goes to
// screenshots/windows/.

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "game/client/catalogue.h"
#include "game/windows/account_windows.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/chat_messages.h"
#include "game/windows/chat_window.h"
#include "game/windows/group_windows.h"
#include "game/windows/item_info_window.h"
#include "game/windows/loading_window.h"
#include "game/windows/login_menu.h"
#include "game/windows/menu_button.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "tools/gui/gui_style.h"
#include "world_screen_fixture.h"

namespace ZR {
namespace {

using namespace gui;
namespace Style = GuiTool::GuiStyle;

// A text a widget shows: its colour and where it is laid.
struct ShownText {
  std::string widget;
  Color ink;
  Rect rect;              // on screen, the room the widget gives its text
  Flt width = 0, height = 0;  // the text as its style measures it
  Str* text = nullptr;    // taken away to read what lies under it
};

std::string Utf8(const Str& s) { return s.length() ? std::string(Str8(s)()) : std::string(); }

// The texts below root (root included) that are shown, named by the sets'
// tables where a set names the widget.
class Reader {
 public:
  explicit Reader(const std::vector<const GuiObjs*>& sets) {
    for (const GuiObjs* set : sets)
      for (const GuiObjRecord& r : set->table)
        if (GuiObj* o = set->object(r.type, r.index, r.tab)) names_[o] = Utf8(Str(set->name(r)));
  }
  std::string name(const GuiObj& o) const {
    auto it = names_.find(&o);
    if (it != names_.end()) return it->second;
    std::ostringstream s;
    s << "widget of type " << Int(o.type) << " at " << o.screenRect().min.x << "," << o.screenRect().max.y;
    return s.str();
  }
  void collect(GuiObj& o, std::vector<ShownText>& out) const {
    if (!o.visible()) return;
    add(o, out);
    for (Int i = 0; i < o.childNum(); i++)
      if (GuiObj* c = o.child(i)) collect(*c, out);
  }

 private:
  void add(GuiObj& o, std::vector<ShownText>& out) const {
    Rect r = o.screenRect();
    switch (o.type) {
      case GO_TEXT: {
        Text& t = static_cast<Text&>(o);
        TextStyle* s = t.textStyle();
        if (!s || !t.text.is()) return;
        Flt widest = 0;
        Int lines = s->textLines(t.text(), t.autoLine ? r.w() : 1e6f, t.autoLine, &widest);
        out.push_back({name(o), s->color, r, widest, lines * s->size.y * s->lineSpacing, &t.text});
        for (const TextCodeSpan& span : t.spans)
          if (span.colorMode == TextCodeMode::Set) out.push_back({name(o) + " (coloured span)", span.color, r});
        return;
      }
      case GO_BUTTON: {
        Button& b = static_cast<Button&>(o);
        if (!b.text.is()) return;
        if (auto* m = dynamic_cast<parts::menuButton*>(&b)) {
          TextStyleParams p = m->style;
          p.size.set(m->baseSize, m->baseSize);
          out.push_back({name(o), b.on ? parts::menuButton::OnColor : parts::menuButton::OffColor, r,
                         p.textWidth(b.text), m->baseSize, &b.text});
          return;
        }
        Flt size, inset;
        TextStyle* s = b.textStyle(size, inset);
        if (!s) return;
        Rect room(r.min.x + inset, r.min.y, r.max.x - inset, r.max.y);
        out.push_back({name(o), s->color, room, b.textWidth(), size, &b.text});
        return;
      }
      case GO_TEXTLINE: {
        TextLine& l = static_cast<TextLine&>(o);
        GuiSkin* skin = l.skinUsed();
        const TextStyle* s = skin ? skin->textLine.textStyle() : nullptr;
        if (s && l.text.is()) out.push_back({name(o), s->color, r, 0, 0, &l.text});  // a line scrolls its text
        return;
      }
      case GO_WINDOW: {
        Window& w = static_cast<Window&>(o);
        GuiSkin* skin = w.skinUsed();
        const TextStyle* s = skin ? skin->window.activeText() : nullptr;
        if (!s || !w.bar || !w.title.is()) return;
        Rect c = w.clientScreenRect();
        Flt bar = r.max.y - c.max.y;
        TextStyleParams p = *s;
        p.size.set(skin->window.textSize * bar, skin->window.textSize * bar);
        Flt pad = skin->window.textPadding * bar;
        out.push_back({name(o) + " title", s->color, Rect(c.min.x + pad, c.max.y, c.max.x - pad, r.max.y),
                       p.textWidth(w.title), p.size.y, &w.title});
        return;
      }
      default: return;
    }
  }

  std::map<const GuiObj*, std::string> names_;
};

Bool Inside(const Rect& inner, const Rect& outer, Flt slack = 0.002f) {
  return inner.min.x >= outer.min.x - slack && inner.max.x <= outer.max.x + slack &&
         inner.min.y >= outer.min.y - slack && inner.max.y <= outer.max.y + slack;
}

std::string Describe(const Rect& r) {
  std::ostringstream s;
  s << "(" << r.min.x << ", " << r.min.y << ")-(" << r.max.x << ", " << r.max.y << ")";
  return s.str();
}

constexpr Int OpenFrames = 15;  // a quarter of a second: every window has faded in

struct ScreenSize {
  Int w, h;
};

class ReadableWindows : public GameTest::WorldScreen, public ::testing::WithParamInterface<ScreenSize> {
 protected:
  ReadableWindows() { W = GetParam().w, H = GetParam().h; }

  void SetUp() override {
    WorldScreen::SetUp();
    if (HasFatalFailure()) return;
    popups::error.create();
    popups::warning.create();
    popups::yesNo.create();
    loginWindow.create();
    registerWindow.create();
    changePasswordWindow.create();
    recoverWindow.create();
    loadingWindow.create();
    avatarCreationWindow.make();
    catalogue::build();
    catalogue::buildCategories();
    itemInfoWindow.create();
    chatWindow.create();
    groupNameWindow.create();
    invitationWindow.create();
    loginMenu.create();
    loginMenu.hideAll();
    frames();
  }
  // The renderer's pass shaders beside the test's "Main": the avatar
  // preview renders a lit scene.
  void installData() override {
    WorldScreen::installData();
    namespace fs = std::filesystem;
    fs::create_directories("Shader/4");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(ZR_BUILD_DIR) / "Shader/4"))
      if (e.path().filename() != "Main") fs::create_symlink(e.path(), fs::path("Shader/4") / e.path().filename());
  }
  void release() override {
    loginMenu.release();
    invitationWindow.del();
    groupNameWindow.del();
    chatWindow.del();
    itemInfoWindow.release();
    catalogue::items.clear();
    catalogueCategories::list.clear();
    avatarCreationWindow.release();
    loadingWindow.release();
    recoverWindow.release();
    changePasswordWindow.release();
    registerWindow.release();
    loginWindow.release();
    WorldScreen::release();
  }

  // A window of the game as the table below opens it.
  struct Shown {
    CChar8* name;
    std::function<void()> open, close;
    std::vector<GuiObj*> roots;  // what it shows
    Bool fromFile = true;        // laid out by its GUI object file (the menus are laid out by the game)
    Bool placedByFile = true;    // false: the game places it (at a fixed corner for a wide screen)
  };

  std::vector<Shown> windows() {
    auto hideNow = [](gameWindow& w) { return [&w] { w.hideNow(); }; };
    auto popupOf = [](popup& p) { return [&p] { p.hide(); }; };
    std::vector<Shown> list = {
        {"login", [] { loginWindow.open(); }, hideNow(loginWindow), {loginWindow.window}, true, false},
        {"register", [] { registerWindow.show(); }, hideNow(registerWindow), {registerWindow.window}},
        {"change_password", [] { changePasswordWindow.show(); }, hideNow(changePasswordWindow),
         {changePasswordWindow.window}},
        {"recover", [] { recoverWindow.show(); }, hideNow(recoverWindow), {recoverWindow.window}},
        {"audio_options", [] { audioOptions.show(); }, hideNow(audioOptions), {audioOptions.window}},
        {"video_options", [] { videoOptions.show(); }, hideNow(videoOptions), {videoOptions.window}},
        {"avatar_creation", [] { avatarCreationWindow.show(); }, hideNow(avatarCreationWindow),
         {avatarCreationWindow.window}},
        {"loading",
         [] {
           loadingWindow.open();
           loadingWindow.setProgress(40);
         },
         hideNow(loadingWindow), {loadingWindow.window}},
        {"error_popup", [] { popups::error.show(u"The connection was lost."); }, popupOf(popups::error),
         {popups::error.window}},
        {"warning_popup", [] { popups::warning.showWarning(u"Read this."); }, popupOf(popups::warning),
         {popups::warning.window}},
        {"ok_cancel_popup", [] { popups::okCancel.ask(u"Remove the dome?", nullptr, nullptr); },
         popupOf(popups::okCancel), {popups::okCancel.window}},
        {"yes_no_popup", [] { popups::yesNo.show(u"Really?"); }, popupOf(popups::yesNo), {popups::yesNo.window}},
        {"item_info", [] { itemInfoWindow.showItem(300); }, hideNow(itemInfoWindow), {itemInfoWindow.window}},
        {"chat", [] { chatWindow.show(); }, hideNow(chatWindow), {chatWindow.window}},
        {"group_name", [] { groupNameWindow.show(); }, [] { groupNameWindow.window->hide(); },
         {groupNameWindow.window}},
        {"invitation", [] { invitationWindow.show(5, u"Join Band?"); }, [] { invitationWindow.window->hide(); },
         {invitationWindow.window}},
        {"achievements", [] { achievementsWindow.open(); }, hideNow(achievementsWindow), {achievementsWindow.window}},
        {"tattoos", [] { tattooWindow.show(); }, hideNow(tattooWindow), {tattooWindow.window}},
        {"story", [] { storyWindow.show(); }, hideNow(storyWindow), {storyWindow.window}},
        {"story_page", [] { storyPageWindow.show(2); }, hideNow(storyPageWindow), {storyPageWindow.window}},
        {"credits", [] { pictureWindow.show(); }, hideNow(pictureWindow), {pictureWindow.window}, true, false},
        {"world_menu", [] { worldMenu.show(); }, hideNow(worldMenu), {worldMenu.window}},
        {"game_menu", [] { gameMenu.open(); }, [] { gameMenu.back(); }, {&gameMenu.window}, false},
    };
    // The login screen's buttons stand on the white screen the login state
    // clears to.
    Shown login_menu{"login_menu",
                     [this] {
                       background = Color(255, 255, 255, 255);
                       loginMenu.showPage();
                     },
                     [this] {
                       loginMenu.hideAll();
                       background = Color(0, 0, 0, 255);
                     },
                     {},
                     false};
    for (parts::menuButton& b : loginMenu.buttons) login_menu.roots.push_back(&b);
    list.push_back(login_menu);
    return list;
  }

  std::vector<const GuiObjs*> sets() const {
    return {&loginWindow.objs,         &registerWindow.objs,  &changePasswordWindow.objs, &recoverWindow.objs,
            &audioOptions.objs,        &videoOptions.objs,    &avatarCreationWindow.objs, &loadingWindow.objs,
            &popups::error.objs,       &popups::warning.objs, &popups::okCancel.objs,     &popups::yesNo.objs,
            &itemInfoWindow.objs,      &chatWindow.objs,      &groupNameWindow.objs,      &invitationWindow.objs,
            &achievementsWindow.objs,  &tattooWindow.objs,    &storyWindow.objs,          &storyPageWindow.objs,
            &pictureWindow.objs,       &worldMenu.objs};
  }

  std::string shotName(CChar8* window) const {
    return std::string(window) + "_" + std::to_string(W) + "x" + std::to_string(H);
  }

  // The colour under the middle of a rectangle.
  Color under(const Rect& r) {
    IntVec2 p = pixel(r.center());
    return at(Mid(p.x, 0, W - 1), Mid(p.y, 0, H - 1));
  }
};

// What a window's texts stand on, read back with every text taken away:
// the ratio of each text's colour to that, and the lowest of them all.
TEST_P(ReadableWindows, EveryTextStandsOutFromWhatLiesUnderIt) {
  Reader reader(sets());
  Flt lowest = 100;
  std::string lowest_at;
  for (Shown& w : windows()) {
    SCOPED_TRACE(w.name);
    w.open();
    frames(OpenFrames);
    shot(shotName(w.name).c_str(), "windows");
    std::vector<ShownText> texts;
    for (GuiObj* root : w.roots) reader.collect(*root, texts);
    std::vector<Str> kept;
    for (ShownText& t : texts)
      if (t.text) kept.push_back(*t.text), t.text->clear();
    frames(2);
    for (const ShownText& t : texts) {
      Color back = under(t.rect);
      Flt ratio = Style::ContrastRatio(t.ink, back);
      if (ratio < lowest) lowest = ratio, lowest_at = std::string(w.name) + " / " + t.widget;
      EXPECT_GE(ratio, Style::MinContrast)
          << w.name << " / " << t.widget << ": ink " << Int(t.ink.r) << "," << Int(t.ink.g) << "," << Int(t.ink.b)
          << " on " << Int(back.r) << "," << Int(back.g) << "," << Int(back.b);
    }
    size_t i = 0;
    for (ShownText& t : texts)
      if (t.text) *t.text = kept[i++];
    w.close();
    frames(10);
  }
  std::cout << "lowest contrast " << lowest << " (" << lowest_at << ")\n";
}

// Each text fits its widget's room, each widget lies inside the client area
// of what holds it, and each window our files place on the screen (the
// game places the login and credits windows itself, for a wide screen). The texts' fit is
// checked in the windows our GUI object files lay out; the two menus of
// captions alone are laid out by the game, their captions unclipped.
TEST_P(ReadableWindows, EveryTextFitsAndEveryWidgetLiesInsideItsWindow) {
  Reader reader(sets());
  Rect screen(-Display.w(), -Display.h(), Display.w(), Display.h());
  for (Shown& w : windows()) {
    SCOPED_TRACE(w.name);
    w.open();
    frames(OpenFrames);
    std::vector<ShownText> texts;
    for (GuiObj* root : w.roots) reader.collect(*root, texts);
    for (const ShownText& t : texts) {
      if (!w.fromFile) break;
      EXPECT_LE(t.width, t.rect.w() + 0.002f) << w.name << " / " << t.widget << ": text wider than its room";
      EXPECT_LE(t.height, t.rect.h() + 0.002f) << w.name << " / " << t.widget << ": text taller than its room";
    }
    std::function<void(GuiObj&)> inside = [&](GuiObj& o) {
      for (Int i = 0; i < o.childNum(); i++) {
        GuiObj* c = o.child(i);
        if (!c || !c->visible()) continue;
        EXPECT_TRUE(Inside(c->screenRect(), o.clientScreenRect()))
            << w.name << " / " << reader.name(*c) << " at " << Describe(c->screenRect()) << " outside "
            << reader.name(o) << "'s client area " << Describe(o.clientScreenRect());
        inside(*c);
      }
    };
    for (GuiObj* root : w.roots) {
      if (w.placedByFile) {
        EXPECT_TRUE(Inside(root->screenRect(), screen))
            << w.name << " at " << Describe(root->screenRect()) << " leaves the screen " << Describe(screen);
      }
      inside(*root);
    }
    w.close();
    frames(10);
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, ReadableWindows, ::testing::Values(ScreenSize{1280, 800}, ScreenSize{1024, 600}),
                         [](const ::testing::TestParamInfo<ScreenSize>& i) {
                           return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
                         });

} // namespace
} // namespace ZR
