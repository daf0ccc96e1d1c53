#pragma once
// The files the page may touch: exactly the paths the writer picked in an open or save dialog
// during this run. The host records each pick; every file operation asks before it reads or
// writes. Thread-safe: the window's thread records, the core worker checks.
#include <mutex>
#include <set>
#include <string>

namespace velnor {

class PathGrants {
 public:
  // Remembers a path the writer picked.
  void grant(const std::string& path);
  // Throws Error::permission unless `path` was picked in a dialog during this run.
  void require(const std::string& path) const;
  bool allows(const std::string& path) const;

 private:
  static std::string normalise(const std::string& path);
  mutable std::mutex mutex_;
  std::set<std::string> granted_;
};

}  // namespace velnor
