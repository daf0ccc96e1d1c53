/*
 * Reads files whole through a stream, and replaces them by writing a temporary sibling and
 * renaming it over the target. A process-wide map, guarded by one mutex, counts the protections on
 * each resolved name. `writeWholeFile` consults it once, before it opens anything, so a file must
 * be registered before a write that could hit it begins.
 */
#include "core/platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/base/error.h"
#include "core/base/random.h"

namespace velnor {
namespace {

namespace fs = std::filesystem;

std::mutex& protectedMutex() {
  static std::mutex m;
  return m;
}

// Maps a resolved name to its count of open protections. Touch it only while holding
// `protectedMutex()`.
std::map<std::string, int>& protectedFiles() {
  static std::map<std::string, int> files;
  return files;
}

// The path with its folder resolved (links, "..") but its last name kept as written: the last
// name is what a rename would replace.
std::string resolvedName(const fs::path& file) {
  fs::path absolute = fs::absolute(file);
  std::error_code ec;
  // Makes different spellings share one key: with /data linking to /srv/d, "/data/x.db" and
  // "/srv/d/x.db" both become "/srv/d/x.db".
  fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  if (ec) folder = absolute.parent_path().lexically_normal();
  return (folder / absolute.filename()).string();
}

bool isProtected(const fs::path& file) {
  std::string name = resolvedName(file);
  std::lock_guard lock(protectedMutex());
  return protectedFiles().count(name) > 0;
}

[[noreturn]] void failWrite(const std::string& path, int error) {
  throw Error::io("Cannot write " + path + ": " + std::strerror(error));
}

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
  // Gives up ownership before a manual close, so the destructor cannot close the same number again
  // after another thread has been given it.
  int release() {
    int f = fd;
    fd = -1;
    return f;
  }
};

std::string randomSuffix() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t raw[12];
  SecureRandom::instance().fill(raw, sizeof raw);
  std::string out;
  for (uint8_t b : raw) out += kAlphabet[b % 36];
  return out;
}

// One write may take fewer bytes than asked: if 4 of 10 go out, the next round starts at byte 4
// with 6 left. On false, `errno` still holds the reason, so the caller must read it at once.
bool writeAll(int fd, const std::string& bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error::io("Cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream buf;
  // An empty file sets the fail bit on `buf`, not on `in`, so it reads as an empty string and not
  // as an error.
  buf << in.rdbuf();
  if (in.bad()) throw Error::io("Cannot read " + path);
  return buf.str();
}

void protectFromWrites(const fs::path& file) {
  std::string name = resolvedName(file);
  std::lock_guard lock(protectedMutex());
  ++protectedFiles()[name];
}

void releaseFromWrites(const fs::path& file) {
  std::string name = resolvedName(file);
  std::lock_guard lock(protectedMutex());
  auto it = protectedFiles().find(name);
  // Two protects and one release leave a count of 1 and the file still protected. Releasing an
  // unknown name does nothing.
  if (it != protectedFiles().end() && --it->second <= 0) protectedFiles().erase(it);
}

void writeWholeFile(const std::string& path, const std::string& bytes) {
  fs::path target(path);
  if (target.filename().empty()) failWrite(path, EISDIR);
  if (isProtected(target))
    throw Error::permission("Velnor cannot write over its own library database: " + path +
                            ". Choose another file.");
  fs::path folder = target.parent_path();
  if (folder.empty()) folder = ".";
  std::string name = target.filename().string();

  Fd dir;
  // Later steps work relative to this descriptor, so the temporary file and the target stay in one
  // folder even if the path is re-linked meanwhile, and the rename never crosses file systems.
  dir.fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir.fd < 0) failWrite(path, errno);

  // An existing file keeps its permissions; a directory in the way is reported before any work.
  struct stat existing {};
  // Looks at a link itself, not at its target: a link to a folder passes the directory test and is
  // replaced, and its mode is not copied.
  bool hasExisting = ::fstatat(dir.fd, name.c_str(), &existing, AT_SYMLINK_NOFOLLOW) == 0;
  if (hasExisting && S_ISDIR(existing.st_mode)) failWrite(path, EISDIR);

  // A short name of our own, so targets with names near the system's limit still work.
  std::string temp;
  Fd file;
  for (int attempt = 0; attempt < 16 && file.fd < 0; ++attempt) {
    temp = ".velnor-" + randomSuffix() + ".tmp";
    file.fd =
        ::openat(dir.fd, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file.fd < 0 && errno != EEXIST) failWrite(path, errno);
  }
  if (file.fd < 0) failWrite(path, EEXIST);

  // Takes the error as an argument because the close and unlink here may overwrite `errno`.
  auto fail = [&](int error) {
    if (file.fd >= 0) ::close(file.release());
    ::unlinkat(dir.fd, temp.c_str(), 0);
    failWrite(path, error);
  };
  if (!writeAll(file.fd, bytes)) fail(errno);
  // Sets the old bits exactly, as the umask does not apply to `fchmod`. It follows the writing,
  // since a write can clear set-user-ID bits.
  if (hasExisting && S_ISREG(existing.st_mode) && ::fchmod(file.fd, existing.st_mode & 07777) != 0)
    fail(errno);
  if (::fsync(file.fd) != 0) fail(errno);
  if (::close(file.release()) != 0) fail(errno);
  // Once this succeeds the temporary name is gone, so a failed folder flush reports the error
  // without unlinking, with the new contents already in place.
  if (::renameat(dir.fd, temp.c_str(), dir.fd, name.c_str()) != 0) fail(errno);
  // The rename itself is durable only once the folder is on disk.
  if (::fsync(dir.fd) != 0) failWrite(path, errno);
}

}  // namespace velnor
