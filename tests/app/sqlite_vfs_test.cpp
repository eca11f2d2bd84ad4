/*
 * Checks a read-only SQLite file system that looks a database name up in the pak set and, when no
 * pak holds it, on the disk. The fixture builds a real database with SQLite's default file system
 * and keeps its raw bytes; tests pack those bytes into paks, open them through the registered file
 * system and compare query results with the same queries run on the disk file. The last test skips
 * SQLite and calls the method table directly. The registration and Paks are shared by the whole
 * process, so the fixture restores the one and empties the other after each test.
 */
#include <gtest/gtest.h>

#include <sqlite3.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/application.h"
#include "app/sqlite_vfs.h"
#include "core/cipher.h"
#include "core/compress.h"
#include "core/mem_c.h"
#include "core/pak.h"
#include "tools/pak/pak_writer.h"

namespace ZR {
namespace {

using Rows = std::vector<std::string>;

// Every row of a query, its columns joined by '|'; a failed statement gives
// one row with its error text.
Rows Query(sqlite3* db, const char* sql) {
  Rows rows;
  sqlite3_stmt* stmt = nullptr;
  // A failed prepare leaves stmt null, so this early return has nothing to finalize.
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return {std::string("error: ") + sqlite3_errmsg(db)};
  Int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    std::string row;
    for (Int c = 0; c < sqlite3_column_count(stmt); c++) {
      if (c) row += '|';
      const unsigned char* text = sqlite3_column_text(stmt, c);
      // SQLite gives a null pointer for an SQL NULL, which a std::string cannot be built from, so
      // it is spelled out as a word.
      row += text ? reinterpret_cast<const char*>(text) : "NULL";
    }
    rows.push_back(row);
  }
  // An error partway keeps the rows already read and adds its text after them, so a broken read
  // cannot pass for a shorter result. The message is taken before the finalize, while it still
  // belongs to this statement.
  if (rc != SQLITE_DONE) rows.push_back(std::string("error: ") + sqlite3_errmsg(db));
  sqlite3_finalize(stmt);
  return rows;
}

// The ORDER BY fixes the row order, which lets two results be compared as plain vectors.
const char* const Everything = "SELECT id, name, value FROM items ORDER BY id";

// A database made with SQLite's own file system in a temporary folder: a
// table of a few thousand rows (many pages) and a user version.
struct SQLiteVfsTest : ::testing::Test {
  std::string dir, path;
  std::vector<Byte> bytes;
  Bool was_registered = false;

  void SetUp() override {
    // Has to be asked before registering, or TearDown could not tell a registration made here from
    // one that was there already.
    was_registered = sqlite3_vfs_find(SQLiteVfsName) != nullptr;
    SQLiteVfsRegister();
    // mkdtemp writes the final name over the X's, so this must be a writable array and is copied
    // to dir only afterwards.
    char tmpl[] = "/tmp/zr_sqlite_test_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir = tmpl;
    path = dir + "/made.db";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // randomblob makes the names differ on every run, so expected rows are read back from the disk
    // file and not written into the tests.
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA user_version = 7;"
                           "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT, value REAL);"
                           "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000)"
                           " INSERT INTO items SELECT i, 'item ' || i || ' ' || hex(randomblob(8)), i * 0.25 FROM n;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    std::ifstream in(path, std::ios::binary);
    bytes.assign(std::istreambuf_iterator<char>(in), {});
    ASSERT_GT(bytes.size(), 64u * 1024);
  }
  void TearDown() override {
    // Also runs after a failed ASSERT has left a test early, so no pak entry is carried into the
    // next test.
    Paks.del();
    if (!was_registered) sqlite3_vfs_unregister(sqlite3_vfs_find(SQLiteVfsName));
    std::system(("rm -rf '" + dir + "'").c_str());
  }

