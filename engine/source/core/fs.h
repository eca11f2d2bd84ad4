#pragma once
// The engine's file-system functions: testing, listing, creating, deleting
// and renaming files and folders, and writing a file safely. Names are
// UTF-16 with '/' or '\' as separators; the disk boundary (core/file_path.h)
// turns them into the disk's own names. Failures are reported only by a Bool
// result or an empty Str.

#include "core/date_time.h"
#include "core/file.h"
#include "core/str.h"

namespace ZR {

class Cipher;
class ReadWriteLock;

// The data folder. Empty unless someone sets it; while empty, every rule that
// mentions it is skipped.
Str& DataPath();

Str GetCurDir();        // the process's current folder
void SetCurDirToExe();  // the executable's folder becomes the current folder

// path unchanged when it is full, when relative_to is neither 0 nor 1, or
// when keep_empty is set and path is empty; otherwise joined to the current
// folder (0) or the data folder (1).
Str MakeFullPath(const Str& path, Int relative_to = 0, Bool keep_empty = false);

Bool FileExists(const Str& name);     // in the pak set, on the disk, or under the data folder
Bool FileExistsStd(const Str& name);  // a disk file or folder of that name

// Bit 1: read-only, bit 2: hidden. Hidden here means a name starting with
// '.', which is part of the name and can not be set as an attribute.
UInt FileAttribs(const Str& name);
Bool SetFileAttribs(const Str& name, UInt attribs);

Bool CreateDir(const Str& path);
Bool CreateDirs(const Str& path);  // every missing folder of the chain; false when the last existed
Bool DelFile(const Str& name);
Bool RenameFile(const Str& from, const Str& to);  // also moves across file systems
Bool SetFileModifyTime(const Str& name, const DateTime& time);  // UTC, seconds

// base + 0, 1, ... 9999 (+ "." + ext) naming no disk entry; empty when all exist.
Str UniqueFileName(const Str& base, const Str& ext);

// Writes the rest of src to name. With a temp_suffix the data goes to
// name + temp_suffix first, and name is replaced only once that is complete
// and flushed; the temporary file never outlives a failure. lock (when
// given) is held for writing only around the replacement (or around the
// whole write without a temporary name). The file written (the temporary
// one too) is made with access: an owner-only file is never readable by
// others, not even between the write and the rename.
Bool SafeOverwrite(File& src, const Str& name, const DateTime* time = nullptr, Cipher* cipher = nullptr,
                   const Str& temp_suffix = Str(u"@new"), ReadWriteLock* lock = nullptr,
                   FileAccess access = FileAccess::Shared);

// Entry types of FileFind.
enum FSTD_TYPE : Int {
  FSTD_NONE = 0,
  FSTD_DIR = 2,
  FSTD_FILE = 3,
};

// Lists the entries of one folder ("." and ".." never appear), optionally
// only those with one extension (compared without case):
//
//   for (FileFind ff(u"Screenshots", u"png"); ff.next();) use(ff.name);
struct FileFind {
  Int type = FSTD_NONE;  // of the current entry
  Byte attribs = 0;      // 1 read-only, 2 hidden
  Long size = 0;         // 0 for folders
  DateTime modify_time;  // last write, UTC
  Str name;              // without folder
  Str path;              // the folder searched, ending with a separator
  Str ext;               // the extension filter, empty for none
  Byte state = 0;        // 0 finished, 1 first entry ready, 2 iterating

  FileFind() {}
  explicit FileFind(const Str& path, const Str& ext = Str()) { find(path, ext); }
  ~FileFind() { del(); }
  FileFind(const FileFind&) = delete;
  FileFind& operator=(const FileFind&) = delete;

  void find(const Str& path, const Str& ext = Str());
  Bool next();  // makes the next entry current; false when there is none
  void del();

 private:
  Ptr _dir = nullptr;  // the open folder listing
  Bool accept();        // reads entries until one passes the filter and fills the fields
};

} // namespace ZR
