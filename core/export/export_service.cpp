#include "core/export/export_service.h"

#include "core/base/error.h"
#include "core/base/events.h"
#include "core/store/manuscript_repository.h"
#include "core/store/settings_store.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"

namespace velnor {

StoryContent loadStoryContent(StoreContext& store, const std::string& storyId) {
  ManuscriptRepository& manuscript = store.manuscript();
  std::optional<Story> story = manuscript.getStory(storyId);
  if (!story || story->deleted_at) throw Error::notFound("Story not found: " + storyId);
  StoryContent content;
  content.story = std::move(*story);
  content.parts = manuscript.getParts(storyId);
  content.chapters = manuscript.getChapters(storyId);
  content.scenes = manuscript.getScenesOfStory(storyId);
  content.characters = store.storyBible().getCharacters(storyId);
  content.locations = store.storyBible().getLocations(storyId);
  return content;
}

AppSettings storedPreferences(StoreContext& store) {
  if (store.settings().loaded()) return store.settings().current();
  // Same reading rules as the shared store, on a private copy that tells no one.
  NullEventSink quiet;
  SettingsStore reader(store.keyValue(), quiet);
  reader.load();
  return reader.current();
}

void exportStoryToFile(StoreContext& store, const std::string& storyId, ExportFormat format,
                       const std::string& path) {
  StoryContent content = loadStoryContent(store, storyId);
  AppSettings prefs = storedPreferences(store);
  exportStory(format, content, exportOptionsFrom(prefs, store.clock().now()), path);
}

}  // namespace velnor
