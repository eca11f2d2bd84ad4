// The game windows' common content: GUI object files written from live
// widgets by the GOBJ writer, the fonts rasterised from DejaVu Sans Bold
// (printable ASCII: the windows' own texts), and the widget images drawn
// here. Positions are screen units in each window's client coordinates (y
// up from the client area's top-left corner); the game lays the windows
// out again with its own skin when it loads them.

#include "tools/content/content_windows.h"

#include <cmath>
#include <initializer_list>

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/gui_custom.h"
#include "gui/gui_image.h"
#include "gui/region.h"
#include "gui/slider.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/font/font_writer.h"
#include "tools/gui/gui_objs_writer.h"
#include "tools/gui/gui_writer.h"
#include "tools/text_style/text_style_writer.h"

namespace ZR::ContentTool {

namespace {

using GuiTool::GuiObjsEntry;
using GuiTool::Picture;

/******************************************************************************/
// Widgets into GUI object files

// The popups' one file: a window without a title bar holding the header,
// the message and the two buttons; the error popup shows the header as it
// stands here.
Bool AddPopupFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(-0.6f, 0.25f, 1.2f, 0.5f)).barVisible(false);
  Text header, message;
  MakeText(header, u"Error", At(0.05f, -0.03f, 1.1f, 0.09f));
  MakeText(message, u"", At(0.05f, -0.14f, 1.1f, 0.14f)).autoLine = AutoLine::Words;
  Button left, right;
  MakeButton(left, u"No", At(0.1f, -0.32f, 0.4f, 0.1f));
  MakeButton(right, u"Yes", At(0.7f, -0.32f, 0.4f, 0.1f));
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"header", header, w);
  file.add(u"message", message, w);
  file.add(u"left", left, w);
  file.add(u"right", right, w);
  return file.save(pak, assetIds::popupWindow, error);
}

// The item info window: the item's name, type and category beside its
// icon, an Ok button, and the preview controls of sound items in a region
// of their own: the time and three boxes (play, pause, stop).
Bool AddItemInfoFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(-0.7f, 0.5f, 1.4f, 0.95f), u"Item");
  GuiImage image;
  image.create();
  image.rect(At(0.05f, -0.05f, 0.35f, 0.35f));
  Text title, type, category;
  MakeText(title, u"", At(0.45f, -0.05f, 0.9f, 0.1f));
  MakeText(type, u"", At(0.45f, -0.17f, 0.9f, 0.08f));
  MakeText(category, u"", At(0.45f, -0.27f, 0.9f, 0.08f));
  Region controls;
  controls.create();
  controls.removeSlideBars();
  controls.rect(At(0.05f, -0.45f, 1.25f, 0.2f));
  Text time, labels[3];
  MakeText(time, u"0/0s", At(0.02f, -0.05f, 0.3f, 0.1f));
  CheckBox boxes[3];
  CChar* names[3] = {u"controlPlay", u"controlPause", u"controlStop"};
  CChar* captions[3] = {u"Play", u"Pause", u"Stop"};
  Button ok;
  MakeButton(ok, u"Ok", At(0.5f, -0.7f, 0.35f, 0.12f));
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"image", image, w);
  file.add(u"title", title, w);
  file.add(u"type", type, w);
  file.add(u"category", category, w);
  Int region = file.add(u"controlRegion", controls, w);
  file.add(u"controlText", time, region);
  for (Int i = 0; i < 3; i++) {
    boxes[i].type = GO_CHECKBOX;
    boxes[i]._visible = true;
    boxes[i].rect(At(0.35f + 0.3f * i, -0.05f, 0.08f, 0.08f));
    MakeText(labels[i], captions[i], At(0.45f + 0.3f * i, -0.05f, 0.18f, 0.08f));
    file.add(names[i], boxes[i], region);
    file.add(captions[i], labels[i], region);
  }
  file.add(u"okButton", ok, w);
  return file.save(pak, assetIds::itemInfoWindow, error);
}

// The chat window: the scrolling region of chat lines above the message
// field, the channel button at the field's left.
Bool AddChatFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(0, 0, 1.3f, 0.62f), u"Chat");
  Region region;
  region.create();
  region.rect(At(0.02f, -0.02f, 1.26f, 0.42f));
  TextLine message;
  MakeTextLine(message, At(0.3f, -0.46f, 0.98f, 0.08f));
  Button channel;
  MakeButton(channel, u"Channel", At(0.02f, -0.46f, 0.26f, 0.08f));
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"chatRegion", region, w);
  file.add(u"message", message, w);
  file.add(u"channelButton", channel, w);
  return file.save(pak, assetIds::chatWindow, error);
}

// The group-name window: the name field and the create button.
Bool AddGroupNameFile(PakWriter& pak, Str8& error) {
  return AddNameEntryFile(pak, assetIds::groupNameWindow, u"New group", u"Create", 0.8f, 0.7f, 0.3f, error);
}

