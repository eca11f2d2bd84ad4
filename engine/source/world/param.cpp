/*
 * Implements a named value whose type decides where its content lives: numbers, vectors, colours
 * and single ids in `value`, strings in `text`. An Enum uses both, the element's id in `value` and
 * its name in `text`, and Ids packs raw 16-byte ids into the units of `text`. The conversions read
 * whichever place the type points to and return a fallback for types that do not convert. Loading
 * accepts record versions 0 to 4, reading the plain data first and looking up the enumeration
 * afterwards; saving writes version 4.
 */
#include "world/param.h"

#include <cstring>

#include "core/enum.h"
#include "core/file.h"
#include "core/text_number.h"
#include "math/scalar.h"
#include "world/content_lookup.h"

namespace ZR {

/******************************************************************************/
// Copy and ids.

Param& Param::operator=(const Param& src) {
  // Clearing the text below would otherwise empty the source as well.
  if (this == &src) return *this;
  type = src.type;
  enumType = src.enumType;
  name = src.name;
  value = src.value;
  text.clear();  // by length: the raw ids of Ids may hold zero units
  text.append(src.text(), src.text.length());
  return *this;
}

// The loaders also fall back on this when a record fails, so no half-read parameter is left
// behind.
Param& Param::del() {
  type = ParamType::Bool;
  enumType = nullptr;
  name.del();
  text.del();
  value = Value();
  return *this;
}

static constexpr Int IdUnits = Int(sizeof(UID) / sizeof(Char));  // 8 UTF-16 units hold one id

// Fills the text only: the type must be set to Ids as well, or idsCount does not look at it. Two
// ids take 16 units; a count of 0 or less leaves an empty list.
Param& Param::setIds(const UID* ids, Int count) {
  text.clear();
  if (count > 0) text.append(reinterpret_cast<CChar*>(ids), count * IdUnits);
  return *this;
}

Int Param::idsCount() const {
  // A single id counts as one even when it is not valid.
  if (type == ParamType::Id) return 1;
  if (type == ParamType::Ids) return text.length() / IdUnits;
  return 0;
}

// The i-th raw id of an Ids text (the caller checks the range).
static UID RawId(const Str& text, Int i) {
  // Copied out as bytes because a text of 2-byte units need not be aligned for an id.
  UID id;
  std::memcpy(&id, text() + i * IdUnits, sizeof(id));
  return id;
}

/******************************************************************************/
// Conversions.

Bool Param::asBool() const {
  switch (type) {
    case ParamType::Bool: return value.raw[0] != 0;
    case ParamType::Int: return value.i != 0;
    case ParamType::Real: return !(value.f == 0);  // NaN counts as true
    case ParamType::Text: return TextBool(text());
    // Either half is enough, so an element whose enumeration was not found still counts as true.
    case ParamType::Enum: return value.id.valid() || text.is();
    case ParamType::Vec2: return value.v2.x != 0 || value.v2.y != 0;
    case ParamType::Vec: return value.v.x != 0 || value.v.y != 0 || value.v.z != 0;
    case ParamType::Vec4: return value.v4.x != 0 || value.v4.y != 0 || value.v4.z != 0 || value.v4.w != 0;
    case ParamType::Color: return value.c.bits() != 0;
    case ParamType::Id: return value.id.valid();
    case ParamType::Ids: return idsCount() > 0;
  }
  return false;
}

Int Param::asInt() const {
  switch (type) {
    case ParamType::Bool: return value.raw[0];
    case ParamType::Int: return value.i;
    case ParamType::Real: return Round(value.f);
    case ParamType::Text: return TextInt(text());
    // An element that cannot be found gives -1 here, not the 0 of types without a number.
    case ParamType::Enum: return asEnum();
    case ParamType::Vec2:
    case ParamType::Vec:
    case ParamType::Vec4: return Round(value.v.x);  // the three share x
    // The red channel as 0 to 255, where asFlt scales it to 0 to 1.
    case ParamType::Color: return value.c.r;
    default: return 0;
  }
}

static constexpr Flt ByteToFlt = 0.003921569f;  // 1/255 as colours convert

Flt Param::asFlt() const {
  switch (type) {
    case ParamType::Bool: return value.raw[0];
    case ParamType::Int: return Flt(value.i);
    case ParamType::Real: return value.f;
    case ParamType::Text: return TextFlt(text());
    case ParamType::Enum: return Flt(asEnum());
    case ParamType::Vec2:
    case ParamType::Vec:
    case ParamType::Vec4: return value.v.x;
    // A red of 51 gives about 0.2 and 255 gives about 1.
    case ParamType::Color: return value.c.r * ByteToFlt;
    default: return 0;
  }
}

Vec Param::asVec() const {
  switch (type) {
    // A single number is spread over all three components.
    case ParamType::Bool: return Vec(value.raw[0]);
    case ParamType::Int: return Vec(Flt(value.i));
    case ParamType::Real: return Vec(value.f);
    case ParamType::Text: return TextVec(text());
    case ParamType::Vec2: return Vec(value.v2.x, value.v2.y, 0);
    case ParamType::Vec:
    // A Vec4 is read through its first three components; w is dropped.
    case ParamType::Vec4: return value.v;
    case ParamType::Color: return value.c.asVec();
    default: return Vec(0);
  }
}

Color Param::asColor() const {
  switch (type) {
    case ParamType::Bool: return value.raw[0] ? Color(255, 255, 255, 255) : Color(0, 0, 0, 0);
    // A grey from the low 8 bits of the number: 300 becomes 44. Alpha is full.
    case ParamType::Int: return Color(Byte(value.i), Byte(value.i), Byte(value.i), 255);
    case ParamType::Real: return Color(Vec(value.f));
    case ParamType::Text: return TextColor(text());
    case ParamType::Vec2: return Color(FltToByte(value.v2.x), FltToByte(value.v2.y), 0, 255);
    case ParamType::Vec: return Color(value.v);
    case ParamType::Vec4: return Color(value.v4);
    case ParamType::Color: return value.c;
    default: return Color(0, 0, 0, 0);
  }
}

Int Param::asEnum() const {
  // An Int is returned as it is, without a check against an enumeration.
  if (type == ParamType::Int) return value.i;
  if (type != ParamType::Enum || !enumType) return -1;
  // The id is tried first, so a renamed element is still found; the name helps when the id is
  // unknown to the enumeration. The result is an index, or negative when neither matches.
  Int i = enumType->find(value.id);
  return (i >= 0) ? i : enumType->find(text());
}

UID Param::asID() const {
  UID id;
  switch (type) {
    case ParamType::Text:
      // Text that does not parse as an id yields the zero id.
      if (!id.fromText(text)) id.zero();
      break;
    case ParamType::Enum:
    case ParamType::Id: id = value.id; break;
    case ParamType::Ids:
      if (idsCount()) id = RawId(text, 0);
      break;
    default: break;
  }
  return id;
}

UID Param::asID(Int i) const {
  if (type == ParamType::Id && i == 0) return value.id;
  // The unsigned comparison also rejects a negative index: -1 turns into 4294967295, beyond the
  // count.
  if (type == ParamType::Ids && UInt(i) < UInt(idsCount())) return RawId(text, i);
  return UIDZero;
}

Str Param::asText(Int digits) const {
  switch (type) {
    case ParamType::Bool: return TextDec(Int(value.raw[0]));
    case ParamType::Int: return TextDec(value.i);
    case ParamType::Real: return TextReal(value.f, digits);
    case ParamType::Text:
    // For an Enum this is the element's stored name, so no enumeration is needed.
    case ParamType::Enum: return text;
    case ParamType::Vec2: return value.v2.asText(digits);
    case ParamType::Vec: return value.v.asText(digits);
    case ParamType::Vec4: return value.v4.asText(digits);
    case ParamType::Color: return value.c.asText();
    case ParamType::Id: return value.id.asHex();
    case ParamType::Ids: {
      Str s;
      for (Int i = 0, n = idsCount(); i < n; i++) {
        // The break goes between ids, so the text does not end with one.
        if (i) s += '\n';
        s += RawId(text, i).asHex();
      }
      return s;
    }
  }
  return Str();
}

/******************************************************************************/
// Order.

template <typename T> static Int Order(T a, T b) { return (a < b) ? -1 : (b < a) ? 1 : 0; }

Int Param::compare(const Param& a, const Param& b) {
  // The type number decides first, so the cases below compare two values of one type.
  if (Int c = Order(Int(a.type), Int(b.type))) return c;
  switch (a.type) {
    case ParamType::Bool: return Order(Int(a.value.raw[0]), Int(b.value.raw[0]));
    case ParamType::Int: return Order(a.value.i, b.value.i);
    case ParamType::Real: return Order(a.value.f, b.value.f);
    case ParamType::Text: return ZR::Compare(a.text, b.text);
    case ParamType::Enum:
      // Within one enumeration the element names decide, across two the names of the enumerations.
      // A parameter without an enumeration sorts before one that has it.
      if (a.enumType && b.enumType)
        return (a.enumType == b.enumType) ? ZR::Compare(a.text, b.text) : ZR::Compare(a.enumType->name(), b.enumType->name());
      if (a.enumType) return 1;
      if (b.enumType) return -1;
      return ZR::Compare(a.text, b.text);
    case ParamType::Vec2: return ZR::Compare(a.value.v2, b.value.v2);
    case ParamType::Vec: return ZR::Compare(a.value.v, b.value.v);
    case ParamType::Vec4: return ZR::Compare(a.value.v4, b.value.v4);
    case ParamType::Color: return ZR::Compare(a.value.c, b.value.c);
    case ParamType::Id: return ZR::Compare(a.value.id, b.value.id);
    case ParamType::Ids: {
      Int na = a.idsCount(), nb = b.idsCount();
      // The first differing id decides; if one list begins the other, the shorter comes first, as
      // {A} before {A, B}.
      for (Int i = 0, n = Min(na, nb); i < n; i++)
        if (Int c = ZR::Compare(RawId(a.text, i), RawId(b.text, i))) return c;
      return Order(na, nb);
    }
  }
  return 0;
}

Int Param::compareByName(const Param& a, const Param& b) {
  // The name has to be the first key because Object::findParam searches by name alone; type and
  // value only order parameters of equal name.
  if (Int c = ZR::Compare(a.name, b.name)) return c;
  return compare(a, b);
}

/******************************************************************************/
// Records.

static constexpr Int MaxTypeOfVersion[5] = {4, 4, 8, 9, 10};
static constexpr Int OldFieldElms = 256;  // the fixed texts of the oldest records
static constexpr Int OldNameElms = 40;

// A fixed text field, terminated inside the field whatever it held.
template <Int N> static Str Fixed(File& f) {
  Char8 field[N];
  // The whole field is consumed however short its text, which puts the file at the next field. A
  // 40-byte name holds at most 39 characters.
  f.get(field, N);
  field[N - 1] = 0;
  return Str(field);
}
static Str StrZ8(File& f) {
  Str8 s;
  f.getStrZ8(s);
  return Str(s);
}

// A string in the form of the record's version (0: StrZ8, 1: StrZ16, 2 and 3:
// Str32, 4: the current form).
static Str GetText(File& f, UInt version) {
  Str s;
  switch (version) {
    case 0: return StrZ8(f);
    case 1: f.getStrZ16(s); break;
    case 2:
    case 3: f.getStr32(s); break;
    default: f.getStr(s); break;
  }
  return s;
}

// 0 marks the types with a layout of their own: loadValue and save then leave them to their
// switch. Enum is among them because its id is followed by a name and is absent before version 3.
Int Param::ValueBytes(ParamType type) {
  switch (type) {
    case ParamType::Bool: return 1;
    case ParamType::Int:
    case ParamType::Real:
    case ParamType::Color: return 4;
    case ParamType::Vec2: return 8;
    case ParamType::Vec: return 12;
    case ParamType::Vec4:
    case ParamType::Id: return 16;
    default: return 0;
  }
}

Bool Param::loadValue(File& f, UInt version) {
  if (Int n = ValueBytes(type)) return f.get(value.raw, n);
  switch (type) {
    case ParamType::Text: text = (version == 0) ? Fixed<OldFieldElms>(f) : GetText(f, version); break;
    case ParamType::Enum:
      if (version >= 3) f.get(value.raw, 16);
      text = (version == 0) ? Fixed<OldFieldElms>(f) : GetText(f, version);
      break;
    case ParamType::Ids: {
      UInt n = f.getVarUInt();
      // The product is taken in Long: in 32 bits, 268435456 ids of 16 bytes would wrap to 0 and
      // pass the test.
      if (!f.ok() || Long(n) * Long(sizeof(UID)) > f.left()) return false;  // before anything is allocated
      text.reserve(Int(n) * IdUnits);
      for (UInt i = 0; i < n; i++) {
        UID id;
        f.get(&id, sizeof(id));
        // Appended by length, since an id may contain zero units that would end an ordinary
        // string.
        text.append(reinterpret_cast<CChar*>(&id), IdUnits);
      }
      break;
    }
    default: break;
  }
  return f.ok();
}

// The element of an Enum parameter in its enumeration: by id first (the
// stored name then follows the element), else by name (the id follows);
// the older records know names only and find the id by name.
// The enumeration a parameter names; one the archives lack is told once and
// the parameter keeps its value without it.
static Enum* FoundEnum(const Str& name, CChar* path) {
  // A record may name no enumeration, which is not reported as missing.
  if (!name.is()) return nullptr;
  Enum* e = Enums.get(name(), path, false);
  if (!e) TellMissingAsset("template", Enums.typeName(), name);
  return e;
}

void Param::findElement(Bool by_id_first) {
  // Done before the enumeration is checked, so an old record whose name finds nothing ends with a
  // zero id.
  if (!by_id_first) value.id.zero();
  if (!enumType) return;
  Int i = by_id_first ? enumType->find(value.id) : -1;
  if (i >= 0) {
    // If the record holds "Red" and the element with its id is now called "Crimson", the text
    // becomes "Crimson".
    text = (*enumType)[i].name;
    return;
  }
  // With no match by name either, the id and text stay as they were read.
  i = enumType->find(text());
  if (i >= 0) value.id = (*enumType)[i].id;
}

Bool Param::load(File& f, CChar* path) {
  text.clear();
  UInt version = f.getVarUInt();
  Byte t = f.getByte();
  // The version is tested before it serves as an index. The table holds the highest type number of
  // each version, so a version 2 record may use types up to 8 and type 9 is refused.
  if (!f.ok() || version > 4 || t > MaxTypeOfVersion[version]) {
    del();
    return false;
  }
  type = ParamType(t);
  enumType = nullptr;
  // A short value such as a Bool fills one byte only, so what the parameter held before must be
  // cleared first.
  value = Value();
  // The enumeration is required once the whole record has read well.
  UID enum_id;
  Str enum_name;
  // The reference to the enumeration stands before the parameter's name, so it has to be read here
  // even though it is looked up later.
  if (type == ParamType::Enum) {
    if (version == 4) f.getUID(enum_id);
    else enum_name = GetText(f, version);
  }
  name = GetText(f, version);
  if (!loadValue(f, version)) {
    del();
    return false;
  }
  if (type == ParamType::Enum) {
    enumType = (version == 4) ? FoundEnum(enum_id.valid() ? enum_id.asFileName() : Str(), path)
                              : FoundEnum(enum_name, path);
    // Records before version 3 carry no element id, so those are matched by name.
    findElement(version >= 3);
  }
  if (version == 3 && type == ParamType::Id && !value.id.valid()) {
    type = ParamType::Ids;  // an empty id list
    // The text was cleared at the start and an Id record does not fill it, so idsCount now gives
    // 0.
    value = Value();
  }
  return true;
}

Bool Param::loadOld(File& f) {
  del();
  Byte t = f.getByte();
  // In this oldest layout the name comes before the enumeration, the reverse of the order in load.
  name = Fixed<OldNameElms>(f);
  type = ParamType(t);
  Str enum_name;
  if (type == ParamType::Enum) enum_name = Fixed<OldFieldElms>(f);
  // The result can be ignored because f.ok() is tested next. For a type byte above 4, the highest
  // of version 0, no value is read.
  if (t <= 4) loadValue(f, 0);
  if (!f.ok()) {
    del();
    return false;
  }
  if (type == ParamType::Enum) {
    // These records come without a folder, so the name is looked up with no path to resolve it
    // against.
    enumType = FoundEnum(enum_name, nullptr);
    findElement(false);
  }
  return true;
}

Bool Param::save(File& f, CChar* path) const {
  if (UInt(type) > UInt(ParamType::Ids)) return false;  // no record holds such a type
  // The current version is written whatever version the parameter was loaded from, and the fields
  // follow the order load reads them in.
  f.putByte(4);
  f.putByte(Byte(type));
  if (type == ParamType::Enum) f.putUID(Enums.id(enumType));
  f.putStr(name);
  // Writes nothing for Text, Enum and Ids, whose size is 0; the switch writes those instead.
  f.put(value.raw, ValueBytes(type));
  switch (type) {
    case ParamType::Text: f.putStr(text); break;
    case ParamType::Enum:
      f.put(value.raw, 16);
      f.putStr(text);
      break;
    case ParamType::Ids:
      f.putVarUInt(UInt(idsCount()));
      // The length comes from the count, so only whole ids go out: 24 units are 3 ids, or 48
      // bytes.
      f.put(text(), idsCount() * Int(sizeof(UID)));
      break;
    default: break;
  }
  return f.ok();
}

} // namespace ZR
