#pragma once
// The boundary between engine paths and the disk. Engine code builds paths
// with '\' in UTF-16 and was written for a case-insensitive file system; the
// disk here wants '/', UTF-8 and exact names.

#include "core/types.h"

namespace ZR {

// UTF-16 to UTF-8 with '\' mapped to '/'. Unpaired surrogates become U+FFFD.
// Writes at most out_size - 1 bytes and a terminator; returns false when the
// text did not fit (out then holds no usable path).
Bool PathToUtf8(CChar* name, Char8* out, Int out_size);

// The disk name of an engine path: the converted path when it exists as is;
// otherwise each component missing under its exact name is matched
// case-insensitively against its folder's entries. Components that match
// nothing are kept as written (so a file to be created gets that name).
// Returns false for an empty name or one too long for out.
Bool DiskPath(CChar* name, Char8* out, Int out_size);

// Opens the disk file of an engine path (open(2) flags and mode): the
// converted path as it is first, and only when no such file exists the
// spelling DiskPath finds, so a name that matches exactly costs one call.
// The descriptor, or -1 (errno set) on failure.
Int DiskOpen(CChar* name, Int flags, Int mode = 0);

// True for "/..." and "\..." and for names with a drive or scheme such as "c:".
Bool IsFullPathDisk(CChar* name);

} // namespace ZR
