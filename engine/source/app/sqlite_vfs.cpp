#include "app/sqlite_vfs.h"
#include "core/global_order.h"

#include <sqlite3.h>

#include <cstring>
#include <new>

#include "core/file.h"
#include "core/str.h"
#include "core/text.h"

namespace ZR {

// SQLite's file object: its header (the method table) followed by the File
// that reads the database. SQLite allocates szOsFile bytes for it.
struct VfsFile {
  sqlite3_file base;
  File file;
};

static File& FileOf(sqlite3_file* f) { return reinterpret_cast<VfsFile*>(f)->file; }

/******************************************************************************/
// File methods

static int VfsClose(sqlite3_file* f) {
  FileOf(f).~File();
  return SQLITE_OK;
}

static int VfsRead(sqlite3_file* f, void* buffer, int amount, sqlite3_int64 offset) {
  File& file = FileOf(f);
  if (!file.pos(offset)) return SQLITE_IOERR_READ;
  Int got = file.getUpTo(buffer, amount);
  if (got == amount) return SQLITE_OK;
  if (got <= 0) return SQLITE_IOERR_READ;
  // SQLite relies on the missing bytes being zero: it treats them as the
  // unwritten end of the database.
  std::memset(static_cast<Byte*>(buffer) + got, 0, size_t(amount - got));
  return SQLITE_IOERR_SHORT_READ;
}

static int VfsWrite(sqlite3_file*, const void*, int, sqlite3_int64) { return SQLITE_IOERR_WRITE; }
static int VfsTruncate(sqlite3_file*, sqlite3_int64) { return SQLITE_OK; }
static int VfsSync(sqlite3_file*, int) { return SQLITE_OK; }
static int VfsLock(sqlite3_file*, int) { return SQLITE_OK; }

static int VfsFileSize(sqlite3_file* f, sqlite3_int64* size) {
  *size = FileOf(f).size();
  return SQLITE_OK;
}

static int VfsCheckReservedLock(sqlite3_file*, int* reserved) {
  *reserved = 0;  // nothing can write, so no one holds a reserved lock
  return SQLITE_OK;
}

// No file control is handled. SQLite asks for "not found" then: answering OK
// would tell it that the file system had carried out the request, and every
// PRAGMA on the database (passed here first) would return an empty result
// without running.
static int VfsFileControl(sqlite3_file*, int, void*) { return SQLITE_NOTFOUND; }

// 0 sector size and no device characteristics: SQLite uses its defaults.
static int VfsSectorSize(sqlite3_file*) { return 0; }
static int VfsDeviceCharacteristics(sqlite3_file*) { return 0; }

static sqlite3_io_methods MakeMethods() {
  sqlite3_io_methods m{};
  m.iVersion = 1;
  m.xClose = VfsClose;
  m.xRead = VfsRead;
  m.xWrite = VfsWrite;
  m.xTruncate = VfsTruncate;
  m.xSync = VfsSync;
  m.xFileSize = VfsFileSize;
  m.xLock = VfsLock;
  m.xUnlock = VfsLock;
  m.xCheckReservedLock = VfsCheckReservedLock;
  m.xFileControl = VfsFileControl;
  m.xSectorSize = VfsSectorSize;
  m.xDeviceCharacteristics = VfsDeviceCharacteristics;
  return m;
}
static const sqlite3_io_methods VfsMethods ZR_GLOBAL(SqliteVfs) = MakeMethods();

/******************************************************************************/
// File-system methods

static int VfsOpen(sqlite3_vfs*, const char* name, sqlite3_file* f, int flags, int* out_flags) {
  if (out_flags) *out_flags = flags;
  VfsFile* vf = reinterpret_cast<VfsFile*>(f);
  new (&vf->file) File;
  if (!vf->file.readTry(FromUtf8(name)())) {
    // SQLite does not close a file whose open failed unless it has a method
    // table; leave none and release the File here.
    vf->file.~File();
    f->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  f->pMethods = &VfsMethods;
  return SQLITE_OK;
}

static int VfsDelete(sqlite3_vfs*, const char*, int) { return SQLITE_IOERR_DELETE; }

static int VfsAccess(sqlite3_vfs*, const char*, int, int* result) {
  *result = 0;  // no file exists and none is writable: no journal is ever looked for
  return SQLITE_OK;
}

static int VfsFullPathname(sqlite3_vfs*, const char* name, int size, char* out) {
  Set(out, name, size);
  return SQLITE_OK;
}

static void* VfsDlOpen(sqlite3_vfs*, const char*) { return nullptr; }

static void VfsDlError(sqlite3_vfs*, int size, char* out) { Set(out, "Loadable extensions are not supported", size); }

static void (*VfsDlSym(sqlite3_vfs*, void*, const char*))(void) { return nullptr; }
static void VfsDlClose(sqlite3_vfs*, void*) {}

static sqlite3_vfs MakeVfs() {
  sqlite3_vfs v{};
  v.iVersion = 1;
  v.szOsFile = Int(sizeof(VfsFile));
  v.mxPathname = 2048;
  v.zName = SQLiteVfsName;
  v.xOpen = VfsOpen;
  v.xDelete = VfsDelete;
  v.xAccess = VfsAccess;
  v.xFullPathname = VfsFullPathname;
  v.xDlOpen = VfsDlOpen;
  v.xDlError = VfsDlError;
  v.xDlSym = VfsDlSym;
  v.xDlClose = VfsDlClose;
  return v;  // randomness, sleep and time come at registration; no last-error method
}
static sqlite3_vfs Vfs ZR_GLOBAL(SqliteVfs) = MakeVfs();
ZR_GLOBAL_MARK(SqliteVfs);

void SQLiteVfsRegister() {
  sqlite3_vfs* def = sqlite3_vfs_find(nullptr);
  if (def) {
    Vfs.xRandomness = def->xRandomness;
    Vfs.xSleep = def->xSleep;
    Vfs.xCurrentTime = def->xCurrentTime;
  }
  sqlite3_vfs_register(&Vfs, 0);
}

} // namespace ZR
