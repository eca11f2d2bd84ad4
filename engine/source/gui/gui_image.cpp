// Image widgets: drawing and their file record.

#include "gui/gui_image.h"

#include "core/file.h"
#include "core/uid.h"
#include "graphics/display.h"
#include "gui/gui.h"

namespace ZR {

GuiImage::~GuiImage() { del(); }

GuiImage& GuiImage::create(const ImagePtr& img) {
  del();
  type = GO_IMAGE;
  _visible = true;
  _rect = Rect(0, -0.3f, 0.3f, 0);
  image = img;
  rectColor = GUI.borderColor();
  return *this;
}

GuiImage& GuiImage::set(const ImagePtr& img) {
  image = img;
  return *this;
}

GuiImage& GuiImage::del() {
  image.clear();
  GuiObj::del();
  fit = false;
  alphaMode = Byte(AlphaMode::Blend);
  rectColor = Color(0, 0, 0, 0);
  color = Color(255, 255, 255, 255);
  colorAdd = Color(0, 0, 0, 0);
  return *this;
}

void GuiImage::draw(const GuiParentContext& ctx) {
  if (!_visible || !ctx.visible) return;
  Rect r(_rect.min + ctx.offset, _rect.max + ctx.offset);
  if (!Overlaps(r, ctx.clip)) return;
  Display.screenAlignToPixel(r);
  Display.clip(&ctx.clip);
  if (image) {
    // A mode byte from a file that names no blend state keeps the current one.
    Bool mode = alphaMode < Byte(AlphaMode::Num);
    AlphaMode previous = mode ? Display.alpha(AlphaMode(alphaMode)) : AlphaMode::Blend;
    if (fit) image->drawFit(color, colorAdd, r);
    else image->draw(color, colorAdd, r);
    if (mode) Display.alpha(previous);
  }
  if (rectColor.a) r.draw(rectColor, false);
}

/******************************************************************************/
// File record (after the base record); version 5 is written. Colours are
// four bytes r, g, b, a.
//
//   5: Byte fit | Byte alphaMode | Color rectColor, color, colorAdd | image (compact UID)
//   4: Byte alphaMode | Byte fit | Color rectColor, color, colorAdd | image name (32-bit counted)
//   3: Byte alphaMode | Color rectColor, color, colorAdd | image name (32-bit counted)
//   2: as 3, red and blue swapped in all three colours
//   1: as 2, the name in the old zero-terminated 8-bit form
//   0: Byte alphaMode | Color rectColor (red and blue swapped) | name (old 8-bit form)

static void SwapRedBlue(Color& c) { Swap(c.r, c.b); }

Bool GuiImage::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(5);
  f.putByte(fit);
  f.putByte(alphaMode);
  f.put(rectColor);
  f.put(color);
  f.put(colorAdd);
  f.putUID(image ? Images.id(image()) : UID());
  return f.ok();
}

Bool GuiImage::load(File& f, const Str& path) {
  del();
  Str name;
  Bool ok = GuiObj::load(f, path), by_id = false;
  UInt version = f.getVarUInt();
  if (ok && f.ok()) switch (version) {
      case 5: {
        fit = f.getByte() != 0;
        f.getByte(alphaMode);
        f.get(rectColor), f.get(color), f.get(colorAdd);
        UID id = f.getUID();
        if (id.valid()) name = id.asFileName();
        by_id = true;
      } break;
      case 4: case 3: case 2: case 1: {
        f.getByte(alphaMode);
        if (version == 4) fit = f.getByte() != 0;
        f.get(rectColor), f.get(color), f.get(colorAdd);
        if (version == 1) {
          Str8 n;
          f.getStrZ8(n);
          name = n;
        } else {
          f.getStr32(name);
        }
        if (version <= 2) SwapRedBlue(rectColor), SwapRedBlue(color), SwapRedBlue(colorAdd);
      } break;
      case 0: {
        f.getByte(alphaMode);
        f.get(rectColor);
        SwapRedBlue(rectColor);
        Str8 n;
        f.getStrZ8(n);
        name = n;
      } break;
      default: ok = false;
    }
  if (ok && f.ok()) {
    image.require(name, by_id ? nullptr : path());
    type = GO_IMAGE;
    return true;
  }
  del();
  return false;
}

} // namespace ZR