// The invitation window: the invitation's text above decline and accept.
Bool AddInvitationFile(PakWriter& pak, Str8& error) {
  Window window;
  window.create(At(-0.5f, 0.25f, 1.0f, 0.45f), u"Invitation");
  Text text;
  MakeText(text, u"", At(0.05f, -0.05f, 0.9f, 0.14f)).autoLine = AutoLine::Words;
  Button decline, accept;
  MakeButton(decline, u"Decline", At(0.1f, -0.22f, 0.35f, 0.1f));
  MakeButton(accept, u"Accept", At(0.55f, -0.22f, 0.35f, 0.1f));
  GuiFile file;
  Int w = file.add(u"window", window);
  file.add(u"text", text, w);
  file.add(u"decline", decline, w);
  file.add(u"accept", accept, w);
  return file.save(pak, assetIds::invitationWindow, error);
}

// The demo windows: the first with a knob (a Slider its owner turns into
// one), a graph (a GuiCustom its owner's set builds as one) and a close
// button; the other two a close button each.
Bool AddDemoWindows(PakWriter& pak, Str8& error) {
  {
    Window window;
    window.create(At(-1.25f, 0.95f, 1.4f, 0.9f), u"Knob and graph");
    Slider knob;
    knob.type = GO_SLIDER;
    knob._visible = true;
    knob.rect(At(0.05f, -0.05f, 0.4f, 0.4f));
    knob.set(0.5f, true);
    GuiCustom graph;
    graph.create();
    graph.rect(At(0.5f, -0.05f, 0.8f, 0.5f));
    Button close;
    MakeButton(close, u"Close", At(0.05f, -0.55f, 0.4f, 0.12f));
    GuiFile file;
    Int w = file.add(u"window", window);
    file.add(u"knob", knob, w);
    file.add(u"graph", graph, w);
    file.add(u"close", close, w);
    if (!file.save(pak, DemoWindows::knobGraph, error)) return false;
  }
  struct Small {
    const UID& id;
    CChar* title;
    Flt x, y;
  } small[] = {{DemoWindows::first, u"First", 0.3f, 0.9f}, {DemoWindows::second, u"Second", 0.45f, 0.6f}};
  for (const Small& s : small) {
    Window window;
    window.create(At(s.x, s.y, 0.8f, 0.45f), s.title);
    Button close;
    MakeButton(close, u"Close", At(0.2f, -0.12f, 0.4f, 0.12f));
    GuiFile file;
    file.add(u"close", close, file.add(u"window", window));
    if (!file.save(pak, s.id, error)) return false;
  }
  return true;
}

/******************************************************************************/
// Fonts

Bool AddFont(PakWriter& pak, const UID& id, Str8& error) {
  FontTool::RasterOptions options;
  options.ranges.New() = FontTool::CharRange{u' ', u'~'};
  FontTool::FontDesc font;
  return FontTool::Rasterize(WindowFontTtf, options, font, error) &&
         AddEntry(pak, IdPath(id), FontTool::FontBytes(font, 5), error);
}

/******************************************************************************/
// Widget images

// A disc filling a square picture, its edge smoothed over one pixel:
// inside `from` pixels of the centre it is `core` (clear with a zero
// alpha), beyond it `c`.
Picture Disc(Int size, const Color& c, Flt from = 0, const Color& core = Color(0, 0, 0, 0)) {
  Picture p(size, size, Color(c.r, c.g, c.b, 0));
  Flt centre = size * 0.5f, r = centre - 1;
  for (Int y = 0; y < size; y++)
    for (Int x = 0; x < size; x++) {
      Flt d = std::hypot(x + 0.5f - centre, y + 0.5f - centre);
      Flt cover = Min(Max(r - d + 0.5f, 0.0f), 1.0f);
      const Color& k = d < from ? core : c;
      p.at(x, y) = k.a ? Color(k.r, k.g, k.b, Byte(std::lround(k.a * cover))) : Color(c.r, c.g, c.b, 0);
    }
  return p;
}

} // namespace

// The chat lines' style: one line 0.05 high, hanging from the top-left
// corner of its row (the colours come from each line's spans).
Bool AddChatStyle(PakWriter& pak, Str8& error) {
  TextStyleParams chat;
  chat.size = Vec2(0.05f, 0.05f);
  chat.align = Vec2(1, -1);
  chat.color = Color(43, 36, 42, 255);
  return AddEntry(pak, IdPath(assetIds::chatStyle), TextStyleBytes(chat, Str(u"Gui/Default.font"), 4), error);
}

Bool AddWindowContent(PakWriter& pak, Str8& error) {
  Picture knob_face = Disc(64, Color(120, 126, 140, 255), 27, Color(45, 48, 56, 255));  // a light rim round a dark face
  return AddPopupFile(pak, error) && AddItemInfoFile(pak, error) && AddDemoWindows(pak, error) &&
         AddChatFile(pak, error) && AddGroupNameFile(pak, error) && AddInvitationFile(pak, error) &&
         AddChatStyle(pak, error) &&
         AddFont(pak, assetIds::menuButtonFont, error) && AddFont(pak, assetIds::noticeFont, error) &&
         AddPicture(pak, assetIds::knobBackground, knob_face, error) &&
         AddPicture(pak, assetIds::knobPointer, Disc(16, Color(250, 250, 250, 255)), error) &&
         AddPicture(pak, assetIds::knobDotLit, Disc(16, Color(255, 170, 40, 255)), error) &&
         AddPicture(pak, assetIds::knobDotUnlit, Disc(16, Color(70, 70, 78, 255)), error) &&
         AddPicture(pak, assetIds::graphPoint, Disc(16, Color(255, 60, 60, 255), 4), error);  // a ring
}

} // namespace ZR::ContentTool
