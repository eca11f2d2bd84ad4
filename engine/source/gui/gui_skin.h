#pragma once
// The GUI skin: the look of every widget in one resource (records in
// gui/gui_skin_records.h), holding counted references to its panel images,
// panels, images, font and text styles. Loaded from "GSKN" files through
// the "Gui Skin" cache and shared by `GuiSkinPtr`; a widget draws with its
// own skin, else the GUI's default one.
//
// Loading reads the whole file before it requires anything: a damaged file
// fails with the skin at its defaults and nothing loaded, while a sound file
// naming an asset that can not be loaded ends the program ("Can't load "
// and the cache's type name), as every required resource does.

#include "core/cache.h"
#include "gui/gui_skin_records.h"
#include "gui/panel.h"
#include "gui/panel_image.h"
#include "image/image.h"
#include "renderer/font.h"
#include "renderer/text_style.h"

namespace ZR {

struct GuiSkinRefs {
  using PanelImage = PanelImagePtr;
  using Panel = PanelPtr;
  using Image = ImagePtr;
  using Font = FontPtr;
  using TextStyle = TextStylePtr;
};

class GuiSkin : public GuiSkinT<GuiSkinRefs> {
 public:
  void reset() { static_cast<GuiSkinT&>(*this) = GuiSkinT(); }  // the defaults, every reference released

  // Asset names resolve against path (the name form: the file's folder).
  // Failure resets the skin and gives false.
  Bool load(File& f, const Str& path);
  Bool load(const Str& name);
};

extern Cache<GuiSkin> GuiSkins;  // "Gui Skin"
// Counted; a skin that is not an element of the cache (the two below) is
// held without counting.
using GuiSkinPtr = CachePtr<GuiSkin, GuiSkins>;

// Skins outside the cache, at their defaults: the one of every text line's
// reset button (no panel images, so only its image draws) and the slide
// bar's scratch skin.
extern GuiSkin GuiSkinEmpty, SlideBarScratchSkin;

} // namespace ZR
