/*
 * Carries out the engine's folder, attribute, rename, safe-write and listing operations through
 * POSIX calls. Names pass through Disk when the entry should already exist, and through DiskTarget
 * when a rename may give the last component a new spelling. SafeOverwrite joins several of these
 * steps: it writes and syncs a temporary file, renames it over the old one, then syncs the folder.
 * FileFind keeps a directory handle between calls; find loads the first match and next hands it
 * out before reading further.
 */
#include "core/fs.h"
#include "core/global_order.h"

#include <cerrno>
#include <ctime>
#include <dirent.h>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/char.h"
#include "core/file.h"
#include "core/file_path.h"
#include "core/pak.h"
#include "core/text.h"
#include "core/thread.h"
#include "core/util.h"

namespace ZR {

static constexpr Int DiskPathSize = 4096;

static Str DataPathValue ZR_GLOBAL(DataPath);

Str& DataPath() { return DataPathValue; }

// Read at call time, so the file hook sees a data folder that is set or changed later.
static CChar* DataPathText() { return DataPathValue(); }

// Files opened by name also try the data folder.
static const GlobalStep DataPathHooked ZR_GLOBAL(DataPath) = (FileHook.dataPath = DataPathText, true);
ZR_GLOBAL_MARK(DataPath);

// An empty result means the folder could not be read or did not fit the buffer. Longer names are
// cut to 1023 characters.
Str GetCurDir() {
  Char8 buf[1024 * 3];
  if (!getcwd(buf, sizeof(buf))) return Str();
  Str dir = FromUtf8(buf);
  if (dir.length() > 1023) dir.clip(1023);
  return dir;
}

void SetCurDirToExe() {
  Char8 buf[DiskPathSize];
  // readlink writes no terminator, so one byte is held back for it.
  ssize_t n = readlink("/proc/self/exe", buf, sizeof(buf) - 1);
  if (n <= 0) return;
  buf[n] = 0;
  Char8* slash = std::strrchr(buf, '/');
  if (!slash) return;
  // Cuts off the program name but keeps a root slash: "/opt/app" gives "/opt", "/app" gives "/".
  slash[slash == buf ? 1 : 0] = 0;
  if (chdir(buf) != 0) return;
}

// relative_to picks the base: 0 is the current folder, 1 the data folder, and other values return
// the path unchanged. With keep_empty an empty path stays empty instead of turning into the base
// folder.
Str MakeFullPath(const Str& path, Int relative_to, Bool keep_empty) {
  if (IsFullPath(path()) || (relative_to != 0 && relative_to != 1) || (keep_empty && !path.is())) return path;
  if (relative_to == 0) {
    Str dir = GetCurDir();
    dir.tailSlash(true);
    return dir + path;
  }
  return DataPath() + path;
}

// The disk's name of an existing entry (case-insensitive where needed).
static Bool Disk(const Str& name, Char8 (&out)[DiskPathSize]) { return name.is() && DiskPath(name(), out, DiskPathSize); }

// The disk name for an entry to be created or renamed to: its folder
// resolved like an existing name, its last component exactly as written.
static Bool DiskTarget(const Str& name, Char8 (&out)[DiskPathSize]) {
  if (!name.is()) return false;
  Int len = name.length();
  Int i = len - 1;
  // This only moves the search for the folder part. The separator stays in the last component, so
  // "a\b\" becomes "a/b/".
  if (IsSlash(name[i])) i--;  // one trailing separator
  while (i >= 0 && !IsSlash(name[i])) i--;
  if (i < 0) return PathToUtf8(name(), out, DiskPathSize);
  Str dir;
  if (i == 0) dir = Str(u"/");
  else for (Int k = 0; k < i; k++) dir += name[k];
  Char8 last[DiskPathSize];
  Str rest;
  for (Int k = i + 1; k < len; k++) rest += name[k];
  if (!DiskPath(dir(), out, DiskPathSize) || !PathToUtf8(rest(), last, DiskPathSize)) return false;
  size_t a = std::strlen(out), b = std::strlen(last);
  // Counts a joining separator and the terminator besides both texts.
  if (a + 1 + b + 1 > size_t(DiskPathSize)) return false;
  // A root folder already ends in a slash, so "/" and "x" join as "/x".
  if (a && out[a - 1] != '/') out[a++] = '/';
  std::memcpy(out + a, last, b + 1);
  return true;
}

// stat follows links, so a link without a target does not count, while a folder does.
Bool FileExistsStd(const Str& name) {
  Char8 path[DiskPathSize];
  struct stat st;
  return Disk(name, path) && stat(path, &st) == 0;
}

// Looks in the paks, then on disk under the name as given, then below the data folder. A full path
// skips the paks and the data folder.
Bool FileExists(const Str& name) {
  Bool full = IsFullPath(name());
  if (!full && Paks.find(name())) return true;
  if (name.is() && FileExistsStd(name)) return true;
  if (DataPath().is() && !full) {
    Char merged[1024];
    MergePath(merged, DataPath()(), name());
    return FileExistsStd(Str(merged));
  }
  return false;
}

// Bit 1 means no write permission for anyone, bit 2 a name starting with a dot: ".cfg" with mode
// 0444 gives 3. Zero also stands for an entry that was not found.
UInt FileAttribs(const Str& name) {
  Char8 path[DiskPathSize];
  struct stat st;
  if (!Disk(name, path) || lstat(path, &st) != 0) return 0;
  UInt attribs = 0;
  if (!(st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH))) attribs |= 1;
  CChar8* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  if (base[0] == '.' && base[1] && std::strcmp(base, "..") != 0) attribs |= 2;
  return attribs;
}

