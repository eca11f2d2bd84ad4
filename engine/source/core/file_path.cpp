/*
 * Turns engine paths into names the disk accepts and opens files by them. PathToUtf8 converts the
 * text, DiskPath builds on it and corrects letter case one component at a time, and DiskOpen scans
 * folders only after a plain open finds nothing. No results are kept between calls, so a lookup
 * reflects the disk as it is at that moment.
 */
#include "core/file_path.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <dirent.h>
#include <sys/stat.h>

#include "core/str.h"

namespace ZR {

Bool PathToUtf8(CChar* name, Char8* out, Int out_size) {
  if (out_size <= 0) return false;
  Int n = 0;
  for (Int units = 1; name && *name; name += units) {
    Char8 bytes[4];
    Int len;
    if (*name == u'\\') {
      bytes[0] = '/';
      len = units = 1;
    } else {
      len = Utf8Char(name, bytes, units);
    }
    // Using >= keeps one byte for the terminator: an out_size of 4 takes three bytes of text.
    if (n + len >= out_size) {
      out[0] = 0;
      return false;
    }
    std::memcpy(out + n, bytes, size_t(len));
    n += len;
  }
  out[n] = 0;
  return true;
}

// A colon counts only before the first separator: "c:x" is full, "dir/a:b" is not.
Bool IsFullPathDisk(CChar* name) {
  if (!name || !name[0]) return false;
  if (name[0] == u'/' || name[0] == u'\\') return true;
  for (CChar* p = name; *p; p++) {
    if (*p == u':') return true;
    if (*p == u'/' || *p == u'\\') break;
  }
  return false;
}

// lstat looks at the entry itself, so a link whose target is gone still counts as existing.
static Bool Exists(CChar8* path) {
  struct stat st;
  return lstat(path, &st) == 0;
}

// Case-insensitive compare of two UTF-8 names: ASCII letters fold, every
// other byte must match exactly.
static Bool SameNameNoCase(CChar8* a, CChar8* b) {
  for (;; a++, b++) {
    Byte x = Byte(*a), y = Byte(*b);
    if (x >= 'A' && x <= 'Z') x = Byte(x + 32);
    if (y >= 'A' && y <= 'Z') y = Byte(y + 32);
    if (x != y) return false;
    if (!x) return true;
  }
}

// Works in place, ending the string at each component in turn. For "Data/Tex.png", "Data" may
// become "data" first, and "data" is then the folder searched for "Tex.png". True means a usable
// name, not that the file exists.
Bool DiskPath(CChar* name, Char8* out, Int out_size) {
  if (!name || !name[0]) return false;
  if (!PathToUtf8(name, out, out_size)) return false;
  if (Exists(out)) return true;

  // Walk the components, replacing each missing one by a folder entry that
  // differs only in letter case. Replacements have the same length.
  Int len = Int(std::strlen(out));
  Int start = (out[0] == '/') ? 1 : 0;
  while (start < len) {
    Int stop = start;
    while (stop < len && out[stop] != '/') stop++;
    if (stop > start) {
      Char8 saved = out[stop];
      out[stop] = 0;
      if (!Exists(out)) {
        // Folder holding this component.
        Char8 folder_buf[4096];
        CChar8* folder;
        if (start == 0) folder = ".";
        else if (start == 1) folder = "/";
        else {
          if (start > Int(sizeof(folder_buf))) { out[stop] = saved; return true; }
          std::memcpy(folder_buf, out, size_t(start - 1));
          folder_buf[start - 1] = 0;
          folder = folder_buf;
        }
        Bool found = false;
        if (DIR* dir = opendir(folder)) {
          while (dirent* e = readdir(dir)) {
            if (SameNameNoCase(e->d_name, out + start)) {
              std::memcpy(out + start, e->d_name, size_t(stop - start));
              found = true;
              // When several entries differ only in case, the first one readdir returns wins.
              break;
            }
          }
          closedir(dir);
        }
        if (!found) {  // the rest cannot exist either: keep it as written
          out[stop] = saved;
          return true;
        }
      }
      out[stop] = saved;
    }
    start = stop + 1;
  }
  return true;
}

Int DiskOpen(CChar* name, Int flags, Int mode) {
  Char8 path[4096];
  if (!name || !name[0] || !PathToUtf8(name, path, Int(sizeof(path)))) {
    errno = ENOENT;
    return -1;
  }
  // Without O_CREAT this attempt cannot create a second file beside one spelled in another case.
  // Creation waits for the open below, after DiskPath has looked for such a file.
  int fd = ::open(path, flags & ~O_CREAT, mode);
  // Other errors, such as denied permission, mean a different spelling would not help, so they go
  // straight back to the caller.
  if (fd >= 0 || (errno != ENOENT && errno != ENOTDIR)) return fd;
  if (!DiskPath(name, path, Int(sizeof(path)))) return -1;
  return ::open(path, flags, mode);
}

} // namespace ZR
