// The login screen's account windows as GUI object files: a Window
// "window" each, with its text lines (the password lines written in
// password mode), buttons and texts under the names the game looks up.
// Positions are client coordinates (y up from the top-left corner).

#include "core/file.h"
#include "game/client/asset_ids.h"
#include "gui/button.h"
#include "gui/check_box.h"
#include "gui/combo_box.h"
#include "gui/gui_image.h"
#include "gui/progress.h"
#include "gui/slider.h"
#include "gui/text.h"
#include "gui/text_line.h"
#include "gui/viewport.h"
#include "gui/window.h"
#include "tools/content/content.h"
#include "tools/content/content_gui_file.h"
#include "tools/content/content_windows.h"
#include "tools/file_bytes.h"
#include "tools/gui/gui_objs_writer.h"
#include "tools/gui/gui_style.h"
#include "tools/material/material_writer.h"

namespace ZR::ContentTool {

namespace {

// The highest top a window of the login and avatar creation screens may
// have: the band above it holds the game's logo.
constexpr Flt LoginTop = 0.7f;

// One window's widgets, kept alive until the file is written.
struct LoginFile : GuiFile {
  Window window;
  Memx<TextLine> lines;
  Memx<Button> buttons;
  Memx<Text> texts;
  Memx<CheckBox> boxes;
  Memx<ComboBox> combos;
  Memx<Slider> sliders;
  Flt y = -0.05f;  // the next row's top
  // The caption column's width and where the controls begin: a caption is
  // centred in its column, so a long one needs a wide column to stay
  // inside the window.
  Flt captionW = 0.45f, controlX = 0.55f, lineW = 0.8f;

  Flt bottom = 0;   // the lowest widget's bottom edge

