#pragma once
// Stories, parts, chapters and scenes in the database.
//
// Lists hold live rows only (`deleted_at` null); deletion is soft. Inserts, soft deletes and
// the field-map updates of stories, chapters and scenes set `updated_at` and mark the row
// "pending_push"; archiving, renaming a part, the reorders and the chapter word-count
// roll-up leave `sync_status` alone. A new part or chapter goes after the last live one of its
// story (chapters are ordered across the whole story, not within a part); a new scene after
// the last live one of its chapter.
//
// Every operation throws Error::database with SQLite's message when a statement fails;
// multi-statement operations run in one transaction, so they apply whole or not at all.
// Not thread-safe; the database, clock and random source must outlive the repository.
#include <optional>
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

class Clock;
class Database;
class RandomSource;

// What a field-map update wrote: the accepted fields (in the map's order) and `updated_at`.
struct FieldUpdate {
  Json fields;
  std::string updatedAt;
};

class ManuscriptRepository {
 public:
  ManuscriptRepository(Database& db, Clock& clock, RandomSource& random);

  // Keys each field-map update accepts; others are dropped.
  static const std::vector<const char*>& storyFieldKeys();
  static const std::vector<const char*>& chapterFieldKeys();
  static const std::vector<const char*>& sceneFieldKeys();

  // ---- Stories ----
  // Live stories, most recently updated first.
  std::vector<Story> getStories();
  // Any story by id, deleted or not.
  std::optional<Story> getStory(const std::string& id);
  Story createStory(const std::string& title, const OptText& genre = std::nullopt,
                    const OptText& synopsis = std::nullopt);
  // Accepts title, genre, synopsis, status, target_words, tags, cover_image, language (a language
  // tag or empty; anything else throws Error::invalidArgument), deadline and writing_days (their
  // shapes in core/store/target_fields.h; anything else throws likewise) and scene_labels (its
  // shape in core/store/scene_status.h). Nothing is written (and
  // nullopt returned) when none of them is given.
  std::optional<FieldUpdate> updateStory(const std::string& id, const Json& fields);
  // Soft-deletes the story alone; returns the deletion time.
  std::string deleteStory(const std::string& id);
  // Returns the new `updated_at`.
  std::string archiveStory(const std::string& id, bool archived);

  // ---- Parts ----
  std::vector<Part> getParts(const std::string& storyId);
  std::optional<Part> getPart(const std::string& id);
  // With no title the row gets "Part N", counted when it is inserted.
  Part createPart(const std::string& storyId, const OptText& title);
  // Only `title` is taken; the row is not marked pending.
  std::optional<FieldUpdate> updatePart(const std::string& id, const Json& fields);
  // Soft-deletes the part; its live chapters lose their part and are marked pending.
  std::string deletePart(const std::string& id);
  // Positions 0, 1, 2… in the given order, for rows of that story only.
  void reorderParts(const std::string& storyId, const std::vector<std::string>& ids);

  // ---- Chapters ----
  std::vector<Chapter> getChapters(const std::string& storyId);
  std::optional<Chapter> getChapter(const std::string& id);
  // With no title the row gets "Chapter N" (N: the story's live chapters, this one included).
  // `position`, from a caller that knows the story's live chapters are those at 0 to position-1
  // (a new story filled in order, as an import does): the row's position, and N is position+1,
  // without reading the story's other chapters for each insert.
  Chapter createChapter(const std::string& storyId, const OptText& partId, const OptText& title,
                        std::optional<int64_t> position = std::nullopt);
  // A new chapter written in one statement, for an import that writes a great many: what
  // createChapter makes, with its word count already known, without reading the row back.
  // Returns its id.
  std::string insertChapter(const std::string& storyId, const OptText& partId, const OptText& title,
                            std::optional<int64_t> position, int64_t wordCount = 0);
  // Accepts title, status, notes, part_id, position, word_count, target_words (0 or more, else
  // Error::invalidArgument).
  std::optional<FieldUpdate> updateChapter(const std::string& id, const Json& fields);
  // Soft-deletes the chapter and its live scenes.
  std::string deleteChapter(const std::string& id);
  void reorderChapters(const std::string& storyId, const std::vector<std::string>& ids);
  // Stores the sum of the chapter's live scenes' word counts and returns it.
  int64_t recalcChapterWordCount(const std::string& chapterId);

  // ---- Scenes ----
  std::vector<Scene> getScenes(const std::string& chapterId);
  // Every live scene of a story, by chapter position then scene position.
  std::vector<Scene> getScenesOfStory(const std::string& storyId);
  std::optional<Scene> getScene(const std::string& id);
  // The scenes among `ids` (deleted ones too), in one read and in no particular order; an id with
  // no row is left out.
  std::vector<Scene> getScenesById(const std::vector<std::string>& ids);
  // `position` as for createChapter: given, it is the row's; otherwise one past the chapter's last.
  Scene createScene(const std::string& chapterId, const std::string& storyId,
                    const std::string& title = "", std::optional<int64_t> position = std::nullopt);
  // A new scene written whole in one statement, for an import that writes a great many: what
  // createScene makes and then updateScene sets, without reading the row back. Returns its id.
  struct NewScene {
    std::string chapterId, storyId, title;
    std::optional<int64_t> position;
    std::string content;
    int64_t wordCount = 0;
    OptText povCharacterId, locationId, timelineDate;
  };
  std::string insertScene(const NewScene& scene);
  // Accepts title, content, notes, mood, timeline_date, pov_character_id, location_id,
  // word_count, position, chapter_id, comments (in the shape of core/store/scene_comments.h, else
  // Error::invalidArgument), status (core/store/scene_status.h).
  std::optional<FieldUpdate> updateScene(const std::string& id, const Json& fields);
  std::string deleteScene(const std::string& id);
  // Undoes a soft delete: the scene is live again and pending, like any change. Returns the time.
  std::string reviveScene(const std::string& id);
  void reorderScenes(const std::string& chapterId, const std::vector<std::string>& ids);

 private:
  Database& db_;
  Clock& clock_;
  RandomSource& random_;
};

}  // namespace velnor
