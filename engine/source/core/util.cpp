/*
 * Splits and cleans paths, starts programs and documents, recognizes addresses, reaches the
 * clipboard, rounds integers, hands out small ids and smooths values. Starting something resolves
 * it to a disk path, chooses between running it and passing it to the desktop's opener, and goes
 * through a replaceable hook; the default spawns the process and leaves a thread to reap it. The
 * id pool and the smoothers keep their state in their own objects without locks, so threads
 * sharing one need their own locking.
 */
#include "core/util.h"

#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "core/char.h"
#include "core/file_path.h"
#include "core/fs.h"
#include "core/text.h"

extern char** environ;

namespace ZR {

/******************************************************************************/
// Paths.

static Bool IsLetterAZ(Char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

Bool IsFullPath(CChar* path) {
  if (!path) return false;
  if (IsSlash(path[0])) return true;
  return IsLetterAZ(path[0]) && path[1] == ':';
}

Bool IsDriveRoot(CChar* path) {
  if (!path) return false;
  if (IsLetterAZ(path[0]) && path[1] == ':') return !path[2] || (IsSlash(path[2]) && !path[3]);
  if (!IsSlash(path[0])) return false;
  if (!path[1]) return true;
  // "/Volumes/<name>" with at most one trailing separator.
  if (!Starts(path + 1, u"Volumes") || !IsSlash(path[8])) return false;
  CChar* name = path + 9;
  Int n = 0;
  while (name[n] && !IsSlash(name[n])) n++;
  if (!n) return false;
  return !name[n] || (IsSlash(name[n]) && !name[n + 1]);
}

// Silently cuts to 1023 characters plus the terminating 0. src may be null when count is 0, as
// from GetStart. The buffers must not overlap, because of memcpy, so dest cannot be the path
// itself.
static Int CopyCut(Char* dest, CChar* src, Int count) {
  count = Mid(count, 0, PathBufferElms - 1);
  if (count) std::memcpy(dest, src, size_t(count) * sizeof(Char));
  dest[count] = 0;
  return count;
}

// The result is null, dest, or a pointer into path, so both buffers must outlive it. a/b/ gives b
// in dest, or a pointer to b/ with tail_slash. A drive root counts as its own last component.
CChar* GetBase(CChar* path, Bool tail_slash, Char dest[PathBufferElms]) {
  if (!path || !path[0]) return nullptr;
  Int len = Length(path);
  Bool trailing = IsSlash(path[len - 1]);
  if (IsDriveRoot(path)) {
    if (tail_slash) return path;
    CopyCut(dest, path, trailing ? len - 1 : len);
    return dest;
  }
  Int end = trailing ? len - 1 : len;  // end of the last component
  Int start = end;
  while (start > 0 && !IsSlash(path[start - 1])) start--;
  if (!trailing || tail_slash) return path + start;
  CopyCut(dest, path + start, end - start);
  return dest;
}

Str GetBase(const Str& path) {
  Char dest[PathBufferElms];
  return Str(GetBase(path(), false, dest));
}

Char* GetPath(CChar* path, Int tail_slash, Char dest[PathBufferElms]) {
  dest[0] = 0;
  if (!path || !path[0] || IsDriveRoot(path)) return dest;
  Int len = Length(path);
  Bool trailing = IsSlash(path[len - 1]);
  Int i = (trailing ? len - 1 : len) - 1;
  while (i >= 0 && !IsSlash(path[i])) i--;
  if (i < 0) return dest;
  // A separator at index 0 is the root itself and stays whatever tail_slash says: /b gives / and
  // not an empty text.
  if (i == 0) {
    CopyCut(dest, path, 1);
    return dest;
  }
  Bool keep = tail_slash > 0 || (tail_slash < 0 && trailing);
  CopyCut(dest, path, keep ? i + 1 : i);
  return dest;
}

Str GetPath(const Str& path) {
  Char dest[PathBufferElms];
  return Str(GetPath(path(), -1, dest));
}

Char* GetStart(CChar* path, Char dest[PathBufferElms]) {
  Int n = 0;
  if (path)
    while (path[n] && !IsSlash(path[n])) n++;
  CopyCut(dest, path, n);
  return dest;
}

Str GetStart(const Str& path) {
  Char dest[PathBufferElms];
  return Str(GetStart(path(), dest));
}

CChar* GetExt(CChar* name, Char dest[PathBufferElms]) {
  if (!name || !name[0]) return nullptr;
  Int len = Length(name);
  Int end = IsSlash(name[len - 1]) ? len - 1 : len;
  // Stopping at a separator keeps folder names out: a.b/c has no extension. A final dot gives an
  // empty text, not null.
  for (Int i = end - 1; i >= 0 && !IsSlash(name[i]); i--)
    if (name[i] == '.') {
      CopyCut(dest, name + i + 1, end - i - 1);
      return dest;
    }
  return nullptr;
}

Str GetExt(const Str& name) {
  Char dest[PathBufferElms];
  return Str(GetExt(name(), dest));
}

Str SimplifyPath(const Str& path) {
  Str out;
  out.reserve(path.length());
  CChar* p = path();
  Int len = path.length();
  for (Int i = 0; i < len;) {
    Int j = i;
    while (j < len && !IsSlash(p[j])) j++;
    Bool sep = j < len;
    // Here out ends with a separator, so stepping back means dropping it and clipping after the
    // one before: in a/b/../c, out goes from a/b/ to a/ and then gets c. After a lone / the two
    // dots are copied through.
    if (j - i == 2 && p[i] == '.' && p[i + 1] == '.' && out.length() > 1) {
      out.removeLast(1);  // its trailing separator
      Int k = out.length();
      while (k > 0 && !IsSlash(out[k - 1])) k--;
      out.clip(k);
      if (!sep) break;
      i = j + 1;
      continue;
    }
    Int end = j + (sep ? 1 : 0);
    for (Int k = i; k < end; k++) out += p[k];
    i = end;
  }
  return out;
}

Str CleanFileName(const Str& name) {
  Str out;
  out.reserve(name.length());
  for (Int i = 0; i < name.length(); i++) {
    Char c = name[i];
    if (c < 32) continue;
    switch (c) {
      case '"': case '*': case '/': case ':': case '<': case '>': case '?': case '\\': case '|': continue;
      default: out += c;
    }
  }
  // Trimmed after the removal, because dropping a character can expose a space at either end.
  Int end = out.length();
  while (end > 0 && out[end - 1] == ' ') end--;
  Int start = 0;
  while (start < end && out[start] == ' ') start++;
  Bool only_dots = true;
  for (Int i = start; i < end; i++)
    if (out[i] != '.' && out[i] != ' ') only_dots = false;
  if (only_dots) return Str();
  if (start == 0 && end == out.length()) return out;
  Str cut;
  cut.reserve(end - start);
  for (Int i = start; i < end; i++) cut += out[i];
  return cut;
}

/******************************************************************************/
// Starting documents and programs.

CChar8* RunOpener = "xdg-open";

static Bool SpawnDetached(CChar8* program, CChar8* const* argv, CChar8* work_dir, Bool hidden) {
  posix_spawn_file_actions_t actions;
  if (posix_spawn_file_actions_init(&actions) != 0) return false;
  // Takes effect in the child only; this process keeps its own working folder.
  if (work_dir && work_dir[0]) posix_spawn_file_actions_addchdir_np(&actions, work_dir);
  if (hidden) {
    // A hidden start has no console to talk to.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = 0;
  // A program name without '/' is looked up on the search path (the opener).
  Int err = std::strchr(program, '/')
                ? posix_spawn(&pid, program, &actions, nullptr, const_cast<char* const*>(argv), environ)
                : posix_spawnp(&pid, program, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return false;
  // The caller never waits; a small watcher reaps the child so it leaves no zombie.
  std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  return true;
}

// A replacement must copy any argument it needs after returning, because Run builds the strings in
// locals.
RunProcessFunc RunProcessHook = SpawnDetached;

// Splits params the way a command line is read: spaces separate arguments,
// double quotes group, a backslash before a quote makes it literal. The
// arguments go into text one after another, each terminated; starts holds
// where each begins.
static void SplitParams(const Str8& params, Memc<Char8>& text, Memc<Int>& starts) {
  // The input a "b c" \"d gives three arguments: a, then b c, then "d. Empty quotes give an empty
  // argument, and an unclosed quote runs to the end.
  CChar8* p = params();
  for (;;) {
    while (*p == ' ' || *p == '\t') p++;
    if (!*p) break;
    // Stored as an offset because text may move while it grows; Run makes pointers once it is
    // complete.
    starts.New() = text.elms();
    Bool quoted = false;
    for (; *p; p++) {
      if (*p == '\\' && p[1] == '"') { text.New() = '"'; p++; continue; }
      if (*p == '"') { quoted = !quoted; continue; }
      if (!quoted && (*p == ' ' || *p == '\t')) break;
      text.New() = *p;
    }
    text.New() = 0;
  }
}

Bool Run(const Str& file, const Str& params, Bool hidden, Bool as_admin) {
  if (!file.is()) return true;
  if (!RunProcessHook) return false;
  // No elevation exists here: a request to run as administrator runs as the user.
  (void)as_admin;
  if (IsUrl(file)) {
    Str8 url = ToUtf8(file);
    CChar8* argv[] = {RunOpener, url(), nullptr};
    return RunProcessHook(RunOpener, argv, nullptr, hidden);
  }
  Str full = IsFullPath(file()) ? file : MakeFullPath(file, 0, false);
  Char dir_buf[PathBufferElms];
  Str dir = GetPath(full(), -1, dir_buf);
  Char8 disk[4096], disk_dir[4096];
  if (!DiskPath(full(), disk, Elms(disk))) return false;
  if (!dir.is() || !DiskPath(dir(), disk_dir, Elms(disk_dir))) disk_dir[0] = 0;

  struct stat st;
  // Folders can carry the execute bit too, so the regular-file test keeps them out. They go to the
  // opener, as do documents and missing files, and params are then ignored.
  Bool program = stat(disk, &st) == 0 && S_ISREG(st.st_mode) && access(disk, X_OK) == 0;
  if (!program) {
    CChar8* argv[] = {RunOpener, disk, nullptr};
    return RunProcessHook(RunOpener, argv, disk_dir, hidden);
  }
  Memc<Char8> text;
  Memc<Int> starts;
  SplitParams(ToUtf8(params), text, starts);
  Memc<CChar8*> argv;
  argv.New() = disk;
  for (Int i = 0; i < starts.elms(); i++) argv.New() = text.data() + starts[i];
  argv.New() = nullptr;
  return RunProcessHook(disk, argv.data(), disk_dir, hidden);
}

OSVersionRecord OSVersion() {
  OSVersionRecord v{0, 0, 0, 0};
  struct utsname u;
  if (uname(&u) != 0) return v;
  CChar8* p = u.release;
  // A release of 12.34.5 gives 12 and 34; a number that is missing stays 0.
  for (; *p >= '0' && *p <= '9'; p++) v.major = v.major * 10 + (*p - '0');
  if (*p == '.')
    for (p++; *p >= '0' && *p <= '9'; p++) v.minor = v.minor * 10 + (*p - '0');
  v.major &= 0xFF;
  v.minor &= 0xFF;
  return v;
}

Bool IsUrl(const Str& text) {
  Int i = 0;
  for (;; i++) {
    Char c = text[i];
    if (!c) return false;  // the run reached the end
    if (IsDigit(c) || c == '-' || ((CharFlags(c) & CharFlag::Letter) && c != '_')) continue;
    break;
  }
  // Both slashes are needed: c:/x fails on the second one and so remains a path.
  return text[i] == ':' && text[i + 1] == '/' && text[i + 2] == '/';
}

Bool IsEmail(const Str& text) {
  Int len = text.length();
  if (len <= 4 || text[0] <= 32 || text[len - 1] <= 32) return false;
  Int at = -1;
  for (Int i = 0; i < len; i++)
    if (text[i] == '@') {
      if (at >= 0) return false;
      at = i;
    }
  if (at <= 0) return false;
  for (Int i = at + 1; i < len; i++)
    if (text[i] == '.') return i - at >= 2 && i < len - 1;
  return false;
}

ClipboardHooks ClipboardHook;

Str ClipGet(Bool remove_cr) {
  Str text;
  if (!ClipboardHook.get || !ClipboardHook.get(text)) return Str();
  if (remove_cr) text.replace('\r', 0);
  return text;
}

Bool ClipSet(const Str& text, Bool crlf) {
  if (!ClipboardHook.set) return false;
  if (crlf && text.is()) return ClipboardHook.set(ToCrLf(text));
  return ClipboardHook.set(text);
}

/******************************************************************************/
// Integers.

Int CeilLog2(UInt x) {
  // For 5 the highest set bit is 2, and 4 < 5 rounds that up to 3; 8 gives 3 exactly.
  Int b = Int(BitHi(x));
  return (x > 1 && (1u << b) < x) ? b + 1 : b;
}

UInt NearestPow2(UInt x) {
  if (!x) return 0;
  UInt p = 1u << BitHi(x);
  // Ties go down: 6 lies midway between 4 and 8 and gives 4, while 7 gives 8. The top power is
  // returned as it is, because doubling it would wrap to 0.
  if (p == 0x80000000u || ULong(p) + p / 2 >= x) return p;
  return p * 2;
}

Int IDPool::New() {
  if (_free.elms()) {
    Int id = _free.last();
    _free.removeLast();
    return id;
  }
  return _next++;
}

// Keeps every id in _free below _next. With 0, 1 and 2 handed out, releasing 1 lists it, and
// releasing 2 just lowers _next to 2. The pool does not record which ids are out, so the caller
// must release each one only once.
void IDPool::release(UInt id) {
  if (id >= UInt(_next)) return;
  if (_free.elms() == _next - 1) {
    del();  // every handed-out id is free again
    return;
  }
  if (id == UInt(_next - 1)) _next--;
  else _free.New() = Int(id);
}

void IDPool::del() {
  _next = 0;
  _free.del();
}

/******************************************************************************/
// Smoothers.

// Bell weights (1 - (3 - 2t) t^2 at t = n / N) of the sample n steps back.
static const Flt Bell2[2] = {1, 0.5f};
static const Flt Bell4[4] = {1, 0.84375f, 0.5f, 0.15625f};
static const Flt Bell8[8] = {1, 0.95703125f, 0.84375f, 0.68359375f, 0.5f, 0.31640625f, 0.15625f, 0.04296875f};

SmoothValue::SmoothValue(Int type) : _type(Byte(Mid(type, 0, 6))) {}

Flt SmoothValue::update(Flt x) {
  if (_type < 1 || _type > 6) {
    _samples[0] = x;
    return x;
  }
  if (_type <= 3) {
    Int n = 1 << _type;
    _samples[_pos] = x;
    // The mask wraps because n is a power of two. Slots not yet written count as 0: with type 1, a
    // first sample of 8 returns 4 unless fill ran before.
    _pos = Byte((_pos + 1) & (n - 1));
    Flt sum = 0;
    for (Int i = 0; i < n; i++) sum += _samples[i];
    return sum / Flt(n);
  }
  Int n = 1 << (_type - 3);
  const Flt* w = (n == 2) ? Bell2 : (n == 4) ? Bell4 : Bell8;
  _samples[_pos] = x;
  Flt sum = 0, weights = 0;
  for (Int i = 0; i < n; i++) {
    // Step 0 must be the newest sample, so _pos advances only after this loop. Negative indexes
    // wrap: (0 - 1) & 7 is 7. Dividing by the weight sum leaves a constant input unchanged.
    sum += w[i] * _samples[(_pos - i) & (n - 1)];
    weights += w[i];
  }
  _pos = Byte((_pos + 1) & (n - 1));
  return sum / weights;
}

void SmoothValue::fill(Flt value) {
  for (Flt& s : _samples) s = value;
}

SmoothValueTime::SmoothValueTime(Flt period) : _period(Max(period, 0.0f)) {}

Flt SmoothValueTime::update(Flt amount, Flt dt) {
  Flt rate = (dt != 0) ? amount / dt : 0;
  Flt c = _period / 8;
  if (c == 0) return rate;
  if (dt < 0) dt = 0;
  // Only the part of dt that fits the current slot goes in here; the code below spreads the rest.
  // With period 8 a slot lasts 1 second: on a fresh object, amount 6 over dt 3 is rate 2, fills
  // three slots with 2 each, and returns 6 / 3 = 2.
  _slots[_slot] += rate * Min(dt, c - _slot_time);
  _slot_time += dt;
  Dbl whole = Dbl(_slot_time) / c;
  if (whole >= 1) {
    Long k = (whole >= 1e9) ? Long(1e9) : Long(whole);
    // At most 7, because the eighth slot is the one still being filled.
    _filled = Byte(Min<Long>(_filled + k, 7));
    _slot_time = (k >= Long(1e9)) ? 0 : Flt(_slot_time - Dbl(k) * c);
    if (_slot_time < 0) _slot_time = 0;
    Long full = Min<Long>(k - 1, 7);
    for (Long i = 0; i < full; i++) {
      _slot = Byte((_slot + 1) & 7);
      _slots[_slot] = c * rate;
    }
    _slot = Byte((_slot + 1) & 7);
    // Assigned and not added, since the ring may have come round to a slot holding an old amount.
    _slots[_slot] = _slot_time * rate;
  }
  Flt covered = _slot_time / c + _filled;
  if (covered == 0) return rate;
  Flt sum = 0;
  for (Flt s : _slots) sum += s;
  return sum / (c * covered);
}

// Averages as update does but adds nothing. Without a window or any covered time it gives 0, where
// update returns the raw rate.
Flt SmoothValueTime::value() const {
  Flt c = _period / 8;
  if (c == 0) return 0;
  Flt covered = _slot_time / c + _filled;
  if (covered == 0) return 0;
  Flt sum = 0;
  for (Flt s : _slots) sum += s;
  return sum / (c * covered);
}

void SmoothValueTime::forget(Flt seconds) {
  Flt c = _period / 8;
  if (c == 0) return;
  // Counted in slots: 3 filled and half of another, less 2, leaves 1.5, which is split again into
  // 1 filled and half a slot.
  Flt covered = Max((_slot_time - seconds) / c + _filled, 0.0f);
  Int whole = Int(Min(covered, 7.0f));
  _filled = Byte(whole);
  _slot_time = Min((covered - Flt(whole)) * c, c);
}

/******************************************************************************/

Bool Equal(const Str& a, CChar8* b) { return Compare(a(), b) == 0; }

} // namespace ZR
