/*
 * Keeps string values in one JSON object that is read from disk on every call, with nothing
 * cached. The mutex is held over the whole read, change and write, so two writers sharing an
 * object cannot undo each other's change.
 */
#include "core/sync/key_value_file.h"

#include "core/base/json.h"
#include "core/base/json_parse.h"
#include "core/platform/files.h"

namespace velnor::sync {
namespace {

Json readAll(const std::filesystem::path& file) {
  std::error_code ec;
  // With the error code, a failed lookup counts as a missing file instead of throwing.
  if (!std::filesystem::exists(file, ec)) return Json::object();
  try {
    std::optional<Json> j = tryParseJson(readWholeFile(file.string()));
    return j && j->is_object() ? *j : Json::object();
  } catch (const std::exception&) {
    return Json::object();
  }
}

}  // namespace

std::optional<std::string> KeyValueFile::get(const std::string& key) const {
  std::lock_guard lock(mutex_);
  Json all = readAll(file_);
  auto it = all.find(key);
  if (it == all.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

void KeyValueFile::set(const std::string& key, const std::string& value) {
  std::lock_guard lock(mutex_);
  Json all = readAll(file_);
  all[key] = value;
  std::filesystem::create_directories(file_.parent_path());
  writeWholeFile(file_.string(), all.dump(2));
}

void KeyValueFile::remove(const std::string& key) {
  std::lock_guard lock(mutex_);
  Json all = readAll(file_);
  // Removing an absent key writes nothing, so it does not create the file either.
  if (all.erase(key) == 0) return;
  writeWholeFile(file_.string(), all.dump(2));
}

std::string checkpointKey(const std::string& deviceId) {
  return "sync_checkpoint_" + deviceId;
}

}  // namespace velnor::sync
