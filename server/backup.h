#pragma once
// A consistent copy of a SQLite database while other connections keep writing to it (SQLite's
// online backup, a few pages at a time). The copy is written beside `destination` and renamed
// over it only when whole, so a failed backup never leaves a truncated file under that name.
// Refuses (Error::invalidArgument) the database itself as the destination, and a destination with
// a journal beside it. Throws Error::database or Error::io with a message.
#include <string>

namespace velnor::server {

void backupSqlite(const std::string& sourcePath, const std::string& destination);

}  // namespace velnor::server