  Rows onDisk(const char* sql) {
    sqlite3* db = nullptr;
    // The null file system name picks SQLite's default one, which makes this the independent
    // reference for the packed reads.
    EXPECT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
    Rows rows = Query(db, sql);
    sqlite3_close(db);
    return rows;
  }
};

sqlite3* OpenKorvelin(const char* name, Int& rc, Int flags = SQLITE_OPEN_READONLY) {
  sqlite3* db = nullptr;
  // SQLite normally hands back a handle even when the open fails, which is why callers close db
  // whatever rc says.
  rc = sqlite3_open_v2(name, &db, flags, SQLiteVfsName);
  return db;
}

/******************************************************************************/

TEST_F(SQLiteVfsTest, PackedDatabasesGiveTheRowsOfTheFileOnDisk) {
  Rows expected = onDisk(Everything);
  ASSERT_EQ(expected.size(), 3000u);
  // One key serves both ciphered cases; the same object goes to save and to addMem, since reading
  // needs the key used for writing.
  Cipher1 key;
  key.randomize();

  struct Case {
    const char* what;
    Byte compress;
    Cipher1* cipher;
    Bool inner;  // the database's pak is itself an entry of a pak
  } cases[] = {
      {"stored", COMPRESS_NONE, nullptr, false},
      {"compressed", COMPRESS_ZLIB, nullptr, false},
      {"ciphered", COMPRESS_NONE, &key, false},
      {"compressed and ciphered", COMPRESS_LZ4, &key, false},
      {"pak inside a pak", COMPRESS_NONE, nullptr, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PakWriter w;
    ASSERT_TRUE(w.addFile(u"Data/data.db", bytes.data(), Int(bytes.size()), c.compress));
    Memc<Byte> pak;
    ASSERT_TRUE(w.save(pak, 3, c.cipher));
    // Declared outside the branch so that its bytes last until Paks.del() at the end of the pass.
    Memc<Byte> outer;
    if (c.inner) {
      PakWriter o;
      ASSERT_TRUE(o.addFile(u"Paks/inner.pak", pak.data(), pak.elms()));
      ASSERT_TRUE(o.save(outer, 3));
      // The outer pak goes in first, because the next call names an entry inside it.
      Paks.addMem(outer.data(), outer.elms());
      Paks.add(u"Paks/inner.pak");
    } else {
      Paks.addMem(pak.data(), pak.elms(), c.cipher);
    }

    Int rc;
    sqlite3* db = OpenKorvelin("Data/data.db", rc);
    EXPECT_EQ(rc, SQLITE_OK);
    EXPECT_EQ(Query(db, Everything), expected);
    // The pattern matches ids 12, 120 to 129 and 1200 to 1299, so 111 rows spread over the table
    // are counted.
    EXPECT_EQ(Query(db, "SELECT count(*), sum(value) FROM items WHERE name LIKE 'item 12%'"),
              onDisk("SELECT count(*), sum(value) FROM items WHERE name LIKE 'item 12%'"));
    // PRAGMAs reach SQLite's own handling and read the database.
    EXPECT_EQ(Query(db, "PRAGMA user_version"), Rows{"7"});
    EXPECT_EQ(Query(db, "PRAGMA table_info(items)"), onDisk("PRAGMA table_info(items)"));
    sqlite3_close(db);
    // Each case packs under the same name, so the set is emptied to make the next open read its
    // own pak.
    Paks.del();
  }

  // A name no pak holds is opened from the disk.
  Int rc;
  sqlite3* db = OpenKorvelin(path.c_str(), rc);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(Query(db, Everything), expected);
  sqlite3_close(db);
}

TEST_F(SQLiteVfsTest, AMissingNameFailsToOpen) {
  Int rc;
  sqlite3* db = OpenKorvelin((dir + "/missing.db").c_str(), rc);
  EXPECT_EQ(rc, SQLITE_CANTOPEN);
  sqlite3_close(db);
}

// Inserting fails in every way SQLite can go about it, and the rows stay as
// they were: with a journal on disk the journal cannot be opened; with the
// journal in memory (or none) the write method refuses; opened read-only,
// SQLite refuses by itself.
TEST_F(SQLiteVfsTest, AnInsertFailsAndChangesNothing) {
  struct Case {
    const char* journal;
    Int flags;
    Int code;  // extended result of the insert
  } cases[] = {
      {"DELETE", SQLITE_OPEN_READWRITE, SQLITE_CANTOPEN},
      {"MEMORY", SQLITE_OPEN_READWRITE, SQLITE_IOERR_WRITE},
      {"OFF", SQLITE_OPEN_READWRITE, SQLITE_IOERR_WRITE},
      {"DELETE", SQLITE_OPEN_READONLY, SQLITE_READONLY},
  };
  Rows expected = onDisk(Everything);
  PakWriter w;
  ASSERT_TRUE(w.addFile(u"data.db", bytes.data(), Int(bytes.size())));
  Memc<Byte> pak;
  ASSERT_TRUE(w.save(pak, 3));
  Paks.addMem(pak.data(), pak.elms());
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.journal) + (c.flags == SQLITE_OPEN_READONLY ? " read-only" : " read-write"));
    Int rc;
    sqlite3* db = OpenKorvelin("data.db", rc, c.flags);
    ASSERT_EQ(rc, SQLITE_OK);
    // Without extended codes the insert would return plain SQLITE_IOERR, and the
    // SQLITE_IOERR_WRITE cases could not be told from other I/O errors.
    sqlite3_extended_result_codes(db, 1);
    ASSERT_EQ(sqlite3_exec(db, (std::string("PRAGMA journal_mode = ") + c.journal).c_str(), nullptr, nullptr, nullptr),
              SQLITE_OK);
    // Id 5000 lies past the 3000 existing ones, so no key conflict can be the cause. sqlite3_exec
    // stops at the first failing statement, so the code is the INSERT's and the UPDATE is not
    // reached.
    EXPECT_EQ(sqlite3_exec(db, "INSERT INTO items VALUES (5000, 'new', 1); UPDATE items SET value = 0;", nullptr,
                           nullptr, nullptr),
              c.code)
        << sqlite3_errmsg(db);
    EXPECT_EQ(Query(db, Everything), expected);
    sqlite3_close(db);
  }
  std::ifstream in(path, std::ios::binary);
  EXPECT_EQ(std::vector<Byte>(std::istreambuf_iterator<char>(in), {}), bytes);
}

