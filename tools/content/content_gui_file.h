#pragma once
// How the content writes its GUI object files: a rectangle given by its
// top-left corner and size, the widgets made with their text and place, and
// the widget entries of one file (each widget's parent an earlier entry)
// written into the archive.

#include "core/file.h"
#include "core/mem_x.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/progress.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_objs_writer.h"

namespace ZR::ContentTool {

inline Rect At(Flt x, Flt y, Flt w, Flt h) { return Rect(x, y - h, x + w, y); }

inline Button& MakeButton(Button& b, const Str& text, const Rect& r) {
  b.create(text);
  b.rect(r);
  return b;
}
inline Text& MakeText(Text& t, const Str& text, const Rect& r) {
  t.create(text);
  t.rect(r);
  return t;
}
// Check boxes and text lines are made by hand: their create looks for the
// skin's images, which the writer has not loaded.
inline CheckBox& MakeCheck(CheckBox& c, const Rect& r) {
  c.type = GO_CHECKBOX;
  c._visible = true;
  c.rect(r);
  return c;
}
inline TextLine& MakeTextLine(TextLine& t, const Rect& r) {
  t.type = GO_TEXTLINE;
  t._visible = true;
  t.rect(r);
  return t;
}

struct GuiFile {
  Memc<GuiTool::GuiObjsEntry> entries;

  // The entry's index, for its children.
  Int add(const Str& name, const GuiObj& obj, Int parent = -1) {
    GuiTool::GuiObjsEntry& e = entries.New();
    e.name = name;
    e.obj = &obj;
    e.parent = parent;
    return entries.elms() - 1;
  }
  Bool save(PakWriter& pak, const Str8& path, Str8& error) const {
    File f;
    f.writeMem();
    GuiTool::WriteGuiObjs(f, entries);
    return AddEntry(pak, path, FileBytes(f), error);
  }
  Bool save(PakWriter& pak, const UID& id, Str8& error) const { return save(pak, IdPath(id), error); }
};

// A window that asks for a name: its "input" line and the "button" under
// it; centred across the screen, its top 0.2 above the middle.
inline Bool AddNameEntryFile(PakWriter& pak, const UID& id, const Str& title, const Str& caption, Flt width,
                             Flt input_w, Flt button_w, Str8& error) {
  Window window;
  window.create(At(-width / 2, 0.2f, width, 0.4f), title);
  TextLine input;
  MakeTextLine(input, At(0.05f, -0.05f, input_w, 0.08f));
  Button button;
  MakeButton(button, caption, At(0.25f, -0.18f, button_w, 0.1f));
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"input", input, w);
  file.add(u"button", button, w);
  return file.save(pak, id, error);
}

// A window's file written a row a widget: each row makes its widget, places
// it and adds it under the window, so the entries come in the rows' order;
// the widgets live as long as the file.
struct WindowFile : GuiFile {
  Window window;
  Memx<Button> buttons;
  Memx<Text> texts;
  Memx<CheckBox> checks;
  Memx<Progress> bars;
  Int root = -1;

  WindowFile(const Rect& r, const Str& title) { root = add(u"window", window.create(r, title)); }
  Button& button(const Str& name, const Str& caption, const Rect& r) {
    Button& b = MakeButton(buttons.New(), caption, r);
    add(name, b, root);
    return b;
  }
  Text& text(const Str& name, const Str& content, const Rect& r) {
    Text& t = MakeText(texts.New(), content, r);
    add(name, t, root);
    return t;
  }
  CheckBox& check(const Str& name, const Rect& r) {
    CheckBox& c = MakeCheck(checks.New(), r);
    add(name, c, root);
    return c;
  }
  // Made by hand like a check box: no skin is loaded here.
  Progress& bar(const Str& name, const Rect& r) {
    Progress& p = bars.New();
    p.type = GO_PROGRESS;
    p._visible = true;
    p.rect(r);
    add(name, p, root);
    return p;
  }
};

} // namespace ZR::ContentTool
