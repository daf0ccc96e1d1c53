/*
 * Stores the characters, locations, relationships and world notes of a story. The public create
 * and update methods check or fill in the caller's JSON fields, then mostly hand over to the
 * shared templates insert and update, which drop unknown keys, check types and write. Deletions go
 * through softDelete, and the list queries skip the rows it marked. Writing methods return the new
 * record or the time they stamped, so a caller can bring its own copy up to date without another
 * query.
 */
#include "core/store/story_bible_repository.h"

#include "core/base/error.h"
#include "core/store/bible_fields.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/rows.h"

namespace velnor {
namespace {

// Refuses a key that is absent, null or not text, with a message such as "A character needs a
// name". Empty text passes.
void requireText(const Json& fields, const char* key, const char* what) {
  auto it = fields.find(key);
  if (it == fields.end() || !it->is_string()) {
    throw Error::invalidArgument(std::string("A ") + what + " needs a " + key);
  }
}

// A new character or location without values of the story's own fields holds none ({}), never
// NULL: every accepted column is written, so the schema's default would not apply.
Json withValues(const Json& fields) {
  // A null counts as absent. The filler is the text "{}", not a JSON object, because the column
  // holds its values as text; clearFieldValues reads it back that way.
  auto it = fields.find("field_values");
  if (it != fields.end() && !it->is_null()) return fields;
  Json filled = fields;
  filled["field_values"] = "{}";
  return filled;
}

}  // namespace

StoryBibleRepository::StoryBibleRepository(Database& db, Clock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {}

// This list and the two below are the same ones that create and update filter by, so a key missing
// from them is dropped on writing.
const std::vector<const char*>& StoryBibleRepository::characterFieldKeys() {
  return rows::editableKeys("characters");
}
const std::vector<const char*>& StoryBibleRepository::locationFieldKeys() {
  return rows::editableKeys("locations");
}
const std::vector<const char*>& StoryBibleRepository::worldNoteFieldKeys() {
  return rows::editableKeys("world_notes");
}

// Builds the INSERT from `keys`, which come from lists in the code, never from the caller's JSON.
// Table and column names can therefore be joined into the SQL text, while the caller's values are
// bound.
template <class R>
R StoryBibleRepository::insert(const char* table, const std::string& storyId, const Json& fields,
                               const std::vector<const char*>& keys) {
  // Keys outside the list are dropped silently before the types are checked, so a wrong type under
  // an unknown key does no harm. A wrong type under a known key throws before anything is written.
  Json kept = rows::keepAllowed(fields, keys);
  rows::checkTypes<R>(kept);
  std::string id = newId(random_);
  std::string now = nowIso(clock_);
  // Every accepted column is written, null where the caller gave nothing.
  std::string sql = std::string("INSERT INTO ") + table + " (id, story_id";
  std::string params = "?1, ?2";
  std::vector<SqlValue> values{id, storyId};
  const CatalogueTable& columns = rows::tableOf<R>();
  // Walks `keys`, not the given fields, so the column list is the same for each call on a table.
  // The placeholder number is the size of `values` after the push: id and story are ?1 and ?2, so
  // the four relationship keys get ?3 to ?6.
  for (const char* key : keys) {
    sql += std::string(", ") + key;
    auto it = kept.find(key);
    values.push_back(it == kept.end() ? SqlValue(nullptr)
                                      : toSqlValue(*it, columns.column(key)->kind, key));
    params += ", ?" + std::to_string(values.size());
  }
  // One bound time serves both created_at and updated_at, so a new row starts with the two equal.
  // For a relationship it is ?7, used twice.
  values.emplace_back(now);
  std::string nowParam = "?" + std::to_string(values.size());
  sql += ", created_at, updated_at, sync_status) VALUES (" + params + ", " + nowParam + ", " +
         nowParam + ", 'pending_push')";
  // The row is read back in the same transaction, so the returned record shows what the database
  // stored, including columns this INSERT does not name. If the row cannot be read, the throw
  // undoes the insert.
  return db_.transaction([&] {
    db_.execute(sql, values);
    auto q = db_.query("SELECT " + rows::columnList<R>() + " FROM " + table + " WHERE id = ?1");
    q.bind(1, id);
    if (!q.step()) throw Error::database(std::string("The new row vanished from ") + table);
    return rows::read<R>(q);
  });
}

// Returns nothing when no allowed key is left; the row then keeps its old time and is not marked
// pending. Otherwise the result holds the fields that passed the filter and the very time written
// to the row.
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

// The row stays in the table with deleted_at set, and is marked pending so that the deletion
// counts as a change to synchronise. The same time goes into both columns and back to the caller.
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

// The name is checked here because insert would write a missing one as null.
Character StoryBibleRepository::createCharacter(const std::string& storyId, const Json& fields) {
  requireText(fields, "name", "character");
  return insert<Character>("characters", storyId, withValues(fields),
                           rows::editableKeys("characters"));
}

std::optional<FieldUpdate> StoryBibleRepository::updateCharacter(const std::string& id,
                                                                 const Json& fields) {
  return update<Character>("characters", id, fields, rows::editableKeys("characters"));
}

std::string StoryBibleRepository::deleteCharacter(const std::string& id) {
  return db_.transaction([&] {
    std::string now = softDelete("characters", id);
    // Reuses the character's time, so the character and its relationships carry the same deletion
    // stamp. The character may stand at either end. Relationships deleted earlier are skipped and
    // keep their original time.
    db_.execute(
        "UPDATE relationships SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
        " WHERE (from_character_id = ?1 OR to_character_id = ?1) AND deleted_at IS NULL",
        {id, now});
    return now;
  });
}

StoryBibleRepository::ClearedValues StoryBibleRepository::clearFieldValues(
    const std::string& table, const std::string& storyId,
    const std::vector<std::string>& fieldIds) {
  // The table name is joined into the SQL below, so anything but these two is refused first.
  if (table != "characters" && table != "locations")
    throw Error::invalidArgument("No fields of their own on " + table);
  ClearedValues out;
  out.updatedAt = nowIso(clock_);
  // With no ids the caller still gets a time, but no rows, and the database is not touched.
  if (fieldIds.empty()) return out;
  db_.transaction([&] {
    auto q = db_.query("SELECT id, field_values FROM " + table +
                       " WHERE story_id = ?1 AND deleted_at IS NULL");
    q.bind(1, storyId);
    // Reading finishes before writing starts, so the updates do not disturb the query that is
    // finding the rows. A row for which valuesWithout returns nothing is left out and does not
    // become pending.
    while (q.step())
      if (auto values = valuesWithout(q.getText(1), fieldIds))
        out.rows.emplace_back(q.getText(0), std::move(*values));
    // The rows all get the one time that is returned, so the caller can apply updatedAt to each of
    // them.
    for (const auto& [id, values] : out.rows)
      rows::updateFields(db_, table.c_str(), id, Json{{"field_values", values}},
                         rows::editableKeys(table.c_str()), out.updatedAt, true);
  });
  return out;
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
  return insert<Location>("locations", storyId, withValues(fields),
                          rows::editableKeys("locations"));
}

std::optional<FieldUpdate> StoryBibleRepository::updateLocation(const std::string& id,
                                                                const Json& fields) {
  return update<Location>("locations", id, fields, rows::editableKeys("locations"));
}

// Relationships join characters alone, so there is nothing else to delete with a location and no
// transaction is needed.
std::string StoryBibleRepository::deleteLocation(const std::string& id) {
  return softDelete("locations", id);
}

// ---- Relationships ----

namespace {

// Kept apart from the editable keys because the two ends can be set at creation but not changed
// afterwards.
const std::vector<const char*>& relationshipInsertKeys() {
  static const std::vector<const char*> kKeys = {"from_character_id", "to_character_id", "kind",
                                                 "note"};
  return kKeys;
}

// Expects `kind` to be present and text; both callers check that first. For "  mentor \n" the
// first kept character is at 2 and the last at 7, so 7 - 2 + 1 = 6 characters remain. Text of
// nothing but blanks is refused.
std::string trimmedKind(const Json& fields) {
  std::string kind = fields.at("kind").get<std::string>();
  size_t first = kind.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) throw Error::invalidArgument("A relationship needs a kind");
  return kind.substr(first, kind.find_last_not_of(" \t\r\n") - first + 1);
}

}  // namespace

std::vector<Relationship> StoryBibleRepository::getRelationships(const std::string& storyId) {
  // Relationships created at the same instant fall back to id order, so the list does not shuffle
  // between calls.
  static const std::string sql = "SELECT " + rows::columnList<Relationship>() +
                                 " FROM relationships WHERE story_id = ?1 AND deleted_at IS NULL"
                                 " ORDER BY created_at, id";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<Relationship>(q);
}

Relationship StoryBibleRepository::createRelationship(const std::string& storyId,
                                                      const Json& fields) {
  requireText(fields, "from_character_id", "relationship");
  requireText(fields, "to_character_id", "relationship");
  requireText(fields, "kind", "relationship");
  // Works on a filtered copy, so trimming the kind and filling in the note leave the caller's
  // fields unchanged.
  Json filled = rows::keepAllowed(fields, relationshipInsertKeys());
  filled["kind"] = trimmedKind(filled);
  // The default has to be set here: insert writes null for an absent key.
  if (!filled.contains("note") || filled["note"].is_null()) filled["note"] = "";
  if (filled["from_character_id"] == filled["to_character_id"])
    throw Error::invalidArgument("A relationship joins two different characters");
  // Each end must be a live character of this same story. One that is deleted or belongs to
  // another story is refused, with its id in the message, before the insert.
  for (const char* end : {"from_character_id", "to_character_id"}) {
    auto q = db_.query(
        "SELECT 1 FROM characters WHERE id = ?1 AND story_id = ?2 AND deleted_at IS NULL");
    q.bind(1, filled[end].get<std::string>());
    q.bind(2, storyId);
    if (!q.step())
      throw Error::invalidArgument("No character " + filled[end].get<std::string>() +
                                   " in this story");
  }
  return insert<Relationship>("relationships", storyId, filled, relationshipInsertKeys());
}

std::optional<FieldUpdate> StoryBibleRepository::updateRelationship(const std::string& id,
                                                                    const Json& fields) {
  // Filtering before the checks drops the two ends if the caller sent them. If nothing else was
  // sent, update finds no fields and returns nothing.
  Json kept = rows::keepAllowed(fields, rows::editableKeys("relationships"));
  if (kept.contains("kind")) {
    // Must come before trimmedKind, which reads the value as text.
    if (!kept["kind"].is_string()) throw Error::invalidArgument("A relationship's kind is text");
    kept["kind"] = trimmedKind(kept);
  }
  // A null note becomes empty text, as at creation, while an absent note stays absent and leaves
  // the stored one alone.
  if (kept.contains("note") && kept["note"].is_null()) kept["note"] = "";
  return update<Relationship>("relationships", id, kept, rows::editableKeys("relationships"));
}

std::string StoryBibleRepository::deleteRelationship(const std::string& id) {
  return softDelete("relationships", id);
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
  // Null and absent are treated alike, so a new note gets a category and content even when the
  // caller sends explicit nulls.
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

// Calls rows::updateFields directly instead of update, since the single key is fixed here and
// needs no filtering. An id listed twice is written twice with the same values.
std::optional<FieldUpdate> StoryBibleRepository::setWorldNoteCategory(
    const std::vector<std::string>& ids, const std::string& category) {
  if (ids.empty()) return std::nullopt;
  Json fields{{"category", category}};
  // Taken once for the whole batch, so the single FieldUpdate returned describes each of the
  // notes.
  std::string now = nowIso(clock_);
  db_.transaction([&] {
    for (const auto& id : ids)
      rows::updateFields(db_, "world_notes", id, fields, rows::editableKeys("world_notes"), now,
                         true);
  });
  return FieldUpdate{std::move(fields), now};
}

}  // namespace velnor
