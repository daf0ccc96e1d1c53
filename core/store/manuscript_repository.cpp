/*
 * Runs the SQL behind the manuscript tables and turns rows into records and field maps into column
 * writes. Reads build their column list from the record type and decode through the same type. A
 * create draws an id and a time, inserts, and reads the row back in the same transaction, since
 * SQLite fills in default titles, positions and column defaults. A field-map update filters the
 * keys, validates, takes the time and only then writes, so a refused value leaves the row as it
 * was. Positions are plain integers that may have gaps, and chapter word totals change only when a
 * caller asks for it.
 */
#include "core/store/manuscript_repository.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/base/numbers.h"
#include "core/store/database.h"
#include "core/store/ids.h"
#include "core/store/language_tag.h"
#include "core/store/rows.h"
#include "core/store/scene_comments.h"
#include "core/store/scene_status.h"
#include "core/store/target_fields.h"

namespace velnor {
namespace {

// The table name is pasted into the text because SQL parameters cannot stand for identifiers, so
// callers pass literals. The columns come from R, not from `*`, which keeps them in step with what
// rows::read<R> decodes.
template <class R>
std::string selectFrom(const char* table) {
  return "SELECT " + rows::columnList<R>() + " FROM " + table;
}

// Binds the id as ?1 and steps once, so the SQL has to select by a unique key. There is no filter
// on deleted_at here; a caller wanting live rows must put it in the SQL.
template <class R>
std::optional<R> readOne(Database& db, const std::string& sql, const std::string& id) {
  auto q = db.query(sql);
  q.bind(1, id);
  if (!q.step()) return std::nullopt;
  return rows::read<R>(q);
}

// Meant to run inside the transaction that did the insert: a throw then undoes the insert too, and
// the caller never gets a record that differs from the stored row.
template <class R>
R readBack(Database& db, const char* table, const std::string& id) {
  auto row = readOne<R>(db, selectFrom<R>(table) + " WHERE id = ?1", id);
  if (!row) throw Error::database(std::string("The new row vanished from ") + table);
  return *row;
}

}  // namespace

ManuscriptRepository::ManuscriptRepository(Database& db, Clock& clock, RandomSource& random)
    : db_(db), clock_(clock), random_(random) {}

// The same list that updateStory filters with, so the published keys and the accepted keys cannot
// drift apart.
const std::vector<const char*>& ManuscriptRepository::storyFieldKeys() {
  return rows::editableKeys("stories");
}
const std::vector<const char*>& ManuscriptRepository::chapterFieldKeys() {
  return rows::editableKeys("chapters");
}
const std::vector<const char*>& ManuscriptRepository::sceneFieldKeys() {
  return rows::editableKeys("scenes");
}

// ---- Stories ----

std::vector<Story> ManuscriptRepository::getStories() {
  // Built on the first call and reused afterwards. updated_at is a TEXT column, so "most recent
  // first" is a text comparison and depends on nowIso writing times that sort as text.
  static const std::string sql =
      selectFrom<Story>("stories") + " WHERE deleted_at IS NULL ORDER BY updated_at DESC";
  auto q = db_.query(sql);
  return rows::readAll<Story>(q);
}

std::optional<Story> ManuscriptRepository::getStory(const std::string& id) {
  static const std::string sql = selectFrom<Story>("stories") + " WHERE id = ?1";
  return readOne<Story>(db_, sql, id);
}

Story ManuscriptRepository::createStory(const std::string& title, const OptText& genre,
                                        const OptText& synopsis) {
  std::string id = newId(random_);
  std::string now = nowIso(clock_);
  return db_.transaction([&] {
    // sync_status must be named, because the schema default is 'synced' and the story would not be
    // marked for sending. Columns left out take their defaults, such as 127 for writing_days. ?5
    // is used twice, so both times start equal.
    auto q = db_.query(
        "INSERT INTO stories (id, title, genre, synopsis, status, tags, archived, created_at,"
        " updated_at, sync_status) VALUES (?1, ?2, ?3, ?4, 'drafting', '[]', 0, ?5, ?5,"
        " 'pending_push')");
    q.bind(1, id).bind(2, title).bind(3, genre).bind(4, synopsis).bind(5, now);
    q.run();
    return readBack<Story>(db_, "stories", id);
  });
}

std::optional<FieldUpdate> ManuscriptRepository::updateStory(const std::string& id,
                                                             const Json& fields) {
  Json kept = rows::keepAllowed(fields, rows::editableKeys("stories"));
  if (kept.empty()) return std::nullopt;
  rows::checkTypes<Story>(kept);
  // get<std::string>() throws the JSON library's own error on a value that is not a string, hence
  // its place after checkTypes.
  if (auto language = kept.find("language"); language != kept.end())
    checkLanguageTag(language->get<std::string>());
  checkTargetFields(kept);
  checkSceneStatusFields(kept);
  std::string now = nowIso(clock_);
  // The last argument decides whether the row is marked pending; updatePart passes false.
  rows::updateFields(db_, "stories", id, kept, rows::editableKeys("stories"), now, true);
  return FieldUpdate{std::move(kept), now};
}

// Parts, chapters and scenes keep their null deleted_at, so getChapters and getScenesOfStory still
// return them for a deleted story. Deleting again moves the deletion time forward.
std::string ManuscriptRepository::deleteStory(const std::string& id) {
  std::string now = nowIso(clock_);
  db_.execute(
      "UPDATE stories SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
      " WHERE id = ?1",
      {id, now});
  return now;
}

// getStories filters on deleted_at alone, so an archived story stays in its result, and the new
// updated_at brings it to the front.
std::string ManuscriptRepository::archiveStory(const std::string& id, bool archived) {
  std::string now = nowIso(clock_);
  db_.execute("UPDATE stories SET archived = ?2, updated_at = ?3 WHERE id = ?1",
              {id, int64_t{archived ? 1 : 0}, now});
  return now;
}

// ---- Parts ----

std::vector<Part> ManuscriptRepository::getParts(const std::string& storyId) {
  static const std::string sql =
      selectFrom<Part>("parts") + " WHERE story_id = ?1 AND deleted_at IS NULL ORDER BY position";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<Part>(q);
}

std::optional<Part> ManuscriptRepository::getPart(const std::string& id) {
  static const std::string sql = selectFrom<Part>("parts") + " WHERE id = ?1";
  return readOne<Part>(db_, sql, id);
}

// The title counts live parts while the position follows the highest one. With live parts at 0 and
// 3, the new row is "Part 3" at position 4; in an empty story MAX is null, COALESCE gives -1, and
// the row is "Part 1" at 0. An empty title is not null and is kept.
Part ManuscriptRepository::createPart(const std::string& storyId, const OptText& title) {
  std::string id = newId(random_);
  std::string now = nowIso(clock_);
  return db_.transaction([&] {
    auto q = db_.query(
        "INSERT INTO parts (id, story_id, title, position, created_at, updated_at, sync_status)"
        " VALUES (?1, ?2, COALESCE(?3, 'Part ' || (SELECT COUNT(*) + 1 FROM parts"
        " WHERE story_id = ?2 AND deleted_at IS NULL)), (SELECT COALESCE(MAX(position), -1) + 1"
        " FROM parts WHERE story_id = ?2 AND deleted_at IS NULL), ?4, ?4, 'pending_push')");
    q.bind(1, id).bind(2, storyId).bind(3, title).bind(4, now);
    q.run();
    return readBack<Part>(db_, "parts", id);
  });
}

std::optional<FieldUpdate> ManuscriptRepository::updatePart(const std::string& id,
                                                            const Json& fields) {
  Json kept = rows::keepAllowed(fields, rows::editableKeys("parts"));
  if (kept.empty()) return std::nullopt;
  rows::checkTypes<Part>(kept);
  std::string now = nowIso(clock_);
  rows::updateFields(db_, "parts", id, kept, rows::editableKeys("parts"), now, false);
  return FieldUpdate{std::move(kept), now};
}

std::string ManuscriptRepository::deletePart(const std::string& id) {
  std::string now = nowIso(clock_);
  db_.transaction([&] {
    db_.execute(
        "UPDATE parts SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
        " WHERE id = ?1",
        {id, now});
    // Chapter positions need no change, as they run across the whole story. Chapters deleted
    // earlier keep their part_id, which still refers to an existing row because the part is only
    // marked deleted.
    db_.execute(
        "UPDATE chapters SET part_id = NULL, updated_at = ?2, sync_status = 'pending_push'"
        " WHERE part_id = ?1 AND deleted_at IS NULL",
        {id, now});
  });
  return now;
}

// Pass the full list of live parts: one left out keeps its old position. With A, B, C at 0, 1, 2
// and ids C, A, the result is C 0, A 1 and B still 1, a tie that getParts does not settle.
void ManuscriptRepository::reorderParts(const std::string& storyId,
                                        const std::vector<std::string>& ids) {
  db_.transaction([&] {
    for (size_t i = 0; i < ids.size(); ++i) {
      db_.execute("UPDATE parts SET position = ?3 WHERE id = ?1 AND story_id = ?2",
                  {ids[i], storyId, static_cast<int64_t>(i)});
    }
  });
}

// ---- Chapters ----

std::vector<Chapter> ManuscriptRepository::getChapters(const std::string& storyId) {
  static const std::string sql = selectFrom<Chapter>("chapters") +
                                 " WHERE story_id = ?1 AND deleted_at IS NULL ORDER BY position";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<Chapter>(q);
}

std::optional<Chapter> ManuscriptRepository::getChapter(const std::string& id) {
  static const std::string sql = selectFrom<Chapter>("chapters") + " WHERE id = ?1";
  return readOne<Chapter>(db_, sql, id);
}

Chapter ManuscriptRepository::createChapter(const std::string& storyId, const OptText& partId,
                                            const OptText& title, std::optional<int64_t> position) {
  return db_.transaction([&] {
    std::string id = insertChapter(storyId, partId, title, position);
    return readBack<Chapter>(db_, "chapters", id);
  });
}

// Opens no transaction and reads nothing back; createChapter adds both. Position 4 without a title
// gives "Chapter 5" at 4. With neither, ?6 + 1 is null and the subqueries decide: live chapters at
// 0, 1 and 5 give "Chapter 4" at 6. A given position is stored as it is and shifts no other
// chapter. The story and part rows must exist first, since foreign keys are enforced.
std::string ManuscriptRepository::insertChapter(const std::string& storyId, const OptText& partId,
                                                const OptText& title,
                                                std::optional<int64_t> position,
                                                int64_t wordCount) {
  std::string id = newId(random_);
  std::string now = nowIso(clock_);
  // COALESCE stops at its first value that is not null: with a position given, neither
  // subquery (each reads every chapter of the story) runs.
  auto q = db_.query(
      "INSERT INTO chapters (id, story_id, part_id, title, status, position, word_count,"
      " created_at, updated_at, sync_status) VALUES (?1, ?2, ?3, COALESCE(?4, 'Chapter ' ||"
      " COALESCE(?6 + 1, (SELECT COUNT(*) + 1 FROM chapters WHERE story_id = ?2"
      " AND deleted_at IS NULL))), 'not_started',"
      " COALESCE(?6, (SELECT COALESCE(MAX(position), -1) + 1 FROM chapters WHERE story_id = ?2"
      " AND deleted_at IS NULL)), ?7, ?5, ?5, 'pending_push')");
  q.bind(1, id).bind(2, storyId).bind(3, partId).bind(4, title).bind(5, now);
  q.bind(6, position).bind(7, wordCount);
  q.run();
  return id;
}

// A word_count set here lasts until the next recalcChapterWordCount, which overwrites it from the
// scenes.
std::optional<FieldUpdate> ManuscriptRepository::updateChapter(const std::string& id,
                                                               const Json& fields) {
  Json kept = rows::keepAllowed(fields, rows::editableKeys("chapters"));
  if (kept.empty()) return std::nullopt;
  rows::checkTypes<Chapter>(kept);
  checkTargetFields(kept);
  std::string now = nowIso(clock_);
  rows::updateFields(db_, "chapters", id, kept, rows::editableKeys("chapters"), now, true);
  return FieldUpdate{std::move(kept), now};
}

std::string ManuscriptRepository::deleteChapter(const std::string& id) {
  std::string now = nowIso(clock_);
  db_.transaction([&] {
    db_.execute(
        "UPDATE chapters SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
        " WHERE id = ?1",
        {id, now});
    // Restricted to live scenes so that those deleted earlier keep their own deletion time. The
    // ones deleted here share the chapter's timestamp.
    db_.execute(
        "UPDATE scenes SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
        " WHERE chapter_id = ?1 AND deleted_at IS NULL",
        {id, now});
  });
  return now;
}

// An id from another story matches no row but still uses up its index: if the second of three is
// foreign, the others get 0 and 2.
void ManuscriptRepository::reorderChapters(const std::string& storyId,
                                           const std::vector<std::string>& ids) {
  db_.transaction([&] {
    for (size_t i = 0; i < ids.size(); ++i) {
      db_.execute("UPDATE chapters SET position = ?3 WHERE id = ?1 AND story_id = ?2",
                  {ids[i], storyId, static_cast<int64_t>(i)});
    }
  });
}

// The scene methods here never call this, so a caller that adds, edits, moves, deletes or revives
// a scene has to, for both chapters after a move. updated_at is left alone as well.
int64_t ManuscriptRepository::recalcChapterWordCount(const std::string& chapterId) {
  return db_.transaction([&] {
    int64_t sum = 0;
    {
      // Two-argument MIN and MAX work per row, and SUM skips nulls: counts of -5, 300 and null add
      // up to 300. With no live scenes SUM is null and COALESCE makes it 0. The braces end this
      // read before the UPDATE below runs.
      auto q = db_.query(
          "SELECT COALESCE(SUM(MIN(MAX(word_count, 0), ?2)), 0) FROM scenes WHERE chapter_id = ?1"
          " AND deleted_at IS NULL");
      q.bind(1, chapterId);
      // A count stored out of range (an older version accepted any) must not overflow the
      // total and make every later save in the chapter fail.
      q.bind(2, kMaxWordCount);
      if (q.step()) sum = q.getInt(0);
    }
    db_.execute("UPDATE chapters SET word_count = ?2 WHERE id = ?1", {chapterId, sum});
    return sum;
  });
}

// ---- Scenes ----

std::vector<Scene> ManuscriptRepository::getScenes(const std::string& chapterId) {
  static const std::string sql = selectFrom<Scene>("scenes") +
                                 " WHERE chapter_id = ?1 AND deleted_at IS NULL ORDER BY position";
  auto q = db_.query(sql);
  q.bind(1, chapterId);
  return rows::readAll<Scene>(q);
}

std::vector<Scene> ManuscriptRepository::getScenesOfStory(const std::string& storyId) {
  // The IN clause drops live scenes whose chapter is deleted. chapter_id in the ordering keeps
  // chapters that share a position apart; without it, two chapters both at 2 would have their
  // scenes interleaved.
  static const std::string sql =
      selectFrom<Scene>("scenes") +
      " WHERE story_id = ?1 AND deleted_at IS NULL AND chapter_id IN (SELECT id FROM chapters"
      " WHERE story_id = ?1 AND deleted_at IS NULL) ORDER BY (SELECT position FROM chapters"
      " WHERE chapters.id = scenes.chapter_id), chapter_id, position";
  auto q = db_.query(sql);
  q.bind(1, storyId);
  return rows::readAll<Scene>(q);
}

std::optional<Scene> ManuscriptRepository::getScene(const std::string& id) {
  static const std::string sql = selectFrom<Scene>("scenes") + " WHERE id = ?1";
  return readOne<Scene>(db_, sql, id);
}

// The ids travel as one JSON array in a single parameter, so the SQL text is the same for any
// number of them. IN tests membership, so a repeated id still yields one row.
std::vector<Scene> ManuscriptRepository::getScenesById(const std::vector<std::string>& ids) {
  static const std::string sql =
      selectFrom<Scene>("scenes") + " WHERE id IN (SELECT value FROM json_each(?1))";
  if (ids.empty()) return {};
  auto q = db_.query(sql);
  // By default dump throws on invalid UTF-8; `replace` substitutes the bad bytes, so one malformed
  // id does not fail the whole read.
  q.bind(1, Json(ids).dump(-1, ' ', false, Json::error_handler_t::replace));
  return rows::readAll<Scene>(q);
}

// storyId is stored as given and must be the chapter's own story: getScenesOfStory requires both
// the scene and its chapter to carry that id, while getScenes looks only at the chapter.
Scene ManuscriptRepository::createScene(const std::string& chapterId, const std::string& storyId,
                                        const std::string& title, std::optional<int64_t> position) {
  return db_.transaction([&] {
    NewScene scene;
    scene.chapterId = chapterId;
    scene.storyId = storyId;
    scene.title = title;
    scene.position = position;
    std::string id = insertScene(scene);
    return readBack<Scene>(db_, "scenes", id);
  });
}

// Placeholder numbers do not follow the column order: content is ?7, position ?6 and both times
// ?5. Mood and notes stay null, while comments and status take the schema defaults '[]' and
// 'to_do'. The chapter and story rows must exist first, but pov_character_id and location_id carry
// no foreign key, so those records may be written later.
std::string ManuscriptRepository::insertScene(const NewScene& scene) {
  std::string id = newId(random_);
  std::string now = nowIso(clock_);
  auto q = db_.query(
      "INSERT INTO scenes (id, chapter_id, story_id, title, content, position, word_count,"
      " pov_character_id, location_id, timeline_date, created_at, updated_at, sync_status)"
      " VALUES (?1, ?2, ?3, ?4, ?7, COALESCE(?6, (SELECT COALESCE(MAX(position), -1) + 1"
      " FROM scenes WHERE chapter_id = ?2 AND deleted_at IS NULL)), ?8, ?9, ?10, ?11, ?5, ?5,"
      " 'pending_push')");
  q.bind(1, id).bind(2, scene.chapterId).bind(3, scene.storyId).bind(4, scene.title).bind(5, now);
  q.bind(6, scene.position).bind(7, scene.content).bind(8, scene.wordCount);
  q.bind(9, scene.povCharacterId).bind(10, scene.locationId).bind(11, scene.timelineDate);
  q.run();
  return id;
}

// Moving a scene through chapter_id does not work out a new position; send one in the same map or
// call reorderScenes afterwards.
std::optional<FieldUpdate> ManuscriptRepository::updateScene(const std::string& id,
                                                             const Json& fields) {
  Json kept = rows::keepAllowed(fields, rows::editableKeys("scenes"));
  if (kept.empty()) return std::nullopt;
  rows::checkTypes<Scene>(kept);
  checkCommentsField(kept);
  checkSceneStatusFields(kept);
  std::string now = nowIso(clock_);
  rows::updateFields(db_, "scenes", id, kept, rows::editableKeys("scenes"), now, true);
  return FieldUpdate{std::move(kept), now};
}

std::string ManuscriptRepository::deleteScene(const std::string& id) {
  std::string now = nowIso(clock_);
  db_.execute(
      "UPDATE scenes SET deleted_at = ?2, updated_at = ?2, sync_status = 'pending_push'"
      " WHERE id = ?1",
      {id, now});
  return now;
}

// The old position comes back too and may be taken by now: delete the last scene at 4, create
// another, which also gets 4, and revive the first. The chapter is not revived, so a scene in a
// deleted chapter stays out of getScenesOfStory.
std::string ManuscriptRepository::reviveScene(const std::string& id) {
  std::string now = nowIso(clock_);
  db_.execute(
      "UPDATE scenes SET deleted_at = NULL, updated_at = ?2, sync_status = 'pending_push'"
      " WHERE id = ?1",
      {id, now});
  return now;
}

// Matches on chapter_id, so a scene coming from another chapter must be moved with updateScene
// before it can be numbered here.
void ManuscriptRepository::reorderScenes(const std::string& chapterId,
                                         const std::vector<std::string>& ids) {
  db_.transaction([&] {
    for (size_t i = 0; i < ids.size(); ++i) {
      db_.execute("UPDATE scenes SET position = ?3 WHERE id = ?1 AND chapter_id = ?2",
                  {ids[i], chapterId, static_cast<int64_t>(i)});
    }
  });
}

}  // namespace velnor
