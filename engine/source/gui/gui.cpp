// The GUI manager.
//
// Sections: start and shut | frame | keyboard | drawing | services |
// display steps and input hooks

#include "gui/gui.h"
#include "core/global_order.h"

#include "app/application.h"
#include "app/keyboard.h"
#include "app/mouse.h"
#include "app/sound_voice.h"
#include "app/touch.h"
#include "core/log.h"
#include "core/time.h"
#include "graphics/display.h"
#include "gui/button.h"
#include "gui/dialog.h"
#include "gui/gui_skin.h"
#include "gui/menu.h"
#include "gui/region.h"
#include "gui/tabs.h"
#include "gui/window.h"

namespace ZR {

GUIClass GUI ZR_GLOBAL(GUI);
Memc<MsgBoxRequest> MsgBoxRequests ZR_GLOBAL(GUI);
Mutex MsgBoxRequestLock ZR_GLOBAL(GUI);
ZR_GLOBAL_MARK(GUI);

static void DrawKeyboardHighlight(GuiObj& obj, const Rect& rect, GuiSkin* skin);
static void DrawDesc(GuiObj* obj, const Vec2& pos, CChar* text, Bool mouse);
static void DrawIMM(GuiObj* obj);

GUIClass::GUIClass() : drawKeyboardHighlight(DrawKeyboardHighlight), drawDesc(DrawDesc), drawIMM(DrawIMM) {
  skinId = GuiSkinDefaultId();
  msgBoxOpen = MsgBox::Open;
}

/******************************************************************************/
// Start and shut

// The renderer draws text and the GUI's shadow with the default skin's.
static void FillSkinHook() {
  GuiSkinHook.font = [] { return GUI.skin ? GUI.skin->font() : static_cast<Font*>(nullptr); };
  GuiSkinHook.textStyle = [] {
    return static_cast<const TextStyleParams*>(GUI.skin ? GUI.skin->textStyle() : nullptr);
  };
  GuiSkinHook.text = [] { return static_cast<const TextStyleParams*>(GUI.skin ? GUI.skin->text() : nullptr); };
  GuiSkinHook.shadow = [] { return static_cast<const Image*>(GUI.imageShadow()); };
}

void GUIClass::create() {
  if (LogInit) LogLine(u"GUI.create");
  GuiSkinEmpty.region.normalColor.a = 0;
  skin.require(skinId.valid() ? skinId.asFileName() : Str());  // a zero id: no default skin
  struct {
    ImagePtr& image;
    CChar* name;
  } images[] = {
      {imageShadow, u"Gui/shadow.gfx"},       {imageDrag, u"Gui/drag.gfx"},
      {imageResizeX, u"Gui/resize_x.gfx"},    {imageResizeY, u"Gui/resize_y.gfx"},
      {imageResizeLB, u"Gui/resize_ru.gfx"},  {imageResizeLT, u"Gui/resize_rd.gfx"},
      {imageResizeRT, u"Gui/resize_ru.gfx"},  {imageResizeRB, u"Gui/resize_rd.gfx"},
      {imageResizeColumn, u"Gui/resize_column.gfx"},
  };
  for (auto& i : images) i.image.get(Str(i.name));
  FillSkinHook();
  desktops.New().activate();
}

void GUIClass::del() {
  MutexLocker locker(lock);
  MsgBoxes.del();
  {
    // A box asked for and not yet opened goes with the open ones: a GUI
    // made later must not show what was asked of this one.
    MutexLocker requests(MsgBoxRequestLock);
    MsgBoxRequests.clear();
  }
  for (Int i = desktops.elms() - 1; i >= 0; i--) desktops[i].del();
  desktops.del();
  calls.del();
  for (ImagePtr* i : {&imageShadow, &imageDrag, &imageResizeX, &imageResizeY, &imageResizeLB, &imageResizeLT,
                      &imageResizeRT, &imageResizeRB, &imageResizeColumn})
    i->clear();
  skin.clear();
  GuiSkinHook = GuiSkinHooks();
  PanelImages.del();
  Panels.del();
}

/******************************************************************************/
// Frame

// A press of the pointer brings forward what it hits and closes the menus
// it is not in, but a widget that only clicks (a button, and the tabs and
// combo boxes built on it, a check box) keeps no keyboard from it: the
// keyboard stays with what holds it around the widget (its window), as a
// press on the window's bare area leaves it. The keys then go where the
// program sends them (in the game's world Enter opens the chat line), not
// to the last button clicked, which Enter would press again. Tab, and the
// program's own `activate`, still give a button the keyboard.
static Bool ClicksOnly(const GuiObj& o) {
  return o.type == GO_BUTTON || o.type == GO_TAB || o.type == GO_COMBOBOX || o.type == GO_CHECKBOX;
}
static void PressActivate(GuiObj& o) {
  o.activate();
  if (ClicksOnly(o) && GUI.kb == &o) o.kbClear();
}

void GUIClass::update() {
  MutexLocker locker(lock);
  Dbl start = Time.curTimeD();
  Flt now = Time.appTime();
  lightStep = Time.frameTime() * 14;
  msover = wheel = nullptr;
  // One hit test a frame finds both the widget under the mouse and the wheel's.
  if (Mouse.in_client && Mouse.shown && desktop) msover = desktop->test(Mouse.position, wheel);

  Bool held = false, pushed = false;
  for (Int b = 0; b < 5; b++) {
    held |= Mouse.on(b);
    pushed |= Mouse.pushed(b);
  }
  // While a button is held the press keeps the mouse. A press goes to what
  // was under the pointer where it was made: on a slow frame the pointer may
  // have moved on (a drag's first motion) before the frame reads it, and a
  // click whose press and release both fell in this frame (a tap) still
  // reaches what is under it.
  if (pushed) {
    ms = msover;
    if (Mouse.press_position != Mouse.position) {
      GuiObj* wheel_at_press = nullptr;
      ms = Mouse.in_client && Mouse.shown && desktop ? desktop->test(Mouse.press_position, wheel_at_press) : nullptr;
    }
  } else if (!held && !Mouse.released(0)) {
    ms = msover;
  }

  if (Application.active) {
    if (pushed && ms) PressActivate(*ms);
    for (Int i = Touches.elms() - 1; i >= 0; i--)
      if (Touches[i].pushed() && Touches[i].gui_obj) PressActivate(*Touches[i].gui_obj);
    if (Keyboard.key == KB_TAB && kbTab()) Keyboard.eat(KB_TAB);
  }
  windowOver = msover ? static_cast<Window*>(msover->first(GO_WINDOW)) : nullptr;

  for (Int i = 0; i < desktops.elms(); i++) desktops[i].updateTree();
  calls.run();  // what these calls queue waits for the next frame

  if (msgBoxOpen) {
    MutexLocker requests(MsgBoxRequestLock);
    for (const MsgBoxRequest& r : MsgBoxRequests) msgBoxOpen(r);
    MsgBoxRequests.clear();
  }

  // A widget that slides under a resting pointer gets no tooltip.
  if (ms != descObj) {
    if (Mouse.moved) {
      descObj = ms;
      descTime = now;
    } else {
      descObj = nullptr;
    }
  } else if (Mouse.moved || Mouse.on(0) || Mouse.on(1)) {
    descTime = now;
  }
  GuiObj* hovered = nullptr;
  for (Int i = Touches.elms() - 1; i >= 0 && !hovered; i--) {
    const Touch& t = Touches[i];
    if (!t.on() && !t.pushed() && !t.released()) hovered = t.gui_obj;
  }
  if (hovered != touchDescObj) {
    touchDescObj = hovered;
    touchDescTime = now;
  }
  updateTime = Flt(Time.curTimeD() - start);
}

/******************************************************************************/
// Keyboard

Bool GUIClass::kbTab() {
  if (Keyboard.alt || !kb || !kb->parent) return false;
  GuiObj *s = kb, *p = kb->parent;
  switch (kb->type) {
    case GO_MENU: case GO_CUSTOM: case GO_DESKTOP: case GO_REGION: case GO_TEXTBOX: case GO_VIEWPORT: case GO_WINDOW:
      return false;
    case GO_LIST:
      if (p->type == GO_MENU) return false;
      if (p->parent) s = p, p = p->parent;
      break;
    case GO_TEXTLINE:
      if (p->type == GO_COMBOBOX) {
        s = p, p = p->parent;
        if (!p) return false;
      }
      break;
    default: break;
  }
  // In a Tabs the step goes through its selected page.
  GuiObjChildren* list = p->type == GO_TABS ? (static_cast<Tabs*>(p)->selectedTab() ? &static_cast<Tabs*>(p)->selectedTab()->children : nullptr)
                                            : p->children();
  return list && list->tabNext(*s, Keyboard.shift);
}

void GUIClass::updateKbWindows() {
  // Text input follows the focus at once, not at the next frame's start,
  // so that what is typed from now on reaches the field.
  Keyboard.imeEnable(kb && (kb->type == GO_TEXTLINE || kb->type == GO_TEXTBOX));
  window = kb ? static_cast<Window*>(kb->first(GO_WINDOW)) : nullptr;
  menuBarWindow = nullptr;
  for (GuiObj* o = kb; o && !menuBarWindow; o = o->parent)
    if (o->type == GO_WINDOW)
      for (Int i = 0; i < o->childNum(); i++)
        if (o->child(i)->type == GO_MENU_BAR) {
          menuBarWindow = static_cast<Window*>(o);
          break;
        }
}

/******************************************************************************/
// Drawing

void GUIClass::draw() {
  MutexLocker locker(lock);
  if (desktop) {
    desktop->drawTree();
    Display.clip(nullptr);
  }
  if (drawDesc) {
    if (descObj) showDesc(descObj, Mouse.position, descTime, true);
    if (touchDescObj)
      for (Int i = Touches.elms() - 1; i >= 0; i--) {
        const Touch& t = Touches[i];
        if (t.gui_obj == touchDescObj && !t.on() && !t.pushed() && !t.released()) {
          showDesc(touchDescObj, t.pos, touchDescTime, false);
          break;
        }
      }
  }
  if (drawIMM && GuiIs(kb, GO_TEXTLINE)) drawIMM(kb);
}

void GUIClass::showDesc(GuiObj* obj, const Vec2& pos, Flt time, Bool mouse) {
  if (!obj || !obj->_desc.is()) return;
  if (Time.appTime() - time < descDelay) return;
  drawDesc(obj, pos, obj->_desc(), mouse);
}

// A text panel of the skin (the tooltip's or the input method's) with text
// in it, placed below and right of pos and kept on screen.
static void DrawTextPanel(const GuiSkin::TextPanel& rec, const Vec2& pos, CChar* text, Flt drop, Int auto_line,
                          const TextStyleParams* style_override = nullptr) {
  const TextStyleParams* style = style_override ? style_override : rec.textStyle();
  if (!style) return;
  Flt w = Display.w(), h = Display.h(), m = rec.margin, width = 0;
  Int lines = style->textLines(text, 2 * w - 2 * m, auto_line, &width);
  Flt height = lines * style->size.y * style->lineSpacing;
  Rect box(pos.x, pos.y - height - drop, pos.x + width, pos.y - drop);
  box.extend(m);
  if (box.max.x > w) box.min.x -= box.max.x - w, box.max.x = w;
  if (box.min.x < -w) box.max.x += -w - box.min.x, box.min.x = -w;
  if (box.min.y < -h) {  // below the bottom: flipped above the position
    Flt hh = box.h();
    box.min.y = pos.y + m;
    box.max.y = box.min.y + hh;
  }
  if (box.max.y > h) box.min.y -= box.max.y - h, box.max.y = h;
  if (rec.panel) rec.panel->draw(rec.color, box);
  else if (rec.color.a) box.draw(rec.color);
  Rect inner = box;
  inner.extend(-m);
  style->drawText(inner, text, auto_line);
}

// The tooltip drawer: the default skin's `desc` record; for the mouse the
// box sits below the pointer's picture (32 pixels).
static void DrawDesc(GuiObj* obj, const Vec2& pos, CChar* text, Bool mouse) {
  GuiSkin* skin = GUI.skin();
  if (!skin) return;
  Flt drop = mouse ? Display.pixelToScreenSize(IntVec2(0, 32)).y : 0;
  DrawTextPanel(skin->desc, pos, text, drop, AutoLine::WordsSplit);
}

// The input method's composition under the focused text line. The window
// system gives the composition only, no candidate list.
static void DrawIMM(GuiObj* obj) {
  GuiSkin* skin = GUI.skin();
  const KeyboardClass& kb = Keyboard;
  if (!skin || !obj || !kb.ime_text.is() || !skin->imm.textStyle) return;
  TextStyleParams style = *skin->imm.textStyle;
  TextEditState edit;
  edit.cursor = kb.ime_cursor;
  edit.sel = -1;
  style.edit = &edit;
  Rect r = obj->screenRect();
  DrawTextPanel(skin->imm, Vec2(r.min.x, r.min.y), kb.ime_text(), 0, AutoLine::WordsSplit, &style);
}

static void DrawKeyboardHighlight(GuiObj& obj, const Rect& rect, GuiSkin* skin) {
  if (skin && skin->keyboardHighlightColor.a) rect.draw(skin->keyboardHighlightColor, false);
}

/******************************************************************************/
// Services

void GUIClass::addFuncCall(void (*func)(Ptr user), Ptr user) { GUI.calls.add(func, user); }
void GUIClass::addFuncCall(void (*func)()) { GUI.calls.add(func); }

GuiObj* GUIClass::objAt(const Vec2& pos) {
  GuiObj* wheel_target = nullptr;
  return desktop ? desktop->test(pos, wheel_target) : nullptr;
}

void GUIClass::playClickSound() { SoundPlay(clickSound, clickVolume, 0, 1); }

void GUIClass::screenResized(Flt old_w, Flt old_h) {
  Rect full(-Display.w(), -Display.h(), Display.w(), Display.h());
  for (Int i = 0; i < desktops.elms(); i++) {
    Desktop& d = desktops[i];
    Rect old = d._rect;
    d._rect = full;
    d.clientRectChanged(old, full);
  }
  // An open menu of a desktop's menu bar keeps its distance to the left edge.
  if (GuiIs(menu, GO_MENU)) {
    Menu& m = *static_cast<Menu*>(menu);
    GuiObj* bar = m.owner ? m.owner : m.parent;
    if (GuiIs(bar, GO_MENU_BAR) && GuiIs(bar->parent, GO_DESKTOP)) m.move(Vec2(old_w - Display.w(), 0));
  }
}

Color GUIClass::borderColor() const { return skin ? skin->borderColor : Color(0, 0, 0, 112); }

void GUIClass::msgBox(const Str& title, const Str& text, const TextStylePtr& style) {
  MutexLocker locker(MsgBoxRequestLock);
  for (const MsgBoxRequest& r : MsgBoxRequests)
    if (!Compare(r.title, title, true) && !Compare(r.text, text, true) && r.style == style) return;
  MsgBoxRequest& r = MsgBoxRequests.New();
  r.title = title;
  r.text = text;
  r.style = style;
}

/******************************************************************************/
// Display steps and input hooks

void InstallGuiSteps() {
  DisplayHooks& h = DisplayHook;
  h.guiCreate = [] { GUI.create(); };
  h.guiRelease = [] { GUI.del(); };
  h.guiScreenChanged = [](const Vec2& old) { GUI.screenResized(old.x, old.y); };
  GuiHooks& g = GuiHook;
  g.objectAt = [](const Vec2& pos) { return GUI.objAt(pos); };
  g.focusType = [] { return GUI.kb ? GUI.kb->type : Byte(GO_NONE); };
  g.type = [](GuiObj* obj) { return obj ? obj->type : Byte(GO_NONE); };
  g.contains = [](GuiObj* obj, GuiObj* inner) { return obj && obj->contains(inner); };
  g.dragTouch = [] { return 0; };  // the GUI drags nothing
  // Touches scroll regions; a region has no view object of its own.
  g.scrollRegion = ScrollableRegion;
  g.slideBar = [](GuiObj* region, Int axis) -> GuiObj* {
    SlideBar& bar = static_cast<Region*>(region)->slideBars[axis & 1];
    return bar.type ? &bar : nullptr;
  };
  g.scroll = [](GuiObj* bar, Flt delta, Bool immediate) { static_cast<SlideBar*>(bar)->scroll(delta, immediate); };
}

} // namespace ZR
