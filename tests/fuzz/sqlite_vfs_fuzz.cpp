// A damaged database read through the read-only SQLite file system: the
// bytes lie in a pak in memory, are opened by name and queried. Any SQLite
// error is fine; a crash, a hang or a fatal exit is not.

#include <sqlite3.h>

#include <string>
#include <vector>

#include "app/sqlite_vfs.h"
#include "fuzz/fuzz.h"
#include "fuzz/pak_input.h"

using namespace ZR;

static void Run(sqlite3* db, const char* sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr) != SQLITE_OK) return;
  while (sqlite3_step(stmt) == SQLITE_ROW)
    for (Int c = 0; c < sqlite3_column_count(stmt); c++) sqlite3_column_text(stmt, c);
  sqlite3_finalize(stmt);
}

ZR_FUZZ_TARGET(data, size) {
  if (size > (1 << 20)) return;
  Bool registered = sqlite3_vfs_find(SQLiteVfsName) != nullptr;
  SQLiteVfsRegister();
  {
    Fuzz::PakInput input(u"fuzz.db", data, size);
    sqlite3* db = nullptr;
    Int steps = 0;
    if (input.ok && sqlite3_open_v2("fuzz.db", &db, SQLITE_OPEN_READONLY, SQLiteVfsName) == SQLITE_OK) {
      // A damaged schema could ask for endless work: stop after a bounded number of steps.
      sqlite3_progress_handler(db, 1000, [](void* n) { return ++*static_cast<Int*>(n) > 1000 ? 1 : 0; }, &steps);
      std::vector<std::string> tables;
      sqlite3_stmt* stmt = nullptr;
      if (sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master WHERE type = 'table'", -1, &stmt, nullptr) ==
          SQLITE_OK) {
        while (sqlite3_step(stmt) == SQLITE_ROW && tables.size() < 8)
          if (const unsigned char* t = sqlite3_column_text(stmt, 0)) tables.push_back(reinterpret_cast<const char*>(t));
        sqlite3_finalize(stmt);
      }
      for (const std::string& t : tables) Run(db, ("SELECT * FROM \"" + t + "\"").c_str());
      Run(db, "PRAGMA integrity_check");
    }
    sqlite3_close(db);
  }
  if (!registered) sqlite3_vfs_unregister(sqlite3_vfs_find(SQLiteVfsName));
}

// Databases made by SQLite in memory and written out whole.
static std::vector<Byte> Database(const char* sql) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  sqlite3_int64 size = 0;
  unsigned char* bytes = sqlite3_serialize(db, "main", &size, 0);
  std::vector<Byte> out(bytes, bytes + size);
  sqlite3_free(bytes);
  sqlite3_close(db);
  return out;
}

ZR_FUZZ_SEEDS(seeds) {
  seeds.add("one_table", Database("PRAGMA page_size = 512;"
                                  "CREATE TABLE t (a INTEGER PRIMARY KEY, b TEXT);"
                                  "INSERT INTO t VALUES (1, 'one'), (2, 'two'), (3, 'three');"));
  seeds.add("index_and_overflow",
            Database("PRAGMA page_size = 512;"
                     "CREATE TABLE t (a, b);"
                     "CREATE INDEX tb ON t (b);"
                     "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)"
                     " INSERT INTO t SELECT i, printf('%.*c', i * 20, 'x') FROM n;"));
}
