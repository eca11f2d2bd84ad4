// Member descriptions: text, number and order of every member type and size,
// as one table over one record, then the image order and the marks.

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <string>

#include "app/keyboard.h"
#include "core/date_time.h"
#include "core/uid.h"
#include "gui/gui.h"
#include "gui/member_info.h"
#include "math/half.h"

namespace ZR {
namespace {

// Checks how a MemberInfo, given a type, an offset and a size, reads a field out of a raw record
// as text, as a number, as a sort order, as an image or as a mark. One large table runs over two
// filled records of this type; the later tests use small local records for saturation, image order
// and marks. A description is always set before it is queried, and the mark test also needs the
// global GUI.skin, which it points at a local skin and clears again.
struct Rec {
  Char text[8];
  CChar* textPtr;
  Char8 text8[8];
  CChar8* text8Ptr;
  Str str;
  Str8 str8;
  Bool flag;
  SByte i1;
  Short i2;
  Int i4;
  Long i8;
  Byte u1;
  UShort u2;
  UInt u4;
  ULong u8;
  Flt f;
  Dbl d;
  Vec2 v2;
  DblVec v3d;
  HalfVec4 h4;
  IntVec2 iv2;
  ByteVec bv;
  Color color;
  Vec4 color4;
  UID uid;
  DateTime date;
  KeyShortcut kbsc;
  Bool check;
  Image* image;
};

// The std::string copies the characters before the temporary Str8 dies at the end of the
// expression, so the result owns its text.
std::string U8(const Str& s) { return std::string(Str8(s)()); }

// Two records that differ in every member; a is below b in every order that
// exists.
struct Pair {
  // The empty braces zero the members, including the tails of the character arrays that the
  // constructor doesn't fill.
  Rec a{}, b{};
  Pair() {
    // Chosen so that the two text orders disagree: natural order puts 9 before 10 and ignores
    // case, while a plain compare puts 'i' (0x69) after 'I' (0x49).
    std::u16string ta = u"item9", tb = u"ITEM10";
    std::copy(ta.begin(), ta.end() + 1, a.text), std::copy(tb.begin(), tb.end() + 1, b.text);
    a.textPtr = u"Apple", b.textPtr = u"banana";
    std::strcpy(a.text8, "a2"), std::strcpy(b.text8, "A10");
    a.text8Ptr = "x", b.text8Ptr = "Y";
    a.str = u"42 apples", b.str = u"pear";
    a.str8 = "alpha", b.str8 = "Beta";
    a.flag = false, b.flag = true;
    a.i1 = -5, b.i1 = 3;
    a.i2 = -300, b.i2 = 300;
    a.i4 = -7, b.i4 = 70000;
    // The low 32 bits of -2^40 are all zero, which matches the expected number 0. Its high word is
    // negative, so comparing that word as unsigned would put a above b.
    a.i8 = -(Long(1) << 40), b.i8 = 5;
    a.u1 = 1, b.u1 = 250;
    a.u2 = 2, b.u2 = 60000;
    // 4000000000 is above INT32_MAX, so a signed compare would see it as negative and reverse the
    // order.
    a.u4 = 3, b.u4 = 4000000000u;
    // The low word of 2^40 is 0, so comparing only low words would put 4 above it.
    a.u8 = 4, b.u8 = ULong(1) << 40;
    a.f = 1.5f, b.f = 2.25f;
    a.d = -0.125, b.d = 1e-3;
    // The first components are equal, so the second has to decide.
    a.v2 = Vec2(1, 9), b.v2 = Vec2(1, 10);
    a.v3d = DblVec(2.5, 0, 0), b.v3d = DblVec(3, -1, 0);
    a.h4 = HalfVec4(Vec4(1, 2, 3, 4)), b.h4 = HalfVec4(Vec4(1, 2, 3, 5));
    // The first component decides, -1 below 0, although the second ones point the other way.
    a.iv2 = IntVec2(-1, 5), b.iv2 = IntVec2(0, -5);
    a.bv = ByteVec(10, 20, 30), b.bv = ByteVec(200, 0, 0);
    // The first byte, 9 against 1, gives order 1 when read as MEMBER_INT_VEC4; MEMBER_COLOR reads
    // the same bytes and expects 0.
    a.color = Color(9, 8, 7, 6), b.color = Color(1, 2, 3, 4);
    a.color4 = Vec4(0.5f, 1, 0, 1), b.color4 = Vec4(0, 0, 0, 0);
    // Only word 0 is set, and the expected text ends in 1, so word 0 is printed last.
    a.uid.i[0] = 1, a.uid.i[1] = a.uid.i[2] = a.uid.i[3] = 0;
    b.uid.i[0] = 2, b.uid.i[1] = b.uid.i[2] = b.uid.i[3] = 0;
    a.date.year = 2024, a.date.month = 5, a.date.day = 6, a.date.hour = 7, a.date.minute = 8, a.date.second = 9;
    b.date = a.date, b.date.year = 2025;
    a.kbsc.flags = KeyShortcut::CTRL, a.kbsc.kind = KeyShortcut::CHARACTER, a.kbsc.code = 's';
    b.kbsc = KeyShortcut();
    a.check = true, b.check = false;
    a.image = b.image = nullptr;
  }
};

// Expands to three comma-separated values, which fit both the start of a Case initialiser and the
// argument list of set. It works only for fields of Rec; tests with other records spell out offset
// and size.
#define M(type, field) type, Int(offsetof(Rec, field)), Int(sizeof(Rec::field))

struct Case {
  CChar8* name;
  Int type, offset, size;
  CChar8* textA;  // with the default precision
  Int numberA;
  Int order;      // compare(a, b)
};

TEST(MemberInfo, TextNumberAndOrderOfEveryTypeAndSize) {
  Pair p;
  // Halves round up in the expected numbers: 1.5 gives 2, 2.5 gives 3 and 0.5 gives 1, where
  // rounding to even would give 2, 2 and 0. Vectors give the number of their first component.
  const Case cases[] = {
      {"Char array", M(MEMBER_TEXT, text), "item9", 0, -1},  // natural: 9 before 10, case ignored
      {"text pointer", M(MEMBER_TEXT_PTR, textPtr), "Apple", 0, -1},
      {"8-bit array", M(MEMBER_TEXT8, text8), "a2", 0, -1},
      {"8-bit pointer", M(MEMBER_TEXT8_PTR, text8Ptr), "x", 0, -1},
      {"Str", M(MEMBER_STR, str), "42 apples", 42, -1},
      {"Str8", M(MEMBER_STR8, str8), "alpha", 0, -1},
      {"Bool is a digit", M(MEMBER_BOOL, flag), "0", 0, -1},
      {"Int 1", M(MEMBER_INT, i1), "-5", -5, -1},
      {"Int 2", M(MEMBER_INT, i2), "-300", -300, -1},
      {"Int 4", M(MEMBER_INT, i4), "-7", -7, -1},
      {"Int 8, high word signed", M(MEMBER_INT, i8), "-1099511627776", 0, -1},
      {"UInt 1", M(MEMBER_UINT, u1), "1", 1, -1},
      {"UInt 2", M(MEMBER_UINT, u2), "2", 2, -1},
      {"UInt 4", M(MEMBER_UINT, u4), "3", 3, -1},
      {"UInt 8", M(MEMBER_UINT, u8), "4", 4, -1},
      {"Flt shows 3 decimals", M(MEMBER_REAL, f), "1.500", 2, -1},
      {"Dbl shows 9 decimals", M(MEMBER_REAL, d), "-0.125000000", 0, -1},
      {"hex of a byte", M(MEMBER_HEX, u1), "0x00000001", 1, -1},
      {"Vec2", M(MEMBER_VEC2, v2), "1.000, 9.000", 1, -1},
      {"DblVec", M(MEMBER_VEC, v3d), "2.500000000, 0.000000000, 0.000000000", 3, -1},
      {"HalfVec4 orders but shows nothing", M(MEMBER_VEC4, h4), "", 0, -1},
      {"IntVec2", M(MEMBER_INT_VEC2, iv2), "-1, 5", -1, -1},
      {"ByteVec", M(MEMBER_INT_VEC, bv), "10, 20, 30", 10, -1},
      {"Color as bytes", M(MEMBER_INT_VEC4, color), "9, 8, 7, 6", 9, 1},
      {"Color never orders", M(MEMBER_COLOR, color), "9, 8, 7, 6", 9, 0},
      {"Vec4 colour", M(MEMBER_COLOR, color4), "0.500, 1.000, 0.000, 1.000", 1, 0},
      {"UID", M(MEMBER_UID, uid), "00000000000000000000000000000001", 1, -1},
      {"date with seconds", M(MEMBER_DATE_TIME, date), "2024-05-06 07:08:09", 0, -1},
      {"shortcut never orders", M(MEMBER_SHORTCUT, kbsc), "Ctrl+S", 1, 0},
      {"check", M(MEMBER_CHECK, check), "", 0, 0},
      {"null image pointer", M(MEMBER_IMAGE_PTR, image), "", 0, 0},
      // Sizes the type does not accept describe nothing.
      {"Int of 3 bytes", MEMBER_INT, Int(offsetof(Rec, i4)), 3, "", 0, 0},
      {"Real of 2 bytes", MEMBER_REAL, Int(offsetof(Rec, f)), 2, "", 0, 0},
      {"IntVec2 of 4 bytes", MEMBER_INT_VEC2, Int(offsetof(Rec, iv2)), 4, "", 0, 0},
      {"type 0", MEMBER_NONE, 0, 4, "", 0, 0},
      {"type past the table", 27, 0, 4, "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh description per case, so no setting carries over from the one before.
    MemberInfo m;
    m.set(c.type, c.offset, c.size);
    EXPECT_EQ(U8(m.asText(&p.a)), c.textA);
    EXPECT_EQ(m.asInt(&p.a), c.numberA);
    EXPECT_EQ(m.compare(&p.a, &p.b), c.order);
    // Swapping the records must flip the sign, and 0 stays 0 for types that have no order.
    EXPECT_EQ(m.compare(&p.b, &p.a), -c.order);
    EXPECT_EQ(m.compare(&p.a, &p.a), 0);
    EXPECT_EQ(m.compare(&p.a, nullptr), 0);
    EXPECT_EQ(U8(m.asText(nullptr)), "");
    EXPECT_EQ(m.asInt(nullptr), 0);
  }
}

TEST(MemberInfo, PrecisionHexAndAlignment) {
  Pair p;
  p.a.u4 = 255;
  MemberInfo m;
  EXPECT_EQ(U8(m.set(M(MEMBER_HEX, u4)).asText(&p.a)), "0x000000FF");
  EXPECT_EQ(U8(m.set(M(MEMBER_REAL, f)).asText(&p.a, 1)), "1.5");
  // -0.125 is exact in binary, so two decimals is a true tie; it is expected to round away from
  // zero, where ties to even would give -0.12.
  EXPECT_EQ(U8(m.set(M(MEMBER_REAL, d)).asText(&p.a, 2)), "-0.13");
  EXPECT_EQ(U8(m.set(M(MEMBER_BOOL, flag)).asText(&p.b)), "1");
  // Text columns are plain compares when not natural: "item9" > "ITEM10".
  m.set(M(MEMBER_TEXT, text)).natural = false;
  EXPECT_EQ(m.compare(&p.a, &p.b), 1);

  for (Int t = 0; t <= 27; t++) {
    // Relies on the numeric order of the member types: the values from MEMBER_BOOL to MEMBER_VEC4
    // must all be number types. The text and image checks below use literal ranges, so inserting a
    // type in the middle shifts them.
    Bool number = (t >= MEMBER_BOOL && t <= MEMBER_VEC4) || t == MEMBER_SHORTCUT;
    EXPECT_EQ(defaultAlign(t), number ? -1.0f : 1.0f) << t;
    EXPECT_EQ(isText(t), t >= 1 && t <= 6) << t;
    EXPECT_EQ(isImage(t), t >= 19 && t <= 21) << t;
  }
}

// A real far outside the Int range saturates instead of converting undefined.
TEST(MemberInfo, NumberOfAHugeRealSaturates) {
  // 1e300 lies above INT32_MAX and -3e9 below INT32_MIN, which is -2147483648, so each is expected
  // at its own limit; NaN has no nearest limit and is expected as 0.
  struct R { Dbl d; Vec2 v; Flt f; } r{1e300, Vec2(-3e9f, 0), std::numeric_limits<Flt>::quiet_NaN()};
  MemberInfo m;
  EXPECT_EQ(m.set(MEMBER_REAL, offsetof(R, d), 8).asInt(&r), INT32_MAX);
  EXPECT_EQ(m.set(MEMBER_VEC2, offsetof(R, v), 8).asInt(&r), INT32_MIN);
  EXPECT_EQ(m.set(MEMBER_REAL, offsetof(R, f), 4).asInt(&r), 0);
  EXPECT_EQ(m.set(MEMBER_REAL, offsetof(R, d), 8).asInt(&r), INT32_MAX);
}

TEST(MemberInfo, DoublesCompareNumericallyAndNaNIsEqual) {
  Dbl nan = std::numeric_limits<Dbl>::quiet_NaN();
  EXPECT_EQ(Compare(1.0, 2.0), -1);
  EXPECT_EQ(Compare(2.0, 1.0), 1);
  // Both < and > are false against NaN, so neither side counts as smaller.
  EXPECT_EQ(Compare(nan, 1.0), 0);
  EXPECT_EQ(Compare(1.0, nan), 0);
}

TEST(MemberInfo, TextFunctionReplacesTheMember) {
  Pair p;
  MemberInfo m;
  m.set(M(MEMBER_INT, i4));
  m.text = [](CPtr r) { return Str(static_cast<const Rec*>(r)->str); };
  EXPECT_EQ(U8(m.asText(&p.a)), "42 apples");
  // The number is parsed from the function's text, 42, and not read from i4, which holds -7.
  EXPECT_EQ(m.asInt(&p.a), 42);
  EXPECT_EQ(m.compare(&p.a, &p.b), -1);  // "42 apples" < "pear", though -7 < 70000 as well
  // Now the text and the member disagree: "zebra" sorts after "pear" while -7 is still below
  // 70000, so a result of 1 can only come from the text.
  p.a.str = u"zebra";
  EXPECT_EQ(m.compare(&p.a, &p.b), 1);
}

// Equal sizes order by address, so equal images keep their memory order.
TEST(MemberInfo, ImagesOrderBySizeThenAddress) {
  // One array, so a higher index surely means a higher address, which the tie between images 1 and
  // 2 needs.
  Image images[3];
  images[0].size = IntVec(4, 4, 1);
  images[1].size = IntVec(2, 8, 1);
  images[2].size = IntVec(2, 8, 1);
  struct R { Image* image; } r0{&images[0]}, r1{&images[1]}, r2{&images[2]}, none{nullptr};
  MemberInfo m;
  m.set(MEMBER_IMAGE_PTR, 0, sizeof(Ptr));
  EXPECT_EQ(m.compare(&r1, &r0), -1);  // width 2 before width 4
  EXPECT_EQ(m.compare(&r1, &r2), -1);  // same size: lower address first
  EXPECT_EQ(m.compare(&r2, &r1), 1);
  EXPECT_EQ(m.compare(&none, &r1), -1);  // a missing image counts as 0, 0, 0
  EXPECT_EQ(m.image(&r2), &images[2]);
  // With MEMBER_IMAGE the record holds the image itself, so offset 0 gives back the address passed
  // in; MEMBER_IMAGE_PTR above follows a stored pointer instead.
  EXPECT_EQ(m.set(MEMBER_IMAGE, 0, sizeof(Image)).image(&images[1]), &images[1]);
  EXPECT_EQ(m.set(MEMBER_INT, 0, 4).image(&r0), nullptr);
}

// The marks come from the default skin's menu record; a second description
// shows the check only for odd numbers, faint while off.
TEST(MemberInfo, MarksAndTheirFaintAlpha) {
  GuiSkin skin;
  Image check, sub;
  skin.menu.check = &check;
  skin.menu.subMenu = &sub;
  skin.menu.checkColor = Color(10, 20, 30, 200);
  skin.menu.subMenuColor = Color(1, 2, 3, 4);
  struct R { Bool on; Byte flags; Ptr menu; } toggleOff{false, 1, nullptr}, toggleOn{true, 1, &sub},
      plainOn{true, 0, nullptr};
  MemberInfo onMember, flagsMember, menuMember;
  onMember.set(MEMBER_CHECK, offsetof(R, on), 1);
  // Used as the second description: flags of 1 is odd and makes the element a toggle, 0 makes it a
  // plain one.
  flagsMember.set(MEMBER_UINT, offsetof(R, flags), 1);
  menuMember.set(MEMBER_SUB_MENU, offsetof(R, menu), sizeof(Ptr));

  Color c;
  // Must run before GUI.skin is set below, since it checks the case without a skin.
  EXPECT_EQ(onMember.mark(&plainOn, nullptr, c)(), nullptr);  // no default skin, no mark
  GUI.skin = &skin;
  struct Row { CChar8* name; const R* r; const MemberInfo* second; const MemberInfo* m; Image* image; Byte alpha; };
  // Faint alpha is 200 * 32 >> 8, that is 6400 / 256 = 25. The sub-menu mark takes its alpha of 4
  // from subMenuColor.
  const Row rows[] = {
      {"toggle off: faint", &toggleOff, &flagsMember, &onMember, &check, Byte(200 * 32 >> 8)},
      {"toggle on: full", &toggleOn, &flagsMember, &onMember, &check, 200},
      {"plain element with second: none", &plainOn, &flagsMember, &onMember, nullptr, 0},
      {"check without second, on", &plainOn, nullptr, &onMember, &check, 200},
      {"check without second, off", &toggleOff, nullptr, &onMember, nullptr, 0},
      {"sub-menu pointer set", &toggleOn, nullptr, &menuMember, &sub, 4},
      {"sub-menu pointer null", &toggleOff, nullptr, &menuMember, nullptr, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    c = Color(0, 0, 0, 0);
    EXPECT_EQ(row.m->mark(row.r, row.second, c)(), row.image);
    // The colour is checked only where a mark is expected.
    if (row.image) { EXPECT_EQ(c.a, row.alpha); }
  }
  EXPECT_EQ(onMember.mark(nullptr, nullptr, c)(), nullptr);
  // skin is a local, so the global pointer has to be cleared before it goes out of scope. The
  // checks above are EXPECT, which carry on after a failure, so this line is still reached.
  GUI.skin = nullptr;
}

} // namespace
} // namespace ZR
