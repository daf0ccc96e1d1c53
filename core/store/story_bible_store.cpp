/*
 * Mirrors one story's records in memory and announces each change to listeners. A change goes to
 * the repository first; if that throws, the lists stay as they were and no event goes out. After
 * that the in-memory record is brought in line with the row and published. Loading replaces the
 * lists and publishes a full snapshot, whereas later edits publish just the records they touched.
 */
#include "core/store/story_bible_store.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/store/change_event.h"
#include "core/store/rows.h"
#include "core/store/story_bible_repository.h"

namespace velnor {
namespace {

constexpr const char* kTopic = "bible";

// Does nothing when the repository wrote nothing. If the id isn't in the loaded list, the database
// write stands, but memory is unchanged and no event is sent.
template <class R>
void applyUpdate(std::vector<R>& list, const char* collection, const std::string& id,
                 const std::optional<FieldUpdate>& update, EventSink& events) {
  if (!update) return;
  auto it = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == id; });
  if (it == list.end()) return;
  rows::merge(*it, update->fields);
  // The merged fields hold just what the caller supplied, so the timestamp and sync status that
  // the write also set are copied by hand. Without this, the published record would differ from
  // its row.
  it->updated_at = update->updatedAt;
  it->sync_status = std::string("pending_push");
  ChangeEvent().upsert(collection, *it).publish(events, kTopic);
}

template <class R>
void applyRemove(std::vector<R>& list, const char* collection, const std::string& id,
                 EventSink& events) {
  auto it = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == id; });
  if (it == list.end()) return;
  // `it` is invalid after this, so the event is built from the id.
  list.erase(it);
  ChangeEvent().remove(collection, id).publish(events, kTopic);
}

}  // namespace

StoryBibleStore::StoryBibleStore(StoryBibleRepository& repo, EventSink& events)
    : repo_(repo), events_(events) {}

Json StoryBibleStore::snapshot() const {
  ChangeEvent e;
  // Each collection is reset before its records are added, so the payload describes complete
  // lists, even empty ones.
  e.reset("characters").reset("locations").reset("worldNotes");
  e.upsertAll("characters", characters_)
      .upsertAll("locations", locations_)
      .upsertAll("worldNotes", worldNotes_)
      .set("activeStoryId", activeStoryId_ ? Json(*activeStoryId_) : Json(nullptr));
  return e.payload();
}

void StoryBibleStore::load(const std::string& storyId) {
  // All three reads finish before any member changes. If the third throws, the previous story
  // stays loaded in full.
  auto characters = repo_.getCharacters(storyId);
  auto locations = repo_.getLocations(storyId);
  auto notes = repo_.getWorldNotes(storyId);
  characters_ = std::move(characters);
  locations_ = std::move(locations);
  worldNotes_ = std::move(notes);
  activeStoryId_ = storyId;
  events_.publish(kTopic, snapshot());
}

Character StoryBibleStore::createCharacter(const std::string& storyId, const Json& fields) {
  Character c = repo_.createCharacter(storyId, fields);
  // Appended at the end, outside the name order; the next load sorts it into place.
  characters_.push_back(c);
  ChangeEvent().upsert("characters", c).publish(events_, kTopic);
  return c;
}

void StoryBibleStore::updateCharacter(const std::string& id, const Json& fields) {
  // The repository call is an argument, so it has finished or thrown before applyUpdate touches
  // the list.
  applyUpdate(characters_, "characters", id, repo_.updateCharacter(id, fields), events_);
}

void StoryBibleStore::deleteCharacter(const std::string& id) {
  repo_.deleteCharacter(id);
  applyRemove(characters_, "characters", id, events_);
}

Location StoryBibleStore::createLocation(const std::string& storyId, const Json& fields) {
  Location l = repo_.createLocation(storyId, fields);
  locations_.push_back(l);
  ChangeEvent().upsert("locations", l).publish(events_, kTopic);
  return l;
}

void StoryBibleStore::updateLocation(const std::string& id, const Json& fields) {
  applyUpdate(locations_, "locations", id, repo_.updateLocation(id, fields), events_);
}

void StoryBibleStore::deleteLocation(const std::string& id) {
  repo_.deleteLocation(id);
  applyRemove(locations_, "locations", id, events_);
}

WorldNote StoryBibleStore::createWorldNote(const std::string& storyId, const Json& fields) {
  WorldNote n = repo_.createWorldNote(storyId, fields);
  worldNotes_.push_back(n);
  ChangeEvent().upsert("worldNotes", n).publish(events_, kTopic);
  return n;
}

void StoryBibleStore::updateWorldNote(const std::string& id, const Json& fields) {
  applyUpdate(worldNotes_, "worldNotes", id, repo_.updateWorldNote(id, fields), events_);
}

void StoryBibleStore::deleteWorldNote(const std::string& id) {
  repo_.deleteWorldNote(id);
  applyRemove(worldNotes_, "worldNotes", id, events_);
}

namespace {

std::string trimmed(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  // For "  Lore " the first kept index is 2 and the last is 5, giving a length of 4.
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

int StoryBibleStore::renameWorldNoteCategory(const std::string& from, const std::string& to) {
  std::string name = trimmed(to);
  if (name.empty()) throw Error::invalidArgument("A category needs a name");
  // Compared after trimming `to`; `from` is taken exactly as given.
  if (name == from) return 0;
  std::vector<std::string> ids;
  // Searches the loaded notes, not the database. Renaming "General" also picks up notes with a
  // null category.
  for (const auto& n : worldNotes_)
    if (n.category.value_or("General") == from) ids.push_back(n.id);
  auto update = repo_.setWorldNoteCategory(ids, name);
  // Empty when no note matched, so no event goes out.
  if (!update) return 0;
  // One event carries every moved note, so listeners get the rename as a single change.
  ChangeEvent event;
  for (auto& n : worldNotes_) {
    if (std::find(ids.begin(), ids.end(), n.id) == ids.end()) continue;
    rows::merge(n, update->fields);
    n.updated_at = update->updatedAt;
    n.sync_status = std::string("pending_push");
    event.upsert("worldNotes", n);
  }
  event.publish(events_, kTopic);
  return static_cast<int>(ids.size());
}

}  // namespace velnor
