// GUI object sets: reading "GOBJ" files, the per-type containers, lookups.

#include "gui/gui_objs.h"

#include "app/application.h"
#include "core/char.h"
#include "core/exit.h"
#include "core/file.h"
#include "core/util.h"
#include "core/uid.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/combo_box.h"
#include "gui/desktop.h"
#include "gui/gui_custom.h"
#include "gui/gui_image.h"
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

namespace ZR {

namespace {

// How a type code's widgets are built in their container; a widget class
// adds its line when it exists.
struct GuiObjClass {
  Int size = 0;  // 0: no container
  ElmFunc construct = nullptr, destruct = nullptr;
};

template <typename T> constexpr GuiObjClass ClassOf() { return {Int(sizeof(T)), ElmConstruct<T>, ElmDestruct<T>}; }

const GuiObjClass& ClassFor(Int type) {
  static const GuiObjClass None;
  static const GuiObjClass Classes[GO_NUM] = {
      {},                      // none
      ClassOf<Button>(),       // GO_BUTTON
      ClassOf<CheckBox>(),     // GO_CHECKBOX
      ClassOf<ComboBox>(),     // GO_COMBOBOX
      ClassOf<Menu>(),         // GO_MENU
      ClassOf<GuiCustom>(),    // GO_CUSTOM
      ClassOf<Desktop>(),      // GO_DESKTOP
      ClassOf<GuiImage>(),     // GO_IMAGE
      ClassOf<_List>(),        // GO_LIST
      ClassOf<MenuBar>(),      // GO_MENU_BAR
      ClassOf<Progress>(),     // GO_PROGRESS
      ClassOf<Region>(),       // GO_REGION
      ClassOf<SlideBar>(),     // GO_SLIDEBAR
      ClassOf<Slider>(),       // GO_SLIDER
      ClassOf<Tabs>(),         // GO_TABS
      ClassOf<Text>(),         // GO_TEXT
      ClassOf<TextBox>(),      // GO_TEXTBOX
      ClassOf<TextLine>(),     // GO_TEXTLINE
      ClassOf<Viewport>(),     // GO_VIEWPORT
      ClassOf<Window>(),       // GO_WINDOW
      {},                      // tab: owned by its tabs, never in a set's container
  };
  return InRange(type, GO_NUM) && type != GO_TAB ? Classes[type] : None;
}

constexpr Int ObjectBlock = 32;
constexpr UInt GuiObjsMagic = 0x4A424F47;  // "GOBJ"

// A raw 4-byte count: negative reads as 0; false when count elements of
// size bytes can not fit in what the file has left.
Bool GetCount(File& f, Int size, Int& count) {
  Int n = 0;
  f.get(n);
  count = Max(n, 0);
  return f.ok() && Long(count) * size <= f.left();
}

// The characters of a fixed name field, up to its terminator or its end.
template <typename C> void AppendName(Memc<Char>& names, const C* field, Int size) {
  for (Int i = 0; i < size && field[i]; i++) names.New() = Char(std::make_unsigned_t<C>(field[i]));
  names.New() = 0;
}

} // namespace

/******************************************************************************/

_Memb* GuiObjs::container(Int type) {
  const GuiObjClass& c = ClassFor(type);
  if (!c.size) return nullptr;
  if (!_objs[type]) _objs[type] = new _Memb(c.size, ObjectBlock, c.construct, c.destruct);
  return _objs[type];
}

GuiObj* GuiObjs::object(Int type, UInt index, UInt tab) const {
  if (!InRange(type, GO_NUM) || !_objs[type] || index >= UInt(_objs[type]->elms())) return nullptr;
  GuiObj* obj = static_cast<GuiObj*>((*_objs[type])[Int(index)]);
  // A Tabs hands out its page number tab.
  if (type == GO_TABS && tab < UInt(static_cast<Tabs*>(obj)->tabs.elms())) return &static_cast<Tabs*>(obj)->tabs[Int(tab)];
  return obj;
}

void GuiObjs::del() {
  for (Int t = GO_NUM - 1; t > GO_NONE; t--)
    if (_objs[t]) _objs[t]->del();
  names.del();
  table.del();
}

GuiObjs::~GuiObjs() {
  del();
  for (_Memb*& c : _objs) {
    delete c;
    c = nullptr;
  }
}

/******************************************************************************/
// Reading

Bool GuiObjs::readTable(File& f, UInt version, Memc<Char8>& descs, Memc<Int>& desc_offsets) {
  Int n;
  if (version == 3) {
    if (!GetCount(f, sizeof(Char), n)) return false;
    names.setNum(n);
    if (!f.get(names.data(), n * Int(sizeof(Char)))) return false;
    if (!GetCount(f, sizeof(GuiObjRecord), n)) return false;
    table.setNum(n);
    if (!f.get(table.data(), n * Int(sizeof(GuiObjRecord)))) return false;
    // Every name must start inside the names and end at a terminator there.
    for (const GuiObjRecord& r : table) {
      if (r.name >= UInt(names.elms())) return false;
      Int end = Int(r.name);
      while (end < names.elms() && names[end]) end++;
      if (end >= names.elms()) return false;
    }
    return true;
  }
  if (version == 0) {
    if (!GetCount(f, 1, n)) return false;
    descs.setNum(n);
    if (!f.get(descs.data(), n)) return false;
  }
  Int record = version == 0 ? 40 : version == 1 ? 108 : 112;
  if (!GetCount(f, record, n)) return false;
  table.setNum(n);
  for (GuiObjRecord& r : table) {
    r = GuiObjRecord();
    r.name = UInt(names.elms());
    if (version == 0) {
      Char8 name[24];
      f.get(name, sizeof(name));
      AppendName(names, name, 24);
    } else {
      Char name[48];
      f.get(name, sizeof(name));
      AppendName(names, name, 48);
    }
    f.getByte(r.type);
    f.getByte(r.parentType);
    f.get(r.unused, 2);
    f.get(r.index);
    f.get(r.parentIndex);
    if (version == 2) f.get(r.tab);
    if (version == 0) {
      Int offset = -1;
      f.get(offset);
      if (offset >= descs.elms()) return false;  // a description outside the text
      desc_offsets.New() = offset;
    }
  }
  return f.ok();
}

Bool GuiObjs::load(File& f, const Str& path) {
  del();
  UInt magic = 0, version = 0;
  Memc<Char8> descs;
  Memc<Int> desc_offsets;
  if (!f.get(magic) || magic != GuiObjsMagic) goto fail;
  version = f.getVarUInt();
  if (!f.ok() || version > 3 || !readTable(f, version, descs, desc_offsets)) goto fail;
  for (Int i = 0; i < table.elms(); i++) {
    Byte type = 0;
    if (!f.getByte(type)) goto fail;
    _Memb* objs = container(type);
    if (!objs) goto fail;
    GuiObj& obj = *static_cast<GuiObj*>(objs->New());
    if (!obj.load(f, path)) goto fail;
  }
  for (Int i = 0; i < table.elms(); i++) {
    const GuiObjRecord& r = table[i];
    GuiObj* obj = object(r.type, r.index, UInt(-1));
    if (version == 0 && obj && desc_offsets[i] >= 0) {
      // Up to the terminator or the end of the text.
      Int at = desc_offsets[i], end = at;
      while (end < descs.elms() && descs[end]) end++;
      Str8 text;
      text.reserve(end - at);
      for (Int c = at; c < end; c++) text += descs[c];
      obj->desc(Str(text));
    }
    GuiObj* parent = r.parentType ? object(r.parentType, r.parentIndex, version >= 2 ? UInt(r.tab) : UInt(-1)) : nullptr;
    if (parent && obj) parent->add(*obj);
  }
  if (f.ok()) return true;
fail:
  del();
  return false;
}

Bool GuiObjs::load(const Str& name) {
  File f;
  if (name.is() && f.readTry(name())) return load(f, GetPath(name));
  del();
  return false;
}

Bool GuiObjs::load(const UID& id) { return load(id.valid() ? id.asFileName() : Str()); }

/******************************************************************************/
// Lookups

GuiObj* GuiObjs::find(const Str& name, Int type) const {
  for (Int i = table.elms() - 1; i >= 0; i--) {
    const GuiObjRecord& r = table[i];
    if (r.type == type && !ComparePath(this->name(r), name())) return object(type, r.index, UInt(-1));
  }
  return nullptr;
}

GuiObj& GuiObjs::get(const Str& name, Int type) const {
  if (GuiObj* obj = find(name, type)) return *obj;
  Str quoted = Str(u"\"") + name + u"\"";
  Exit(LanguageText(Str(u"Can't find Gui Object ") + quoted, LANG_POLISH, Str(u"Nie można znaleźć Obiektu Gui ") + quoted));
}

} // namespace ZR
