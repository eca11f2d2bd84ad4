#pragma once
// Numbers as text and back.
//
// Writing fills a caller's 256-character scratch buffer from its end and
// returns a pointer to the first character, so nothing is allocated until the
// text is copied somewhere. digits < 0 writes as many digits as needed,
// digits >= 0 exactly that many (zero-padded, or cut to the lowest ones);
// separate > 0 puts a space between groups of that many digits.
//
// Reading goes through one parser, TextValue, which yields a CalcValue: a
// 64-bit integer or a double.

#include "core/calc_value.h"
#include "core/str.h"
#include "core/types.h"

namespace ZR {

using TextBuffer = Char8[256];

CChar8* TextDec(Int value, TextBuffer& temp, Int digits = -1, Int separate = 0);
CChar8* TextDec(Long value, TextBuffer& temp, Int digits = -1, Int separate = 0);
CChar8* TextDec(UInt value, TextBuffer& temp, Int digits = -1, Int separate = 0);
CChar8* TextDec(ULong value, TextBuffer& temp, Int digits = -1, Int separate = 0);
// Upper-case hexadecimal, "0x" in front with prefix.
CChar8* TextHex(UInt value, TextBuffer& temp, Int digits = -1, Int separate = 0, Bool prefix = false);
CChar8* TextHex(ULong value, TextBuffer& temp, Int digits = -1, Int separate = 0, Bool prefix = false);
// precision > 0: exactly that many decimals; < 0: at most -precision decimals
// (trailing zeros dropped); 0: the nearest integer. Rounds half up on the
// magnitude. Clamped to -9..15.
CChar8* TextReal(Dbl value, TextBuffer& temp, Int precision, Int separate = 0);

Str TextDec(Int value, Int digits = -1, Int separate = 0);
Str TextHex(UInt value, Int digits = -1, Int separate = 0, Bool prefix = false);
Str TextReal(Dbl value, Int precision, Int separate = 0);
// Two upper-case hexadecimal digits per byte, high nibble first.
Str TextHexMem(CPtr data, Int size, Bool prefix = false);

// Parses one number (spaces, an optional '-', an optional "0b"/"0x" prefix,
// digits, with allow_real a fraction and an exponent) into value and returns
// the position after it; null for a null text. value.type stays None when no
// digit was read.
CChar8* TextValue(CChar8* text, CalcValue& value, Bool allow_real = true);
CChar*  TextValue(CChar* text, CalcValue& value, Bool allow_real = true);

Int  TextInt(CChar8* text);
Int  TextInt(CChar* text);
Flt  TextFlt(CChar* text);
Bool TextBool(CChar* text);  // a non-zero number, or "true" in any case

// Reads count numbers separated by one character each (whatever it is), as
// the vector and colour readers do: "1, 2, 3" gives 1, 2, 3 and "1;;2"
// gives 1, 0, 2. Missing numbers read as type None.
void TextValues(CChar* text, CalcValue* values, Int count);

} // namespace ZR
