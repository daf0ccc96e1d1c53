#pragma once
// Exports straight from the store: what the bridge's "export.run" and the command line use. The
// story, its parts, chapters and scenes, its characters and locations, the export switches and
// the author name are read from the database at the time of the call.
//
// Not thread-safe: run on the thread that owns the store.
#include <string>

#include "core/export/export.h"

namespace velnor {

class StoreContext;

// A live story with its rows. Throws Error::notFound("Story not found: <id>") otherwise.
StoryContent loadStoryContent(StoreContext& store, const std::string& storyId);

// The writer's preferences as stored (the defaults where nothing is stored), without touching
// the shared settings store's state.
AppSettings storedPreferences(StoreContext& store);

// Builds the story in `format` with the stored preferences and writes it to `path`.
void exportStoryToFile(StoreContext& store, const std::string& storyId, ExportFormat format,
                       const std::string& path);

}  // namespace velnor
