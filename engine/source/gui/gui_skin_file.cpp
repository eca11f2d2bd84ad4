// Reading a "GSKN" file into its description (names, no resources).

#include "core/file.h"
#include "core/uid.h"
#include "gui/gui_skin_records.h"

namespace ZR {

Bool GuiSkinFieldReader::version(UInt& v, UInt newest) {
  f.getVarUInt(v);
  return f.ok() && v <= newest;
}
void GuiSkinFieldReader::color(Color& c) { f.get(c); }
void GuiSkinFieldReader::flt(Flt& x) { f.get(x); }
void GuiSkinFieldReader::flag(Bool& b) { b = f.getByte() != 0; }

namespace {

// The references as their names.
struct NameReader : GuiSkinFieldReader {
  void asset(Str& name) { f.getAsset(name); }
  void id(Str& name) {
    UID id = f.getUID();
    if (id.valid()) name = id.asFileName();
    else name.clear();
  }
};

} // namespace

const UID& GuiSkinDefaultId() {
  static const UID id(0x6E696B53, 0x47206F4B, 0x44204955, 0x61666546);  // fixed once; never change it
  return id;
}

Bool ReadGuiSkin(File& f, GuiSkinSource& skin) {
  skin = GuiSkinSource();
  UInt magic = 0;
  // The top-level version is one byte (only 0 is read).
  if (f.get(magic) && magic == GuiSkinFile::Magic && f.getByte() == 0 && f.ok()) {
    NameReader r{{f}};
    if (GuiSkinFile::Body(r, skin) && f.ok()) return true;
  }
  skin = GuiSkinSource();
  return false;
}

} // namespace ZR
