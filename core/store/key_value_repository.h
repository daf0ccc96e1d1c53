#pragma once
// The two key-value tables: `settings` (preferences and the signed-in session's values) and
// `sync_meta` (the sync engine's bookkeeping). Keys are unique; a write replaces.
// Not thread-safe; the database must outlive the repository.
#include <optional>
#include <string>

namespace velnor {

class Database;

class KeyValueRepository {
 public:
  explicit KeyValueRepository(Database& db);

  std::optional<std::string> getSetting(const std::string& key);
  void setSetting(const std::string& key, const std::string& value);
  void deleteSetting(const std::string& key);

  std::optional<std::string> getMeta(const std::string& key);
  void setMeta(const std::string& key, const std::string& value);

 private:
  Database& db_;
};

}  // namespace velnor
