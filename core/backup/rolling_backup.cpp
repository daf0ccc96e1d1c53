#include "core/backup/rolling_backup.h"

#include <algorithm>
#include <string>
#include <system_error>
#include <vector>

#include "core/backup/backup.h"
#include "core/base/error.h"
#include "core/platform/files.h"
#include "core/store/store_context.h"

namespace velnor {

namespace {

constexpr std::string_view kPrefix = "velnor-backup-";
constexpr std::string_view kSuffix = ".zip";
// What an interrupted write leaves: a temporary file of ours, or an older version's partial name.
constexpr std::string_view kPartialSuffix = ".partial";
constexpr std::string_view kTempPrefix = ".velnor-";
constexpr std::string_view kTempSuffix = ".tmp";
// "YYYY-MM-DDTHH-MM-SSZ"
constexpr std::size_t kStampLength = 20;

bool isRollingBackupName(const std::string& name) {
  if (name.size() != kPrefix.size() + kStampLength + kSuffix.size()) return false;
  if (name.compare(0, kPrefix.size(), kPrefix) != 0) return false;
  if (name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) != 0) return false;
  return name[kPrefix.size() + 10] == 'T' && name[kPrefix.size() + kStampLength - 1] == 'Z';
}

bool isLeftOver(const std::string& name) {
  return (name.size() > kPartialSuffix.size() && name.front() == '.' &&
          name.ends_with(kPartialSuffix)) ||
         (name.starts_with(kTempPrefix) && name.ends_with(kTempSuffix));
}

// A file that cannot be removed now is tried again after the next backup; the new one is
// already safe, so that is no failure of this one.
void removeIfPossible(Files& files, const std::filesystem::path& file) {
  try {
    files.remove(file);
  } catch (const Error&) {
  }
}

// Keeps the kKeptBackups newest rolling backups and removes what an interrupted run left.
void rotate(const std::filesystem::path& folder, Files& files) {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
    std::string name = entry.path().filename().string();
    if (isRollingBackupName(name) && entry.is_regular_file(ec))
      names.push_back(name);
    else if (isLeftOver(name))
      removeIfPossible(files, entry.path());
  }
  std::sort(names.begin(), names.end(), std::greater<>());
  for (std::size_t i = kKeptBackups; i < names.size(); ++i)
    removeIfPossible(files, folder / names[i]);
}

}  // namespace

std::filesystem::path backupsFolder(const StoreContext& store) {
  return store.databaseFile().parent_path() / kBackupsFolderName;
}

std::string rollingBackupFileName(TimePoint t) {
  std::string stamp = formatIso(t).substr(0, 19) + "Z";  // 2026-12-15T10:44:06Z
  std::replace(stamp.begin(), stamp.end(), ':', '-');
  return std::string(kPrefix) + stamp + std::string(kSuffix);
}

std::optional<std::filesystem::path> writeRollingBackup(StoreContext& store, Files& files) {
  BackupContent content = readLibrary(store);
  if (content.stories.empty()) return std::nullopt;
  TimePoint now = store.clock().now();
  std::filesystem::path folder = backupsFolder(store);
  std::error_code ec;
  std::filesystem::create_directories(folder, ec);
  if (ec) throw Error::io("Cannot create " + folder.string() + ": " + ec.message());

  std::string name = rollingBackupFileName(now);
  std::filesystem::path target = folder / name;
  // Under a temporary name until it has been read back whole; dropped on any failure.
  std::unique_ptr<NewFile> file = files.create(folder, target.string());
  file->write(buildBackup(content, now));
  file->flush();
  {
    // Read back from the disk, as a restore would read it.
    RestoreCounts read = checkBackup(readWholeFile(file->path().string()));
    if (read.stories != static_cast<int64_t>(content.stories.size()) ||
        read.chapters != static_cast<int64_t>(content.chapters.size()) ||
        read.scenes != static_cast<int64_t>(content.scenes.size()) ||
        read.parts != static_cast<int64_t>(content.parts.size()) ||
        read.characters != static_cast<int64_t>(content.characters.size()) ||
        read.locations != static_cast<int64_t>(content.locations.size()) ||
        read.worldNotes != static_cast<int64_t>(content.worldNotes.size()))
      throw Error::format("The backup read back does not hold the whole library.");
  }
  file->commit(name);
  rotate(folder, files);
  return target;
}

}  // namespace velnor
