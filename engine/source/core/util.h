#pragma once
// Small self-contained helpers used all over the engine: path splitting and
// testing, file-name cleaning, the clipboard, starting documents and
// programs, syntax tests of addresses, integer rounding, a pool of small ids
// and value smoothers.

#include "core/mem_base.h"  // BitHi, CeilPow2
#include "core/mem_c.h"
#include "core/str.h"

namespace ZR {

/******************************************************************************/
// Paths. '/' and '\' are both separators. The fixed-buffer forms write into a
// caller's buffer of PathBufferElms characters.

constexpr Int PathBufferElms = 1024;

inline Bool IsSlash(Char c) { return c == '/' || c == '\\'; }

// A letter followed by ':', or a text starting with a separator.
Bool IsFullPath(CChar* path);
// "c:" or "c:\", a lone separator, or "/Volumes/<name>" with at most one trailing separator.
Bool IsDriveRoot(CChar* path);

// The last component. A trailing separator is dropped (copied to dest)
// unless tail_slash is set, in which case a pointer into the text is returned.
CChar* GetBase(CChar* path, Bool tail_slash, Char dest[PathBufferElms]);
Str GetBase(const Str& path);
// Everything before the last component. tail_slash > 0 keeps the separator
// before the last component, 0 drops it, < 0 keeps it only when the text
// itself ended with one.
Char* GetPath(CChar* path, Int tail_slash, Char dest[PathBufferElms]);
Str GetPath(const Str& path);
// The text up to the first separator.
Char* GetStart(CChar* path, Char dest[PathBufferElms]);
Str GetStart(const Str& path);
// The text after the last '.' of the last component; null when there is none.
CChar* GetExt(CChar* name, Char dest[PathBufferElms]);
Str GetExt(const Str& name);

// Drops "dir/.." pairs: a/b/../c gives a/c; a leading ../ stays.
Str SimplifyPath(const Str& path);
// A name safe for any file system: control characters and " * / : < > ? \ |
// removed, outer spaces trimmed, nothing left when only dots and spaces remain.
Str CleanFileName(const Str& name);

/******************************************************************************/
// Shell, system and syntax.

// Opens a document, address or program. Nothing goes through a command
// interpreter: a program gets params split into an argument vector (spaces
// separate, double quotes group), and a document or address is handed as one
// argument to the desktop's opener. Returns whether the process started; an
// empty file starts nothing and counts as success.
Bool Run(const Str& file, const Str& params = Str(), Bool hidden = false, Bool as_admin = false);

// How Run starts processes. Tests and embedders may replace it; the default
// spawns the program (argv[0] is its path) and does not wait for it.
using RunProcessFunc = Bool (*)(CChar8* program, CChar8* const* argv, CChar8* work_dir, Bool hidden);
extern RunProcessFunc RunProcessHook;
// The desktop's opener of documents and addresses.
extern CChar8* RunOpener;

struct OSVersionRecord {
  Int major, minor, reserved0, reserved1;
};
OSVersionRecord OSVersion();  // of the running kernel

Bool IsUrl(const Str& text);    // "scheme://..." (the scheme may be empty)
Bool IsEmail(const Str& text);  // a@b.c in its loosest form

// The clipboard lives in the window layer; until it installs these hooks the
// clipboard reads as empty and cannot be written.
struct ClipboardHooks {
  Bool (*get)(Str& text) = nullptr;  // false when the clipboard cannot be opened or holds no text
  Bool (*set)(const Str& text) = nullptr;  // empty text empties the clipboard; false when it cannot be opened
};
extern ClipboardHooks ClipboardHook;

Str ClipGet(Bool remove_cr = true);
Bool ClipSet(const Str& text, Bool crlf = false);

/******************************************************************************/
// Integers.

inline Int Ceil2(Int x) { return Int(UInt(x) + 1u) & ~1; }
inline Int Ceil4(Int x) { return Int(UInt(x) + 3u) & ~3; }
inline Int Ceil8(Int x) { return Int(UInt(x) + 7u) & ~7; }
// BitHi(x) + 1 when x is not a power of two; 0 for 0 and 1.
Int CeilLog2(UInt x);
// The power of two nearer to x: the one below unless x is above it by more than half.
UInt NearestPow2(UInt x);

// A pool of small ids: released ids are handed out again before new ones.
struct IDPool {
  Int New();
  void release(UInt id);
  void del();

  Int next() const { return _next; }
  Int released() const { return _free.elms(); }

 private:
  Int _next = 0;
  Memc<Int> _free;
};

/******************************************************************************/
// Smoothers.

// Mean (types 1..3: of the last 2, 4, 8 samples) or bell-weighted mean
// (types 4..6) of the latest samples; type 0 passes the value through.
struct SmoothValue {
  explicit SmoothValue(Int type = 0);
  Flt update(Flt x);
  void fill(Flt value);

  Byte type() const { return _type; }

 private:
  Byte _type = 0;
  Byte _pos = 0;
  Flt _samples[8] = {};
};

// Average rate of amounts added over time (mouse and touch speeds), over a
// window of period seconds kept in 8 slots.
struct SmoothValueTime {
  explicit SmoothValueTime(Flt period = 0);
  Flt update(Flt amount, Flt dt);
  Flt value() const;
  void forget(Flt seconds);

 private:
  Byte _slot = 0;
  Byte _filled = 0;
  Flt _slots[8] = {};
  Flt _period = 0;
  Flt _slot_time = 0;
};

/******************************************************************************/
// Text helpers.

Bool Equal(const Str& a, CChar8* b);  // ignoring case

} // namespace ZR
