#pragma once
// Characters that show as a blank or as nothing at all, or that steer the
// text round them without showing. A name holding one reads like another
// name in chat, in lists and over a head ("alice" with a variation
// selector after it is not "alice", yet looks it), so account and avatar
// names may hold none of them. The client's windows and the world server
// ask the same table.
//
// The set is the union of:
//   - every default-ignorable code point, the ranges Unicode reserves for
//     future ones included (a later font or system hides those too);
//   - every white-space character, every control character (C0, DEL, C1)
//     and every format character (direction marks, joiners, tags, the
//     byte order mark, shorthand and hieroglyph format controls);
//   - characters that are drawn but draw nothing one can see: the Braille
//     blank (U+2800), the Egyptian full and half blanks (U+13441, U+13442),
//     the Khitan filler (U+16FE4) and the musical null notehead (U+1D159);
//     the Hangul fillers are already among the ignorable ones;
//   - the object replacement character (U+FFFC), which stands for an
//     object the text does not hold and shows as nothing or as a box, and
//     the replacement character (U+FFFD), which is what a character lost
//     on the way shows as: a name holding it reads like any name whose
//     character did not survive a conversion.

#include "core/str.h"

namespace gui {

// Whether one code point (0 to 0x10FFFF) is in the set.
ZR::Bool isHiddenCharacter(ZR::UInt code_point);
// Whether any character of the UTF-16 text is: a surrogate pair is read as
// the one code point it stands for; a lone half of a pair counts as
// hidden, since it stands for no character at all (and becomes U+FFFD on
// its way to a file name or a log line).
ZR::Bool hasHiddenCharacter(const ZR::Str& text);

} // namespace gui
