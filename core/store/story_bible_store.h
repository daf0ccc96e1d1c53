#pragma once
// The open story's characters, locations and world notes in memory. Each operation calls the
// story bible repository first and changes memory only when that succeeded. Changes are
// published on the topic "bible" (collections "characters", "locations", "worldNotes",
// "relationships"; field "activeStoryId"). Loading another story replaces all four lists.
// Deleting a character removes its relationships too.
//
// Not thread-safe: one thread at a time. The repository and sink must outlive the store.
#include <string>
#include <vector>

#include "core/base/json.h"
#include "core/store/records.h"

namespace velnor {

class EventSink;
class StoryBibleRepository;

class StoryBibleStore {
 public:
  StoryBibleStore(StoryBibleRepository& repo, EventSink& events);

  const std::vector<Character>& characters() const { return characters_; }
  const std::vector<Location>& locations() const { return locations_; }
  const std::vector<WorldNote>& worldNotes() const { return worldNotes_; }
  const std::vector<Relationship>& relationships() const { return relationships_; }
  const OptText& activeStoryId() const { return activeStoryId_; }

  Json snapshot() const;

  void load(const std::string& storyId);

  Character createCharacter(const std::string& storyId, const Json& fields);
  void updateCharacter(const std::string& id, const Json& fields);
  void deleteCharacter(const std::string& id);

  Location createLocation(const std::string& storyId, const Json& fields);
  void updateLocation(const std::string& id, const Json& fields);
  void deleteLocation(const std::string& id);

  Relationship createRelationship(const std::string& storyId, const Json& fields);
  void updateRelationship(const std::string& id, const Json& fields);
  void deleteRelationship(const std::string& id);

  // Clears the values of the story's fields `fieldIds` from its characters or locations
  // (`table`); the rows changed become pending. Returns how many rows changed.
  int clearFieldValues(const std::string& table, const std::string& storyId,
                       const std::vector<std::string>& fieldIds);

  WorldNote createWorldNote(const std::string& storyId, const Json& fields);
  void updateWorldNote(const std::string& id, const Json& fields);
  void deleteWorldNote(const std::string& id);

  // Renames a world-note category of the active story: every note whose category is `from` (a
  // note without one counts as "General") takes the trimmed `to`, in one transaction. Naming an
  // existing category merges the two. Returns the number of notes moved; none when `to` equals
  // `from`. A blank `to` is refused with Error::invalidArgument.
  int renameWorldNoteCategory(const std::string& from, const std::string& to);

 private:
  StoryBibleRepository& repo_;
  EventSink& events_;
  std::vector<Character> characters_;
  std::vector<Location> locations_;
  std::vector<WorldNote> worldNotes_;
  std::vector<Relationship> relationships_;
  OptText activeStoryId_;
};

}  // namespace velnor
