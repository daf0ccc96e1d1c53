#pragma once
// Characters, locations and world notes of each story. Every insert, update and delete sets
// `updated_at` and marks the row "pending_push"; deletion is soft. Lists are in the database's
// plain text order (by character code: "Zed" before "amy"; a null category first).
// Scenes refer to characters and locations by id; deleting one leaves those references alone.
// Deleting a character deletes its relationships with it (soft, like every deletion), in the
// same transaction.
//
// Failures throw Error::database with SQLite's message (a missing story is refused by the
// foreign keys), or Error::invalidArgument for a missing name/title or a value of the wrong
// type. Not thread-safe; the database, clock and random source must outlive the repository.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/store/manuscript_repository.h"  // FieldUpdate
#include "core/store/records.h"

namespace velnor {

class Clock;
class Database;
class RandomSource;

class StoryBibleRepository {
 public:
  StoryBibleRepository(Database& db, Clock& clock, RandomSource& random);

  static const std::vector<const char*>& characterFieldKeys();  // name, role, …, image
  static const std::vector<const char*>& locationFieldKeys();   // name, type, …, image
  static const std::vector<const char*>& worldNoteFieldKeys();  // title, category, content

  std::vector<Character> getCharacters(const std::string& storyId);
  // `fields` needs a `name`; absent fields are null.
  Character createCharacter(const std::string& storyId, const Json& fields);
  std::optional<FieldUpdate> updateCharacter(const std::string& id, const Json& fields);
  std::string deleteCharacter(const std::string& id);
  // Takes the key `field_values` out of every live row of `table` ("characters" or "locations")
  // of the story that holds a value for one of `fieldIds`, in one transaction; those rows
  // become pending. Returns each changed row's id with its new values text, and the time.
  struct ClearedValues {
    std::vector<std::pair<std::string, std::string>> rows;
    std::string updatedAt;
  };
  ClearedValues clearFieldValues(const std::string& table, const std::string& storyId,
                                 const std::vector<std::string>& fieldIds);

  // Relationships between two characters of a story, oldest first.
  std::vector<Relationship> getRelationships(const std::string& storyId);
  // `fields` needs `from_character_id` and `to_character_id` (two different live characters of
  // the story) and a `kind` (trimmed, not empty); `note` defaults to empty text.
  Relationship createRelationship(const std::string& storyId, const Json& fields);
  // Only `kind` and `note`; the two ends never move.
  std::optional<FieldUpdate> updateRelationship(const std::string& id, const Json& fields);
  std::string deleteRelationship(const std::string& id);

  std::vector<Location> getLocations(const std::string& storyId);
  Location createLocation(const std::string& storyId, const Json& fields);
  std::optional<FieldUpdate> updateLocation(const std::string& id, const Json& fields);
  std::string deleteLocation(const std::string& id);

  // By category, then title.
  std::vector<WorldNote> getWorldNotes(const std::string& storyId);
  // `fields` needs a `title`; the category defaults to "General", the content to empty text.
  WorldNote createWorldNote(const std::string& storyId, const Json& fields);
  std::optional<FieldUpdate> updateWorldNote(const std::string& id, const Json& fields);
  std::string deleteWorldNote(const std::string& id);
  // Moves the notes `ids` into `category`, all in one transaction: every note or none. Returns
  // the fields written, as `updateWorldNote` does; nothing when `ids` is empty.
  std::optional<FieldUpdate> setWorldNoteCategory(const std::vector<std::string>& ids,
                                                  const std::string& category);

 private:
  template <class R>
  R insert(const char* table, const std::string& storyId, const Json& fields,
           const std::vector<const char*>& keys);
  template <class R>
  std::optional<FieldUpdate> update(const char* table, const std::string& id, const Json& fields,
                                    const std::vector<const char*>& keys);
  std::string softDelete(const char* table, const std::string& id);

  Database& db_;
  Clock& clock_;
  RandomSource& random_;
};

}  // namespace velnor
