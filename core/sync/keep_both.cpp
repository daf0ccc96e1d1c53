/*
 * Gives the other device's version of a scene a place of its own in the chapter. The kept scene
 * supplies chapter, story and position, and the other row supplies the text. One transaction
 * inserts the scene, moves the later ones and recounts the chapter's words; the rows it touched
 * are reloaded in memory only after that.
 */
#include "core/sync/keep_both.h"

#include "core/base/error.h"
#include "core/store/database.h"
#include "core/store/library_store.h"
#include "core/store/manuscript_repository.h"
#include "core/store/scene_positions.h"
#include "core/store/store_context.h"
#include "core/text/text.h"

namespace velnor::sync {
namespace {

// A missing, null or non-string value reads as nothing, so the callers need no type checks.
OptText textField(const Json& row, const char* key) {
  auto it = row.find(key);
  if (it == row.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

}  // namespace

std::string addOtherVersionAfter(StoreContext& store, const std::string& sceneId,
                                 const Json& otherVersion) {
  ManuscriptRepository& repo = store.manuscript();
  std::vector<Scene> found = repo.getScenesById({sceneId});
  if (found.empty() || found.front().deleted_at)
    throw Error::notFound("The scene this device kept is no longer here");
  const Scene kept = found.front();
  const Json other = otherVersion.is_object() ? otherVersion : Json::object();

  ManuscriptRepository::NewScene added;
  added.chapterId = kept.chapter_id;
  added.storyId = kept.story_id;
  std::string title = textField(other, "title").value_or("");
  std::string base = title.empty() ? kept.title : title;
  // With no title on either side, substr(1) drops the suffix's leading space and leaves "(other
  // device)".
  added.title =
      base.empty() ? std::string(kOtherDeviceSuffix).substr(1) : base + kOtherDeviceSuffix;
  added.position = kept.position + 1;
  added.content = textField(other, "content").value_or("");
  auto words = other.find("word_count");
  added.wordCount = words != other.end() && words->is_number_integer()
                        ? words->get<int64_t>()
                        : static_cast<int64_t>(countWords(added.content));
  added.povCharacterId = textField(other, "pov_character_id");
  added.locationId = textField(other, "location_id");
  added.timelineDate = textField(other, "timeline_date");

  std::string id;
  LibraryStore::RowIds changed;
  store.database().transaction([&] {
    // Read before the insert, so the list given to moveScenesAfter does not contain the new scene.
    std::vector<Scene> siblings = repo.getScenes(kept.chapter_id);
    id = repo.insertScene(added);
    Json rest = Json::object();
    for (const char* key : {"notes", "mood"})
      if (auto value = textField(other, key)) rest[key] = *value;
    if (!rest.empty()) repo.updateScene(id, rest);
    changed.scenes = moveScenesAfter(repo, siblings, kept.id, *added.position);
    repo.recalcChapterWordCount(kept.chapter_id);
  });
  // Added only now, because the assignment inside the transaction replaces the whole list.
  changed.scenes.push_back(id);
  changed.chapters.push_back(kept.chapter_id);
  store.library().reloadRows(changed);
  return id;
}

}  // namespace velnor::sync
