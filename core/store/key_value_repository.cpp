/*
 * Keeps text pairs in two separate tables, settings and sync_meta, through a Database it does not
 * own. Both getters go through lookup, so they treat absent keys alike.
 */
#include "core/store/key_value_repository.h"

#include "core/store/database.h"

namespace velnor {

KeyValueRepository::KeyValueRepository(Database& db) : db_(db) {}

namespace {
std::optional<std::string> lookup(Database& db, const char* sql, const std::string& key) {
  // The key is the one bound parameter, so `sql` must select the value as its first column.
  auto q = db.query(sql);
  q.bind(1, key);
  if (!q.step()) return std::nullopt;
  // A key stored with a null value reads as absent.
  return q.getOptText(0);
}
}  // namespace

std::optional<std::string> KeyValueRepository::getSetting(const std::string& key) {
  return lookup(db_, "SELECT value FROM settings WHERE key = ?1", key);
}

void KeyValueRepository::setSetting(const std::string& key, const std::string& value) {
  // OR REPLACE lets one statement both add a key and overwrite it.
  db_.execute("INSERT OR REPLACE INTO settings (key, value) VALUES (?1, ?2)", {key, value});
}

void KeyValueRepository::deleteSetting(const std::string& key) {
  // Deleting an absent key changes no rows and is not an error.
  db_.execute("DELETE FROM settings WHERE key = ?1", {key});
}

std::optional<std::string> KeyValueRepository::getMeta(const std::string& key) {
  return lookup(db_, "SELECT value FROM sync_meta WHERE key = ?1", key);
}

void KeyValueRepository::setMeta(const std::string& key, const std::string& value) {
  db_.execute("INSERT OR REPLACE INTO sync_meta (key, value) VALUES (?1, ?2)", {key, value});
}

}  // namespace velnor
