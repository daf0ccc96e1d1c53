#pragma once
// Scene text the window could not save before it had to go (a logout's SIGTERM while the database
// stayed locked), kept in "velnor-recovery.json" beside the database. The next start puts each
// text back into its scene and removes the file once every one of them is saved.
//
// The file is JSON: {"version": 1, "scenes": [{"sceneId", "title", "content", "wordCount"}]}.
// Entries that do not have that shape are left out when reading. Thread-safe (no state).
//
// The recovery file is wanted most when the disk is full, so room for it is set aside at start:
// "velnor-recovery.reserve" beside it, kRecoveryReserveBytes long. A write that fails for want of
// room gives that space up and tries once more; the next start sets it aside again.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/platform/file_system.h"

namespace velnor {

inline constexpr const char* kRecoveryFileName = "velnor-recovery.json";
inline constexpr const char* kRecoveryReserveName = "velnor-recovery.reserve";
inline constexpr std::size_t kRecoveryReserveBytes = 1 << 20;

struct RecoveredText {
  std::string sceneId;
  std::string title;  // as the window knew it; only for telling the writer
  std::string content;
  int64_t wordCount = 0;
};

// Reads entries from JSON (the file, or the page's call); malformed entries are skipped.
std::vector<RecoveredText> recoveredTextsFromJson(const Json& json);
Json recoveredTextsToJson(const std::vector<RecoveredText>& texts);

class RecoveryFile {
 public:
  // Every write and removal goes through `files`, which must outlive this object.
  explicit RecoveryFile(std::filesystem::path dataDir, Files& files = systemFiles());

  std::filesystem::path path() const { return path_; }
  // The texts kept by an earlier run; none when there is no file. Throws Error::format for a
  // file that is not JSON, which is then left in place.
  std::vector<RecoveredText> read() const;
  // Replaces the file with these texts (written whole, never half: a failure leaves the file
  // as it was, and throws Error::io with the system's reason); no texts removes it. A failure
  // gives up the reserve, when there is one, and tries once more.
  void write(const std::vector<RecoveredText>& texts) const;
  // Sets the room aside unless it already is (throws Error::io when the disk has none). Writes
  // a megabyte: call it off the window's thread.
  void keepReserve() const;
  // Removes the file; none is no failure.
  void discard() const;

 private:
  std::filesystem::path path_;
  std::filesystem::path reserve_;
  Files* files_;
};

}  // namespace velnor
