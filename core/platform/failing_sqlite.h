#pragma once
// The database's own file layer made to fail with the failing files (file_system.h), so a test
// can fill the disk under SQLite as well: while `files` is armed to fail writes (or flushes),
// every write (or sync) of a database file opened afterwards fails as on a full disk, and SQLite
// reports "database or disk is full".
//
// For tests only. Call once, before the database opens, from one thread; `files` must live as
// long as the process. It becomes SQLite's default file layer for the whole process.
#include "core/platform/file_system.h"

namespace velnor {

void installFailingSqliteFiles(FailingFiles& files);

}  // namespace velnor