// Only bit 1 has an effect. Setting it removes write permission for everyone; clearing it gives
// write permission to the owner alone, so 0444 becomes 0644.
Bool SetFileAttribs(const Str& name, UInt attribs) {
  Char8 path[DiskPathSize];
  struct stat st;
  if (!Disk(name, path) || stat(path, &st) != 0) return false;
  mode_t mode = st.st_mode & 07777;
  if (attribs & 1) mode &= mode_t(~(S_IWUSR | S_IWGRP | S_IWOTH));
  else mode |= S_IWUSR;
  return chmod(path, mode) == 0;
}

Bool CreateDir(const Str& path) {
  Char8 disk[DiskPathSize];
  return Disk(path, disk) && mkdir(disk, 0777) == 0;
}

// Creates the parents from the front: "c:\a\b" makes "c:\a", then "c:\a\b", while "c:" itself is
// passed over. For a path with text the result is that of the last step, so a folder that already
// exists gives false. Parents made before a failure remain.
Bool CreateDirs(const Str& path) {
  if (!path.is()) return true;
  Int len = path.length();
  if (IsSlash(path[len - 1])) len--;
  Char buf[1024];
  Int n = 0;
  for (Int i = 0; i < len; i++) {
    if (n >= 1023) return false;
    Char c = path[i];
    if (IsSlash(c) && n > 0 && buf[n - 1] != ':') {
      buf[n] = 0;
      CreateDir(Str(buf));  // failures (it exists) do not matter here
    }
    buf[n++] = c;
  }
  buf[n] = 0;
  return n > 0 && CreateDir(Str(buf));
}

// lstat makes a link count as itself, so the link is removed and not its target. Folders are
// refused.
Bool DelFile(const Str& name) {
  Char8 path[DiskPathSize];
  struct stat st;
  return Disk(name, path) && lstat(path, &st) == 0 && !S_ISDIR(st.st_mode) && unlink(path) == 0;
}

