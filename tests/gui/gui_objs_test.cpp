// GUI object files: sets written by our writer in every version and bytes
// built by hand, read back into their containers, linked, found by name
// and type; damaged files leave the set empty.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/application.h"
#include "core/exit.h"
#include "core/file.h"
#include "gui/button.h"
#include "gui/desktop.h"
#include "gui/gui.h"
#include "gui/gui_image.h"
#include "gui/gui_objs.h"
#include "gui/text.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;
using namespace ZR::GuiTool;

namespace {

std::string U8(const Str& s) { return std::string(Str8(s)()); }

// The live widgets a test writes: a desktop holding a button, two root
// objects, two buttons of one name and a text named "window".
struct Sample {
  Button ok, inner, dup1, dup2;
  Text label, window;
  GuiImage picture;
  Desktop desk;
  Memc<GuiObjsEntry> entries;

  Sample() {
    ok.create(u"OK").desc(u"Press me");
    ok.mode = ButtonMode::Toggle;
    inner.create(u"inner").rect(Rect(0.25f, -0.5f, 0.75f, -0.25f));
    dup1.create(u"first"), dup2.create(u"second");
    label.create(u"A label");
    label.autoLine = AutoLine::Words;
    window.create(u"not a window");
    picture.create();
    picture.fit = true;
    picture.rectColor = Color(10, 20, 30, 40);
    add(u"ok", ok);
    add(u"label", label);
    add(u"desk", desk);
    add(u"inner", inner, 2);
    add(u"dup", dup1);
    add(u"dup", dup2);
    add(u"window", window);
    add(u"picture", picture);
  }
  void add(CChar* name, GuiObj& obj, Int parent = -1) {
    GuiObjsEntry& e = entries.New();
    e.name = name;
    e.obj = &obj;
    e.parent = parent;
  }
  std::vector<Byte> bytes(UInt version) const {
    File f;
    f.writeMem();
    WriteGuiObjs(f, entries, version);
    std::vector<Byte> b(size_t(f.size()));
    f.pos(0);
    f.get(b.data(), Int(b.size()));
    return b;
  }
};

Bool Load(GuiObjs& set, const std::vector<Byte>& b) {
  File f(b.data(), Int(b.size()));
  return set.load(f, Str());
}

class Sets : public ::testing::TestWithParam<UInt> {
 protected:
  void SetUp() override { GUI.desktops.New().activate(); }
  void TearDown() override { GUI.del(); }
};

// Every version: the objects in their containers with their records, the
// child linked to its parent, roots added in table order, lookups by
// name and type ignoring case, the later of two equal names winning.
TEST_P(Sets, WrittenSetsLoadLinkAndFind) {
  Sample s;
  GuiObjs set;
  ASSERT_TRUE(Load(set, s.bytes(GetParam())));
  ASSERT_EQ(set.table.elms(), 8);
  EXPECT_EQ(set.objects(GO_BUTTON), 4);
  EXPECT_EQ(set.objects(GO_TEXT), 2);

  Button* ok = set.find<Button>(u"OK", GO_BUTTON);
  ASSERT_TRUE(ok);
  EXPECT_EQ(U8(ok->text), "OK");
  EXPECT_EQ(U8(ok->_desc), "Press me");
  EXPECT_EQ(ok->mode, ButtonMode::Toggle);
  EXPECT_EQ(ok->type, GO_BUTTON);

  Button& inner = set.get<Button>(u"inner", GO_BUTTON);
  EXPECT_EQ(inner.parent, set.find(u"desk", GO_DESKTOP));
  EXPECT_EQ(inner._rect.min, Vec2(0.25f, -0.5f));
  EXPECT_TRUE(inner._desc.is() == false);  // no description (-1 in version 0)

  EXPECT_EQ(U8(set.get<Button>(u"DUP", GO_BUTTON).text), "second");
  EXPECT_TRUE(set.find(u"Window", GO_TEXT));
  EXPECT_FALSE(set.find(u"window", GO_WINDOW));
  EXPECT_FALSE(set.find(u"window", GO_BUTTON));
  EXPECT_FALSE(set.find(u"nothing", GO_BUTTON));

  GuiImage& picture = set.get<GuiImage>(u"picture", GO_IMAGE);
  EXPECT_TRUE(picture.fit);
  EXPECT_EQ(picture.rectColor.bits(), Color(10, 20, 30, 40).bits());
  EXPECT_EQ(set.get<Text>(u"label", GO_TEXT).autoLine, AutoLine::Words);

  Desktop& d = *GUI.desktop;
  d.addObjs(set);
  std::vector<GuiObj*> roots;
  for (Int i = 0; i < d.childNum(); i++) roots.push_back(d.child(i));
  std::vector<GuiObj*> want = {ok,
                               set.find(u"label", GO_TEXT),
                               set.find(u"desk", GO_DESKTOP),
                               set.object(GO_BUTTON, 2, UInt(-1)),
                               &set.get(u"dup", GO_BUTTON),
                               set.find(u"window", GO_TEXT),
                               &picture};
  EXPECT_EQ(roots, want);
}

INSTANTIATE_TEST_SUITE_P(Versions, Sets, ::testing::Values(0u, 1u, 2u, 3u));

class Damage : public Sets {};

// Loading again replaces the set; a missing file, a file cut inside its
// last object and damaged names or counts leave it empty.
TEST_F(Damage, FailedLoadsLeaveTheSetEmpty) {
  Sample s;
  std::vector<Byte> good = s.bytes(3);
  GuiObjs set;
  ASSERT_TRUE(Load(set, good));
  ASSERT_TRUE(Load(set, good));
  EXPECT_EQ(set.objects(GO_BUTTON), 4);
  EXPECT_EQ(set.table.elms(), 8);

  EXPECT_FALSE(set.load(Str(u"no/such/file.gobj")));
  EXPECT_EQ(set.table.elms(), 0);

  // Version 3 header: magic, version, name count, names, table count, table.
  Int names = Int(set.names.elms());
  ASSERT_TRUE(Load(set, good));
  names = set.names.elms();
  const size_t names_at = 4 + 1 + 4, table_at = names_at + size_t(names) * 2 + 4;
  auto damaged = [&](auto change) {
    std::vector<Byte> b = good;
    change(b);
    return b;
  };
  auto put_int = [](std::vector<Byte>& b, size_t at, Int v) { std::memcpy(&b[at], &v, 4); };
  struct Case {
    const char* what;
    std::vector<Byte> bytes;
  } cases[] = {
      {"cut inside the last object", std::vector<Byte>(good.begin(), good.end() - 1)},
      {"bad magic", damaged([](std::vector<Byte>& b) { b[0] = 'X'; })},
      {"unknown version", damaged([](std::vector<Byte>& b) { b[4] = 4; })},
      {"name count beyond the file", damaged([&](std::vector<Byte>& b) { put_int(b, 5, 0x7fffffff); })},
      {"table count beyond the file", damaged([&](std::vector<Byte>& b) { put_int(b, table_at - 4, 0x10000000); })},
      {"name offset outside the names", damaged([&](std::vector<Byte>& b) { put_int(b, table_at + 16, names); })},
      {"last name without a terminator",
       damaged([&](std::vector<Byte>& b) { b[names_at + size_t(names) * 2 - 2] = 'x'; })},
      {"object of a type without a container",
       damaged([&](std::vector<Byte>& b) { b[table_at + 8 * 20] = GO_SLIDER; })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(Load(set, good));
    EXPECT_FALSE(Load(set, c.bytes));
    EXPECT_EQ(set.table.elms(), 0);
    EXPECT_EQ(set.names.elms(), 0);
    EXPECT_EQ(set.objects(GO_BUTTON), 0);
    GUI.desktop->addObjs(set);
    EXPECT_EQ(GUI.desktop->childNum(), 0);
  }
}

// Fixed name fields of older versions end at their size when the
// terminator is missing, and a version-0 description ends at the text's end.
TEST_F(Damage, FixedFieldsStopAtTheirSize) {
  Button b;
  b.create(u"x");
  File f;
  f.writeMem();
  f.put(UInt(0x4A424F47));
  f.putVarUInt(0);
  const char desc[] = "no end";
  f.put(Int(6));
  f.put(desc, 6);  // no terminator
  f.put(Int(1));
  char name[24];
  std::memset(name, 'n', sizeof(name));
  f.put(name, 24);
  f.putByte(GO_BUTTON), f.putByte(0), f.putByte(0), f.putByte(0);
  f.put(UInt(0)), f.put(UInt(0)), f.put(Int(3));
  f.putByte(GO_BUTTON);
  b.save(f, Str());
  std::vector<Byte> bytes(size_t(f.size()));
  f.pos(0);
  f.get(bytes.data(), Int(bytes.size()));

  GuiObjs set;
  ASSERT_TRUE(Load(set, bytes));
  EXPECT_EQ(U8(set.name(set.table[0])), std::string(24, 'n'));
  EXPECT_EQ(U8(set.get(Str(std::string(24, 'n').c_str()), GO_BUTTON)._desc), "end");

  std::memcpy(&bytes[4 + 1 + 4 + 6 + 4 + 36], "\x06\0\0\0", 4);  // the offset at the text's end
  EXPECT_FALSE(Load(set, bytes));
}

// `get` of a missing object ends the program, in the user's language.
TEST_F(Damage, GetOfAMissingObjectIsFatal) {
  GuiObjs set;
  EXPECT_EXIT(set.get(u"login", GO_BUTTON), testing::ExitedWithCode(255), "Can't find Gui Object \"login\"");
  EXPECT_EXIT(
      {
        AppCore.language = LANG_POLISH;
        set.get(u"login", GO_BUTTON);
      },
      testing::ExitedWithCode(255), "Nie można znaleźć Obiektu Gui \"login\"");
}

// A program's own class for the widgets of one type: a set whose container
// was re-classed before loading builds it for every such widget, and keeps
// it through a damaged file and a second load.
struct TaggedButton : Button {
  Int tag = 77;
};

TEST(SetClasses, ReclassedContainerBuildsTheProgramsClassThroughReloads) {
  Sample sample;
  std::vector<Byte> good = sample.bytes(3), bad(good.begin(), good.begin() + 12);
  GuiObjs set;
  _Memb& buttons = *set.container(GO_BUTTON);
  buttons.replaceClass(sizeof(TaggedButton), Int(buttons.blockElms()), ElmConstruct<TaggedButton>,
                       ElmDestruct<TaggedButton>);
  for (const std::vector<Byte>* file : {&good, &bad, &good}) {
    ASSERT_EQ(Load(set, *file), file == &good);
    for (Int i = 0; i < set.objects(GO_BUTTON); i++) {
      TaggedButton* b = dynamic_cast<TaggedButton*>(set.object(GO_BUTTON, UInt(i), UInt(-1)));
      ASSERT_TRUE(b) << i;
      EXPECT_EQ(b->tag, 77);
    }
  }
  EXPECT_EQ(set.objects(GO_BUTTON), 4);
  EXPECT_EQ(U8(set.get<TaggedButton>(u"ok", GO_BUTTON).text), "OK");
}

} // namespace
