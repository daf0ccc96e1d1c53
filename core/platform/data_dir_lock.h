#pragma once
// A lock on the data folder: while one Velnor process holds it, another sees the folder as taken.
// It is an exclusive advisory lock on the file "velnor.lock" in the folder, released when the
// holder is destroyed or its process ends (even by a crash), so a stale file never blocks.
//
// The host takes it at start. A process started by a restart waits (for a bounded time) for its
// predecessor to let go, so the two never work on one database at once. Deciding what a second,
// independent start does is left to the single-instance rule built on this lock.
//
// The lock file is platform code: data_dir_lock_posix.cpp (flock); a Windows port adds its own
// file (LockFileEx) with the same three functions below. Thread-safe; the object is not.
#include <chrono>
#include <filesystem>
#include <memory>

namespace velnor {

inline constexpr const char* kDataDirLockFileName = "velnor.lock";

class DataDirLock {
 public:
  ~DataDirLock();
  DataDirLock(const DataDirLock&) = delete;
  DataDirLock& operator=(const DataDirLock&) = delete;

  // The lock when it is free now; nothing when another holder has it. Creates the folder and
  // the lock file when missing; throws Error::io when it cannot.
  static std::unique_ptr<DataDirLock> tryAcquire(const std::filesystem::path& dataDir);

  // Like tryAcquire, but waits up to `timeout` for the holder to let go (checking every 50 ms).
  static std::unique_ptr<DataDirLock> acquire(const std::filesystem::path& dataDir,
                                              std::chrono::milliseconds timeout);

 private:
  explicit DataDirLock(long long handle) : handle_(handle) {}
  static long long openLockFile(const std::filesystem::path& file);  // platform file
  static bool lockNow(long long handle);                             // platform file
  static void closeLockFile(long long handle);                       // platform file
  long long handle_;
};

}  // namespace velnor
