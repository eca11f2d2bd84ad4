#pragma once
// A Tabs record written by hand the way GUI object files hold it: Tabs come
// only from files, so tests make theirs from these bytes.

#include <initializer_list>

#include "core/file.h"
#include "gui/button.h"

namespace ZR::GuiTest {

// Version 1 (0 when old) with toggling tabs captioned by texts.
inline void PutTabs(File& f, const Rect& r, std::initializer_list<CChar*> texts, Bool keep = false, UInt version = 1,
                    Int selected = -1) {
  GuiObj base;
  base._visible = true;
  base._rect = r;
  base.save(f, Str());
  f.putVarUInt(version);
  if (version == 0) f.putStr32(Str(u"old"));
  f.putByte(keep), f.putByte(0), f.put(selected), f.put(0.0f), f.putByte(0);
  if (version == 1) {
    f.putAsset(nullptr);
    f.putVarUInt(UInt(texts.size()));
  } else {
    f.put(Int(texts.size()));
  }
  for (CChar* t : texts) {
    Button b;
    b.create(t).mode = ButtonMode::Toggle;
    if (version == 0) b.disabled(true);  // version 0 enables each tab after it loads
    b.save(f, Str());
  }
}

} // namespace ZR::GuiTest
