#pragma once
// Restarting the program, and the data-folder lock that keeps the old and the new process apart.
// Window thread only.
#include <QStringList>
#include <filesystem>
#include <memory>

#include "core/platform/data_dir_lock.h"

namespace velnor::host {

// How long a process started by a restart waits for its predecessor to let go of the data folder.
inline constexpr int kRestartLockWaitMs = 15000;

// Takes the data-folder lock for this run. A process started by a restart (marked by
// VELNOR_RESTARTED in its environment) waits up to kRestartLockWaitMs for it; any other start
// only tries. Nothing when the lock is held elsewhere (`heldElsewhere` set: a second start) or
// the folder cannot be locked at all (logged; the run goes on and the database's load reports it).
std::unique_ptr<DataDirLock> lockDataFolder(const std::filesystem::path& dataDir,
                                            bool* heldElsewhere = nullptr);

// Starts a new Velnor with these arguments, marked as a restart. False when it could not start.
bool startSuccessor(const QStringList& arguments);

}  // namespace velnor::host
