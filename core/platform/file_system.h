#pragma once
// The file operations behind every whole-file write (exports, backups, the recovery file, the
// update download), behind one narrow interface so a test can make the disk fail at a chosen
// step, as the clock, the random source and the network already can be scripted.
//
// Threads: `systemFiles()` and `FailingFiles` may be used from any number of threads at once; one
// `NewFile` belongs to the thread that created it.
// Errors: every operation throws Error::io naming the path and the system's reason (the text of
// errno, such as "No space left on device"); see throwFileError.
#include <cerrno>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace velnor {

// The steps a whole-file write goes through, in order (Rename is NewFile::commit); a fake fails
// at one of them. A new file is only ever renamed over its target, so there is no other rename.
enum class FileStep { Open, Write, Flush, Rename, Remove };

const char* fileStepName(FileStep step);

// A file being written under a temporary name of its own in its target's folder. Until
// `commit` nothing under the target's name changes; destroying an uncommitted file removes it.
class NewFile {
 public:
  virtual ~NewFile() = default;
  // The temporary file's path: it may be read back once flushed.
  virtual const std::filesystem::path& path() const = 0;
  // Appends all of `bytes` (a failure may leave some written; the file is then thrown away).
  virtual void write(std::string_view bytes) = 0;
  // Gives the file the permission bits of the regular file named `like` in its folder, when
  // there is one.
  virtual void keepModeOf(const std::string& like) = 0;
  // Puts the bytes on the disk and closes the file; no write may follow.
  virtual void flush() = 0;
  // Renames the flushed file over `name` in its folder (replacing a file or a link there, never
  // following one) and puts the folder on the disk. A failed rename leaves the target as it was;
  // when only the folder's flush fails, the new file is in place and the error still thrown.
  virtual void commit(const std::string& name) = 0;
};

class Files {
 public:
  virtual ~Files() = default;
  // Creates a new file with an unpredictable name in `folder`, exclusively and never through a
  // symbolic link. `forPath` names the write in error messages.
  virtual std::unique_ptr<NewFile> create(const std::filesystem::path& folder,
                                          const std::string& forPath) = 0;
  // Removes a file; one that is not there is no failure.
  virtual void remove(const std::filesystem::path& file) = 0;
};

// The real disk (POSIX calls).
Files& systemFiles();

// The real disk, except that the chosen step fails with the chosen errno from the moment it is
// armed until it is cleared (or for `times` calls of that step). A failing write first writes
// half of its bytes, as a disk that fills up midway does. For tests and the test switch.
class FailingFiles : public Files {
 public:
  explicit FailingFiles(Files& real = systemFiles()) : real_(real) {}

  void failAt(FileStep step, int error = ENOSPC, int times = -1);
  void clear();
  // How many operations failed because of the fake since it was made.
  int failures() const;

  std::unique_ptr<NewFile> create(const std::filesystem::path& folder,
                                  const std::string& forPath) override;
  void remove(const std::filesystem::path& file) override;

  // Throws the error armed for `step` naming `path`, when it is armed; used by the wrapped files.
  void check(FileStep step, const std::string& path);
  bool armed(FileStep step) const;

 private:
  Files& real_;
  mutable std::mutex mutex_;
  bool armed_ = false;
  FileStep step_ = FileStep::Write;
  int error_ = ENOSPC;
  int times_ = -1;
  int failures_ = 0;
};

// The message every failed file operation carries: "Cannot write PATH: REASON" (or "Cannot
// remove …"), REASON the system's text for `error`.
[[noreturn]] void throwFileError(const char* verb, const std::string& path, int error);

}  // namespace velnor