  LoginFile(const Rect& r, CChar* title) {
    window.create(r, title);
    GuiFile::add(u"window", window, -1);
  }
  void wide() { captionW = 0.65f, controlX = 0.75f, lineW = 0.7f; }
  void add(const Str& name, const GuiObj& obj, Int parent = 0) {
    GuiFile::add(name, obj, parent);
    bottom = Min(bottom, obj._rect.min.y);
  }
  // The window as tall as its rows and a margin under the last: its top
  // stays where it was placed.
  Bool save(PakWriter& pak, const UID& id, Str8& error) {
    Rect r = window._rect;
    r.min.y = r.max.y - GuiTool::GuiStyle::WindowHeight(-bottom, window.bar);
    window.rect(r);
    return GuiFile::save(pak, id, error);
  }
  // A caption on the left and a text line on the right, one row.
  void line(CChar* name, CChar* caption, Bool password = false) {
    Text& t = texts.New();
    t.create(caption);
    t.rect(At(0.05f, y, captionW, 0.08f));
    add(Str(name) + u"Caption", t);
    TextLine& l = lines.New();
    l.type = GO_TEXTLINE;  // create() would load the reset button's image, which needs the GUI data
    l._visible = true;
    l.edit.password = password;
    l.rect(At(controlX, y, lineW, 0.08f));
    add(name, l);
    y -= 0.11f;
  }
  // A caption and, on the right, a control made by make and placed here.
  template <typename T> T& control(Memx<T>& list, CChar* name, CChar* caption, Flt width, Flt height = 0.08f) {
    Text& t = texts.New();
    t.create(caption);
    t.rect(At(0.05f, y, captionW, 0.08f));
    add(Str(name) + u"Caption", t);
    T& c = list.New();
    c.rect(At(controlX, y, width, height));
    add(name, c);
    y -= 0.11f;
    return c;
  }
  void checkBox(CChar* name, CChar* caption) {
    CheckBox& box = control(boxes, name, caption, 0.08f);
    box.type = GO_CHECKBOX;
    box._visible = true;
  }
  void slider(CChar* name, CChar* caption) {
    Slider& s = control(sliders, name, caption, 0.65f, 0.06f);
    s.type = GO_SLIDER;
    s._visible = true;
  }
  void comboBox(CChar* name, CChar* caption) {
    ComboBox& box = control(combos, name, caption, 0.65f);
    Rect r = box._rect;
    box.create();  // an empty box makes its button at the default size: placed again after
    box.rect(r);
  }
  void button(CChar* name, CChar* caption, Flt x) {
    Button& b = buttons.New();
    b.create(caption);
    b.rect(At(x, y, 0.4f, 0.1f));
    add(name, b);
  }
  void text(CChar* name, CChar* content) {
    Text& t = texts.New();
    t.create(content);
    t.rect(At(0.05f, y, 1.3f, 0.07f));
    add(name, t);
    y -= 0.08f;
  }
};

// The login window: its lines narrower than the other forms', so that on
// a 4:3 screen it stands right of the screen's middle, clear of the right
// edge, its frame's shadow included.
Bool AddLogin(PakWriter& pak, Str8& error) {
  LoginFile file(At(-0.4f, 0.2f, 1.25f, 0.55f), u"Login");
  file.lineW = 0.65f;
  file.line(u"textlineLogin", u"Name");
  file.line(u"textlinePassword", u"Password", true);
  CheckBox& box = file.boxes.New();
  box.type = GO_CHECKBOX;
  box._visible = true;
  box.rect(At(0.55f, file.y, 0.08f, 0.08f));
  file.add(u"checkboxRemember", box);
  Text& remember = file.texts.New();
  remember.create(u"Remember me");
  remember.rect(At(0.65f, file.y, 0.5f, 0.08f));
  file.add(u"rememberCaption", remember);
  file.y -= 0.12f;
  file.button(u"buttonLogin", u"Login", 0.5f);
  return file.save(pak, assetIds::loginWindow, error);
}

Bool AddRegister(PakWriter& pak, Str8& error) {
  LoginFile file(At(-0.2f, 0.4f, 1.5f, 0.7f), u"Create account");
  file.wide();
  file.line(u"createLogin", u"Login");
  file.line(u"createEmail", u"E-mail");
  file.line(u"createPassword1", u"Password", true);
  file.line(u"createPassword2", u"Repeat password", true);
  file.button(u"buttonClear", u"Clear", 0.1f);
  file.button(u"buttonRegister", u"Register", 0.8f);
  return file.save(pak, assetIds::registerWindow, error);
}

Bool AddChangePassword(PakWriter& pak, Str8& error) {
  LoginFile file(At(-0.2f, 0.4f, 1.5f, 0.7f), u"Change password");
  file.wide();
  file.line(u"login", u"Login");
  file.line(u"oldPW", u"Current password", true);
  file.line(u"password1", u"New password", true);
  file.line(u"password2", u"Repeat password", true);
  file.button(u"buttonChange", u"Change", 0.5f);
  return file.save(pak, assetIds::changePasswordWindow, error);
}

Bool AddRecover(PakWriter& pak, Str8& error) {
  LoginFile file(At(-0.2f, 0.6f, 1.5f, 1.25f), u"Recover password");
  file.wide();
  file.line(u"mail", u"E-mail");
  file.button(u"recover", u"Send code", 0.5f);
  file.y -= 0.13f;
  file.text(u"text1", u"A security code was sent to your e-mail.");
  file.text(u"text2", u"Enter it with your login");
  file.text(u"text3", u"and a new password");
  file.text(u"text4", u"(8 to 16 characters, a digit and a capital).");
  file.line(u"code", u"Security code");
  file.line(u"login", u"Login");
  file.line(u"pw1", u"New password", true);
  file.line(u"pw2", u"Repeat password", true);
  file.button(u"change", u"Change", 0.5f);
  return file.save(pak, assetIds::recoverWindow, error);
}

// The loading window: the text and bar above the image, the tip below.
Bool AddLoading(PakWriter& pak, Str8& error) {
  LoginFile file(At(-1.0f, 0.7f, 2.0f, 1.4f), u"");
  file.window.barVisible(false);
  Text& text = file.texts.New();
  text.create(u"Loading at 0%");
  text.rect(At(0.1f, -0.05f, 1.8f, 0.1f));
  file.add(u"loadingText", text);
  Progress bar;
  bar.type = GO_PROGRESS;
  bar._visible = true;
  bar.rect(At(0.1f, -0.18f, 1.8f, 0.08f));
  file.add(u"Progress", bar);
  GuiImage image;
  image.create();
  image.rect(At(0.5f, -0.32f, 1.0f, 0.75f));
  file.add(u"image", image);
  Text& tip = file.texts.New();
  tip.create(u"");
  tip.rect(At(0.1f, -1.15f, 1.8f, 0.22f));
  tip.autoLine = AutoLine::Words;
  file.add(u"tip", tip);
  return file.save(pak, assetIds::loadingWindow, error);
}

// The option windows: a control per row, the buttons below.
Bool AddAudioOptions(PakWriter& pak, Str8& error) {
  LoginFile file(At(-0.2f, 0.5f, 1.5f, 0.85f), u"Audio options");
  file.wide();
  file.comboBox(u"driver", u"Sound system");
  file.comboBox(u"output", u"Output");
  file.comboBox(u"setup", u"Speakers");
  file.slider(u"volume", u"Volume");
  file.checkBox(u"audit", u"Audit");
  file.y -= 0.04f;
  file.button(u"ok", u"OK", 0.05f);
  file.button(u"apply", u"Apply", 0.55f);
  file.button(u"cancel", u"Cancel", 1.05f);
  return file.save(pak, assetIds::audioOptions, error);
}

Bool AddVideoOptions(PakWriter& pak, Str8& error) {
  LoginFile file(At(-0.2f, LoginTop, 1.5f, 1.45f), u"Video options");
  file.wide();
  file.checkBox(u"fullscreen", u"Full screen");
  file.comboBox(u"resolution", u"Resolution");
  file.slider(u"brightness", u"Brightness");
  file.slider(u"contrast", u"Contrast");
  file.checkBox(u"shadows", u"Shadows");
  file.slider(u"bloom", u"Bloom");
  file.slider(u"detail", u"Detail");
  file.checkBox(u"invert", u"Invert mouse");
  file.checkBox(u"render", u"Deferred rendering");
  file.checkBox(u"headBob", u"Head bob");
  file.checkBox(u"demoMode", u"Demo mode");
  file.text(u"profile", u"");  // how the settings were chosen, filled by the window
  return file.save(pak, assetIds::videoOptions, error);
}

// The avatar creation window: the preview on the left, the name, the two
// sliders and the create button on the right.
Bool AddAvatarCreation(PakWriter& pak, Str8& error) {
  LoginFile file(At(-1.2f, LoginTop, 2.4f, 1.5f), u"Create your avatar");
  Viewport view;
  view.type = GO_VIEWPORT;
  view._visible = true;
  view.fov = 1.4f;  // the avatar whole at its largest, one unit away
  view.from = 0.05f;
  view.range = 50;
  view.rect(At(0.05f, -0.05f, 1.2f, 1.3f));
  file.add(u"view", view);
  file.controlX = 1.35f;
  auto row = [&](CChar* caption) {
    Text& t = file.texts.New();
    t.create(caption);
    t.rect(At(1.35f, file.y, 0.95f, 0.08f));
    file.add(Str(u"caption") + file.texts.elms(), t);
    file.y -= 0.1f;
  };
  row(u"Name");
  // The name's line alone: a caption column would put an empty text under
  // the preview.
  TextLine& name = file.lines.New();
  name.type = GO_TEXTLINE;
  name._visible = true;
  name.rect(At(file.controlX, file.y, file.lineW, 0.08f));
  file.add(u"name", name);
  file.y -= 0.11f;
  row(u"Colour");
  Slider& colour = file.sliders.New();
  colour.type = GO_SLIDER;
  colour._visible = true;
  colour.rect(At(1.4f, file.y, 0.85f, 0.06f));
  file.add(u"colour", colour);
  file.y -= 0.12f;
  row(u"Size");
  Slider& size = file.sliders.New();
  size.type = GO_SLIDER;
  size._visible = true;
  size.rect(At(1.4f, file.y, 0.85f, 0.06f));
  file.add(u"size", size);
  file.y -= 0.2f;
  file.button(u"create", u"Create", 1.6f);
  return file.save(pak, assetIds::avatarCreationWindow, error);
}

// The preview room's walls: a light grey the circling light shades.
Bool AddRoomMaterial(PakWriter& pak, Str8& error) {
  MaterialSource m;
  m.color = Vec4(0.75f, 0.72f, 0.7f, 1);
  return AddEntry(pak, IdPath(assetIds::avatarRoomMaterial), MaterialFile(m), error);
}

} // namespace

Bool AddLoginContent(PakWriter& pak, Str8& error) {
  return AddLogin(pak, error) && AddRegister(pak, error) && AddChangePassword(pak, error) && AddRecover(pak, error) &&
         AddLoading(pak, error) && AddAudioOptions(pak, error) && AddVideoOptions(pak, error) &&
         AddAvatarCreation(pak, error) && AddRoomMaterial(pak, error);
}

} // namespace ZR::ContentTool
