/*
 * Reads one typed field at a byte offset inside an application record and gives it as text, an
 * integer, an ordering, an image or a menu mark. `asText`, `asInt` and `compare` share one path: a
 * null record gives an empty or zero result, a text function replaces the field when set, and
 * otherwise the size must suit the type before anything is read. The type and size together then
 * select the C++ type to copy out. `image` and `mark` ignore the text function and make their own
 * checks.
 */
#include "gui/member_info.h"

#include <cstring>

#include "app/keyboard.h"
#include "core/date_time.h"
#include "core/text_number.h"
#include "core/uid.h"
#include "gui/gui.h"
#include "math/half.h"

namespace ZR {

/******************************************************************************/
// Reading a member: records are the application's, so members are copied out
// byte-wise and never dereferenced at a possibly unaligned address.

template <class T> static T Read(CPtr p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

static Int Order(Int c) { return (c > 0) - (c < 0); }
// Only `<` is used, so a NaN on either side compares as equal.
template <class T> static Int Order(T a, T b) { return (a < b) ? -1 : (b < a) ? 1 : 0; }

// Lexicographic over n components read as T, each converted to C.
template <class T, class C = T> static Int OrderVec(CPtr a, CPtr b, Int n) {
  // The first differing component decides: (1, 5, 0) against (1, 3, 9) gives 1 at the second one.
  // Converting to C lets halves be compared as Flt.
  for (Int i = 0; i < n; i++)
    if (Int c = Order(C(Read<T>(static_cast<const Byte*>(a) + i * sizeof(T))),
                      C(Read<T>(static_cast<const Byte*>(b) + i * sizeof(T)))))
      return c;
  return 0;
}

// Real to Int: halves away from zero, saturated to the Int range (NaN: 0), so
// a huge value never becomes an undefined conversion.
static Int RoundSat(Dbl x) {
  // Only NaN differs from itself. The limits are tested after the half is added and before the
  // cast: 2.5 becomes 3.0 and gives 3, -2.5 gives -3, and 1e20 stops at INT32_MAX.
  if (!(x == x)) return 0;
  x = (x >= 0) ? x + 0.5 : x - 0.5;
  if (x <= -2147483648.0) return INT32_MIN;
  if (x >= 2147483647.0) return INT32_MAX;
  return Int(x);
}

// The value of an unsigned member of 1 to 3 bytes zero-extended, of 4 bytes
// and more its low 32 bits.
static UInt HexValue(CPtr p, Int size) {
  // Starting from zero supplies the bytes that a short member lacks. A size of 0 or less copies
  // nothing and gives 0.
  UInt v = 0;
  std::memcpy(&v, p, (size < 0) ? 0 : (size > 4) ? 4 : size);
  return v;
}

static const Image* ImageOf(Int type, CPtr p) {
  switch (type) {
    // The record holds the image itself here, so the field's address is the result; the other two
    // types hold a pointer, which may be null.
    case MEMBER_IMAGE: return static_cast<const Image*>(p);
    case MEMBER_IMAGE_PTR: return Read<const Image*>(p);
    case MEMBER_IMAGE_REF: return Read<const Image*>(p);  // a counted reference holds just the pointer
    default: return nullptr;
  }
}
static_assert(sizeof(ImagePtr) == sizeof(Ptr), "an image reference is read as its pointer");

// Orders by width, then height, then depth, with a null image counting as size 0. The address
// comes last, so different images of one size still get a fixed order, though only within one run
// of the program.
static Int CompareImages(const Image* a, const Image* b) {
  IntVec sa = a ? a->size : IntVec(0), sb = b ? b->size : IntVec(0);
  if (Int c = Order(sa.x, sb.x)) return c;
  if (Int c = Order(sa.y, sb.y)) return c;
  if (Int c = Order(sa.z, sb.z)) return c;
  return Order(std::uintptr_t(a), std::uintptr_t(b));
}

// The accepted sizes of each fixed-size type; pointer types read their
// pointer whatever the size says.
static Bool SizeOk(Int type, Int size) {
  // The readers depend on this check, because their last case assumes the one size left over. An
  // Int member of size 3, for example, would otherwise be read as 8 bytes. Vectors accept three
  // sizes, for half, Flt and Dbl components.
  switch (type) {
    case MEMBER_INT:
    case MEMBER_UINT: return size == 1 || size == 2 || size == 4 || size == 8;
    case MEMBER_REAL: return size == 4 || size == 8;
    case MEMBER_VEC2: return size == 4 || size == 8 || size == 16;
    case MEMBER_VEC: return size == 6 || size == 12 || size == 24;
    case MEMBER_VEC4: return size == 8 || size == 16 || size == 32;
    case MEMBER_INT_VEC2: return size == 8;
    case MEMBER_INT_VEC: return size == 3 || size == 12;
    case MEMBER_INT_VEC4: return size == 4 || size == 16;
    case MEMBER_COLOR: return size == 3 || size == 4 || size == 12 || size == 16 || size == 24 || size == 32;
    case MEMBER_IMAGE: return size == Int(sizeof(Image));
    case MEMBER_DATE_TIME: return size == Int(sizeof(DateTime));
    case MEMBER_UID: return size == Int(sizeof(UID));
    case MEMBER_SHORTCUT: return size == Int(sizeof(KeyShortcut));
    case MEMBER_SUB_MENU: return size == 4 || size == Int(sizeof(Ptr));
    // Types not listed above pass with any size, as long as they lie between these two enum
    // values.
    default: return type >= MEMBER_TEXT && type <= MEMBER_SUB_MENU;
  }
}

// The member's text for the text types, as a wide or an 8-bit text.
struct MemberText {
  CChar* w = nullptr;
  CChar8* n = nullptr;
};
// The result borrows its characters from the record or from what the record points to, so it must
// not outlive them. Str and Str8 fields are used in place and must be live objects.
static MemberText TextOf(Int type, CPtr p) {
  MemberText t;
  switch (type) {
    case MEMBER_TEXT: t.w = static_cast<CChar*>(p); break;
    case MEMBER_TEXT_PTR: t.w = Read<CChar*>(p); break;
    case MEMBER_TEXT8: t.n = static_cast<CChar8*>(p); break;
    case MEMBER_TEXT8_PTR: t.n = Read<CChar8*>(p); break;
    case MEMBER_STR: t.w = (*static_cast<const Str*>(p))(); break;
    case MEMBER_STR8: t.n = (*static_cast<const Str8*>(p))(); break;
  }
  // A null text pointer becomes an empty 8-bit text, even for a wide type, so `asText` and `asInt`
  // have a text to read.
  if (!t.w && !t.n) t.n = "";
  return t;
}

static Int CompareTexts(const MemberText& a, const MemberText& b, Bool natural) {
  if (a.w && b.w) return Order(natural ? CompareNatural(a.w, b.w) : Compare(a.w, b.w));
  if (a.n && b.n) return Order(natural ? CompareNatural(a.n, b.n) : Compare(a.n, b.n));
  return 0;  // a text member is always one kind; kept for completeness of the pair
}

/******************************************************************************/

Flt defaultAlign(Int type) {
  // Depends on the enum order: a type added between MEMBER_BOOL and MEMBER_VEC4 becomes
  // right-aligned too.
  return ((type >= MEMBER_BOOL && type <= MEMBER_VEC4) || type == MEMBER_SHORTCUT) ? -1.0f : 1.0f;
}

Int Compare(const Dbl& a, const Dbl& b) { return Order(a, b); }

// Also drops the text function and turns natural ordering back on, so either must be set after
// this call, as `ListColumn::create` does with its text function.
MemberInfo& MemberInfo::set(Int type, Int offset, Int size) {
  this->type = type;
  this->offset = offset;
  this->size = size;
  natural = true;
  text = nullptr;
  reserved = 0;
  return *this;
}

Str MemberInfo::asText(CPtr record, Int precision) const {
  if (!record) return Str();
  // The function gets the whole record, not the field, so offset, size and type play no part.
  if (text) return text(record);
  if (!SizeOk(type, size)) return Str();
  CPtr p = static_cast<const Byte*>(record) + offset;
  TextBuffer temp;
  Str s;
  if (isText(type)) {
    MemberText t = TextOf(type, p);
    if (t.w) s = t.w; else s = t.n;
    return s;
  }
  switch (type) {
    case MEMBER_BOOL: return Str(TextDec(UInt(Read<Byte>(p)), temp));
    case MEMBER_INT:
      // The signed read type carries the sign into the wider Int: a byte 0xFF shows -1 here and
      // 255 as MEMBER_UINT.
      switch (size) {
        case 1: return Str(TextDec(Int(Read<SByte>(p)), temp));
        case 2: return Str(TextDec(Int(Read<Short>(p)), temp));
        case 4: return Str(TextDec(Read<Int>(p), temp));
        default: return Str(TextDec(Read<Long>(p), temp));
      }
    case MEMBER_UINT:
      switch (size) {
        case 1: return Str(TextDec(UInt(Read<Byte>(p)), temp));
        case 2: return Str(TextDec(UInt(Read<UShort>(p)), temp));
        case 4: return Str(TextDec(Read<UInt>(p), temp));
        default: return Str(TextDec(Read<ULong>(p), temp));
      }
    case MEMBER_REAL:
      // A precision of INT32_MAX stands for the default, which is 3 for Flt and 9 for Dbl.
      if (size == 4) return Str(TextReal(Read<Flt>(p), temp, (precision == INT32_MAX) ? 3 : precision));
      return Str(TextReal(Read<Dbl>(p), temp, (precision == INT32_MAX) ? 9 : precision));
    case MEMBER_HEX: return Str(TextHex(HexValue(p, size), temp, 8, 0, true));
    case MEMBER_VEC2:
      if (size == 8) return Read<Vec2>(p).asText(precision);
      if (size == 16) return Read<DblVec2>(p).asText(precision);
      return s;  // halves have no text
    case MEMBER_VEC:
      if (size == 12) return Read<Vec>(p).asText(precision);
      if (size == 24) return Read<DblVec>(p).asText(precision);
      return s;
    case MEMBER_VEC4:
      if (size == 16) return Read<Vec4>(p).asText(precision);
      if (size == 32) return Read<DblVec4>(p).asText(precision);
      return s;
    case MEMBER_INT_VEC2: return s = Read<IntVec2>(p);
    case MEMBER_INT_VEC: return (size == 3) ? (s = Read<ByteVec>(p)) : (s = Read<IntVec>(p));
    case MEMBER_INT_VEC4: return (size == 4) ? (s = Read<ByteVec4>(p)) : (s = Read<IntVec4>(p));
    // The size alone tells the storage: 3 or 4 are bytes, 12 or 16 Flt components, 24 or 32 Dbl
    // components.
    case MEMBER_COLOR:
      switch (size) {
        case 3: return s = Read<ByteVec>(p);
        case 4: return Read<Color>(p).asText();
        case 12: return Read<Vec>(p).asText(precision);
        case 16: return Read<Vec4>(p).asText(precision);
        case 24: return Read<DblVec>(p).asText(precision);
        default: return Read<DblVec4>(p).asText(precision);
      }
    case MEMBER_IMAGE_PTR:
    case MEMBER_IMAGE_REF:
      // The name needs a size equal to a pointer's, while `compare` and `image` read the pointer
      // without looking at the size. A null pointer leaves the text empty.
      if (size == Int(sizeof(Ptr)))
        if (const Image* image = ImageOf(type, p)) return Str(Images.name(image));
      return s;
    case MEMBER_DATE_TIME: return static_cast<const DateTime*>(p)->asText(true);
    case MEMBER_UID: return Read<UID>(p).asHex();
    case MEMBER_SHORTCUT: return Read<KeyShortcut>(p).asText();
    default: return s;  // images, check and sub-menu marks have no text
  }
}

// Vectors and colours give their first component, and reals are rounded by `RoundSat`. `mark` uses
// bit 0 of this result to decide whether a check column shows a mark.
Int MemberInfo::asInt(CPtr record) const {
  if (!record) return 0;
  if (text) return TextInt(text(record)());
  if (!SizeOk(type, size)) return 0;
  CPtr p = static_cast<const Byte*>(record) + offset;
  if (isText(type)) {
    MemberText t = TextOf(type, p);
    return t.w ? TextInt(t.w) : TextInt(t.n);
  }
  switch (type) {
    case MEMBER_BOOL: return Read<Byte>(p);
    case MEMBER_INT:
      switch (size) {
        case 1: return Read<SByte>(p);
        case 2: return Read<Short>(p);
        default: return Read<Int>(p);  // the low 32 bits of a 64-bit member
      }
    case MEMBER_UINT:
      switch (size) {
        case 1: return Read<Byte>(p);
        case 2: return Read<UShort>(p);
        // The bits are kept, not the value: a 32-bit 4294967295 comes back as -1.
        default: return Read<Int>(p);
      }
    case MEMBER_REAL: return RoundSat((size == 4) ? Dbl(Read<Flt>(p)) : Read<Dbl>(p));
    case MEMBER_HEX: return Int(HexValue(p, size));
    case MEMBER_VEC2:
    case MEMBER_VEC:
    case MEMBER_VEC4: {
      // The size of the half-component form, which gives 0. For MEMBER_VEC it is 6, so 12 means
      // Flt and 24 means Dbl.
      Int half = (type == MEMBER_VEC2) ? 4 : (type == MEMBER_VEC) ? 6 : 8;
      if (size == half) return 0;
      return RoundSat((size == half * 2) ? Dbl(Read<Flt>(p)) : Read<Dbl>(p));
    }
    case MEMBER_INT_VEC2: return Read<Int>(p);
    case MEMBER_INT_VEC: return (size == 3) ? Int(Read<Byte>(p)) : Read<Int>(p);
    case MEMBER_INT_VEC4: return (size == 4) ? Int(Read<Byte>(p)) : Read<Int>(p);
    case MEMBER_COLOR:
      // Byte colours give 0 to 255, but real ones are rounded: a first component of 0.7 gives 1.
      if (size <= 4) return Read<Byte>(p);
      return RoundSat((size <= 16) ? Dbl(Read<Flt>(p)) : Read<Dbl>(p));
    case MEMBER_UID: return Read<Int>(p);
    // Gives 1 when a key is assigned and 0 when none is, not the key code itself.
    case MEMBER_SHORTCUT: return Read<KeyShortcut>(p).code != 0;
    default: return 0;
  }
}

Int MemberInfo::compare(CPtr a, CPtr b) const {
  // A missing record counts as equal, which leaves the order to the caller's next sort key.
  if (!a || !b) return 0;
  if (text) {
    // Both texts are built again for each comparison, and the locals keep them alive while their
    // characters are compared.
    Str ta = text(a), tb = text(b);
    return Order(natural ? CompareNatural(ta(), tb()) : Compare(ta(), tb()));
  }
  if (!SizeOk(type, size)) return 0;
  CPtr pa = static_cast<const Byte*>(a) + offset, pb = static_cast<const Byte*>(b) + offset;
  if (isText(type)) return CompareTexts(TextOf(type, pa), TextOf(type, pb), natural);
  switch (type) {
    case MEMBER_BOOL: return Order(Read<Byte>(pa), Read<Byte>(pb));
    case MEMBER_INT:
      switch (size) {
        case 1: return Order(Read<SByte>(pa), Read<SByte>(pb));
        case 2: return Order(Read<Short>(pa), Read<Short>(pb));
        case 4: return Order(Read<Int>(pa), Read<Int>(pb));
        default: return Order(Read<Long>(pa), Read<Long>(pb));  // high word signed, then low unsigned
      }
    case MEMBER_UINT:
    // An 8-byte hex member is ordered by all its bits, although its text is made from four bytes,
    // so two cells with the same text may still be ordered.
    case MEMBER_HEX:
      switch (size) {
        case 1: return Order(Read<Byte>(pa), Read<Byte>(pb));
        case 2: return Order(Read<UShort>(pa), Read<UShort>(pb));
        case 4: return Order(Read<UInt>(pa), Read<UInt>(pb));
        case 8: return Order(Read<ULong>(pa), Read<ULong>(pb));
        default: return 0;  // a hex member of another size shows but does not order
      }
    case MEMBER_REAL:
      if (size == 4) return Order(Read<Flt>(pa), Read<Flt>(pb));
      return Compare(Read<Dbl>(pa), Read<Dbl>(pb));
    case MEMBER_VEC2:
    case MEMBER_VEC:
    case MEMBER_VEC4: {
      // The component count turns the size into a component type: for n = 3, 6 is Half, 12 is Flt
      // and 24 is Dbl.
      Int n = (type == MEMBER_VEC2) ? 2 : (type == MEMBER_VEC) ? 3 : 4;
      if (size == n * 2) return OrderVec<Half, Flt>(pa, pb, n);
      if (size == n * 4) return OrderVec<Flt>(pa, pb, n);
      return OrderVec<Dbl>(pa, pb, n);
    }
    case MEMBER_INT_VEC2: return OrderVec<Int>(pa, pb, 2);
    case MEMBER_INT_VEC: return (size == 3) ? OrderVec<Byte>(pa, pb, 3) : OrderVec<Int>(pa, pb, 3);
    case MEMBER_INT_VEC4: return (size == 4) ? OrderVec<Byte>(pa, pb, 4) : OrderVec<Int>(pa, pb, 4);
    case MEMBER_IMAGE:
    case MEMBER_IMAGE_PTR:
    case MEMBER_IMAGE_REF: return CompareImages(ImageOf(type, pa), ImageOf(type, pb));
    case MEMBER_DATE_TIME: return Order(Compare(*static_cast<const DateTime*>(pa), *static_cast<const DateTime*>(pb)));
    case MEMBER_UID: return Order(Compare(Read<UID>(pa), Read<UID>(pb)));
    default: return 0;  // colours, shortcuts and marks never reorder
  }
}

Image* MemberInfo::image(CPtr record) const {
  if (!record || !isImage(type)) return nullptr;
  // An embedded image must have the exact size, since its address is handed out as a whole Image.
  // The result still belongs to the record or to whatever owns the pointer.
  if (type == MEMBER_IMAGE && size != Int(sizeof(Image))) return nullptr;
  return const_cast<Image*>(ImageOf(type, static_cast<const Byte*>(record) + offset));
}

// The reference is to the skin's own image or to the static empty one, so no new reference is
// counted. `color` is written only on the paths that return a skin image.
const ImagePtr& MemberInfo::mark(CPtr record, const MemberInfo* second, Color& color) const {
  static const ImagePtr none;
  GuiSkin* skin = GUI.skin();
  if (!record || !skin) return none;
  CPtr p = static_cast<const Byte*>(record) + offset;
  const auto& menu = skin->menu;
  if (type == MEMBER_CHECK) {
    Byte on = Read<Byte>(p);
    if (second) {
      // Bit 0 of the second member decides whether the element has a mark at all; when it is
      // clear, even a set check shows nothing.
      if (!(second->asInt(record) & 1)) return none;
      color = menu.checkColor;
      // Scales alpha to an eighth: 255 * 32 >> 8 gives 31.
      if (!on) color.a = Byte(color.a * 32 >> 8);  // a toggle shows a faint mark while off
      return menu.check;
    }
    if (!on) return none;
    color = menu.checkColor;
    return menu.check;
  }
  if (type == MEMBER_SUB_MENU && SizeOk(type, size)) {
    // The field is either a 4-byte flag or a pointer, and any nonzero value means there is a
    // sub-menu.
    Bool set = (size == 4) ? Read<Int>(p) != 0 : Read<CPtr>(p) != nullptr;
    if (!set) return none;
    color = menu.subMenuColor;
    return menu.subMenu;
  }
  return none;
}

} // namespace ZR