// A plain copy for a move across file systems, then the source goes.
static Bool CopyAcross(CChar8* from, CChar8* to) {
  Int in = open(from, O_RDONLY | O_CLOEXEC);
  if (in < 0) return false;
  struct stat st;
  if (fstat(in, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(in);
    return false;
  }
  Int out = open(to, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, st.st_mode & 07777);
  if (out < 0) {
    close(in);
    return false;
  }
  Bool ok = true;
  Byte buf[65536];
  for (;;) {
    ssize_t got = read(in, buf, sizeof(buf));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    // write may take fewer bytes than asked, so the rest of the block is offered again.
    for (ssize_t done = 0; done < got;) {
      ssize_t put = write(out, buf + done, size_t(got - done));
      if (put < 0 && errno == EINTR) continue;
      if (put <= 0) { ok = false; break; }
      done += put;
    }
    if (!ok) break;
  }
  // The copy must reach the device before the source is unlinked, or a power loss could take both.
  ok = ok && fsync(out) == 0;
  close(in);
  // close can still report a failed write, so its result decides too.
  if (close(out) != 0) ok = false;
  if (!ok) {
    unlink(to);
    return false;
  }
  unlink(from);
  return true;
}

static Bool Move(const Str& from, const Str& to) {
  Char8 src[DiskPathSize], dst[DiskPathSize];
  if (!Disk(from, src) || !DiskTarget(to, dst)) return false;
  if (rename(src, dst) == 0) return true;
  // rename cannot cross file systems and reports EXDEV; other errors are final.
  return errno == EXDEV && CopyAcross(src, dst);
}

Bool RenameFile(const Str& from, const Str& to) {
  Str a = MakeFullPath(from, 0, true), b = MakeFullPath(to, 0, true);
  if (ComparePath(a(), b()) != 0) return Move(a, b);
  Char ba[PathBufferElms], bb[PathBufferElms];
  // Paths that match, down to the case of the base name, need no move. This succeeds without
  // checking that the file exists.
  if (Compare(GetBase(a(), false, ba), GetBase(b(), false, bb), true) == 0) return true;
  return Move(a, b);  // only the letter case differs
}

// Tries numbers from 0: "shot" and "png" give shot0.png, then shot1.png. After 10000 taken names
// the result is empty. The name is only checked, not reserved.
Str UniqueFileName(const Str& base, const Str& ext) {
  for (Int i = 0; i < 10000; i++) {
    Str name = base + i;
    if (ext.is()) name = name + u'.' + ext;
    if (!name.is() || !FileExistsStd(name)) return name;
  }
  return Str();
}

} // namespace ZR

/******************************************************************************/
// Times, safe writes and folder listings.

