#include "game/windows/controls_window.h"

#include "core/global_order.h"
#include "core/mem_c.h"
#include "game/windows/menu_button.h"
#include "game/windows/world_screen_assets.h"
#include "graphics/display.h"
#include "gui/gui.h"
#include "renderer/text_style.h"

using namespace ZR;

namespace gui {

controlsWindowClass controlsWindow ZR_GLOBAL(WorldScreenWindows);

const controlRow Controls[] = {
    {u"walk forward, back", u"W, S (or hold both mouse buttons to walk forward)"},
    {u"step left, right; dodge", u"A, D; double-tap A or D"},
    {u"turn left, right", u"Q, E"},
    {u"look around (the avatar turns)", u"hold the right mouse button and move the mouse"},
    {u"swing the camera round the avatar", u"drag with the left mouse button over the world"},
    {u"zoom the camera", u"mouse wheel (behind-the-avatar camera)"},
    {u"first-person camera; camera behind the avatar", u"F5; F6"},
    {u"jump; crouch; walk slowly", u"Space; Left Shift; hold Left Ctrl"},
    {u"chat", u"Enter opens the chat line, Enter sends, Escape leaves it"},
    {u"whisper; chat commands",
     u"@name text; / then local, global, a group's name, invite, kick, leave, wave, bow, cheer, dance, fly ..."},
    {u"explore mode; create mode (the build menu)", u"F1; F2"},
    {u"build", u"in create mode, drag an icon from the build menu into the world"},
    {u"move, lift, rotate, tilt a held item", u"hold R, T, F or G (the building tool); Left Ctrl turns snapping off"},
    {u"delete the selected item", u"Delete (create mode)"},
    {u"collect a blueprint; talk to a character", u"double-click it when near (2 units; 3 for a character)"},
    {u"world map (from level 5)", u"M, or double-click a portal; Escape or the right button closes"},
    {u"menu", u"Escape (it first closes the newest popup or window)"},
    {u"screenshot; hide the interface", u"F9 (a BMP in Screenshots/ beside the program); F12"},
    {u"full screen or window", u"F11"},
    {u"put the heads-up display back in place", u"Left Ctrl+F4"},
    {u"the hours run fast", u"hold F8"},
    {u"quit", u"Left Alt+F4, or \"Exit Game\" in the menu"},
};
const Int ControlCount = Int(Elms(Controls));

void controlsWindowClass::create() {
  if (!GUI.desktop) return;
  own.create(Rect(0, -1, 1, 0), u"Controls");
  own.flag = 0;  // neither moved nor resized
  own.order(10);  // above the game's windows, with the menu's other pages
  window = &own;
  // The smallest style of the game's (the achievements' comments): the
  // whole table stands on a screen two units high, 4:3 included.
  TextStylePtr style = HeldAsset<TextStylePtr>(TextStyles, assetIds::achievementCommentStyle);
  for (const controlRow& row : Controls)
    for (const char16_t* text : {row.to, row.press}) {
      Text& t = texts.New();
      t.create(text, style);
      t.autoLine = AutoLine::Words;
      own.add(t);
    }
  GUI.desktop->add(own);
  own.hide();
}

void controlsWindowClass::release() {
  texts.del();
  own.del();
  window = nullptr;
}

// Two columns, what to do on the left, what to press on the right; each
// row as tall as its longer side wraps to. The split between the columns
// is the one of a few tried (from a quarter to half of the width) that
// gives the shortest table. The window takes its size first: a window that
// changes size moves its children with its edges.
void controlsWindowClass::layout() {
  if (!window) return;
  Flt w = Display.w(), h = Display.h();
  Flt left = parts::menuButton::ColumnRight - w + Margin, right = w - Margin;
  Flt width = Min(right - left, MaxWidth);
  Vec2 frame(own._rect.w() - own.clientSize().x, own._rect.h() - own.clientSize().y);  // the frame and bar
  Flt client = width - frame.x, room = client - 3 * Inset;
  const TextStyle* style = texts.elms() ? texts[0].textStyle() : nullptr;
  auto rowsFor = [&](Flt to_w, Memc<Flt>& heights) {
    heights.clear();
    Flt total = 0;
    for (Int i = 0; i + 1 < texts.elms(); i += 2) {
      Flt rows = 0.05f;
      if (style) {
        Int a = style->textLines(texts[i].text(), to_w, texts[i].autoLine);
        Int b = style->textLines(texts[i + 1].text(), room - to_w, texts[i + 1].autoLine);
        rows = Max(a, b) * style->size.y * style->lineSpacing;
      }
      heights.New() = rows;
      total += rows + (i ? RowGap : 0);
    }
    return total;
  };
  Memc<Flt> heights;
  Flt to_w = room * 0.4f, best = -1;
  for (Flt part = 0.25f; part <= 0.5001f; part += 0.025f) {
    Flt total = rowsFor(room * part, heights);
    if (best < 0 || total < best - 0.0001f) best = total, to_w = room * part;
  }
  Flt total = rowsFor(to_w, heights) + 2 * Inset;
  Flt height = frame.y + total, top = Min(h - Margin, height / 2);
  own.rect(Rect(right - width, top - height, right, top));
  Flt y = -Inset, press_x = 2 * Inset + to_w;
  for (Int i = 0; i + 1 < texts.elms(); i += 2) {
    Flt rows = heights[i / 2];
    texts[i].rect(Rect(Inset, y - rows, Inset + to_w, y));
    texts[i + 1].rect(Rect(press_x, y - rows, client - Inset, y));
    y -= rows + RowGap;
  }
}

void controlsWindowClass::show() {
  if (!window) return;
  layout();
  own.fadeIn();
  own.toFront();
}

} // namespace gui
