// "GOBJ" GUI object sets of every version with every widget record. The
// assets a record names resolve to empty elements here (a named asset that
// is missing ends the program by design), so the reading itself is fuzzed.
#include "fuzz/fuzz.h"

#include <string>

#include "core/file.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/combo_box.h"
#include "gui/desktop.h"
#include "gui/gui_image.h"
#include "gui/gui_custom.h"
#include "gui/gui_objs.h"
#include "gui/list.h"
#include "gui/menu_bar.h"
#include "gui/progress.h"
#include "gui/region.h"
#include "gui/slide_bar.h"
#include "gui/slider.h"
#include "gui/tabs.h"
#include "gui/text.h"
#include "gui/text_box.h"
#include "gui/text_line.h"
#include "gui/viewport.h"
#include "gui/window.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;

namespace {

template <typename T> Bool Empty(T&, const Str&, Ptr) { return true; }

// The same for every input and for the seeds (a text line names its reset
// button's image): set once, after the caches exist, kept for the process.
void EmptyAssets() {
  static const Bool empty_assets = [] {
    Images.setLoadUser(Empty<Image>, nullptr);
    TextStyles.setLoadUser(Empty<TextStyle>, nullptr);
    GuiSkins.setLoadUser(Empty<GuiSkin>, nullptr);
    return true;
  }();
  (void)empty_assets;
}

} // namespace

ZR_FUZZ_TARGET(data, size) {
  EmptyAssets();
  File f(data, Int(size));
  GuiObjs set;
  set.load(f, Str(u"Gui"));
}

