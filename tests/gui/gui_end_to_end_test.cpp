// As a new user meets the GUI: a set written by our tool (a button, a
// label and a picture) loaded from its file onto the desktop, the mouse
// moved over the button and pressed through SDL events. The button shows
// its pushed look while held, its function runs after the update, and its
// tooltip shows once the pointer rested 0.3 s of driven time.

#include <gtest/gtest.h>

#include <filesystem>

#include "core/file.h"
#include "core/uid.h"
#include "gui/button.h"
#include "gui/gui_image.h"
#include "gui/gui_objs.h"
#include "gui/text.h"
#include "gui_harness.h"
#include "tools/gui/gui_objs_writer.h"

using namespace ZR;
using namespace ZR::GuiTest;
using namespace ZR::GuiTool;

namespace {

Int Played = 0;
Bool PlayedInsideTheTree = false;

class EndToEnd : public Harness {
 protected:
  // The set's file, written from live widgets. The picture names its image
  // by id, as the newest records do: the data set's close image under an
  // id's file name.
  void writeSet() {
    UID id(11, 22, 33, 44);
    std::filesystem::copy_file("Gui/close.gfx", Str8(id.asFileName())());
    ImagePtr image;
    image.require(id.asFileName());
    Button play;
    play.create(u"Play").desc(u"Starts the tune");
    play.rect(pxRect(40, 40, 168, 88));
    Text title;
    title.create(u"Sound balls");
    title.rect(pxRect(40, 8, 216, 36));
    GuiImage picture;
    picture.create(image);
    picture.rect(pxRect(176, 40, 224, 88));
    Memc<GuiObjsEntry> entries;
    GuiObj* objs[] = {&play, &title, &picture};
    CChar* names[] = {u"play", u"title", u"picture"};
    for (Int i = 0; i < 3; i++) {
      GuiObjsEntry& e = entries.New();
      e.name = names[i], e.obj = objs[i];
    }
    File f;
    ASSERT_TRUE(f.writeTry(u"window.gobj"));
    WriteGuiObjs(f, entries);
    ASSERT_TRUE(f.flush() && f.ok());
  }
  // The panel colour a button state draws, with the mouse highlight of lit.
  static Color StateColor(const Color& panel, const Color& state, Flt lit) {
    return ColorAdd(ColorMul(panel, state), ColorMulRGB(GUI.skin->mouseHighlightColor, lit));
  }
};

TEST_F(EndToEnd, ButtonClick) {
  writeSet();
  GuiObjs set;
  ASSERT_TRUE(set.load(Str(u"window.gobj")));
  GUI.desktop->addObjs(set);
  Button& play = set.get<Button>(u"play", GO_BUTTON);
  play.func([](Ptr) {
    Played++;
    PlayedInsideTheTree = GUI.desktop->children.changed;  // never called from inside the walk
  });
  ASSERT_TRUE(set.get<GuiImage>(u"picture", GO_IMAGE).image);
  Played = 0;

  const GuiSkin::Button& look = GUI.skin->button;
  namespace C = GuiDataColor;
  move(60, 60);
  frame();
  EXPECT_TRUE(Near(at(48, 80), StateColor(C::ButtonNormal, look.normalColor, 1), 3));
  button(true, 60, 60);
  frame();
  EXPECT_TRUE(play.on);
  EXPECT_TRUE(Near(at(48, 80), StateColor(C::ButtonPushed, look.pushedColor, 1), 3));
  EXPECT_EQ(Played, 0);
  button(false, 60, 60);
  frame();
  EXPECT_EQ(Played, 1);
  EXPECT_FALSE(PlayedInsideTheTree);
  EXPECT_FALSE(play.on);

  // The pointer rests (60 Hz frames of driven time): no tooltip before
  // 0.3 s, then the tooltip panel below the pointer.
  const Int tip_x = 70, tip_y = 60 + 32 + 10;
  while (Time.appTime() - GUI.descTime < 0.28f) frame();
  EXPECT_FALSE(Near(at(tip_x, tip_y), C::Desc, 30));
  frame(), frame();
  EXPECT_GE(Time.appTime() - GUI.descTime, 0.3f);
  EXPECT_TRUE(Near(at(tip_x, tip_y), C::Desc, 30));
  save("ButtonClick");
}

} // namespace
