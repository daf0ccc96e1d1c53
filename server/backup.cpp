#include "server/backup.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "core/base/error.h"

namespace velnor::server {
namespace {

struct Db {
  sqlite3* db = nullptr;
  ~Db() { sqlite3_close(db); }
};

}  // namespace

void backupSqlite(const std::string& sourcePath, const std::string& destination) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (fs::equivalent(sourcePath, destination, ec))
    throw Error::invalidArgument("the backup must go to another file than the database");
  // A journal left beside the destination would be read into the copy when it is next opened.
  for (const char* suffix : {"-wal", "-journal"})
    if (fs::exists(destination + suffix, ec))
      throw Error::invalidArgument(destination + suffix +
                                   " exists: remove it or back up to another name");
  Db source, copy;
  if (sqlite3_open_v2(sourcePath.c_str(), &source.db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
    throw Error::database("cannot open " + sourcePath + ": " + sqlite3_errmsg(source.db));
  sqlite3_busy_timeout(source.db, 30000);
  const std::string partial = destination + ".partial";
  std::remove(partial.c_str());
  if (sqlite3_open_v2(partial.c_str(), &copy.db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                      nullptr) != SQLITE_OK)
    throw Error::io("cannot create " + partial + ": " + sqlite3_errmsg(copy.db));
  sqlite3_backup* b = sqlite3_backup_init(copy.db, "main", source.db, "main");
  if (!b) throw Error::database(std::string("cannot start the backup: ") + sqlite3_errmsg(copy.db));
  int rc;
  // A few hundred pages per step, so writers of the running service are held up only briefly;
  // a write between steps makes SQLite restart the copy, which therefore is never torn.
  do {
    rc = sqlite3_backup_step(b, 256);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) sqlite3_sleep(20);
  } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
  sqlite3_backup_finish(b);
  if (rc != SQLITE_DONE) {
    std::string m = sqlite3_errstr(rc);
    std::remove(partial.c_str());
    throw Error::database("the backup failed: " + m);
  }
  // The copy stands alone: its journal is an ordinary rollback one until the service opens it.
  sqlite3_exec(copy.db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
  sqlite3_close(copy.db);
  copy.db = nullptr;
  if (std::rename(partial.c_str(), destination.c_str()) != 0) {
    std::remove(partial.c_str());
    throw Error::io("cannot write " + destination);
  }
}

}  // namespace velnor::server
