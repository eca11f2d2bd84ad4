#pragma once
// The read-only SQLite file system "Korvelin": databases opened through it
// are read with the engine's `File`, so a database stored inside a pak
// archive (or on the disk when no pak holds the name) is queried where it
// lies, without extracting it. Nothing can be written through it: writes,
// deletions and journals fail, so SQLite reports an error for any statement
// that would change the database.
//
// It is registered once by the application's create and is never SQLite's
// default; a database uses it only when opened with its name, for example
// sqlite3_open_v2(name, &db, SQLITE_OPEN_READONLY, "Korvelin").

#include "core/types.h"

namespace ZR {

constexpr CChar8 SQLiteVfsName[] = "Korvelin";

// Registers the file system with SQLite (not as the default), taking the
// randomness, sleep and time services of SQLite's default file system.
// Registering again changes nothing.
void SQLiteVfsRegister();

} // namespace ZR
