// Every window the game shows, looked at as a person reads it, at the size
// the game starts with and on a small screen: each text stands out from
// what lies under it (a contrast of at least 4.5 between relative
// luminances, the colour under the text read back with the text taken
// away), it fits the rectangle its widget gives it (a drop-down's caption
// as drawn, clear of its arrow, and each entry of its opened list), each
// widget lies inside its window, beside its neighbours rather than over
// them, and each window on the screen. Windows the game shows together do
// not overlap and stay on the screen (the in-game menu stands on its own
// backdrop), also at 4:3, and a window dragged towards any corner stays
// whole on the screen.
// A screenshot of every window goes to screenshots/windows/. The harness
// draws at the true shape of its window (the game's own harness sees to
// it), so the game's aspect-relative places are what a player sees.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "build_paths.h"
#include "game/client/catalogue.h"
#include "game/client/game_states.h"
#include "game/client/asset_ids.h"
#include "game/client/player_statistics.h"
#include "game/client/zone_manager.h"
#include "game/windows/account_windows.h"
#include "game/windows/avatar_creation_window.h"
#include "game/windows/build_menu.h"
#include "game/windows/build_tool_window.h"
#include "game/windows/controls_window.h"
#include "game/windows/dome_windows.h"
#include "game/windows/effect_windows.h"
#include "game/windows/hud.h"
#include "game/windows/hud_assets.h"
#include "game/windows/minimap.h"
#include "game/windows/notifications.h"
#include "game/windows/quest_editor.h"
#include "game/windows/quest_runtime.h"
#include "game/items/world/npc.h"
#include "game/windows/sound_ball_window.h"
#include "game/windows/windows_wiring.h"
#include "game/client/net_client.h"
#include "game/windows/chat_messages.h"
#include "game/windows/chat_window.h"
#include "game/windows/group_windows.h"
#include "game/windows/item_info_window.h"
#include "game/windows/loading_window.h"
#include "game/windows/login_menu.h"
#include "game/windows/menu_button.h"
#include "gui/combo_box.h"
#include "gui/region.h"
#include "gui/list_column.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "tools/gui/gui_style.h"
#include "scene_renderer.h"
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
      case GO_COMBOBOX: {
        // The caption as drawn, centred in the room clear of the arrow on
        // the right (and as much on the left).
        ComboBox& c = static_cast<ComboBox&>(o);
        Flt size, inset;
        TextStyle* s = c.text.is() ? c.textStyle(size, inset) : nullptr;
        GuiSkin* skin = c.skinUsed();
        if (!s || !skin) return;
        Flt arrow = skin->comboBox.image ? r.h() * skin->comboBox.image->w() / Max(skin->comboBox.image->h(), 1) : 0;
        TextStyleParams p = *s;
        p.size.set(size, size);
        Rect room(r.min.x + inset + arrow, r.min.y, r.max.x - inset - arrow, r.max.y);
        out.push_back({name(o), s->color, room, p.textWidth(c.shownText()), size, &c.text});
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

Rect Union(const Rect& a, const Rect& b) {
  return Rect(Min(a.min.x, b.min.x), Min(a.min.y, b.min.y), Max(a.max.x, b.max.x), Max(a.max.y, b.max.y));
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
    // The preview renders the avatar, as the program's display does.
    ASSERT_TRUE(scene_.start(target));
    avatarCreationWindow.make();
    catalogue::build();
    catalogue::buildCategories();
    itemInfoWindow.create();
    chatWindow.create();
    groupNameWindow.create();
    invitationWindow.create();
    loginMenu.create();
    loginMenu.hideAll();
    // The heads-up display's window and the building and story windows.
    minimap.create();
    notifications.create();
    buildMenu.create();
    domeInfoWindow.create();
    domeManager.create();
    buildToolWindow.create();
    soundBallWindow.create();
    for (Int t = 0; t < 10; t++) effectWindows[t].create(t);
    questEditor.create();
    npcQuestWindow.create();
    // Every tab of the build menu, with a few items of each category
    // collected: the icons show their names.
    playerStatistics.level = buildMenuClass::DomeManagerLevel;
    for (Int category = 0; category < catalogueCategories::list.elms(); category++)
      for (Int i = 0, n = 0; i < catalogue::count() && n < 6; i++)
        if (catalogue::items[i].category == category) catalogue::setCollected(i, true), n++;
    buildMenu.refreshItems();
    // The longest zone name and a clock with two-digit hours.
    zoneManager.zones.New().name = u"The Hidden Ear";
    zoneManager.current = 0;
    frames();
  }
  void afterGuiUpdate() override {
    if (notificationsRun_) notifications.update();
    if (minimapShown_) minimap.updateFrames();  // as the heads-up display's update moves them
  }
  void drawUnderGui() override {
    scene_.frameStarts(target);
    if (logosShown_) {  // as the login and avatar creation states draw them under the GUI
      if (Image* logo = Images.get(assetIds::logoImage, nullptr, false))
        logo->drawFit(Color(255, 255, 255, 255), Color(0, 0, 0, 0), LogoArea());
      if (loginMenu.buttons[0].visible() || loginMenu.buttons[loginMenuClass::Back].visible()) loginMenu.drawLogo();
    }
    if (minimapShown_) {
      minimap.frameA.draw();
      minimap.frameB.draw();
    }
  }
  // The renderer's pass shaders beside the test's "Main": the avatar
  // preview renders a lit scene.
  void installData() override {
    WorldScreen::installData();
    namespace fs = std::filesystem;
    fs::create_directories("Shader/4");
    for (const fs::directory_entry& e : fs::directory_iterator(fs::path(BuildPath()) / "Shader/4"))
      if (e.path().filename() != "Main") fs::create_symlink(e.path(), fs::path("Shader/4") / e.path().filename());
  }
  void release() override {
    npcQuestWindow.release();
    questEditor.release();
    for (Int t = 0; t < 10; t++) effectWindows[t].release();
    soundBallWindow.release();
    buildToolWindow.release();
    buildMenu.release();
    domeManager.release();
    domeInfoWindow.release();
    notifications.release();
    minimap.release();
    zoneManager.current = 0;
    UnwireGameWindows();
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
    scene_.stop();
    WorldScreen::release();
  }

  // A window of the game as the table below opens it.
  struct Shown {
    CChar8* name;
    std::function<void()> open, close;
    std::vector<GuiObj*> roots;  // what it shows
  };

  std::vector<Shown> windows() {
    auto hideNow = [](gameWindow& w) { return [&w] { w.hideNow(); }; };
    auto popupOf = [](popup& p) { return [&p] { p.hide(); }; };
    std::vector<Shown> list = {
        {"login", [] { loginWindow.open(); }, hideNow(loginWindow), {loginWindow.window}},
        {"register", [] { registerWindow.show(); }, hideNow(registerWindow), {registerWindow.window}},
        {"change_password", [] { changePasswordWindow.show(); }, hideNow(changePasswordWindow),
         {changePasswordWindow.window}},
        {"recover", [] { recoverWindow.show(); }, hideNow(recoverWindow), {recoverWindow.window}},
        {"audio_options", [] { audioOptions.open(); }, hideNow(audioOptions), {audioOptions.window}},  // its lists filled
        {"video_options", [] { videoOptions.show(); }, hideNow(videoOptions), {videoOptions.window}},
        {"keyboard", [] { controlsWindow.show(); }, hideNow(controlsWindow), {controlsWindow.window}},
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
        {"credits", [] { pictureWindow.show(); }, hideNow(pictureWindow), {pictureWindow.window}},
        {"world_menu", [] { worldMenu.show(); }, hideNow(worldMenu), {worldMenu.window}},
        {"game_menu", [] { gameMenu.open(); }, [] { gameMenu.back(); }, {&gameMenu.window}},
        {"hud",
         [this] {
           minimap.setupFrames();
           minimap.show();
           minimap.header->set(minimapClass::HeaderText(23, 59, zoneManager.zones[0].name));
           minimapShown_ = true;
         },
         [this] {
           minimap.hide();
           minimapShown_ = false;
         },
         {minimap.window}},
        {"dome_manager", [] { domeManager.open(); }, hideNow(domeManager), {domeManager.window}},
        // A name that takes a dome: the rule's longest form under it.
        {"create_dome",
         [] {
           createDomeWindow.open();
           createDomeWindow.input->set(u"Harbour");
         },
         hideNow(createDomeWindow), {createDomeWindow.window}},
        {"building_tool_block", [] { buildToolWindow.open(9); }, [] { buildToolWindow.close(); },
         {buildToolWindow.window}},
        {"building_tool_ball", [] { buildToolWindow.open(8); }, [] { buildToolWindow.close(); },
         {buildToolWindow.window}},
        {"sound_ball", [] { soundBallWindow.open(); }, [] { soundBallWindow.close(); },
         {soundBallWindow.window, soundBallWindow.graphWindow}},
        {"quest_editor", [] { questEditor.show(); }, [] { questEditor.hide(); }, {questEditor.window}},
    };
    for (Int t = 0; t < 10; t++)
      list.push_back({EffectNames[t], [t] { effectWindows[t].open(); }, [t] { effectWindows[t].close(); },
                      {effectWindows[t].window}});
    // The build menu: its band of the tab's items, the tabs, the category
    // buttons and the dome manager's, straight on the desktop.
    Shown build{"build_menu", [] { buildMenu.open(); }, [] { buildMenu.hide(); }, {}};
    for (Int i = 0; i < buildMenu.regions.elms(); i++) build.roots.push_back(&buildMenu.regions[i]);
    for (Int i = 0; i < buildMenu.tabButtons.elms(); i++) build.roots.push_back(&buildMenu.tabButtons[i]);
    for (Int i = 0; i < buildMenu.categoryButtons.elms(); i++) build.roots.push_back(&buildMenu.categoryButtons[i]);
    build.roots.push_back(buildMenu.domeManagerButton);
    list.push_back(build);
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
                     {}};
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
            &pictureWindow.objs,       &worldMenu.objs,       &minimap.objs,              &buildToolWindow.objs,
            &soundBallWindow.objs,     &questEditor.objs,     &effectWindows[0].objs,     &effectWindows[1].objs,
            &effectWindows[2].objs,    &effectWindows[3].objs, &effectWindows[4].objs,    &effectWindows[5].objs,
            &effectWindows[6].objs,    &effectWindows[7].objs, &effectWindows[8].objs,    &effectWindows[9].objs};
  }

  static constexpr CChar8* EffectNames[10] = {"effect_0", "effect_1", "effect_2", "effect_3", "effect_4",
                                              "effect_5", "effect_6", "effect_7", "effect_8", "effect_9"};
  GameTest::SceneRenderer scene_;
  Bool minimapShown_ = false;  // its frames drawn under the GUI, as the display draws them
  Bool notificationsRun_ = false;
  Bool logosShown_ = false;

  std::string shotName(CChar8* window) const {
    return std::string(window) + "_" + std::to_string(W) + "x" + std::to_string(H);
  }

  void fitAndInside();
  void together();
  void dragged();
  void buildMenuLabels();

  // The minimap's ring, as frame A's picture draws it (its pixels that show,
  // stretched over the frame's rectangle), is whole in its picture, lies on
  // the screen clear of its top and right edges, and above the header's
  // panel under it.
  void minimapRing() {
    Image* ring = Images.get(hudAssets::minimapFrameA, nullptr, false);
    ASSERT_TRUE(ring && ring->lockRead());
    Int x0 = ring->w(), y0 = ring->h(), x1 = -1, y1 = -1;
    for (Int y = 0; y < ring->h(); y++)
      for (Int x = 0; x < ring->w(); x++)
        if (ring->color(x, y).a > 8) x0 = Min(x0, x), y0 = Min(y0, y), x1 = Max(x1, x), y1 = Max(y1, y);
    ring->unlock();
    ASSERT_GE(x1, x0) << "the ring's picture shows nothing";
    // Whole in its picture: no edge of the picture cuts it.
    EXPECT_TRUE(x0 > 0 && y0 > 0 && x1 < ring->w() - 1 && y1 < ring->h() - 1)
        << "the ring's picture is cut: it shows pixels " << x0 << "," << y0 << " to " << x1 << "," << y1 << " of "
        << ring->w() << " x " << ring->h();
    const Rect& f = minimap.frameA.rect;
    Rect drawn(f.min.x + f.w() * x0 / ring->w(), f.max.y - f.h() * (y1 + 1) / ring->h(),
               f.min.x + f.w() * (x1 + 1) / ring->w(), f.max.y - f.h() * y0 / ring->h());
    constexpr Flt Clear = 0.01f;
    EXPECT_LE(drawn.max.x, Display.w() - Clear) << "the ring " << Describe(drawn) << " is cut at the right";
    EXPECT_LE(drawn.max.y, Display.h() - Clear) << "the ring " << Describe(drawn) << " is cut at the top";
    EXPECT_GE(drawn.min.x, -Display.w());
    GuiObj* panel = minimap.objs.find<Region>(u"panel", GO_REGION);
    ASSERT_TRUE(panel && minimap.header);
    for (GuiObj* o : {panel, static_cast<GuiObj*>(minimap.header)})
      EXPECT_LE(o->screenRect().max.y, drawn.min.y) << "the ring " << Describe(drawn) << " over the header's panel "
                                                    << Describe(o->screenRect());
  }

  // The frame's pixels within a rectangle of the screen, row by row.
  std::vector<Color> pixelsIn(const Rect& r) {
    std::vector<Color> out;
    IntVec2 lo = pixel(Vec2(r.min.x, r.max.y)), hi = pixel(Vec2(r.max.x, r.min.y));
    if (!target.lockRead()) return out;
    for (Int y = Max(lo.y, 0); y < Min(hi.y, H); y++)
      for (Int x = Max(lo.x, 0); x < Min(hi.x, W); x++) out.push_back(target.color(x, y));
    target.unlock();
    return out;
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
// of what holds it, and each window (and the minimap's frames) on the
// screen, whether its file or the game places it.
void ReadableWindows::fitAndInside() {
  Reader reader(sets());
  Rect screen(-Display.w(), -Display.h(), Display.w(), Display.h());
  for (Shown& w : windows()) {
    SCOPED_TRACE(w.name);
    w.open();
    frames(OpenFrames);
    std::vector<ShownText> texts;
    for (GuiObj* root : w.roots) reader.collect(*root, texts);
    for (const ShownText& t : texts) {
      EXPECT_LE(t.width, t.rect.w() + 0.002f) << w.name << " / " << t.widget << ": text wider than its room";
      EXPECT_LE(t.height, t.rect.h() + 0.002f) << w.name << " / " << t.widget << ": text taller than its room";
    }
    std::vector<ComboBox*> boxes;
    std::function<void(GuiObj&)> inside = [&](GuiObj& o) {
      std::vector<GuiObj*> shown;
      for (Int i = 0; i < o.childNum(); i++) {
        GuiObj* c = o.child(i);
        if (!c || !c->visible()) continue;
        EXPECT_TRUE(Inside(c->screenRect(), o.clientScreenRect()))
            << w.name << " / " << reader.name(*c) << " at " << Describe(c->screenRect()) << " outside "
            << reader.name(o) << "'s client area " << Describe(o.clientScreenRect());
        if (c->type == GO_COMBOBOX) boxes.push_back(static_cast<ComboBox*>(c));
        shown.push_back(c);
        inside(*c);
      }
      // Widgets side by side do not overlap, unless one is the other's
      // backdrop: a picture, a region or a tab page lying whole under it.
      // A view is none: what it shows is a scene, not a panel to write on.
      auto backdrop = [](const GuiObj& a, const GuiObj& b) {
        Bool holder = a.type == GO_IMAGE || a.type == GO_REGION || a.type == GO_TABS || a.type == GO_TAB;
        return holder && Inside(b.screenRect(), a.screenRect());
      };
      for (size_t i = 0; i < shown.size(); i++)
        for (size_t j = i + 1; j < shown.size(); j++) {
          Rect a = shown[i]->screenRect(), b = shown[j]->screenRect();
          Flt dx = Min(a.max.x, b.max.x) - Max(a.min.x, b.min.x), dy = Min(a.max.y, b.max.y) - Max(a.min.y, b.min.y);
          if (dx > 0.002f && dy > 0.002f && !backdrop(*shown[i], *shown[j]) && !backdrop(*shown[j], *shown[i]))
            ADD_FAILURE() << w.name << " / " << reader.name(*shown[i]) << " " << Describe(a) << " overlaps "
                          << reader.name(*shown[j]) << " " << Describe(b);
        }
    };
    for (GuiObj* root : w.roots) {
      if (!root->visible()) continue;
      EXPECT_TRUE(Inside(root->screenRect(), screen))
          << w.name << " / " << reader.name(*root) << " at " << Describe(root->screenRect()) << " leaves the screen "
          << Describe(screen);
      inside(*root);
    }
    if (minimapShown_) {
      for (const hudElement* e : {&minimap.frameA, &minimap.frameB}) {
        EXPECT_TRUE(Inside(e->rect, screen)) << "the minimap's frame at " << Describe(e->rect) << " leaves the screen";
      }
    }
    // Each drop-down opened as its button opens it (a click lands in the
    // wrong place at sizes other than the harness window's own): every
    // entry fits its column, between the insets the list draws its cells
    // with, and the list lies on the screen.
    for (ComboBox* box : boxes) {
      box->menu.list.cursor = -1;
      box->menu.posAround(box->screenRect(), box->menuAlign);
      const std::vector<Color> closed = pixelsIn(box->menu.screenRect());
      box->menu.activate();
      box->Button::set(true, true);
      frames(2);
      std::string named = std::string(w.name) + " / " + reader.name(*box);
      // Drawn over its window, not hidden under it: most of the list's
      // rectangle changed.
      const std::vector<Color> open = pixelsIn(box->menu.screenRect());
      Int changed = 0;
      for (size_t i = 0; i < Min(closed.size(), open.size()); i++) changed += !GuiTest::Within(closed[i], open[i], 8);
      EXPECT_GT(changed, Int(open.size() / 2)) << named << ": the opened list is not drawn";
      _List& list = box->menu.list;
      ListColumn* column = box->menu.firstDataColumn();
      GuiSkin* skin = list.skinUsed();
      ASSERT_TRUE(column && skin && skin->list.textStyle) << named;
      EXPECT_TRUE(box->menu.visible()) << named << ": the list did not open";
      EXPECT_GT(list.visibleElms, 0) << named << ": nothing to choose from";
      EXPECT_TRUE(Inside(box->menu.screenRect(), screen)) << named << ": the list at "
                                                          << Describe(box->menu.screenRect()) << " leaves the screen";
      TextStyleParams p = *skin->list.textStyle;
      p.size = Vec2(list.textSize());
      for (Int row = 0; row < list.visibleElms; row++) {
        Str entry = column->member.asText(list.visData(row), column->precision);
        EXPECT_LE(p.textWidth(entry), column->_rect.w() - 0.02f + 0.002f)
            << named << ": the entry \"" << Utf8(entry) << "\" is wider than its column";
      }
      shot((shotName(w.name) + "_" + reader.name(*box)).c_str(), "windows");
      box->Button::set(false, false);
      frames(2);
      EXPECT_FALSE(box->menu.visible()) << named << ": the list did not close";
    }
    w.close();
    frames(10);
  }
}

// A part of what a screen shows at once: a window, a caption of a menu, a
// logo, the build menu's band.
struct Part {
  std::string name;
  Rect rect;
};

// The screens of the game as a player meets them, each with what it shows
// at once: no two parts overlap. The login screen: its menu, the menu's
// logo, the game's logo and the window a button opened, and the "Success"
// popup of a registration beside the login window it opens; the avatar
// creation screen under the logo; in the world, the chat, the minimap with
// its frames, the world menu and a notification, and beside them what
// opens in the screen's middle (popups, the quest's windows); the building windows over
// the build menu; the quest editor; the in-game menu's captions beside the
// window each page opens, on a backdrop over the whole screen drawn in
// front of the world's windows.
void ReadableWindows::together() {
  WireGameWindows();
  Reader reader(sets());
  using M = loginMenuClass;
  auto shown = [](const GuiObj* o) {
    if (!o || !o->visible()) return false;
    return o->type != GO_WINDOW || !static_cast<const Window*>(o)->hiding();
  };
  auto add = [&](std::vector<Part>& parts, CChar8* name, const GuiObj* o) {
    if (shown(o)) parts.push_back({name, o->screenRect()});
  };
  auto logo = [] {
    Rect fitted(0, 0, 0, 0);
    Image* image = Images.get(assetIds::logoImage, nullptr, false);
    return image ? FitAspect(fitted, Flt(image->w()) / image->h(), LogoArea(), 0) : fitted;
  };
  auto loginScreen = [&] {
    std::vector<Part> parts;
    for (Int i = 0; i < M::Count; i++) add(parts, Utf8(loginMenu.buttons[i].text).c_str(), &loginMenu.buttons[i]);
    parts.push_back({"the menu's logo", loginMenu.logoRect()});
    parts.push_back({"the logo", logo()});
    for (const Shown& w : windows())
      for (GuiObj* root : w.roots)
        if (root && root->type == GO_WINDOW) add(parts, w.name, root);
    return parts;
  };
  auto check = [&](CChar8* screen, const std::vector<Part>& parts) {
    SCOPED_TRACE(screen);
    std::string file = std::string("together_") + screen + "_" + std::to_string(W) + "x" + std::to_string(H);
    for (char& c : file) c = c == ' ' ? '_' : char(std::tolower(c));
    shot(file.c_str(), "windows");
    Rect whole(-Display.w(), -Display.h(), Display.w(), Display.h());
    for (const Part& part : parts)
      EXPECT_TRUE(Inside(part.rect, whole)) << screen << ": " << part.name << " " << Describe(part.rect)
                                            << " leaves the screen " << Describe(whole);
    for (size_t i = 0; i < parts.size(); i++)
      for (size_t j = i + 1; j < parts.size(); j++) {
        const Rect &a = parts[i].rect, &b = parts[j].rect;
        Flt dx = Min(a.max.x, b.max.x) - Max(a.min.x, b.min.x), dy = Min(a.max.y, b.max.y) - Max(a.min.y, b.min.y);
        EXPECT_FALSE(dx > 0.002f && dy > 0.002f) << screen << ": " << parts[i].name << " " << Describe(a)
                                                 << " overlaps " << parts[j].name << " " << Describe(b);
      }
  };

  // The login screen, each window its menu opens.
  background = Color(255, 255, 255, 255);
  logosShown_ = true;
  loginMenu.showPage();
  for (Int b : {M::Login, M::VideoOptions, M::AudioOptions, M::Credits}) {
    loginMenu.act(b);
    frames(OpenFrames);
    check((std::string("login_screen_") + Utf8(loginMenu.buttons[b].text)).c_str(), loginScreen());
  }
  loginMenu.act(M::AccountOptions);
  for (Int b : {M::Register, M::ChangePassword, M::Recover}) {
    loginMenu.act(b);
    frames(OpenFrames);
    check((std::string("login_screen_") + Utf8(loginMenu.buttons[b].text)).c_str(), loginScreen());
  }
  // A registration's reply: its popup first, then the form closes and the
  // login window opens, as the link hands them on.
  loginMenu.act(M::Register);
  frames(OpenFrames);
  popups::warning.show(u"Your account is ready.", u"Success");
  netClient.hooks.accountWindow(netClientHooks::Register, 3);
  frames(OpenFrames);
  ASSERT_TRUE(loginWindow.isVisible());
  check("login_screen_success", loginScreen());
  popups::warning.hide();
  loginWindow.hideNow();
  loginMenu.hideAll();
  frames(10);

  // The avatar creation screen.
  avatarCreationWindow.show();
  frames(OpenFrames);
  check("avatar_creation", {{"avatar creation", avatarCreationWindow.window->screenRect()}, {"the logo", logo()}});
  avatarCreationWindow.hideNow();
  background = Color(0, 0, 0, 255);
  logosShown_ = false;

  // The world: exploring.
  auto minimapParts = [&](std::vector<Part>& parts) {
    if (!minimap.isVisible()) return;
    Rect r = minimap.window->screenRect();
    for (const hudElement* e : {&minimap.frameA, &minimap.frameB}) r = Union(r, e->rect);
    parts.push_back({"minimap", r});
  };
  auto worldParts = [&] {
    std::vector<Part> parts;
    add(parts, "chat", chatWindow.window);
    minimapParts(parts);
    add(parts, "world menu", worldMenu.window);
    add(parts, "dome info", domeInfoWindow.window);
    for (notificationWindowClass& n : notificationWindows) add(parts, "notification", n.window);
    add(parts, "building tool", buildToolWindow.window);
    add(parts, "sound ball", soundBallWindow.window);
    add(parts, "sound ball's graph", soundBallWindow.graphWindow);
    for (Int t = 0; t < 10; t++) add(parts, EffectNames[t], effectWindows[t].window);
    add(parts, "quest editor", questEditor.window);
    for (Int i = 0; i < buildMenu.regions.elms(); i++) add(parts, "build menu's items", &buildMenu.regions[i]);
    for (Int i = 0; i < buildMenu.tabButtons.elms(); i++) add(parts, "build menu's tab", &buildMenu.tabButtons[i]);
    for (Int i = 0; i < buildMenu.categoryButtons.elms(); i++)
      add(parts, "build menu's category", &buildMenu.categoryButtons[i]);
    add(parts, "dome manager's button", buildMenu.domeManagerButton);
    return parts;
  };
  chatWindow.show();
  minimap.setupFrames();
  minimap.show();
  minimapShown_ = true;
  worldMenu.show();
  notificationsRun_ = true;
  notifications.add(u"New Achievement", u"Walked ten kilometres.", 2, 15);
  frames(90);  // slid to its place
  check("world_explore", worldParts());
  minimapRing();
  // Near a dome, its info window joins them.
  domeInfoWindow.gameWindow::show();
  domeInfoWindow.placeTopLeft();
  frames(OpenFrames);
  check("world_explore_near_a_dome", worldParts());
  domeInfoWindow.hideNow();

  // What opens in the screen's middle in play (the quest's "Quest
  // completed", a character's quests, each popup) keeps clear of the
  // minimap: on a 4:3 screen its zoom buttons stand level with the middle.
  // They still take a click there.
  struct Middle {
    CChar8* name;
    std::function<void()> open, close;
    Window* window;
  };
  Memc<npcQuest> quests;
  for (CChar* name : {u"The lost bell", u"A song for the sea"}) quests.New().name = name;
  const Middle middles[] = {
      {"quest_completed", [] { questFeedbackWindow.open(1); }, [] { questFeedbackWindow.hideNow(); },
       questFeedbackWindow.window},
      {"a_characters_quests", [&] { npcQuestWindow.open(9, quests); }, [] { npcQuestWindow.hideNow(); },
       npcQuestWindow.window},
      {"warning_popup", [] { popups::warning.showWarning(u"Read this."); }, [] { popups::warning.hide(); },
       popups::warning.window},
      {"yes_no_popup", [] { popups::yesNo.show(u"Really?"); }, [] { popups::yesNo.hide(); }, popups::yesNo.window},
      {"error_popup", [] { popups::error.show(u"The connection was lost."); }, [] { popups::error.hide(); },
       popups::error.window},
  };
  for (const Middle& m : middles) {
    SCOPED_TRACE(m.name);
    ASSERT_TRUE(m.window);
    m.open();
    frames(OpenFrames);
    std::vector<Part> parts = worldParts();
    add(parts, m.name, m.window);
    check((std::string("world_explore_") + m.name).c_str(), parts);
    for (Button* b : {minimap.plus, minimap.minus})
      EXPECT_EQ(GUI.objAt(b->screenRect().center()), b) << "the minimap's " << Utf8(b->text) << " is covered";
    m.close();
    frames(10);
  }

  // The in-game menu over it: a backdrop over the whole screen, drawn in
  // front of the world's windows, the captions beside each page's window.
  for (Int page : {0, 1, 2, 3, 4, 5, 6, 7, 8}) {
    gameMenu.showPage(page);
    frames(OpenFrames);
    std::vector<Part> parts;
    for (Int i = 0; i < gameMenuClass::Buttons; i++) add(parts, Utf8(gameMenu.buttons[i].text).c_str(), &gameMenu.buttons[i]);
    for (const Shown& w : windows())
      for (GuiObj* root : w.roots)
        if (root && root != &gameMenu.window && root->type == GO_WINDOW && shown(root)) {
          // Behind the backdrop (the world's windows) or in front of it.
          GuiObjChildren& desktop = GUI.desktop->children;
          Int at = -1, menu = -1;
          for (Int i = 0; i < desktop.elms(); i++) {
            if (desktop[i] == root) at = i;
            if (desktop[i] == &gameMenu.window) menu = i;
          }
          if (at > menu) add(parts, w.name, root);
        }
    Rect screen(-Display.w(), -Display.h(), Display.w(), Display.h());
    EXPECT_TRUE(Inside(screen, gameMenu.window.screenRect())) << "the in-game menu's backdrop leaves a part uncovered";
    // Its captions and a page's window stand clear of the screen's edges
    // (a window's frame casts its shadow beyond its rectangle).
    Rect inner(screen.min.x + 0.02f, screen.min.y + 0.02f, screen.max.x - 0.02f, screen.max.y - 0.02f);
    for (const Part& part : parts)
      EXPECT_TRUE(Inside(part.rect, inner, 0)) << "page " << page << ": " << part.name << " " << Describe(part.rect)
                                               << " touches the screen's edge";
    check((std::string("game_menu_page_") + std::to_string(page)).c_str(), parts);
  }
  gameMenu.showPage(9);
  frames(OpenFrames);

  // Building: the build menu with the tool and each item's window.
  chatWindow.hide();
  minimap.hide();
  minimapShown_ = false;
  buildMenu.open();
  buildToolWindow.open(8);
  soundBallWindow.open();
  frames(OpenFrames);
  check("world_build_sound_ball", worldParts());
  soundBallWindow.close();
  buildToolWindow.open(7);
  for (Int t = 0; t < 10; t++) {
    effectWindows[t].open();
    frames(OpenFrames);
    check((std::string("world_build_") + EffectNames[t]).c_str(), worldParts());
    effectWindows[t].close();
  }
  buildToolWindow.close();
  buildMenu.hide();
  frames(10);

  // Writing a quest.
  questEditor.placeWindow();
  questEditor.show();
  frames(OpenFrames);
  check("world_story", worldParts());
  questEditor.hide();
  worldMenu.hide();
  notificationsRun_ = false;
  frames(10);
  UnwireGameWindows();
}

// The build menu with every item collected (the checks above see the
// first six items of each category, whose names all fit: "Didgeroo" and
// "Difference", further on, were cut at both ends): in every category's
// row each icon's name fits its room on one line and lies inside its icon,
// and the icons stand side by side in the row's order, none over another.
void ReadableWindows::buildMenuLabels() {
  for (Int i = 0; i < catalogue::count(); i++) catalogue::setCollected(i, true);
  buildMenu.refreshItems();
  buildMenu.open();
  Reader reader(sets());
  for (Int t = 0; t < buildMenuClass::Tabs; t++) {
    buildMenu.selectTab(t);
    for (Int b = 0; b < buildMenuClass::CategoryButtons; b++) {
      if (t < 3 && buildMenuClass::ButtonCategory(t, b) < 0) continue;
      if (t < 3) buildMenu.onCategoryButton(b);
      else if (b) continue;  // the effects tab: its one row
      frames(2);
      ASSERT_TRUE(buildMenu.shown);
      Region& row = *buildMenu.shown;
      Int category = buildMenu.current[t];
      SCOPED_TRACE(category);
      std::vector<ShownText> texts;
      reader.collect(row, texts);
      EXPECT_GT(texts.size(), 0u) << "category " << category << ": no name shows";
      for (const ShownText& n : texts)
        EXPECT_LE(n.width, n.rect.w() + 0.002f)
            << "category " << category << ": the name \"" << Utf8(*n.text) << "\" is cut (" << n.width << " in "
            << n.rect.w() << ")";
      const iconRegion* before = nullptr;
      for (Int i = 0; i < row.childNum(); i++) {
        const auto* icon = dynamic_cast<const iconRegion*>(row.child(i));
        if (!icon) continue;
        EXPECT_TRUE(Inside(icon->name._rect, Rect(0, -icon->_rect.h(), icon->_rect.w(), 0)))
            << Utf8(icon->name.text) << ": its name leaves the icon";
        if (before) {
          EXPECT_GE(icon->_rect.min.x, before->_rect.max.x - 0.002f)
              << Utf8(icon->name.text) << " over " << Utf8(before->name.text);
        }
        before = icon;
      }
      if (b == 0) shot(shotName((std::string("build_menu_labels_tab_") + std::to_string(t)).c_str()).c_str(), "windows");
    }
  }
  buildMenu.hide();
  frames(2);
}

// Every window the game shows, dragged by the mouse as far as the pointer
// goes towards each corner of the screen, stays whole on the screen; the
// minimap's window, whose panel belongs under the ring at the corner, stays
// where it is. The press is on the window itself (its bar or a bare part),
// found by the GUI's own hit test.
void ReadableWindows::dragged() {
  Rect screen(-Display.w(), -Display.h(), Display.w(), Display.h());
  const IntVec2 corners[] = {{0, 0}, {W - 1, 0}, {W - 1, H - 1}, {0, H - 1}};
  Int moved = 0;
  for (Shown& w : windows()) {
    SCOPED_TRACE(w.name);
    w.open();
    frames(OpenFrames);
    for (GuiObj* root : w.roots) {
      if (!root || root->type != GO_WINDOW || !root->visible()) continue;
      Window& window = *static_cast<Window*>(root);
      for (const IntVec2& to : corners) {
        // A pixel of the window that the window itself takes, from its top down.
        const Rect r = window.screenRect();
        IntVec2 lo = pixel(Vec2(r.min.x, r.max.y)), hi = pixel(Vec2(r.max.x, r.min.y));
        IntVec2 grab(-1, -1);
        for (Int y = Max(lo.y + 1, 0); y < Min(hi.y - 1, H) && grab.x < 0; y += 2)
          for (Int x = Max(lo.x + 1, 0); x < Min(hi.x - 1, W) && grab.x < 0; x += 2)
            if (GUI.objAt(WindowPixelToScreen(IntVec2(x, y))) == &window) grab = IntVec2(x, y);
        if (grab.x < 0) break;  // all of it taken by its widgets: nothing to drag it by
        const Rect before = window.screenRect();
        move(grab.x, grab.y), frame();
        button(true, grab.x, grab.y), frame();
        for (Int i = 1; i <= 4; i++) move(grab.x + (to.x - grab.x) * i / 4, grab.y + (to.y - grab.y) * i / 4), frame();
        button(false, to.x, to.y), frame();
        const Rect after = window.screenRect();
        moved += after.min.x != before.min.x || after.max.y != before.max.y;
        EXPECT_TRUE(Inside(after, screen, 0.001f))
            << w.name << " dragged towards pixel " << to.x << "," << to.y << " lies at " << Describe(after)
            << ", off the screen " << Describe(screen);
        if (root == minimap.window) {
          EXPECT_EQ(after.min.x, before.min.x) << "the minimap's panel moved away from its ring";
          EXPECT_EQ(after.max.y, before.max.y) << "the minimap's panel moved away from its ring";
        }
      }
    }
    w.close();
    frames(10);
  }
  EXPECT_GT(moved, 10) << "the drags moved hardly any window: the check saw nothing";
}

TEST_P(ReadableWindows, EveryTextFitsAndEveryWidgetLiesInsideItsWindow) { fitAndInside(); }
TEST_P(ReadableWindows, NoWindowLeavesTheScreenWhenDragged) { dragged(); }
TEST_P(ReadableWindows, WindowsShownTogetherDoNotOverlap) { together(); }
TEST_P(ReadableWindows, EveryBuildMenuLabelShowsWhole) { buildMenuLabels(); }

// At 4:3, the shape the journeys run at, the aspect-relative places close
// in from the sides: the screens shown together are checked there too
// (and, since each of their parts must lie on the screen, the windows'
// places), the build menu's names, the size its labels were found cut
// at, and the windows dragged; the other per-window checks keep to the two
// wide sizes.
class ReadableWindowsAt4by3 : public ReadableWindows {};
TEST_P(ReadableWindowsAt4by3, WindowsShownTogetherDoNotOverlap) { together(); }
TEST_P(ReadableWindowsAt4by3, EveryBuildMenuLabelShowsWhole) { buildMenuLabels(); }
TEST_P(ReadableWindowsAt4by3, NoWindowLeavesTheScreenWhenDragged) { dragged(); }

std::string SizeName(const ::testing::TestParamInfo<ScreenSize>& i) {
  return std::to_string(i.param.w) + "x" + std::to_string(i.param.h);
}
INSTANTIATE_TEST_SUITE_P(Sizes, ReadableWindows, ::testing::Values(ScreenSize{1280, 800}, ScreenSize{1024, 600}),
                         SizeName);
INSTANTIATE_TEST_SUITE_P(Sizes, ReadableWindowsAt4by3, ::testing::Values(ScreenSize{800, 600}), SizeName);

} // namespace
} // namespace ZR
