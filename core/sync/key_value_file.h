#pragma once
// A small persistent key-value store in a JSON file of its own, apart from the database: the
// sync checkpoint lives here, keyed "sync_checkpoint_" + device id. Every write replaces the
// whole file atomically (a temporary file renamed into place), so a crash never leaves half a
// file. An unreadable file reads as empty, which means a full pull: nothing is lost.
// Thread-safe.
#include <filesystem>
#include <mutex>
#include <optional>
#include <string>

namespace velnor::sync {

inline constexpr const char* kSyncStateFileName = "sync-state.json";

class KeyValueFile {
 public:
  explicit KeyValueFile(std::filesystem::path file) : file_(std::move(file)) {}

  std::optional<std::string> get(const std::string& key) const;
  void set(const std::string& key, const std::string& value);  // throws Error::io
  void remove(const std::string& key);                         // throws Error::io

  const std::filesystem::path& file() const { return file_; }

 private:
  std::filesystem::path file_;
  mutable std::mutex mutex_;
};

std::string checkpointKey(const std::string& deviceId);

}  // namespace velnor::sync
