/*
 * Reads and replaces whole files, and keeps a process-wide list of files that must not be
 * replaced. Protecting, releasing and checking a file all go through resolvedName, so different
 * spellings of its folder lead to the same entry. writeWholeFile does its checks first and then
 * takes the new file through its steps; if one throws, destroying the NewFile removes the
 * temporary file.
 */
#include "core/platform/files.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "core/base/error.h"

namespace velnor {
namespace {

namespace fs = std::filesystem;

std::mutex& protectedMutex() {
  static std::mutex m;
  return m;
}

// Counts the open protections per resolved name; touch it only while holding protectedMutex().
std::map<std::string, int>& protectedFiles() {
  static std::map<std::string, int> files;
  return files;
}

// The path with its folder resolved (links, "..") but its last name kept as written: the last
// name is what a rename would replace.
std::string resolvedName(const fs::path& file) {
  fs::path absolute = fs::absolute(file);
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(absolute.parent_path(), ec);
  if (ec) folder = absolute.parent_path().lexically_normal();
  return (folder / absolute.filename()).string();
}

bool isProtected(const fs::path& file) {
  std::string name = resolvedName(file);
  std::lock_guard lock(protectedMutex());
  return protectedFiles().count(name) > 0;
}

}  // namespace

std::string readWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw Error::io("Cannot open " + path + ": " + std::strerror(errno));
  std::ostringstream buf;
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
  // A release without a matching protect is ignored, and the entry goes when its count reaches 0.
  if (it != protectedFiles().end() && --it->second <= 0) protectedFiles().erase(it);
}

void writeWholeFile(const std::string& path, std::string_view bytes, Files& files) {
  fs::path target(path);
  // A path ending in a slash, such as "out/", has no last name to rename onto.
  if (target.filename().empty()) throwFileError("write", path, EISDIR);
  if (isProtected(target))
    throw Error::permission("Velnor cannot write over its own library database: " + path +
                            ". Choose another file.");
  // A directory in the way is reported before any work.
  std::error_code ec;
  // A link to a directory passes this test, as symlink_status does not follow it; the link itself
  // is then replaced.
  if (fs::symlink_status(target, ec).type() == fs::file_type::directory)
    throwFileError("write", path, EISDIR);

  std::unique_ptr<NewFile> file = files.create(target.parent_path(), path);
  file->write(bytes);
  // Has to come before flush(), which closes the descriptor the mode is set through.
  file->keepModeOf(target.filename().string());
  file->flush();
  file->commit(target.filename().string());
}

}  // namespace velnor
