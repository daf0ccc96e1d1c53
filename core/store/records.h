#pragma once
// One plain record per table; fields are the table's columns, in column order, with the
// columns' snake_case names. Nullable columns are std::optional; `Story::tags` is a list
// (JSON array text in the row) and `Story::archived` a boolean (0 or 1 in the row).
//
// Records cross the bridge and go into backups as JSON objects keyed by column name, in
// column order (`to_json` / `from_json`, so `Json j = story;` and `j.get<Story>()` work).
// `visitFields(record, f)` calls `f(name, field)` for every column in order; the repositories,
// the JSON conversions and the backup writer all walk records this way. The columns, their
// order and their defaults are the catalogue's (core/store/table_catalogue.h, named by
// `kRecordTable<R>`); a test holds every record's walk to it.
#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "core/base/json.h"

namespace velnor {

using OptText = std::optional<std::string>;
using OptInt = std::optional<int64_t>;

struct Story {
  std::string id;
  std::string title;
  OptText genre;
  OptText status = std::string("drafting");
  OptText synopsis;
  OptText cover_image;
  OptInt target_words;
  std::vector<std::string> tags;
  bool archived = false;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
  // A language tag ("en-GB", "de", "fr-CA"…); empty for the writer's own languages. Added after
  // the first schema, so the table holds it last.
  std::string language;
  // The finishing date as an ISO date ("2027-03-01"); empty for none.
  std::string deadline;
  // The weekdays the writer writes on: bit 0 Monday … bit 6 Sunday; 127 is every day.
  int64_t writing_days = 127;
  // The story's own fields for characters and for locations, each a JSON list of
  // {id, name, kind, options} in the order the editors show them (core/store/bible_fields.h).
  std::string character_fields = "[]";
  std::string location_fields = "[]";
  // The writer's own scene statuses as JSON text: [{"id", "name", "colour": "#rrggbb"}].
  std::string scene_labels = "[]";
  bool operator==(const Story&) const = default;
};

struct Part {
  std::string id;
  std::string story_id;
  std::string title;
  int64_t position = 0;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
  bool operator==(const Part&) const = default;
};

struct Chapter {
  std::string id;
  std::string story_id;
  OptText part_id;
  std::string title;
  OptText status = std::string("not_started");
  OptText notes;
  int64_t position = 0;
  OptInt word_count = 0;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
  // The chapter's word target; 0 for none. Added after the first schema.
  int64_t target_words = 0;
  bool operator==(const Chapter&) const = default;
};

struct Scene {
  std::string id;
  std::string chapter_id;
  std::string story_id;
  std::string title;
  OptText content;
  int64_t position = 0;
  OptText pov_character_id;
  OptText location_id;
  OptText mood;
  OptText timeline_date;
  OptText notes;
  OptInt word_count = 0;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
  OptText comments = std::string("[]");  // a JSON list (core/store/scene_comments.h)
  // "to_do", "first_draft", "revised", "final" or the id of one of the story's scene labels.
  std::string status = "to_do";
  bool operator==(const Scene&) const = default;
};

struct SceneVersion {
  std::string id;
  std::string scene_id;
  OptText content;
  OptInt word_count;
  std::string saved_at;
  OptText name;  // a kept snapshot's name; none for an ordinary one
};

struct Character {
  std::string id;
  std::string story_id;
  std::string name;
  OptText role;
  OptText description;
  OptText personality;
  OptText backstory;
  OptText notes;
  OptText image;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
  // The values of the story's own character fields, as a JSON object keyed by field id
  // (core/store/bible_fields.h). Added after the first schema.
  std::string field_values = "{}";
};

struct Location {
  std::string id;
  std::string story_id;
  std::string name;
  OptText type;
  OptText description;
  OptText notes;
  OptText image;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
  // As Character::field_values, for the story's own location fields.
  std::string field_values = "{}";
};

struct WorldNote {
  std::string id;
  std::string story_id;
  std::string title;
  OptText category;
  OptText content;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
};

// A relationship between two characters of one story, read the same from either end.
struct Relationship {
  std::string id;
  std::string story_id;
  std::string from_character_id;
  std::string to_character_id;
  // family, friend, rival, love, ally, enemy or a word of the writer's own.
  std::string kind;
  std::string note;
  std::string created_at;
  std::string updated_at;
  OptText deleted_at;
  OptText sync_status = std::string("synced");
  OptText server_updated_at;
};

struct WritingSession {
  std::string id;
  std::string scene_id;
  std::string story_id;
  OptInt words_written = 0;
  std::string started_at;
  OptText ended_at;
};

// The table each record is a row of.
template <class R>
inline constexpr const char* kRecordTable = nullptr;
template <>
inline constexpr const char* kRecordTable<Story> = "stories";
template <>
inline constexpr const char* kRecordTable<Part> = "parts";
template <>
inline constexpr const char* kRecordTable<Chapter> = "chapters";
template <>
inline constexpr const char* kRecordTable<Scene> = "scenes";
template <>
inline constexpr const char* kRecordTable<SceneVersion> = "scene_versions";
template <>
inline constexpr const char* kRecordTable<Character> = "characters";
template <>
inline constexpr const char* kRecordTable<Location> = "locations";
template <>
inline constexpr const char* kRecordTable<WorldNote> = "world_notes";
template <>
inline constexpr const char* kRecordTable<Relationship> = "relationships";
template <>
inline constexpr const char* kRecordTable<WritingSession> = "writing_sessions";

// ---- Column walks (column order is the table's) ----

#define VELNOR_SYNC_COLUMNS(f, r)  \
  f("created_at", r.created_at);   \
  f("updated_at", r.updated_at);   \
  f("deleted_at", r.deleted_at);   \
  f("sync_status", r.sync_status); \
  f("server_updated_at", r.server_updated_at)

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Story>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("title", r.title);
  f("genre", r.genre);
  f("status", r.status);
  f("synopsis", r.synopsis);
  f("cover_image", r.cover_image);
  f("target_words", r.target_words);
  f("tags", r.tags);
  f("archived", r.archived);
  VELNOR_SYNC_COLUMNS(f, r);
  f("language", r.language);
  f("deadline", r.deadline);
  f("writing_days", r.writing_days);
  f("character_fields", r.character_fields);
  f("location_fields", r.location_fields);
  f("scene_labels", r.scene_labels);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Part>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("story_id", r.story_id);
  f("title", r.title);
  f("position", r.position);
  VELNOR_SYNC_COLUMNS(f, r);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Chapter>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("story_id", r.story_id);
  f("part_id", r.part_id);
  f("title", r.title);
  f("status", r.status);
  f("notes", r.notes);
  f("position", r.position);
  f("word_count", r.word_count);
  VELNOR_SYNC_COLUMNS(f, r);
  f("target_words", r.target_words);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Scene>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("chapter_id", r.chapter_id);
  f("story_id", r.story_id);
  f("title", r.title);
  f("content", r.content);
  f("position", r.position);
  f("pov_character_id", r.pov_character_id);
  f("location_id", r.location_id);
  f("mood", r.mood);
  f("timeline_date", r.timeline_date);
  f("notes", r.notes);
  f("word_count", r.word_count);
  VELNOR_SYNC_COLUMNS(f, r);
  f("comments", r.comments);
  f("status", r.status);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, SceneVersion>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("scene_id", r.scene_id);
  f("content", r.content);
  f("word_count", r.word_count);
  f("saved_at", r.saved_at);
  f("name", r.name);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Character>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("story_id", r.story_id);
  f("name", r.name);
  f("role", r.role);
  f("description", r.description);
  f("personality", r.personality);
  f("backstory", r.backstory);
  f("notes", r.notes);
  f("image", r.image);
  VELNOR_SYNC_COLUMNS(f, r);
  f("field_values", r.field_values);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Location>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("story_id", r.story_id);
  f("name", r.name);
  f("type", r.type);
  f("description", r.description);
  f("notes", r.notes);
  f("image", r.image);
  VELNOR_SYNC_COLUMNS(f, r);
  f("field_values", r.field_values);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, WorldNote>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("story_id", r.story_id);
  f("title", r.title);
  f("category", r.category);
  f("content", r.content);
  VELNOR_SYNC_COLUMNS(f, r);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, Relationship>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("story_id", r.story_id);
  f("from_character_id", r.from_character_id);
  f("to_character_id", r.to_character_id);
  f("kind", r.kind);
  f("note", r.note);
  VELNOR_SYNC_COLUMNS(f, r);
}

