// Panels from "GSTL" files of every version: what each version stores, how
// the older ones are completed, and damaged files.

#include <gtest/gtest.h>

#include <string>

#include "gui/panel.h"
#include "tools/gui/gui_writer.h"

using namespace ZR;

namespace {

// A panel whose every stored value differs from its default.
PanelParams Distinct() {
  PanelParams p;
  p.centerStretch = true;
  p.sideFrame = true;
  p.shadowShifted = true;
  p.shadowOpacity = 99;
  p.centerColor = Color(1, 2, 3, 4), p.borderColor = Color(5, 6, 7, 8), p.sideColor = Color(9, 10, 11, 12);
  p.blurColor = Color(13, 14, 15, 16);
  // The shadow offset is exactly half the shadow size, so formats that store it as a fraction hold
  // 0.5 and give back 0.02.
  p.shadowSize = 0.04f, p.shadowOffset = 0.02f, p.borderSize = 0.003f, p.centerScale = 2;
  p.topSize = 0.11f, p.bottomSize = 0.12f, p.sideSize = 0.13f, p.topCornerSize = 0.14f, p.bottomCornerSize = 0.15f;
  p.topOffset = 0.016f, p.bottomOffset = 0.017f;
  p.sideOffset = Vec2(0.018f, 0.019f), p.topCornerOffset = Vec2(0.021f, 0.022f);
  p.bottomCornerOffset = Vec2(0.023f, 0.024f);
  return p;
}

// Eight different names, so a name read into the wrong field shows up.
PanelNames Names() {
  PanelNames n;
  n.centerImage = u"c.gfx", n.borderImage = u"b.gfx", n.topImage = u"t.gfx", n.bottomImage = u"bt.gfx";
  n.sideImage = u"s.gfx", n.topCornerImage = u"tc.gfx", n.bottomCornerImage = u"bc.gfx", n.panelImage = u"p.pimg";
  return n;
}

// Writes src in the given version's format to a memory file, rewinds and reads it back. Names go
// through the same trip, and the result is ReadPanel's own success flag.
Bool Read(Int version, PanelParams& p, PanelNames& n, const PanelParams& src = Distinct()) {
  File f;
  f.writeMem();
  GuiTool::WritePanel(f, src, Names(), version);
  f.pos(0);
  return ReadPanel(f, p, n);
}

} // namespace

TEST(PanelFile, VersionFiveKeepsEveryField) {
  PanelParams p, src = Distinct();
  PanelNames n;
  ASSERT_TRUE(Read(5, p, n));
  // A bytewise comparison covers fields not listed here: a new one that the format forgets fails
  // as soon as Distinct gives it a value other than its default.
  EXPECT_EQ(std::memcmp(&p, &src, sizeof(p)), 0);
  EXPECT_EQ(std::u16string(n.bottomCornerImage()), u"bc.gfx");
  EXPECT_EQ(std::u16string(n.panelImage()), u"p.pimg");
}

