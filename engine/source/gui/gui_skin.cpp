// Loading GUI skins: the file's fields straight into the skin, its asset
// references kept aside and required once the whole file read well.

#include "gui/gui_skin.h"
#include "core/global_order.h"

#include "core/file.h"
#include "core/uid.h"
#include "core/util.h"

namespace ZR {

namespace {

// A reference read but not yet required.
struct Pending {
  Str name;
  Bool by_id;
  Ptr ref;
  void (*require)(Ptr ref, const Str& name, CChar* path);
};

} // namespace

template <> struct IsRelocatable<Pending> : std::true_type {};

namespace {

template <class P> void Require(Ptr ref, const Str& name, CChar* path) { static_cast<P*>(ref)->require(name, path); }

// The references set aside as pending names.
struct SkinReader : GuiSkinFieldReader {
  Memc<Pending>& pending;
  template <class P> void asset(P& ref) {
    Pending& p = pending.New();
    f.getAsset(p.name);
    p.by_id = false, p.ref = &ref, p.require = Require<P>;
  }
  template <class P> void id(P& ref) {
    Pending& p = pending.New();
    UID id = f.getUID();
    if (id.valid()) p.name = id.asFileName();
    p.by_id = true, p.ref = &ref, p.require = Require<P>;
  }
};

} // namespace

Bool GuiSkin::load(File& f, const Str& path) {
  reset();
  Memc<Pending> pending;
  UInt magic = 0;
  // The top-level version is one byte (only 0 is read).
  if (f.get(magic) && magic == GuiSkinFile::Magic && f.getByte() == 0 && f.ok()) {
    SkinReader r{{f}, pending};
    if (GuiSkinFile::Body(r, *this) && f.ok()) {
      for (const Pending& p : pending) p.require(p.ref, p.name, p.by_id ? nullptr : path());
      return true;
    }
  }
  reset();
  return false;
}

Bool GuiSkin::load(const Str& name) {
  File f;
  if (f.readTry(name())) return load(f, GetPath(name));
  reset();
  return false;
}

static Bool LoadSkin(GuiSkin& skin, const Str& name) { return skin.load(name); }

Cache<GuiSkin> GuiSkins ZR_GLOBAL(GuiSkins)("Gui Skin", 64, LoadSkin);
ZR_GLOBAL_CACHE(GuiSkins);
ZR_CACHE_FRAME_UPDATE(GuiSkins);
GuiSkin GuiSkinEmpty ZR_GLOBAL(GuiSkinObjects), SlideBarScratchSkin ZR_GLOBAL(GuiSkinObjects);
ZR_GLOBAL_MARK(GuiSkinObjects);

} // namespace ZR