TEST(SQLiteVfs, IsRegisteredByTheApplicationsCreate) {
  // Compares the default hook's address only; nothing is registered here.
  EXPECT_EQ(ApplicationHooks{}.initSQLite, &SQLiteVfsRegister);
}

TEST_F(SQLiteVfsTest, IsNotTheDefaultFileSystem) {
  sqlite3_vfs* def = sqlite3_vfs_find(nullptr);
  ASSERT_NE(def, nullptr);
  EXPECT_STRNE(def->zName, SQLiteVfsName);

  // A name that only the pak set holds opens through this file system only.
  PakWriter w;
  ASSERT_TRUE(w.addFile(u"only-in-pak.db", bytes.data(), Int(bytes.size())));
  Memc<Byte> pak;
  ASSERT_TRUE(w.save(pak, 3));
  Paks.addMem(pak.data(), pak.elms());
  sqlite3* db = nullptr;
  // The same name must fail here and open below, which shows that the pak lookup does not leak
  // into the default file system.
  EXPECT_EQ(sqlite3_open_v2("only-in-pak.db", &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_CANTOPEN);
  sqlite3_close(db);
  Int rc;
  db = OpenKorvelin("only-in-pak.db", rc);
  EXPECT_EQ(rc, SQLITE_OK);
  EXPECT_EQ(Query(db, "SELECT count(*) FROM items"), Rows{"3000"});
  sqlite3_close(db);
}

// The methods SQLite calls, driven directly.
TEST_F(SQLiteVfsTest, MethodsReadShortWithZerosAndRefuseWrites) {
  sqlite3_vfs* vfs = sqlite3_vfs_find(SQLiteVfsName);
  ASSERT_NE(vfs, nullptr);
  EXPECT_EQ(vfs->iVersion, 1);
  EXPECT_EQ(vfs->mxPathname, 2048);
  EXPECT_EQ(vfs->xGetLastError, nullptr);
  // The services taken over from the default file system (SQLite calls the
  // clock for date('now') and the sleep when a database is busy).
  sqlite3_vfs* def = sqlite3_vfs_find(nullptr);
  EXPECT_EQ(vfs->xRandomness, def->xRandomness);
  EXPECT_EQ(vfs->xSleep, def->xSleep);
  EXPECT_EQ(vfs->xCurrentTime, def->xCurrentTime);

  // The caller provides szOsFile bytes for the file object and xOpen fills them in, so the test
  // does here what SQLite does itself.
  std::vector<Byte> object(size_t(vfs->szOsFile));
  sqlite3_file* f = reinterpret_cast<sqlite3_file*>(object.data());
  Int out_flags = 0;
  ASSERT_EQ(vfs->xOpen(vfs, path.c_str(), f, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY, &out_flags), SQLITE_OK);
  EXPECT_EQ(out_flags, SQLITE_OPEN_MAIN_DB | SQLITE_OPEN_READONLY);
  const sqlite3_io_methods* m = f->pMethods;
  ASSERT_NE(m, nullptr);
  Long size = Long(bytes.size());
  sqlite3_int64 file_size = 0;
  EXPECT_EQ(m->xFileSize(f, &file_size), SQLITE_OK);
  EXPECT_EQ(file_size, size);

  Byte buf[100];
  EXPECT_EQ(m->xRead(f, buf, 100, 1000), SQLITE_OK);
  EXPECT_EQ(std::memcmp(buf, bytes.data() + 1000, 100), 0);
  // The filler makes sure that zeros found in the tail were written by xRead.
  std::memset(buf, 0xAB, sizeof(buf));
  // Starting 30 bytes before the end, a read of 100 gets 30 real bytes and 70 zeros. SQLite relies
  // on that zeroed tail after a short read.
  EXPECT_EQ(m->xRead(f, buf, 100, size - 30), SQLITE_IOERR_SHORT_READ);
  EXPECT_EQ(std::memcmp(buf, bytes.data() + size - 30, 30), 0);
  EXPECT_EQ(std::vector<Byte>(buf + 30, buf + 100), std::vector<Byte>(70, 0));
  EXPECT_EQ(m->xRead(f, buf, 100, size), SQLITE_IOERR_READ);  // nothing left at all

  EXPECT_EQ(m->xWrite(f, buf, 100, 0), SQLITE_IOERR_WRITE);
  EXPECT_EQ(m->xRead(f, buf, 100, 0), SQLITE_OK);
  EXPECT_EQ(std::memcmp(buf, bytes.data(), 100), 0);
  // Starts at 1 so that the 0 checked below must have been stored by the call.
  Int reserved = 1;
  EXPECT_EQ(m->xCheckReservedLock(f, &reserved), SQLITE_OK);
  EXPECT_EQ(reserved, 0);
  EXPECT_EQ(m->xSectorSize(f), 0);
  EXPECT_EQ(m->xDeviceCharacteristics(f), 0);
  EXPECT_EQ(m->xClose(f), SQLITE_OK);

  EXPECT_EQ(vfs->xDelete(vfs, path.c_str(), 0), SQLITE_IOERR_DELETE);
  EXPECT_EQ(access(path.c_str(), F_OK), 0);
  Int exists = 1;
  // The answer is 0 even though access() has just found the file.
  EXPECT_EQ(vfs->xAccess(vfs, path.c_str(), SQLITE_ACCESS_EXISTS, &exists), SQLITE_OK);
  EXPECT_EQ(exists, 0);

  // Texts are cut to the room given, terminator included.
  char text[64];
  // Room for 10 holds nine characters, the trailing space included, and the terminator.
  vfs->xDlError(vfs, 10, text);
  EXPECT_STREQ(text, "Loadable ");
  vfs->xDlError(vfs, sizeof(text), text);
  EXPECT_STREQ(text, "Loadable extensions are not supported");
  // Cutting the name still returns SQLITE_OK; 5 bytes hold "Data" and its terminator. With enough
  // room the name comes back as given, backslash kept and no folder put in front.
  EXPECT_EQ(vfs->xFullPathname(vfs, "Data\\data.db", 5, text), SQLITE_OK);
  EXPECT_STREQ(text, "Data");
  EXPECT_EQ(vfs->xFullPathname(vfs, "Data\\data.db", sizeof(text), text), SQLITE_OK);
  EXPECT_STREQ(text, "Data\\data.db");
  EXPECT_EQ(vfs->xDlOpen(vfs, "ext.so"), nullptr);

  // A failed open leaves no method table, so SQLite never closes it.
  f->pMethods = &*m;
  // pMethods is non-null going in, so the null seen afterwards has to come from xOpen. The null
  // last argument shows that the output flags are optional.
  EXPECT_EQ(vfs->xOpen(vfs, (dir + "/missing.db").c_str(), f, SQLITE_OPEN_MAIN_DB, nullptr), SQLITE_CANTOPEN);
  EXPECT_EQ(f->pMethods, nullptr);
}

} // namespace
} // namespace ZR
