/*
 * Writes whole files through POSIX calls on a temporary file that is renamed into place, and wraps
 * the same steps so that a chosen one can fail. A SystemNewFile keeps its folder open and works
 * relative to that descriptor, so creating, renaming and removing all act on one folder even if
 * its path changes meanwhile. The order is write, keepModeOf, flush, commit, because flush gives
 * up the file's descriptor. FailingFiles hands out FailingNewFile wrappers that ask it before a
 * step and then call the real file.
 */
#include "core/platform/file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "core/base/error.h"
#include "core/base/random.h"

namespace velnor {
namespace {

namespace fs = std::filesystem;

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd = -1;
  Fd() = default;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { reset(); }
  void reset() {
    if (fd >= 0) ::close(fd);
    fd = -1;
  }
};

// Maps each of 12 random bytes to a letter or digit: byte 200 gives 200 % 36 = 20, which is "u".
// As 256 is no multiple of 36, "a" to "d" come up slightly more often, which does no harm in a
// file name.
std::string randomSuffix() {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t raw[12];
  SecureRandom::instance().fill(raw, sizeof raw);
  std::string out;
  for (uint8_t b : raw) out += kAlphabet[b % 36];
  return out;
}

bool writeAll(int fd, std::string_view bytes) {
  const char* p = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    // write() may take only part of the bytes: if 4 of 10 go out, the next round sends the other
    // 6. A signal before any byte was written only means trying again.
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

// A bare file name such as "notes.txt" has an empty parent path, which stands for the current
// folder.
int openFolder(const fs::path& folder) {
  return ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

class SystemNewFile : public NewFile {
 public:
  SystemNewFile(const fs::path& folder, std::string forPath) : forPath_(std::move(forPath)) {
    dir_.fd = openFolder(folder);
    if (dir_.fd < 0) throwFileError("write", forPath_, errno);
    // A short name of our own, so targets with names near the system's limit still work.
    for (int attempt = 0; attempt < 16 && file_.fd < 0; ++attempt) {
      temp_ = ".velnor-" + randomSuffix() + ".tmp";
      // O_EXCL makes an existing name fail with EEXIST, which leads to a new suffix, up to 16
      // times. Other errors end the attempt at once. If the constructor throws, the destructor
      // does not run, but the Fd members still close what was opened.
      file_.fd = ::openat(dir_.fd, temp_.c_str(),
                          O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
      if (file_.fd < 0 && errno != EEXIST) throwFileError("write", forPath_, errno);
    }
    if (file_.fd < 0) throwFileError("write", forPath_, EEXIST);
    path_ = folder / temp_;
  }

  ~SystemNewFile() override {
    file_.reset();
    // dir_ is still open here, since members are destroyed after this body has run.
    if (!committed_) ::unlinkat(dir_.fd, temp_.c_str(), 0);
  }

  const fs::path& path() const override { return path_; }

  void write(std::string_view bytes) override {
    if (file_.fd < 0 || !writeAll(file_.fd, bytes)) throwFileError("write", forPath_, errno);
  }

  void keepModeOf(const std::string& like) override {
    struct stat existing {};
    // A symbolic link is looked at itself, not its target, so it fails the S_ISREG test below and
    // the new file keeps the mode it was created with.
    if (::fstatat(dir_.fd, like.c_str(), &existing, AT_SYMLINK_NOFOLLOW) != 0) return;
    if (S_ISREG(existing.st_mode) && ::fchmod(file_.fd, existing.st_mode & 07777) != 0)
      throwFileError("write", forPath_, errno);
  }

  void flush() override {
    if (::fsync(file_.fd) != 0) throwFileError("write", forPath_, errno);
    int fd = file_.fd;
    // Cleared before close() so that the destructor cannot close the same number again, which
    // another thread may have been given by then. The result of close() is checked because some
    // file systems report a failed write only there.
    file_.fd = -1;
    if (::close(fd) != 0) throwFileError("write", forPath_, errno);
  }

  void commit(const std::string& name) override {
    if (::renameat(dir_.fd, temp_.c_str(), dir_.fd, name.c_str()) != 0)
      throwFileError("write", forPath_, errno);
    // Set before the folder is synced: the temporary name is gone after the rename, even if the
    // sync then throws.
    committed_ = true;
    // The rename itself is durable only once the folder is on disk.
    if (::fsync(dir_.fd) != 0) throwFileError("write", forPath_, errno);
  }

 private:
  std::string forPath_;
  Fd dir_;
  Fd file_;
  std::string temp_;
  fs::path path_;
  bool committed_ = false;
};

class SystemFiles : public Files {
 public:
  std::unique_ptr<NewFile> create(const fs::path& folder, const std::string& forPath) override {
    return std::make_unique<SystemNewFile>(folder, forPath);
  }

  void remove(const fs::path& file) override {
    if (::unlink(file.c_str()) != 0 && errno != ENOENT)
      throwFileError("remove", file.string(), errno);
  }
};

// A real new file whose steps fail while the fake is armed for them.
class FailingNewFile : public NewFile {
 public:
  FailingNewFile(FailingFiles& fake, std::unique_ptr<NewFile> real, std::string forPath)
      : fake_(fake), real_(std::move(real)), forPath_(std::move(forPath)) {}

  const fs::path& path() const override { return real_->path(); }
  void write(std::string_view bytes) override {
    // Half of the bytes, rounded down (500 of 1001), reach the real file before check() throws.
    if (fake_.armed(FileStep::Write)) real_->write(bytes.substr(0, bytes.size() / 2));
    fake_.check(FileStep::Write, forPath_);
    real_->write(bytes);
  }
  void keepModeOf(const std::string& like) override { real_->keepModeOf(like); }
  void flush() override {
    fake_.check(FileStep::Flush, forPath_);
    real_->flush();
  }
  void commit(const std::string& name) override {
    fake_.check(FileStep::Rename, forPath_);
    real_->commit(name);
  }

 private:
  // Held by reference, so the FailingFiles object must outlive the files it has created.
  FailingFiles& fake_;
  std::unique_ptr<NewFile> real_;
  std::string forPath_;
};

}  // namespace

const char* fileStepName(FileStep step) {
  switch (step) {
    case FileStep::Open:
      return "open";
    case FileStep::Write:
      return "write";
    case FileStep::Flush:
      return "flush";
    case FileStep::Rename:
      return "rename";
    case FileStep::Remove:
      return "remove";
  }
  return "?";
}

void throwFileError(const char* verb, const std::string& path, int error) {
  throw Error::io(std::string("Cannot ") + verb + " " + path + ": " + std::strerror(error));
}

Files& systemFiles() {
  static SystemFiles files;
  return files;
}

// One step is armed at a time, and a new call replaces the last. `times` of 0 disarms, a negative
// value fails until clear(), and failures_ keeps its count throughout.
void FailingFiles::failAt(FileStep step, int error, int times) {
  std::lock_guard lock(mutex_);
  armed_ = times != 0;
  step_ = step;
  error_ = error;
  times_ = times;
}

void FailingFiles::clear() {
  std::lock_guard lock(mutex_);
  armed_ = false;
}

int FailingFiles::failures() const {
  std::lock_guard lock(mutex_);
  return failures_;
}

bool FailingFiles::armed(FileStep step) const {
  std::lock_guard lock(mutex_);
  return armed_ && step_ == step;
}

void FailingFiles::check(FileStep step, const std::string& path) {
  int error = 0;
  {
    std::lock_guard lock(mutex_);
    if (!armed_ || step_ != step) return;
    error = error_;
    ++failures_;
    // With `times` 2 the first two calls of the step fail; the second brings the counter to 0 and
    // disarms, so the third passes.
    if (times_ > 0 && --times_ == 0) armed_ = false;
  }
  throwFileError(step == FileStep::Remove ? "remove" : "write", path, error);
}

std::unique_ptr<NewFile> FailingFiles::create(const fs::path& folder, const std::string& forPath) {
  // Checked before the real create, so a failed open leaves no temporary file behind.
  check(FileStep::Open, forPath);
  return std::make_unique<FailingNewFile>(*this, real_.create(folder, forPath), forPath);
}

void FailingFiles::remove(const fs::path& file) {
  check(FileStep::Remove, file.string());
  real_.remove(file);
}

}  // namespace velnor
