#pragma once
// The records of a GUI skin: four general colours, the default font and
// text style, and one record per widget kind naming the panel images,
// panels, images and text styles that kind draws with, with its colours and
// proportions (fractions of the widget's height unless said otherwise).
//
// The records are written once, over a set of reference types `R`: the
// skin itself holds counted references (`GuiSkin`), while a skin's file
// description holds the names (`GuiSkinSource`, what the skin reader gives
// and the skin writer takes). Both have the same defaults, and one visit
// (`VisitGuiSkin`) walks the fields in the order of the "GSKN" file, for
// the reader and the writer alike.

#include <initializer_list>

#include "core/str.h"
#include "math/color.h"

namespace ZR {

template <class R> struct GuiSkinT {
  using PanelImageRef = typename R::PanelImage;
  using PanelRef = typename R::Panel;
  using ImageRef = typename R::Image;
  using FontRef = typename R::Font;
  using TextStyleRef = typename R::TextStyle;

  // The look of one kind of button (a button's skin kind picks the record).
  struct Button {
    Color normalColor{255, 255, 255, 255};
    Color pushedColor{192, 192, 192, 255};
    Color disabledColor{255, 255, 255, 127};
    Color pushedDisabledColor{192, 192, 192, 127};
    Flt textSize = 0.85f;     // text height
    Flt textPadding = 0.15f;  // horizontal text inset
    PanelImageRef normal, pushed, disabled, pushedDisabled;
    TextStyleRef textStyle;
    void reset() { *this = Button(); }
  };
  // A button with an image inside (its aspect kept).
  struct ButtonImage : Button {
    ImageRef image;
    Color imageColor{255, 255, 255, 255};
    void reset() { *this = ButtonImage(); }
  };
  struct CheckBox {
    Color normalColor{255, 255, 255, 255};
    Color disabledColor{255, 255, 255, 127};
    PanelImageRef off, on, multi;  // the off, on and mixed states
    void reset() { *this = CheckBox(); }
  };
  struct Menu {
    Color normalColor{255, 255, 255, 255};  // of the background
    Color checkColor{255, 255, 255, 255};
    Color subMenuColor{255, 255, 255, 255};
    Flt margin = 0.01f;
    PanelRef normal;           // background
    ImageRef check, subMenu;   // the "on" mark, the mark of an element that opens a sub-menu
    void reset() { *this = Menu(); }
  };
  // The tooltip and the input-method window.
  struct TextPanel {
    Color color{255, 255, 255, 255};
    Flt margin = 0.01f;  // between the text and the panel edge, screen units
    PanelRef panel;
    TextStyleRef textStyle;
    void reset() { *this = TextPanel(); }
  };
  struct List {
    Color cursorColor{0, 108, 255, 56};
    Color highlightColor{0, 108, 255, 29};
    Color selectionColor{0, 108, 255, 56};
    PanelImageRef cursor, highlight, selection;  // behind the cursor row, the row under the mouse, selected rows
    TextStyleRef textStyle;
    Button column;  // column headers
    void reset() { *this = List(); }
  };
  struct MenuBar {
    Color backgroundColor{255, 255, 255, 255};
    Color highlightColor{0, 108, 255, 64};
    Flt height = 0.055f;  // screen units
    Flt textSize = 0.9f;  // of the bar's height
    Flt spacing = 0.8f;   // of the bar's height, added to each element's text width
    PanelImageRef background, highlight;
    TextStyleRef textStyle;
    void reset() { *this = MenuBar(); }
  };
  struct Progress {
    Bool partial = false;  // the progress image cut to the value, not squeezed
    Color backgroundColor{255, 255, 255, 255};
    Color progressColor{255, 255, 255, 255};
    Flt textSize = 0.8f;
    PanelImageRef background, progress;
    TextStyleRef textStyle;  // of the percentage
    void reset() { *this = Progress(); }
  };
  struct Region {
    Color normalColor{255, 255, 255, 255};
    PanelRef normal;     // background
    ButtonImage corner;  // between the two slide bars
    void reset() { *this = Region(); }
  };
  struct SlideBar {
    Color backgroundColor{255, 255, 255, 255};
    PanelImageRef background;
    ButtonImage decrease, center, increase;  // center is the handle
    void reset() { *this = SlideBar(); }
  };
  struct Slider {
    Bool partial = false;
    Color backgroundColor{255, 255, 255, 255};
    Color progressColor{255, 255, 255, 255};
    Color sliderColor{255, 255, 255, 255};
    Flt backgroundShrink = 0;
    PanelImageRef background, progress, slider;
    void reset() { *this = Slider(); }
  };
  // Button skin kinds 7 to 16 (kind - 7 indexes `button`): the first,
  // middle and last tab of a row, the top, middle and bottom tab of a
  // column, and four records Tabs never assign by themselves.
  struct Tab {
    Button button[10];
    void reset() { *this = Tab(); }
  };
  struct TextLine {
    Color panelColor{255, 255, 255, 255};
    Color textColor{255, 255, 255, 255};
    Color disabledPanelColor{255, 255, 255, 127};
    Color disabledTextColor{255, 255, 255, 127};
    Color borderColor{0, 0, 0, 112};  // an outline, drawn when not fully transparent
    PanelImageRef normal, disabled;
    TextStyleRef textStyle;
    ImageRef emptyImage;  // at the left of an empty, unfocused line that asks for it
    void reset() { *this = TextLine(); }
  };
  struct Window {
    Color normalColor{255, 255, 255, 255};
    Color activeColor{255, 255, 255, 255};
    Flt textSize = 0.87f;    // of the title
    Flt textPadding = 0.15f;
    PanelRef normal, active, normalNoBar, activeNoBar;  // with and without the title bar
    TextStyleRef normalText, activeText;
    ButtonImage barButton1, barButton2, close;  // button skin kinds 17, 18, 19
    void reset() { *this = Window(); }
  };

  Color baseColor{128, 128, 128, 255};          // kept; no widget reads it
  Color borderColor{0, 0, 0, 112};              // the outline a new image widget takes
  Color mouseHighlightColor{20, 20, 20, 86};    // rgb added, scaled by a widget's highlight
  Color keyboardHighlightColor{0, 157, 229, 255};
  FontRef font;             // of text styles that have none
  TextStyleRef textStyle;   // the default text style
  Button button;
  CheckBox checkBox;
  Menu menu;
  ButtonImage comboBox;
  TextPanel desc;  // tooltips
  TextPanel imm;   // input-method composition and candidates
  List list;
  MenuBar menuBar;
  Progress progress;
  Region region;
  SlideBar slideBar;
  Slider slider;
  Tab tab;
  TextStyleRef text;  // of text widgets without a style of their own
  TextLine textLine;
  Window window;
};

/******************************************************************************/
// The "GSKN" file, as one walk over the fields for any visitor V:
//   Bool version(UInt& v, UInt newest)  a version; false when it is not read
//   void color(Color&), flt(Flt&), flag(Bool&)  (a byte)
//   void asset(Ref&)  a reference by asset tag and name
//   void id(Ref&)     a reference by compact id (textLine version 1)
// Every section and every embedded button record begins with its own
// version; all are 0 but textLine's, which may be 1. The walk stops at the
// first version it does not read.

namespace GuiSkinFile {

template <class V, class B> Bool Button(V& v, B& b) {
  UInt ver;
  if (!v.version(ver, 0)) return false;
  v.color(b.normalColor), v.color(b.pushedColor), v.color(b.disabledColor), v.color(b.pushedDisabledColor);
  v.flt(b.textSize), v.flt(b.textPadding);
  v.asset(b.normal), v.asset(b.pushed), v.asset(b.disabled), v.asset(b.pushedDisabled);
  v.asset(b.textStyle);
  return true;
}

template <class V, class B> Bool ButtonImage(V& v, B& b) {
  UInt ver;
  if (!v.version(ver, 0) || !Button(v, b)) return false;
  v.color(b.imageColor);
  v.asset(b.image);
  return true;
}

template <class V, class S> Bool Sections(V& v, S& s) {
  UInt ver;
  // button, checkBox, comboBox
  if (!v.version(ver, 0) || !Button(v, s.button)) return false;
  if (!v.version(ver, 0)) return false;
  v.color(s.checkBox.normalColor), v.color(s.checkBox.disabledColor);
  v.asset(s.checkBox.off), v.asset(s.checkBox.on), v.asset(s.checkBox.multi);
  if (!v.version(ver, 0) || !ButtonImage(v, s.comboBox)) return false;
  // desc, imm
  for (auto* t : {&s.desc, &s.imm}) {
    if (!v.version(ver, 0)) return false;
    v.color(t->color), v.flt(t->margin), v.asset(t->textStyle), v.asset(t->panel);
  }
  // list
  if (!v.version(ver, 0)) return false;
  v.color(s.list.cursorColor), v.color(s.list.highlightColor), v.color(s.list.selectionColor);
  v.asset(s.list.cursor), v.asset(s.list.highlight), v.asset(s.list.selection), v.asset(s.list.textStyle);
  if (!Button(v, s.list.column)) return false;
  // menu
  if (!v.version(ver, 0)) return false;
  v.color(s.menu.normalColor), v.color(s.menu.checkColor), v.color(s.menu.subMenuColor), v.flt(s.menu.margin);
  v.asset(s.menu.normal), v.asset(s.menu.check), v.asset(s.menu.subMenu);
  // menuBar
  if (!v.version(ver, 0)) return false;
  v.color(s.menuBar.backgroundColor), v.color(s.menuBar.highlightColor);
  v.flt(s.menuBar.height), v.flt(s.menuBar.textSize), v.flt(s.menuBar.spacing);
  v.asset(s.menuBar.background), v.asset(s.menuBar.highlight), v.asset(s.menuBar.textStyle);
  // progress
  if (!v.version(ver, 0)) return false;
  v.flag(s.progress.partial), v.color(s.progress.backgroundColor), v.color(s.progress.progressColor);
  v.flt(s.progress.textSize);
  v.asset(s.progress.background), v.asset(s.progress.progress), v.asset(s.progress.textStyle);
  // region
  if (!v.version(ver, 0)) return false;
  v.color(s.region.normalColor), v.asset(s.region.normal);
  if (!ButtonImage(v, s.region.corner)) return false;
  // slideBar
  if (!v.version(ver, 0)) return false;
  v.color(s.slideBar.backgroundColor), v.asset(s.slideBar.background);
  if (!ButtonImage(v, s.slideBar.decrease) || !ButtonImage(v, s.slideBar.center) ||
      !ButtonImage(v, s.slideBar.increase))
    return false;
  // slider
  if (!v.version(ver, 0)) return false;
  v.flag(s.slider.partial), v.color(s.slider.backgroundColor), v.color(s.slider.progressColor);
  v.color(s.slider.sliderColor), v.flt(s.slider.backgroundShrink);
  v.asset(s.slider.background), v.asset(s.slider.progress), v.asset(s.slider.slider);
  // tab
  if (!v.version(ver, 0)) return false;
  for (auto& b : s.tab.button)
    if (!Button(v, b)) return false;
  // text
  if (!v.version(ver, 0)) return false;
  v.asset(s.text);
  // textLine: version 0 stores one colour for the panel and the text of
  // each state; version 1 stores both and names its assets by id.
  auto& t = s.textLine;
  if (!v.version(ver, 1)) return false;
  if (ver == 0) {
    v.color(t.panelColor), v.color(t.disabledPanelColor), v.color(t.borderColor);
    t.textColor = t.panelColor, t.disabledTextColor = t.disabledPanelColor;
    v.asset(t.normal), v.asset(t.disabled), v.asset(t.textStyle), v.asset(t.emptyImage);
  } else {
    v.color(t.panelColor), v.color(t.textColor), v.color(t.disabledPanelColor), v.color(t.disabledTextColor);
    v.color(t.borderColor);
    v.id(t.normal), v.id(t.disabled), v.id(t.textStyle), v.id(t.emptyImage);
  }
  // window
  auto& w = s.window;
  if (!v.version(ver, 0)) return false;
  v.color(w.normalColor), v.color(w.activeColor), v.flt(w.textSize), v.flt(w.textPadding);
  v.asset(w.normal), v.asset(w.active), v.asset(w.normalNoBar), v.asset(w.activeNoBar);
  v.asset(w.normalText), v.asset(w.activeText);
  return ButtonImage(v, w.barButton1) && ButtonImage(v, w.barButton2) && ButtonImage(v, w.close);
}

// The whole file after the magic and the top-level version byte.
template <class V, class S> Bool Body(V& v, S& s) {
  v.color(s.baseColor), v.color(s.borderColor), v.color(s.mouseHighlightColor), v.color(s.keyboardHighlightColor);
  v.asset(s.font), v.asset(s.textStyle);
  return Sections(v, s);
}

constexpr UInt Magic = 0x4E4B5347;  // "GSKN"

} // namespace GuiSkinFile

// A skin's file description: every reference as its asset name (an id's
// file-name form for the references stored by id).
struct GuiSkinNameRefs {
  using PanelImage = Str;
  using Panel = Str;
  using Image = Str;
  using Font = Str;
  using TextStyle = Str;
};
using GuiSkinSource = GuiSkinT<GuiSkinNameRefs>;

class File;
struct UID;

// The plain fields of a "GSKN" file, read alike by both readers (which add
// how they take asset references); a short read shows in f.ok().
struct GuiSkinFieldReader {
  File& f;
  Bool version(UInt& v, UInt newest);  // false past newest or on a short read
  void color(Color& c);
  void flt(Flt& x);
  void flag(Bool& b);
};

// The id of the default skin: the default GUI data set stores its skin
// under this id's file-name form, and the GUI asks for it unless told
// otherwise.
const UID& GuiSkinDefaultId();

// A "GSKN" file into its description, nothing required: false (with the
// description at its defaults) for a bad magic, an unread version or a
// short read.
Bool ReadGuiSkin(File& f, GuiSkinSource& skin);

} // namespace ZR
