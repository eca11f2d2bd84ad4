#pragma once
// Param: one typed, named parameter of an object template (world/object.h).
// Object classes read their settings from templates by name and convert
// whatever type the content gave into the one they need (`asBool`, `asFlt`,
// ...). A template keeps its parameters sorted by `compareByName`.
//
// Ids parameters keep their ids raw in `text`: 8 UTF-16 units per id, so the
// text's length is 8 times the count. Such a text may hold zero units: it is
// copied by its length, never as a terminated text.
//
// Parameter record (little-endian), version 4 written:
//   var   version 0..4
//   v4:   u8 type; Enum: cUID of the enumeration; name (File string)
//   v2,3: u8 type; Enum: Str32 enumeration name; Str32 name
//   v1:   u8 type; Enum: StrZ16 enumeration name; StrZ16 name
//   v0:   u8 type; Enum: StrZ8 enumeration name; StrZ8 name
//   value: Bool u8; Int, Real, Color 4 bytes; Vec2 8, Vec 12, Vec4 16, Id 16;
//          Text a string of the version's form (v0: Char8[256]);
//          Enum v3,4: 16-byte element id and the element name, v2: Str32
//          element name, v1: StrZ16, v0: Char8[256];
//          Ids (v4): var count n, then n x 16 bytes
// Types accepted: v4 0..10, v3 0..9, v2 0..8, v0 and v1 0..4. Version 3 reads
// an Id whose id is zero as an empty Ids.
//
// Old record inside the oldest templates (`loadOld`): u8 type; Char8[40]
// name; Enum: Char8[256] enumeration name; then Bool u8, Int and Real 4
// bytes, Text Char8[256], Enum Char8[256] element name; types above 4 carry
// no value.

#include "core/str.h"
#include "core/uid.h"
#include "math/color.h"
#include "math/vec.h"

namespace ZR {

class File;
struct Enum;

enum class ParamType : Int {
  Bool = 0,
  Int = 1,
  Real = 2,
  Text = 3,
  Enum = 4,
  Vec2 = 5,
  Vec = 6,
  Vec4 = 7,
  Color = 8,
  Id = 9,
  Ids = 10,
};

struct Param {
  union Value {
    Bool b;
    Int i;
    Flt f;
    Vec2 v2;
    Vec v;
    Vec4 v4;
    Color c;
    UID id;  // Id, and the chosen element of an Enum
    Byte raw[16];
    Value() : raw{} {}
  };
  static_assert(sizeof(Value) == 16, "a parameter's value is 16 bytes");

  ParamType type = ParamType::Bool;
  Enum* enumType = nullptr;  // uncounted element of Enums, for an Enum parameter
  Str name;
  Value value;
  Str text;  // Text: the text; Enum: the element's name; Ids: the ids, raw

  Param() = default;
  Param(const Param& src) { *this = src; }
  Param& operator=(const Param& src);

  Param& del();  // Bool, no enumeration, empty name and text, zero value

  // Ids: the raw ids as the text (replacing it); the count stays as given.
  Param& setIds(const UID* ids, Int count);
  Int idsCount() const;  // 1 for Id, the ids of Ids, else 0

  // Conversions to what a reader wants, whatever the type.
  Bool asBool() const;
  Int asInt() const;
  Flt asFlt() const;
  Vec asVec() const;
  Color asColor() const;
  Int asEnum() const;  // Int: the value; Enum: the element's index; else -1
  UID asID() const;
  UID asID(Int i) const;
  Str asText(Int digits = INT32_MAX) const;

  // Bytes of a value stored as it lies in `value` (Bool, Int, Real, Vec2,
  // Vec, Vec4, Color, Id); 0 for the types stored otherwise.
  static Int ValueBytes(ParamType type);

  // -1, 0 or 1: by type and value, and by name first.
  static Int compare(const Param& a, const Param& b);
  static Int compareByName(const Param& a, const Param& b);

  // path: the folder enumeration names are relative to.
  Bool load(File& f, CChar* path);
  Bool loadOld(File& f);  // emptied on a short read
  Bool save(File& f, CChar* path) const;

 private:
  Bool loadValue(File& f, UInt version);
  void findElement(Bool by_id_first);
};
template <> struct IsRelocatable<Param> : std::true_type {};

} // namespace ZR
