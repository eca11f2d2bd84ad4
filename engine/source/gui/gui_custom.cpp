// Custom widgets: life and the file record.

#include "gui/gui_custom.h"

#include "core/file.h"

namespace ZR {

GuiCustom::~GuiCustom() { del(); }

GuiCustom& GuiCustom::create(Ptr u) {
  del();
  user = u;
  type = GO_CUSTOM;
  _visible = true;
  return *this;
}

GuiCustom& GuiCustom::del() {
  GuiObj::del();
  kbFocus = false;
  return *this;
}

// File record (after the base record); version 0: Byte kbFocus.

Bool GuiCustom::save(File& f, const Str& path) const {
  GuiObj::save(f, path);
  f.putVarUInt(0);
  f.putByte(kbFocus);
  return f.ok();
}

Bool GuiCustom::load(File& f, const Str& path) {
  del();
  Bool ok = GuiObj::load(f, path);
  UInt version = f.getVarUInt();
  if (ok && f.ok() && version == 0) {
    kbFocus = f.getByte() != 0;
    if (f.ok()) {
      type = GO_CUSTOM;
      return true;
    }
  }
  del();
  return false;
}

} // namespace ZR
