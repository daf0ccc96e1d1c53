#pragma once
// The export writers: one story out to plain text, a Word document, a standard manuscript, a
// PDF or an EPUB book. Each `build…` function makes the whole file in memory from plain records
// and has no other effect; each `export…` function builds and then writes the file whole to a
// path already chosen by the writer (a failed write leaves no half-written file behind).
//
// What every format shares: chapters come in export order (chapters without a part first, then
// each part's chapters, parts by position; chapters of deleted parts and deleted rows never
// appear), scenes by position within their chapter.
//
// Failures throw velnor::Error with a message meant for the writer. Pure functions; safe on any
// thread as long as the records are not changed meanwhile.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/store/records.h"
#include "core/store/settings_store.h"
#include "core/text/text.h"

namespace velnor {

// Everything a writer may read about one story. Rows of other stories and deleted rows may be
// present; the writers filter them out.
struct StoryContent {
  Story story;
  std::vector<Part> parts;
  std::vector<Chapter> chapters;
  std::vector<Scene> scenes;
  std::vector<Character> characters;
  std::vector<Location> locations;
};

// ---- Content order ----

// The story's live chapters in export order. Pointers into `chapters`.
std::vector<const Chapter*> orderedChapters(const Story& story,
                                            const std::vector<Chapter>& chapters,
                                            const std::vector<Part>& parts);
// The chapter's live scenes by position (stable). Pointers into `scenes`.
std::vector<const Scene*> scenesOfChapter(const Chapter& chapter, const std::vector<Scene>& scenes);
// The title of the chapter's part, when it has one and that part is held.
std::optional<std::string> partTitleOf(const Chapter& chapter, const std::vector<Part>& parts);

// ---- Formats ----

enum class ExportFormat { Txt, Docx, Pdf, Epub, Manuscript };
// "txt", "docx", "pdf", "epub", "manuscript"; nothing for any other text.
std::optional<ExportFormat> exportFormatFromId(const std::string& id);
const char* exportFormatId(ExportFormat format);
// The name the save dialog suggests: the title as stored and the format's suffix.
std::string suggestedFileName(const Story& story, ExportFormat format);

// Plain text: title underlined with "=", synopsis, each chapter underlined with "-", scenes as
// "[title]", their text and "* * *".
std::string buildTxt(const StoryContent& content);

// The formatted Word document's "word/document.xml".
std::string buildDocxBody(const StoryContent& content, const ExportSettings& settings);
// The formatted Word package around `documentXml`: header, footer, relationships, content
// types and the cover picture. Every entry is dated `stamp`.
std::string buildDocxPackage(const std::string& documentXml, const std::optional<CoverImage>& cover,
                             const std::string& storyTitle, const std::string& storyGenre,
                             const std::string& authorName, const ExportSettings& settings,
                             TimePoint stamp);
// The whole formatted Word document (cover only when the settings ask for it).
std::string buildDocx(const StoryContent& content, const ExportSettings& settings,
                      const std::string& authorName, TimePoint stamp);
// The standard manuscript: Courier New 12 pt, double-spaced.
std::string buildManuscript(const StoryContent& content, const std::string& authorName,
                            TimePoint stamp);
// A4 PDF in the standard Helvetica fonts. `authorName` appears at the left of the footer when
// the footer's author switch is on.
std::string buildPdf(const StoryContent& content, const ExportSettings& settings,
                     const std::string& authorName = {});
// EPUB 2 book; reads no export settings (the cover is always included when there is one).
std::string buildEpub(const StoryContent& content, TimePoint stamp);

// Build one format and write it to `path`.
void exportTxt(const StoryContent& content, const std::string& path);
void exportDocx(const StoryContent& content, const ExportSettings& settings,
                const std::string& authorName, TimePoint stamp, const std::string& path);
void exportManuscript(const StoryContent& content, const std::string& authorName, TimePoint stamp,
                      const std::string& path);
void exportPdf(const StoryContent& content, const ExportSettings& settings,
               const std::string& authorName, const std::string& path);
void exportEpub(const StoryContent& content, TimePoint stamp, const std::string& path);

// Builds `format` (each reads only what it uses) and writes it to `path`.
void exportStory(ExportFormat format, const StoryContent& content, const ExportSettings& settings,
                 const std::string& authorName, TimePoint stamp, const std::string& path);

}  // namespace velnor