namespace ZR {

Bool SetFileModifyTime(const Str& name, const DateTime& time) {
  Char8 path[DiskPathSize];
  if (!Disk(name, path)) return false;
  struct tm t{};
  t.tm_year = time.year - 1900;
  t.tm_mon = time.month - 1;
  t.tm_mday = time.day;
  t.tm_hour = time.hour;
  t.tm_min = time.minute;
  t.tm_sec = time.second;
  time_t secs = timegm(&t);
  // timegm returns -1 for failure but also for the last second of 1969, so that day is let
  // through.
  if (secs == time_t(-1) && !(time.year == 1969 && time.month == 12 && time.day == 31)) return false;
  struct timespec times[2];
  times[0].tv_sec = 0;
  times[0].tv_nsec = UTIME_OMIT;  // access time stays
  times[1].tv_sec = secs;
  times[1].tv_nsec = 0;
  return utimensat(AT_FDCWD, path, times, 0) == 0;
}

// The folder holding name onto the device, so that a rename into it
// survives a power loss.
static Bool SyncFolder(const Str& name) {
  Char8 dir[DiskPathSize];
  // Made full first, so that a bare file name yields the current folder.
  if (!Disk(GetPath(MakeFullPath(name, 0, true)), dir)) return false;
  Int fd = open(dir, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  Bool ok = fsync(fd) == 0;
  close(fd);
  return ok;
}

// With a suffix, the data goes to a temporary file that then replaces name; without one, name is
// written directly. Lock, time and cipher are optional. A failed write or rename deletes the
// target, which in the suffix case leaves the old file in place.
Bool SafeOverwrite(File& src, const Str& name, const DateTime* time, Cipher* cipher, const Str& temp_suffix,
                   ReadWriteLock* lock, FileAccess access) {
  if (!name.is()) return false;
  Str target = name + temp_suffix;
  Bool locked = false;
  // Writing name directly exposes unfinished data, so the lock covers the whole write. With a
  // suffix it is taken only for the swap.
  if (lock && !temp_suffix.is()) {
    lock->enterWrite();
    locked = true;
  }
  Bool result = false;
  File f;
  if (f.writeTry(target(), cipher, access)) {
    // The data reaches the device before the rename makes it the file: a
    // power loss in between keeps the old file, never an empty new one.
    Bool ok = src.copy(f) && f.sync();
    f.del();
    if (!ok) {
      DelFile(target);
    } else {
      // Set after the last write, since writing would change the time again.
      if (time) SetFileModifyTime(target, *time);
      if (!temp_suffix.is()) {
        result = true;
      } else {
        // A read-only file stays read-only: the new one takes its attributes
        // (replacing an entry needs no write permission on it here).
        UInt attribs = FileAttribs(name);
        if (attribs & 1) SetFileAttribs(target, attribs);
        if (lock) {
          lock->enterWrite();
          locked = true;
        }
        result = RenameFile(target, name);
        // If the rename fails on a read-only file, that attribute is taken off the old file and
        // the rename is tried once more.
        if (!result && (attribs & 1) && SetFileAttribs(name, attribs & ~1u)) result = RenameFile(target, name);
        if (!result) DelFile(target);
        // The rename itself is an entry of the folder: on the device only
        // once the folder is. The file is in place either way.
        if (result) SyncFolder(name);
      }
    }
  }
  // The flag covers both places where the lock may be taken, so it is released exactly once.
  if (locked) lock->leaveWrite();
  return result;
}

void FileFind::del() {
  if (_dir) closedir(static_cast<DIR*>(_dir));
  _dir = nullptr;
  state = 0;
  name.del();
  path.del();
  ext.del();
}

// An empty folder name lists the current folder. The first match is read here, and state 1 marks
// it as waiting for next.
void FileFind::find(const Str& folder, const Str& filter) {
  if (_dir) closedir(static_cast<DIR*>(_dir));
  _dir = nullptr;
  state = 0;
  ext = filter;
  path = folder;
  path.tailSlash(true);
  Char8 disk[DiskPathSize];
  if (path.is() ? !DiskPath(path(), disk, DiskPathSize) : !PathToUtf8(u".", disk, DiskPathSize)) return;
  _dir = opendir(disk);
  if (_dir && accept()) state = 1;
}

Bool FileFind::accept() {
  DIR* dir = static_cast<DIR*>(_dir);
  if (!dir) return false;
  for (;;) {
    dirent* e = readdir(dir);
    if (!e || !e->d_name[0]) return false;
    CChar8* n = e->d_name;
    if (n[0] == '.' && (!n[1] || (n[1] == '.' && !n[2]))) continue;
    Str entry = FromUtf8(n);
    // The filter applies to folders as well: with "png", a folder named "sub" is passed over.
    if (ext.is()) {
      Char buf[PathBufferElms];
      CChar* x = GetExt(entry(), buf);
      if (!x || Compare(x, ext()) != 0) continue;
    }
    struct stat st;
    // Links are followed first, so a link to a folder is listed as a folder; a broken link falls
    // back to its own data. An entry deleted since readdir fails both calls and is skipped.
    if (fstatat(dirfd(dir), n, &st, 0) != 0 && fstatat(dirfd(dir), n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    name = entry;
    if (S_ISDIR(st.st_mode)) {
      type = FSTD_DIR;
      size = 0;
    } else {
      type = FSTD_FILE;
      size = st.st_size;
    }
    struct tm t;
    time_t secs = st.st_mtime;
    // UTC, matching the timegm in SetFileModifyTime, so a listed time can be written back
    // unchanged.
    gmtime_r(&secs, &t);
    modify_time.second = Byte(t.tm_sec);
    modify_time.minute = Byte(t.tm_min);
    modify_time.hour = Byte(t.tm_hour);
    modify_time.day = Byte(t.tm_mday);
    modify_time.month = Byte(t.tm_mon + 1);
    modify_time.year = t.tm_year + 1900;
    attribs = Byte(((n[0] == '.') ? 2 : 0) | ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) ? 0 : 1));
    return true;
  }
}

// State 1 hands out the entry find has loaded, state 2 reads on, and 0 means finished. Once the
// end is reached, calls return false until find is called again.
Bool FileFind::next() {
  switch (state) {
    case 1: state = 2; return true;
    case 2:
      if (accept()) return true;
      state = 0;
      return false;
    default: return false;
  }
}

} // namespace ZR