// Each older version stores less; the rest comes out as that version's
// completion gives it.
TEST(PanelFile, OlderVersionsAreCompletedToTheNewest) {
  const PanelParams src = Distinct();
  for (Int version = 0; version <= 4; version++) {
    SCOPED_TRACE(version);
    PanelParams p;
    PanelNames n;
    ASSERT_TRUE(Read(version, p, n));
    EXPECT_TRUE(p.centerStretch);
    // Distinct sets this to true, but it is lost in these versions and comes back false.
    EXPECT_FALSE(p.sideFrame);
    EXPECT_EQ(p.shadowOpacity, 99);
    EXPECT_EQ(p.centerColor.bits(), src.centerColor.bits());
    EXPECT_EQ(p.borderColor.bits(), src.borderColor.bits());
    // There is no side colour of its own before version 5, so the border's is taken: (5, 6, 7, 8),
    // not (9, 10, 11, 12).
    EXPECT_EQ(p.sideColor.bits(), src.borderColor.bits());
    EXPECT_EQ(p.blurColor.bits(), version == 0 ? 0u : src.blurColor.bits());
    EXPECT_FLOAT_EQ(p.shadowOffset, src.shadowOffset);  // stored as 0.5 of the size
    EXPECT_TRUE(p.shadowShifted);
    // One set of corners serves top and bottom here. The bottom takes the top's size, x offset and
    // image, while y changes sign because the corner is mirrored: 0.022 at the top pairs with
    // -0.022 at the bottom.
    EXPECT_EQ(p.bottomCornerSize, p.topCornerSize);
    EXPECT_EQ(p.bottomCornerOffset.x, p.topCornerOffset.x);
    EXPECT_EQ(p.bottomCornerOffset.y, -p.topCornerOffset.y);
    EXPECT_EQ(std::u16string(n.bottomCornerImage()), std::u16string(n.topCornerImage()));
    EXPECT_EQ(std::u16string(n.panelImage()), u"");
    EXPECT_EQ(std::u16string(n.topImage()), u"t.gfx");
    EXPECT_EQ(std::u16string(n.centerImage()), u"c.gfx");
    EXPECT_EQ(std::u16string(n.borderImage()), u"b.gfx");
    EXPECT_EQ(std::u16string(n.topCornerImage()), u"tc.gfx");
    if (version == 4) {
      EXPECT_EQ(std::u16string(n.bottomImage()), u"bt.gfx");
      EXPECT_EQ(std::u16string(n.sideImage()), u"s.gfx");
      EXPECT_EQ(p.bottomSize, src.bottomSize);
      EXPECT_EQ(p.sideOffset.y, src.sideOffset.y);
      EXPECT_EQ(p.bottomOffset, src.bottomOffset);
    } else {
      // Before version 4 the bottom and side images are not kept, so the names are empty and the
      // sizes and offsets are fixed values instead of those in src.
      EXPECT_EQ(std::u16string(n.bottomImage()), u"");
      EXPECT_EQ(std::u16string(n.sideImage()), u"");
      EXPECT_EQ(p.bottomSize, 0.1f);
      EXPECT_EQ(p.sideSize, 0.1f);
      EXPECT_EQ(p.bottomOffset, 0);
      EXPECT_EQ(p.sideOffset.x, 0);
    }
    if (version >= 2) {
      EXPECT_EQ(p.topCornerOffset.x, src.topCornerOffset.x);
      EXPECT_EQ(p.topOffset, src.topOffset);
      EXPECT_EQ(p.borderSize, src.borderSize);
      EXPECT_EQ(p.topSize, src.topSize);
    } else {  // one width for the border, the top image and the top corners
      // The single stored width is the border's 0.003; the top image's 0.11 and the corners' 0.14
      // are lost, and both come back as 0.003.
      EXPECT_EQ(p.topCornerOffset.x, 0);
      EXPECT_EQ(p.topOffset, 0);
      EXPECT_EQ(p.borderSize, src.borderSize);
      EXPECT_EQ(p.topSize, src.borderSize);
      EXPECT_EQ(p.topCornerSize, src.borderSize);
    }
  }
}

