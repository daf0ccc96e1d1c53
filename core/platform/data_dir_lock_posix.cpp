// The data-folder lock on Linux and other POSIX systems: flock() on an open file. The lock
// belongs to the open file, so it ends with the descriptor or the process.
#ifndef _WIN32
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "core/base/error.h"
#include "core/platform/data_dir_lock.h"

namespace velnor {

long long DataDirLock::openLockFile(const std::filesystem::path& file) {
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) throw Error::io("Could not open " + file.string() + ": " + std::strerror(errno));
  return fd;
}

bool DataDirLock::lockNow(long long handle) {
  int rc;
  do rc = ::flock(static_cast<int>(handle), LOCK_EX | LOCK_NB);
  while (rc != 0 && errno == EINTR);
  if (rc == 0) return true;
  if (errno == EWOULDBLOCK) return false;
  throw Error::io(std::string("Could not lock the data folder: ") + std::strerror(errno));
}

void DataDirLock::closeLockFile(long long handle) {
  ::close(static_cast<int>(handle));
}

}  // namespace velnor
#endif
