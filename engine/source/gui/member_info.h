#pragma once
// A member description: how generic code shows, compares and reads a number
// from one member of an application record without knowing the record's
// type. The list widget keeps one per column (cell text, cell image, sort
// order, type-to-search text, check and sub-menu marks); the menu builds its
// item columns from them.
//
// A description is typed (a `MemberType`, the member's byte offset and byte
// size, the size choosing the variant: 4 = Flt, 8 = Dbl ...) or carries a
// text function over the whole record, whose text then replaces every typed
// rule, in comparisons too. A size the type does not accept describes
// nothing: empty text, number 0, every comparison equal. Pointer members
// (text, image and sub-menu pointers) are read at the size of a pointer.

#include "core/str.h"
#include "core/types.h"
#include "image/image.h"
#include "math/color.h"

namespace ZR {

enum MemberType : Int {
  MEMBER_NONE = 0,
  MEMBER_TEXT = 1,        // Char array in the record
  MEMBER_TEXT_PTR = 2,    // CChar*
  MEMBER_TEXT8 = 3,       // Char8 array in the record
  MEMBER_TEXT8_PTR = 4,   // CChar8*
  MEMBER_STR = 5,         // Str
  MEMBER_STR8 = 6,        // Str8
  MEMBER_BOOL = 7,        // one byte
  MEMBER_INT = 8,         // 1, 2, 4, 8 bytes, signed
  MEMBER_UINT = 9,        // 1, 2, 4, 8 bytes, unsigned
  MEMBER_REAL = 10,       // Flt, Dbl
  MEMBER_HEX = 11,        // unsigned, shown as 0x and eight digits
  MEMBER_VEC2 = 12,       // HalfVec2, Vec2, DblVec2
  MEMBER_VEC = 13,        // HalfVec, Vec, DblVec
  MEMBER_VEC4 = 14,       // HalfVec4, Vec4, DblVec4
  MEMBER_INT_VEC2 = 15,   // IntVec2
  MEMBER_INT_VEC = 16,    // ByteVec, IntVec
  MEMBER_INT_VEC4 = 17,   // Color, IntVec4
  MEMBER_COLOR = 18,      // ByteVec, Color, Vec, Vec4, DblVec, DblVec4
  MEMBER_IMAGE = 19,      // Image
  MEMBER_IMAGE_PTR = 20,  // Image*
  MEMBER_IMAGE_REF = 21,  // ImagePtr
  MEMBER_DATE_TIME = 22,  // DateTime
  MEMBER_UID = 23,        // UID
  MEMBER_SHORTCUT = 24,   // KeyShortcut
  MEMBER_CHECK = 25,      // one byte, drawn as a check mark
  MEMBER_SUB_MENU = 26,   // a pointer (or an Int), drawn as the sub-menu mark when not 0
};

inline Bool isText(Int type) { return type >= MEMBER_TEXT && type <= MEMBER_STR8; }
inline Bool isImage(Int type) { return type >= MEMBER_IMAGE && type <= MEMBER_IMAGE_REF; }
// -1 (right-aligned cell text) for numbers and shortcuts, 1 for the rest.
Flt defaultAlign(Int type);

// Three-way numeric order; a NaN compares equal to everything.
Int Compare(const Dbl& a, const Dbl& b);

struct MemberInfo {
  Int type = MEMBER_NONE;
  Int offset = 0;         // bytes inside the record
  Int size = 0;           // bytes of the member
  Bool natural = true;    // texts order runs of digits by value; case is ignored either way
  Str (*text)(CPtr record) = nullptr;  // replaces the typed rules: gets the whole record
  Int reserved = 0;

  // Callers name a member by offsetof and sizeof.
  MemberInfo& set(Int type, Int offset, Int size);
  // precision: the largest Int means the type's default (3 for Flt, 9 for Dbl).
  Str asText(CPtr record, Int precision = INT32_MAX) const;
  Int asInt(CPtr record) const;
  Int compare(CPtr a, CPtr b) const;  // -1, 0, 1; 0 when either is null
  Image* image(CPtr record) const;    // the embedded or pointed image, else null

  // The check or sub-menu mark a column draws for a record, and its colour,
  // from the default skin's menu record; a null image when there is none.
  // second: the column's second description, which for a check column
  // decides whether the mark shows at all (odd number) and shows it faint
  // while the byte is 0.
  const ImagePtr& mark(CPtr record, const MemberInfo* second, Color& color) const;
};

} // namespace ZR
