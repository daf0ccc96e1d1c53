/*
 * Keeps the open story's characters, locations, world notes and relationships in plain vectors and
 * reports changes to the event sink. Creates append the record the repository returns, while
 * updates and deletes go through two shared templates, applyUpdate and applyRemove, which find the
 * record by id. Those two publish nothing for a record that is not in the vectors, even though the
 * repository call has already run. Single edits send only the touched records; load swaps in a
 * whole story and sends the full snapshot instead.
 */
#include "core/store/story_bible_store.h"

#include <algorithm>

#include "core/base/error.h"
#include "core/store/bible_fields.h"
#include "core/store/change_event.h"
#include "core/store/rows.h"
#include "core/store/story_bible_repository.h"

namespace velnor {
namespace {

constexpr const char* kTopic = "bible";

// The values of the story's own fields must be a JSON object of plain values.
void checkValues(const Json& fields) {
  // Only a missing key skips the check. An explicit null is not a string, so {"name": "Mira"}
  // passes while {"field_values": null} is refused.
  auto it = fields.find("field_values");
  if (it == fields.end()) return;
  if (!it->is_string()) throw Error::invalidArgument("field_values must be JSON text");
  checkFieldValues(it->get<std::string>());
}

// Brings one record in memory up to date with what the repository reports it wrote. An empty
// `update` means there is nothing to apply, so the record keeps its timestamp and sync status and
// no event goes out.
template <class R>
void applyUpdate(std::vector<R>& list, const char* collection, const std::string& id,
                 const std::optional<FieldUpdate>& update, EventSink& events) {
  if (!update) return;
  auto it = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == id; });
  if (it == list.end()) return;
  // The repository's fields are merged, not the caller's, so memory follows what was stored. The
  // event is built last because it takes the record as it stands after the merge, the new
  // timestamp and the pending mark.
  rows::merge(*it, update->fields);
  it->updated_at = update->updatedAt;
  it->sync_status = std::string("pending_push");
  ChangeEvent().upsert(collection, *it).publish(events, kTopic);
}

// Drops one record from its list and announces the id. An id that is not in the list leaves
// everything as it is and publishes nothing, so a repeated delete causes no second event.
template <class R>
void applyRemove(std::vector<R>& list, const char* collection, const std::string& id,
                 EventSink& events) {
  auto it = std::find_if(list.begin(), list.end(), [&](const R& r) { return r.id == id; });
  if (it == list.end()) return;
  list.erase(it);
  ChangeEvent().remove(collection, id).publish(events, kTopic);
}

}  // namespace

StoryBibleStore::StoryBibleStore(StoryBibleRepository& repo, EventSink& events)
    : repo_(repo), events_(events) {}

Json StoryBibleStore::snapshot() const {
  ChangeEvent e;
  // load publishes this same payload when stories are switched, so the four collections are marked
  // as reset as well as filled. The rows alone would not say that those of the earlier story are
  // gone.
  e.reset("characters").reset("locations").reset("worldNotes").reset("relationships");
  e.upsertAll("characters", characters_)
      .upsertAll("locations", locations_)
      .upsertAll("worldNotes", worldNotes_)
      .upsertAll("relationships", relationships_)
      .set("activeStoryId", activeStoryId_ ? Json(*activeStoryId_) : Json(nullptr));
  return e.payload();
}

void StoryBibleStore::load(const std::string& storyId) {
  // All four reads finish before any member is assigned. If one of them throws, the store still
  // holds the previous story whole, not a mixture of two.
  auto characters = repo_.getCharacters(storyId);
  auto locations = repo_.getLocations(storyId);
  auto notes = repo_.getWorldNotes(storyId);
  auto relationships = repo_.getRelationships(storyId);
  characters_ = std::move(characters);
  relationships_ = std::move(relationships);
  locations_ = std::move(locations);
  worldNotes_ = std::move(notes);
  activeStoryId_ = storyId;
  events_.publish(kTopic, snapshot());
}

Character StoryBibleStore::createCharacter(const std::string& storyId, const Json& fields) {
  // The check comes before the repository call, so malformed values are refused before anything is
  // written or added to memory.
  checkValues(fields);
  Character c = repo_.createCharacter(storyId, fields);
  characters_.push_back(c);
  ChangeEvent().upsert("characters", c).publish(events_, kTopic);
  return c;
}

void StoryBibleStore::updateCharacter(const std::string& id, const Json& fields) {
  checkValues(fields);
  // The repository call is an argument, so it completes before applyUpdate starts; if it throws,
  // neither memory nor the listeners see a change.
  applyUpdate(characters_, "characters", id, repo_.updateCharacter(id, fields), events_);
}

