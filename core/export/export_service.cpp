/*
 * Gathers what an export needs from the store and passes it to the format builders. A run loads
 * the story, takes a copy of the preferences, applies the chosen profile and chapters to those
 * local copies, then builds and writes. Nothing chosen for one export is saved back.
 */
#include "core/export/export_service.h"

#include "core/base/error.h"
#include "core/base/events.h"
#include "core/export/chapter_selection.h"
#include "core/store/manuscript_repository.h"
#include "core/store/settings_store.h"
#include "core/store/store_context.h"
#include "core/store/story_bible_repository.h"

namespace velnor {

StoryContent loadStoryContent(StoreContext& store, const std::string& storyId) {
  ManuscriptRepository& manuscript = store.manuscript();
  std::optional<Story> story = manuscript.getStory(storyId);
  // A story marked deleted counts as missing, and this throws before its other rows are read.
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
  // Settings already in memory are used as they are; otherwise a temporary store reads them, and
  // the result is returned by value because that store dies here.
  if (store.settings().loaded()) return store.settings().current();
  // Same reading rules as the shared store, on a private copy that tells no one.
  NullEventSink quiet;
  SettingsStore reader(store.keyValue(), quiet);
  reader.load();
  return reader.current();
}

// The first match wins when names repeat. The reference points into prefs, so prefs must outlive
// it.
const ExportProfile& findExportProfile(const AppSettings& prefs, const std::string& name) {
  for (const ExportProfile& p : prefs.export_profiles)
    if (p.name == name) return p;
  throw Error::notFound("No saved export settings named \"" + name + "\"");
}

std::vector<ChapterChoice> exportChapters(StoreContext& store, const std::string& storyId) {
  // The ordered chapters are pointers into content, which must stay alive while the strings are
  // copied out.
  StoryContent content = loadStoryContent(store, storyId);
  std::vector<ChapterChoice> out;
  for (const Chapter* c : orderedChapters(content.story, content.chapters, content.parts))
    out.push_back({c->id, c->title, partTitleOf(*c, content.parts).value_or("")});
  return out;
}

void exportStoryToFile(StoreContext& store, const std::string& storyId, ExportFormat format,
                       const std::string& path, const ExportChoice& choice, Files& files) {
  StoryContent content = loadStoryContent(store, storyId);
  AppSettings prefs = storedPreferences(store);
  // This must come before exportOptionsFrom, which copies the export settings; the author and
  // contact fields still come from the preferences.
  if (choice.profile) prefs.exportSettings = findExportProfile(prefs, *choice.profile).settings;
  // An empty list is still a choice and goes to selectChapters; only an absent one skips it.
  if (choice.chapterIds) content = selectChapters(content, *choice.chapterIds);
  exportStory(format, content, exportOptionsFrom(prefs, store.clock().now()), path, files);
}

}  // namespace velnor
