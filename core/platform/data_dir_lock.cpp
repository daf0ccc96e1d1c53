/*
 * Creates the folder, opens the lock file and tries the lock once; the waiting form repeats that
 * whole attempt until it succeeds or the deadline passes.
 */
#include "core/platform/data_dir_lock.h"

#include <system_error>
#include <thread>

#include "core/base/error.h"

namespace velnor {

DataDirLock::~DataDirLock() {
  closeLockFile(handle_);
}

std::unique_ptr<DataDirLock> DataDirLock::tryAcquire(const std::filesystem::path& dataDir) {
  std::error_code ec;
  std::filesystem::create_directories(dataDir, ec);
  if (ec)
    throw Error::io("Could not create the data folder " + dataDir.string() + ": " + ec.message());
  long long handle = openLockFile(dataDir / kDataDirLockFileName);
  if (!lockNow(handle)) {
    closeLockFile(handle);
    return nullptr;
  }
  // The constructor is private, so `std::make_unique` could not reach it. From here the destructor
  // closes the handle.
  return std::unique_ptr<DataDirLock>(new DataDirLock(handle));
}

std::unique_ptr<DataDirLock> DataDirLock::acquire(const std::filesystem::path& dataDir,
                                                  std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (auto lock = tryAcquire(dataDir)) return lock;
    // Tested after the attempt, so a zero timeout still tries once. With 120 ms the tries fall at
    // about 0, 50, 100 and 150 ms.
    if (std::chrono::steady_clock::now() >= deadline) return nullptr;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

}  // namespace velnor