// Removes the character first, then every relationship in memory that has it at either end. No
// repository call is made for those relationships here, so their stored rows are left to
// repo_.deleteCharacter.
void StoryBibleStore::deleteCharacter(const std::string& id) {
  repo_.deleteCharacter(id);
  applyRemove(characters_, "characters", id, events_);
  ChangeEvent event;
  bool any = false;
  // The predicate both decides and records, so each id is noted while its element is still intact.
  // With relationships a-b, b-c and a-c, deleting a leaves b-c and sends one event with two
  // removals.
  std::erase_if(relationships_, [&](const Relationship& r) {
    bool touches = r.from_character_id == id || r.to_character_id == id;
    if (touches) event.remove("relationships", r.id), any = true;
    return touches;
  });
  if (any) event.publish(events_, kTopic);
}

Relationship StoryBibleStore::createRelationship(const std::string& storyId, const Json& fields) {
  Relationship r = repo_.createRelationship(storyId, fields);
  relationships_.push_back(r);
  ChangeEvent().upsert("relationships", r).publish(events_, kTopic);
  return r;
}

void StoryBibleStore::updateRelationship(const std::string& id, const Json& fields) {
  applyUpdate(relationships_, "relationships", id, repo_.updateRelationship(id, fields), events_);
}

void StoryBibleStore::deleteRelationship(const std::string& id) {
  repo_.deleteRelationship(id);
  applyRemove(relationships_, "relationships", id, events_);
}

// Mirrors in memory what the repository cleared. Each returned row pairs a record id with the
// values that remain, and that text replaces the record's field_values outright instead of being
// merged.
int StoryBibleStore::clearFieldValues(const std::string& table, const std::string& storyId,
                                      const std::vector<std::string>& fieldIds) {
  auto cleared = repo_.clearFieldValues(table, storyId, fieldIds);
  ChangeEvent event;
  // Generic because characters and locations are different types that share the members set here.
  // All matches go into one event, so listeners get a bulk clear as a single change.
  auto apply = [&](auto& list) {
    for (auto& record : list)
      for (const auto& [id, values] : cleared.rows)
        if (record.id == id) {
          record.field_values = values;
          record.updated_at = cleared.updatedAt;
          record.sync_status = std::string("pending_push");
          event.upsert(table.c_str(), record);
        }
  };
  // Anything other than "characters" is taken as locations, so the caller must pass one of the two
  // table names.
  if (table == "characters")
    apply(characters_);
  else
    apply(locations_);
  if (!cleared.rows.empty()) event.publish(events_, kTopic);
  // Counts the rows the repository changed, whether or not their records are in memory.
  return static_cast<int>(cleared.rows.size());
}

Location StoryBibleStore::createLocation(const std::string& storyId, const Json& fields) {
  checkValues(fields);
  Location l = repo_.createLocation(storyId, fields);
  locations_.push_back(l);
  ChangeEvent().upsert("locations", l).publish(events_, kTopic);
  return l;
}

void StoryBibleStore::updateLocation(const std::string& id, const Json& fields) {
  checkValues(fields);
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

// Strips white space from both ends; text that is empty or all white space gives an empty string,
// which the rename below refuses.
std::string trimmed(const std::string& text) {
  const char* space = " \t\n\r\f\v";
  auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

}  // namespace

// Only `to` is trimmed. `from` is compared exactly as given, so it must match the category as the
// notes hold it.
int StoryBibleStore::renameWorldNoteCategory(const std::string& from, const std::string& to) {
  std::string name = trimmed(to);
  if (name.empty()) throw Error::invalidArgument("A category needs a name");
  // Leaving here keeps a rename to the same name from marking the notes as pending. Since `name`
  // is already trimmed, renaming "Magic" to " Magic " also stops here.
  if (name == from) return 0;
  std::vector<std::string> ids;
  // The notes are picked from memory, which is why the rename covers only the loaded story. With
  // `from` as "General", notes without a category are picked along with those that say so.
  for (const auto& n : worldNotes_)
    if (n.category.value_or("General") == from) ids.push_back(n.id);
  auto update = repo_.setWorldNoteCategory(ids, name);
  if (!update) return 0;
  ChangeEvent event;
  for (auto& n : worldNotes_) {
    // Matching by the collected ids, not by category again, keeps memory in step with exactly the
    // rows handed to the repository.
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