ZR_FUZZ_SEEDS(seeds) {
  EmptyAssets();
  Button ok;
  ok.create(u"OK").desc(u"Press");
  ok.mode = ButtonMode::Toggle;
  Text label;
  label.create(u"red and plain");
  TextCodeSpan& span = label.spans.New();
  span = TextCodeSpan{TextCodeMode::Keep, TextCodeMode::Set, TextCodeMode::Default, 255, Color(255, 0, 0, 255), 4};
  GuiImage picture;
  picture.create();
  Desktop desk;
  Memc<GuiTool::GuiObjsEntry> entries;
  GuiObj* objs[] = {&ok, &label, &picture, &desk};
  CChar* names[] = {u"ok", u"label", u"picture", u"desk"};
  for (Int i = 0; i < 4; i++) {
    GuiTool::GuiObjsEntry& e = entries.New();
    e.name = names[i], e.obj = objs[i], e.parent = i < 3 ? 3 : -1;
  }
  for (UInt v = 0; v <= GuiTool::GuiObjsVersionLast; v++) {
    File f;
    f.writeMem();
    GuiTool::WriteGuiObjs(f, entries, v);
    seeds.add(("v" + std::to_string(v)).c_str(), f);
  }

  // The scrolling widgets: a region holding a slide bar, a text line and a
  // list, and tabs whose second page holds a label. Tabs come only from files:
  // theirs is read from a record written by hand.
  Region region;
  region.create();
  region.rect(Rect(0, -0.5f, 0.5f, 0));
  SlideBar bar;
  bar.create();
  bar.rect(Rect(0, -1, 0.05f, 0));
  bar.setLengths(1, 3);
  TextLine line;
  line.create(u"typed");
  line.hint = u"name";
  line.edit.password = true;
  line.maxLength = 12;
  File tabs_record;
  tabs_record.writeMem();
  {
    GuiObj base;
    base._visible = true;
    base._rect = Rect(0, -0.1f, 0.9f, 0);
    base.save(tabs_record, Str());
    tabs_record.putVarUInt(1);
    tabs_record.putByte(1), tabs_record.putByte(0), tabs_record.put(Int(0)), tabs_record.put(0.01f);
    tabs_record.putByte(0), tabs_record.putAsset(nullptr), tabs_record.putVarUInt(2);
    for (CChar* t : {u"one", u"two"}) Button().create(t).save(tabs_record, Str());
  }
  tabs_record.pos(0);
  Tabs tabs;
  tabs.load(tabs_record, Str());
  Text page_label;
  page_label.create(u"on page two");
  _List list;
  list.create();
  list.rect(Rect(0, -0.4f, 0.45f, 0));
  list.desc(u"rows");
  Memc<GuiTool::GuiObjsEntry> scrolling;
  struct {
    CChar* name;
    GuiObj* obj;
    Int parent, tab;
  } parts[] = {{u"region", &region, -1, -1}, {u"bar", &bar, 0, -1},        {u"line", &line, 0, -1},
               {u"tabs", &tabs, -1, -1},     {u"label", &page_label, 3, 1}, {u"list", &list, 0, -1}};
  for (const auto& p : parts) {
    GuiTool::GuiObjsEntry& e = scrolling.New();
    e.name = p.name, e.obj = p.obj, e.parent = p.parent, e.tab = p.tab;
  }
  for (UInt v = 0; v <= GuiTool::GuiObjsVersionLast; v++) {
    File f;
    f.writeMem();
    GuiTool::WriteGuiObjs(f, scrolling, v);
    seeds.add(("scrolling_v" + std::to_string(v)).c_str(), f);
  }
  // A window with its title-bar buttons' records and a child.
  Window win;
  win.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"Title");
  win.flag = WindowFlag::Movable | WindowFlag::Resizable;
  win.button[2].show();
  Button inside;
  inside.create(u"in");
  Memc<GuiTool::GuiObjsEntry> window_set;
  window_set.New() = {Str(u"window"), &win, -1, -1};
  window_set.New() = {Str(u"inside"), &inside, 0, -1};
  // The value widgets inside it.
  CheckBox check;
  check.type = GO_CHECKBOX, check._visible = true, check.on = check.mixed = true;
  Progress progress;
  progress.type = GO_PROGRESS, progress._visible = true, progress.mode = ProgressMode::Percent, progress.value = 0.25f;
  Slider slider;
  slider.type = GO_SLIDER, slider._visible = true, slider.value = 0.5f;
  window_set.New() = {Str(u"check"), &check, 0, -1};
  window_set.New() = {Str(u"progress"), &progress, 0, -1};
  window_set.New() = {Str(u"slider"), &slider, 0, -1};
  TextBox box;
  box.type = GO_TEXTBOX, box._visible = true;
  Viewport view;
  view.type = GO_VIEWPORT, view._visible = true, view.color = Color(255, 0, 0, 255);
  GuiCustom custom;
  custom.create().kbFocus = true;
  window_set.New() = {Str(u"box"), &box, 0, -1};
  window_set.New() = {Str(u"view"), &view, 0, -1};
  window_set.New() = {Str(u"custom"), &custom, 0, -1};
  File f;
  f.writeMem();
  GuiTool::WriteGuiObjs(f, window_set);
  seeds.add("window", f);

  // Menus: a menu built from a tree, a menu bar and a combo box in a window,
  // and a combo box in each of its two older layouts (the oldest holding a
  // text line's record).
  Node<MenuElm> tree;
  tree += MenuElm().create(u"open");
  (tree += MenuElm().create(u"recent")) += MenuElm().create(u"one");
  Menu menu;
  menu.create().create(tree);
  MenuBar menu_bar;
  menu_bar.create();
  ComboBox combo;
  combo.create();
  combo.index = 1, combo.menuAlign = -1;
  Memc<GuiTool::GuiObjsEntry> menus;
  menus.New() = {Str(u"window"), &win, -1, -1};
  menus.New() = {Str(u"menu"), &menu, -1, -1};
  menus.New() = {Str(u"bar"), &menu_bar, 0, -1};
  menus.New() = {Str(u"combo"), &combo, 0, -1};
  File m;
  m.writeMem();
  GuiTool::WriteGuiObjs(m, menus);
  seeds.add("menus", m);
  for (UInt version : {0u, 1u}) {
    File old;
    old.writeMem();
    old.putVarUInt(0);  // a version-0 base record
    old.putByte(0), old.putByte(0), old.put(Rect(0, -0.1f, 0.4f, 0));
    old.putVarUInt(version);
    old.putByte(1), old.putByte(1);  // kbFocus, flags
    if (version == 0) old.put(Int(0));
    old.put(Int(0));  // index
    if (version == 0) line.save(old, Str());
    inside.save(old, Str());
    // The set around it: one combo box, written with a placeholder record
    // that the old one replaces.
    ComboBox placeholder;
    Memc<GuiTool::GuiObjsEntry> one;
    one.New() = {Str(u"combo"), &placeholder, -1, -1};
    placeholder.type = GO_COMBOBOX;
    File set;
    set.writeMem();
    GuiTool::WriteGuiObjs(set, one);
    File probe;
    probe.writeMem();
    placeholder.save(probe, Str());
    File legacy;
    legacy.writeMem();
    Memc<Byte> head;
    head.setNum(Int(set.size() - probe.size()));
    set.pos(0);
    set.get(head.data(), head.elms());
    legacy.put(head.data(), head.elms());
    old.pos(0);
    old.copy(legacy);
    seeds.add(("combo_legacy_v" + std::to_string(version)).c_str(), legacy);
  }
}
