#pragma once
// Rolling automatic backups: archives of the whole library in the folder "backups" beside the
// database, the newest kKeptBackups kept. A new archive is written under a temporary name, read
// back with restore's own reader and limits, and only then renamed into place, so an empty,
// truncated or failed archive never pushes out a good one. Run on the thread that owns the store.
#include <chrono>
#include <filesystem>
#include <optional>

#include "core/base/clock.h"
#include "core/platform/file_system.h"

namespace velnor {

class StoreContext;

inline constexpr const char* kBackupsFolderName = "backups";
inline constexpr int kKeptBackups = 5;
// While the program is open, an automatic backup at most this often.
inline constexpr std::chrono::minutes kBackupInterval{60};

std::filesystem::path backupsFolder(const StoreContext& store);

// "velnor-backup-" + the UTC time of `t` as YYYY-MM-DDTHH-MM-SSZ + ".zip": names sort by time,
// and differ from the date-only names of backups the writer saves by hand, which are never
// removed here.
std::string rollingBackupFileName(TimePoint t);

// Writes, checks and rotates one backup; returns its path. Nothing when the library holds no
// story (there is nothing to keep, and an empty archive must not push out a good one). Throws
// (Error::io, Error::format) when the archive cannot be written or does not read back whole;
// then no archive in the folder has changed and no temporary file is left. Every file step goes
// through `files`.
std::optional<std::filesystem::path> writeRollingBackup(StoreContext& store,
                                                        Files& files = systemFiles());

}  // namespace velnor
