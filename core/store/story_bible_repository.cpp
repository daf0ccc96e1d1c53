#include "core/store/story_bible_repository.h"

#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/rows.h"

namespace velnor {
namespace {

void requireText(const Json& fields, const char* key, const char* what) {
  auto it = fields.find(key);
  if (it == fields.end() || !it->is_string()) {
    throw Error::invalidArgument(std::string("A ") + what + " needs a " + key);
  }
}

}  // namespace

StoryBibleRepository::StoryBibleRepository(Database& db, Clock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {}

const std::vector<const char*>& StoryBibleRepository::characterFieldKeys() {
  return rows::editableKeys("characters");
}
const std::vector<const char*>& StoryBibleRepository::locationFieldKeys() {
  return rows::editableKeys("locations");
}
const std::vector<const char*>& StoryBibleRepository::worldNoteFieldKeys() {
  return rows::editableKeys("world_notes");
}

template <class R>
R StoryBibleRepository::insert(const char* table, const std::string& storyId, const Json& fields,
                               const std::vector<const char*>& keys) {
  Json kept = rows::keepAllowed(fields, keys);
  rows::checkTypes<R>(kept);
  std::string id = newId(random_);
  std::string now = nowIso(clock_);
  // Every accepted column is written, null where the caller gave nothing.
  std::string sql = std::string("INSERT INTO ") + table + " (id, story_id";
  std::string params = "?1, ?2";
  std::vector<SqlValue> values{id, storyId};
  const CatalogueTable& columns = rows::tableOf<R>();
  for (const char* key : keys) {
    sql += std::string(", ") + key;
    auto it = kept.find(key);
    values.push_back(it == kept.end() ? SqlValue(nullptr)
                                      : toSqlValue(*it, columns.column(key)->kind, key));
    params += ", ?" + std::to_string(values.size());
  }
  values.emplace_back(now);
  std::string nowParam = "?" + std::to_string(values.size());
  sql += ", created_at, updated_at, sync_status) VALUES (" + params + ", " + nowParam + ", " +
         nowParam + ", 'pending_push')";
  return db_.transaction([&] {
    db_.execute(sql, values);
    auto q = db_.query("SELECT " + rows::columnList<R>() + " FROM " + table + " WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) throw Error::database(std::string("The new row vanished from ") + table);
    return rows::read<R>(q);
  });
}

template <class R>
std::optional<FieldUpdate> StoryBibleRepository::update(const char* table, const std::string& id,
                                                        const Json& fields,
                                                        const std::vector<const char*>& keys) {
  Json kept = rows::keepAllowed(fields, keys);
  if (kept.empty()) return std::nullopt;
  rows::checkTypes<R>(kept);
  std::string now = nowIso(clock_);
  rows::updateFields(db_, table, id, kept, keys, now, true);
  return FieldUpdate{std::move(kept), now};
}

std::string StoryBibleRepository::softDelete(const char* table, const std::string& id) {
  std::string now = nowIso(clock_);
  db_.execute(std::string("UPDATE ") + table +
                  " SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
                  " WHERE id = ?1",
              {id, now});
  return now;
}

// ---- Characters ----

std::vector<Character> StoryBibleRepository::getCharacters(const std::string& storyId) {
  static const std::string sql = "SELECT " + rows::columnList<Character>() +
                                 " FROM characters WHERE story_id = ?1 AND deleted_at IS NULL"
                                 " ORDER BY name";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<Character>(q);
}

Character StoryBibleRepository::createCharacter(const std::string& storyId, const Json& fields) {
  requireText(fields, "name", "character");
  return insert<Character>("characters", storyId, fields, rows::editableKeys("characters"));
}

std::optional<FieldUpdate> StoryBibleRepository::updateCharacter(const std::string& id,
                                                                 const Json& fields) {
  return update<Character>("characters", id, fields, rows::editableKeys("characters"));
}

std::string StoryBibleRepository::deleteCharacter(const std::string& id) {
  return softDelete("characters", id);
}

// ---- Locations ----

std::vector<Location> StoryBibleRepository::getLocations(const std::string& storyId) {
  static const std::string sql = "SELECT " + rows::columnList<Location>() +
                                 " FROM locations WHERE story_id = ?1 AND deleted_at IS NULL"
                                 " ORDER BY name";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<Location>(q);
}

Location StoryBibleRepository::createLocation(const std::string& storyId, const Json& fields) {
  requireText(fields, "name", "location");
  return insert<Location>("locations", storyId, fields, rows::editableKeys("locations"));
}

std::optional<FieldUpdate> StoryBibleRepository::updateLocation(const std::string& id,
                                                                const Json& fields) {
  return update<Location>("locations", id, fields, rows::editableKeys("locations"));
}

std::string StoryBibleRepository::deleteLocation(const std::string& id) {
  return softDelete("locations", id);
}

// ---- World notes ----

std::vector<WorldNote> StoryBibleRepository::getWorldNotes(const std::string& storyId) {
  static const std::string sql = "SELECT " + rows::columnList<WorldNote>() +
                                 " FROM world_notes WHERE story_id = ?1 AND deleted_at IS NULL"
                                 " ORDER BY category, title";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<WorldNote>(q);
}

WorldNote StoryBibleRepository::createWorldNote(const std::string& storyId, const Json& fields) {
  requireText(fields, "title", "world note");
  Json filled = rows::keepAllowed(fields, rows::editableKeys("world_notes"));
  if (!filled.contains("category") || filled["category"].is_null()) filled["category"] = "General";
  if (!filled.contains("content") || filled["content"].is_null()) filled["content"] = "";
  return insert<WorldNote>("world_notes", storyId, filled, rows::editableKeys("world_notes"));
}

std::optional<FieldUpdate> StoryBibleRepository::updateWorldNote(const std::string& id,
                                                                 const Json& fields) {
  return update<WorldNote>("world_notes", id, fields, rows::editableKeys("world_notes"));
}

std::string StoryBibleRepository::deleteWorldNote(const std::string& id) {
  return softDelete("world_notes", id);
}

std::optional<FieldUpdate> StoryBibleRepository::setWorldNoteCategory(
    const std::vector<std::string>& ids, const std::string& category) {
  if (ids.empty()) return std::nullopt;
  Json fields{{"category", category}};
  std::string now = nowIso(clock_);
  db_.transaction([&] {
    for (const auto& id : ids)
      rows::updateFields(db_, "world_notes", id, fields, rows::editableKeys("world_notes"), now,
                         true);
  });
  return FieldUpdate{std::move(fields), now};
}

}  // namespace velnor
