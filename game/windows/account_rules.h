#pragma once
// The rules every account name and password must meet, checked while the
// player types and again before anything is sent. Names are also avatar
// names, so they must be usable as one word and as a file name.

#include "core/str.h"

namespace gui {

// One word of letters (any cased letter, every code unit above 127),
// digits and '_', or one symbol; 1 to 32 code units; not starting with a
// full stop; no path separators or characters a file name cannot hold; no
// "@"; and nowhere a character that shows as a blank or as nothing, nor
// half of a surrogate pair alone (`hasHiddenCharacter`). The server checks
// new accounts and avatars by the same rule.
ZR::Bool isValidName(const ZR::Str& name);
constexpr ZR::Int NameMaxLength = 32;  // the name fields take no more
// The rule in words, for the player whose name broke it.
inline constexpr ZR::CChar NameRule[] =
    u"A user name is one word of 1 to 32 visible characters, not starting with a full stop, and without any "
    u"of these characters: \\ / : * ? \" < > | @";
// 8 to 16 code units, at least one digit and at least one character that
// lower-casing changes.
ZR::Bool isValidPassword(const ZR::Str& password);
// The rule in words, and the first part of it a password breaks (its
// length, then the digit, then the capital); empty for a valid password.
inline constexpr ZR::CChar PasswordRule[] =
    u"A password has 8 to 16 characters, with at least one digit and one capital letter.";
ZR::Str PasswordFault(const ZR::Str& password);

} // namespace gui
