#pragma once
// "Export story bible": a story's characters, locations and world notes as a Word document or a
// PDF, through the same formatted writers as the story itself. The bible is laid out as a small
// book of its own: one chapter each for the characters and the locations, one per world-note
// category, every entry a section titled with its name, holding the fixed fields, the story's
// own fields (in the story's order) and, for a character, its relationships. The order is the
// bible views': characters and locations by name, notes by category then title (the database's
// plain text order).
//
// Pure functions apart from `exportBibleToFile`, which reads the store and writes the file
// whole. Failures throw velnor::Error with a message for the writer.
#include <string>
#include <vector>

#include "core/export/export.h"
#include "core/platform/file_system.h"
#include "core/store/records.h"

namespace velnor {

class StoreContext;

struct BibleContent {
  Story story;
  std::vector<Character> characters;
  std::vector<Location> locations;
  std::vector<WorldNote> worldNotes;
  std::vector<Relationship> relationships;
};

// The bible as a story the formatted writers take: its chapters and scenes are the sections.
StoryContent bibleAsStory(const BibleContent& bible);
// The export settings a bible goes out with: no cover page, a contents list, entry names shown.
ExportSettings bibleExportSettings();
// "docx" or "pdf"; Error::invalidArgument for any other format.
std::string buildBible(ExportFormat format, const BibleContent& bible,
                       const ExportOptions& options);
// The live story's bible as the database holds it; Error::notFound for a missing story.
BibleContent loadBibleContent(StoreContext& store, const std::string& storyId);
// "<title> - Story bible.docx" (or .pdf).
std::string suggestedBibleFileName(const Story& story, ExportFormat format);
void exportBibleToFile(StoreContext& store, const std::string& storyId, ExportFormat format,
                       const std::string& path, Files& files = systemFiles());

}  // namespace velnor
