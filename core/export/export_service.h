#pragma once
// Exports straight from the store: what the bridge's "export.run" and the command line use. The
// story, its parts, chapters and scenes, its characters and locations, the export switches and
// the author name are read from the database at the time of the call.
//
// Not thread-safe: run on the thread that owns the store.
#include <optional>
#include <string>
#include <vector>

#include "core/export/export.h"

namespace velnor {

class StoreContext;

// A live story with its rows. Throws Error::notFound("Story not found: <id>") otherwise.
StoryContent loadStoryContent(StoreContext& store, const std::string& storyId);

// The writer's preferences as stored (the defaults where nothing is stored), without touching
// the shared settings store's state.
AppSettings storedPreferences(StoreContext& store);

// What goes out beyond the story itself: which chapters, and whose export settings.
struct ExportChoice {
  // Chapter ids (see selectChapters); nothing means every chapter.
  std::optional<std::vector<std::string>> chapterIds;
  // The name of a saved set of export settings to use instead of the current ones; the stored
  // preferences are not changed.
  std::optional<std::string> profile;
};

// The saved set named `name`. Throws Error::notFound("No saved export settings named \"…\"").
const ExportProfile& findExportProfile(const AppSettings& prefs, const std::string& name);

// The story's live chapters in export order, for choosing among them: id, title and the title
// of its part (empty when it has none).
struct ChapterChoice {
  std::string id;
  std::string title;
  std::string partTitle;
};
std::vector<ChapterChoice> exportChapters(StoreContext& store, const std::string& storyId);

// Builds the story in `format` with the stored preferences and writes it to `path`.
void exportStoryToFile(StoreContext& store, const std::string& storyId, ExportFormat format,
                       const std::string& path, const ExportChoice& choice = {},
                       Files& files = systemFiles());

}  // namespace velnor