template <class R, class F>
requires std::is_same_v<std::remove_const_t<R>, WritingSession>
void visitFields(R& r, F&& f) {
  f("id", r.id);
  f("scene_id", r.scene_id);
  f("story_id", r.story_id);
  f("words_written", r.words_written);
  f("started_at", r.started_at);
  f("ended_at", r.ended_at);
}

#undef VELNOR_SYNC_COLUMNS

// ---- JSON: column names as keys, in column order; null for an absent optional ----
//
// Reading is lenient about missing keys (the field keeps its default) and about `archived`
// given as 0/1; a value of the wrong type throws Error::invalidArgument naming the field.

void to_json(Json& j, const Story& r);
void to_json(Json& j, const Part& r);
void to_json(Json& j, const Chapter& r);
void to_json(Json& j, const Scene& r);
void to_json(Json& j, const SceneVersion& r);
void to_json(Json& j, const Character& r);
void to_json(Json& j, const Location& r);
void to_json(Json& j, const WorldNote& r);
void to_json(Json& j, const Relationship& r);
void to_json(Json& j, const WritingSession& r);

void from_json(const Json& j, Story& r);
void from_json(const Json& j, Part& r);
void from_json(const Json& j, Chapter& r);
void from_json(const Json& j, Scene& r);
void from_json(const Json& j, SceneVersion& r);
void from_json(const Json& j, Character& r);
void from_json(const Json& j, Location& r);
void from_json(const Json& j, WorldNote& r);
void from_json(const Json& j, Relationship& r);
void from_json(const Json& j, WritingSession& r);

// Spelled-out names for callers that prefer them to the implicit conversions.
template <class R>
Json toJson(const R& r) {
  Json j;
  to_json(j, r);
  return j;
}
template <class R>
void fromJson(const Json& j, R& r) {
  from_json(j, r);
}

}  // namespace velnor