// Hand-built records: the byte orders and fractions of the older versions
// as they were stored, apart from our writer.
TEST(PanelFile, HandBuiltOlderRecords) {
  struct Case {
    CChar8* what;
    Int version;
    std::vector<Byte> record;  // after the version
    Color center;
    Flt shadow_offset;
    Bool shifted;
  };
  // Appends the four bytes of a float in the host's memory order.
  auto flt = [](Flt x, std::vector<Byte>& out) {
    Byte b[4];
    std::memcpy(b, &x, 4);
    out.insert(out.end(), b, b + 4);
  };
  // Layout shared by versions 2 and 3: 14 bytes, ten floats, four names. It has no flag for a
  // shifted shadow, so that must follow from the offset: a fraction of 0.5 with size 0.04 gives
  // 0.02 and shifted, 0 gives unshifted.
  auto v3 = [&](Flt offset_fraction) {
    std::vector<Byte> r = {1, 200, 10, 20, 30, 40, 0, 0, 0, 255, 0, 0, 0, 0};  // stretch, opacity, 3 colours
    for (Flt x : {offset_fraction, 0.04f, 0.f, 1.f, 0.1f, 0.1f, 0.f, 0.f, 0.f, 0.f}) flt(x, r);
    for (Int i = 0; i < 4; i++) r.insert(r.end(), {0, 0, 0, 0});  // four empty 32-bit counted names
    return r;
  };
  // Layout shared by versions 0 and 1: no stretch byte, the opacity in four bytes with the low one
  // first, and the blur colour only in version 1. The 0.007 is the one width checked below for
  // border, top image and corners.
  auto v1 = [&](Bool blur) {
    std::vector<Byte> r = {200, 0, 0, 0, 10, 20, 30, 40, 0, 0, 0, 255};
    if (blur) r.insert(r.end(), {0, 0, 0, 0});
    for (Flt x : {1.f, 0.007f, 0.04f, 0.f}) flt(x, r);
    for (Int i = 0; i < 4; i++) r.insert(r.end(), {0, 0, 0, 0, 0});  // four empty zero-terminated names
    return r;
  };
  // The centre's bytes are 10, 20, 30, 40 in each record. Version 3 reads them as they stand; the
  // older ones swap red and blue, giving (30, 20, 10, 40).
  const Case cases[] = {
      {"version 3: rgba, offset a fraction of the size", 3, v3(0.5f), Color(10, 20, 30, 40), 0.02f, true},
      {"version 2: bgra", 2, v3(0), Color(30, 20, 10, 40), 0, false},
      {"version 1: bgra with a blur colour", 1, v1(true), Color(30, 20, 10, 40), 0, false},
      {"version 0: no blur colour", 0, v1(false), Color(30, 20, 10, 40), 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The header is four magic bytes and one version byte, so the record starts at byte 5.
    std::vector<Byte> file = {'G', 'S', 'T', 'L', Byte(c.version)};
    file.insert(file.end(), c.record.begin(), c.record.end());
    File f(file.data(), Int(file.size()));
    PanelParams p;
    PanelNames n;
    ASSERT_TRUE(ReadPanel(f, p, n));
    EXPECT_EQ(p.centerColor.bits(), c.center.bits());
    EXPECT_FLOAT_EQ(p.shadowOffset, c.shadow_offset);
    EXPECT_EQ(p.shadowShifted, c.shifted);
    EXPECT_EQ(p.shadowOpacity, 200);
    if (c.version <= 1) {
      EXPECT_EQ(p.borderSize, 0.007f);
      EXPECT_EQ(p.topSize, 0.007f);
      EXPECT_EQ(p.topCornerSize, 0.007f);
    }
  }
}

// A cut or unknown file fails and leaves a reset panel, whatever it held.
TEST(PanelFile, DamagedFilesLeaveAResetPanel) {
  File whole;
  whole.writeMem();
  PanelNames none;
  // Written without names, so the undamaged copy can load at the end without needing image files.
  GuiTool::WritePanel(whole, Distinct(), none, 5);
  Memc<Byte> bytes = FileBytes(whole);
  struct Case {
    CChar8* what;
    Int size;
    // A patch of 0 means the bytes stay as they are, so a case cannot write a zero byte.
    Byte patch_at, patch;
  } cases[] = {
      {"cut inside the record", 40, 0, 0},
      {"cut inside the names", bytes.elms() - 1, 0, 0},
      {"unknown version", bytes.elms(), 4, 6},
      {"bad magic", bytes.elms(), 0, 'X'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh copy for each case keeps one case's patch out of the next.
    Memc<Byte> b = FileBytes(whole);
    if (c.patch) b[c.patch_at] = c.patch;
    Panel panel;
    // Values unlike the defaults, so the comparison below fails if load merely leaves the panel
    // untouched.
    panel.shadowOpacity = 1;
    panel.centerColor = Color(1, 1, 1, 1);
    File f(b.data(), c.size);
    EXPECT_FALSE(panel.load(f, Str()));
    PanelParams reset;
    // The cast limits the comparison to the PanelParams part of the panel.
    EXPECT_EQ(std::memcmp(static_cast<PanelParams*>(&panel), &reset, sizeof(reset)), 0);
  }
  // The same bytes undamaged must load, which shows that the failures above come from the damage
  // and not from the file itself.
  File f(bytes.data(), bytes.elms());
  Panel panel;
  EXPECT_TRUE(panel.load(f, Str()));  // no names: nothing to require
  EXPECT_EQ(panel.shadowOpacity, 99);
}

TEST(PanelFile, PlainBorderIsAVisibleOnePixelOutlineWithoutImage) {
  Panel p;
  EXPECT_TRUE(p.plainBorder());
  p.borderSize = 0.01f;
  EXPECT_FALSE(p.plainBorder());
  // Back to size 0, so that only the transparent colour decides the result.
  p.borderSize = 0;
  p.borderColor.a = 0;
  EXPECT_FALSE(p.plainBorder());
}

// A well-formed panel that names a panel image or image nobody can load
// ends the program, as every required resource does, naming the cache.
TEST(PanelFileDeathTest, AMissingNamedImageEndsTheProgram) {
  struct Case {
    CChar8* what;
    PanelNames names;
    CChar8* message;
  } cases[] = {
      {"panel image", {}, "Can't load Panel Image \"missing.pimg\""},
      {"image", {}, "Can't load Image \"missing.gfx\""},
  };
  // Each case names a single missing resource, so the message can only come from that one.
  cases[0].names.panelImage = u"missing.pimg";
  cases[1].names.topImage = u"missing.gfx";
  for (const Case& c : cases) {
    File f;
    f.writeMem();
    // Version 5 is needed here: older versions do not keep the panel image's name, so nothing
    // would be required.
    GuiTool::WritePanel(f, Distinct(), c.names, 5);
    f.pos(0);
    Panel panel;
    // The load runs in a child process, so its exit does not end the test run. The child must exit
    // with code 255, not die by a signal, and its error output must match the message, which is
    // taken as a regular expression.
    EXPECT_EXIT(panel.load(f, Str()), testing::ExitedWithCode(255), c.message) << c.what;
  }
}
