#pragma once
// The export writers: one story out to plain text, a Word document, a standard manuscript, a
// PDF, an EPUB book, Markdown or an OpenDocument text. Every formatted writer maps the one
// formatted reading of scene text (core/text/formatted_text.h); plain text keeps its own rules.
// Each `build…` function makes the whole file in memory from plain records and has no other effect;
// each `export…` function builds and then writes the file whole to a path already chosen by the
// writer (a failed write leaves no half-written file behind).
//
// What every format shares: chapters come in export order (chapters without a part first, then
// each part's chapters, parts by position; chapters of deleted parts and deleted rows never
// appear), scenes by position within their chapter.
//
// Failures throw velnor::Error with a message meant for the writer. Pure functions; safe on any
// thread as long as the records are not changed meanwhile.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/clock.h"
#include "core/platform/file_system.h"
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
  // Pictures drawn at the head of scenes, by scene id, as data URLs: the story bible's portraits
  // (core/export/bible_export.h). A story's own export has none.
  std::map<std::string, std::string> scenePictures;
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

enum class ExportFormat { Txt, Docx, Pdf, Book, Epub, Manuscript, Markdown, Odt };
// "txt", "docx", "pdf", "book", "epub", "manuscript", "md", "odt"; nothing for any other text.
std::optional<ExportFormat> exportFormatFromId(const std::string& id);
const char* exportFormatId(ExportFormat format);
// The name the save dialog suggests: the title as stored and the format's suffix.
std::string suggestedFileName(const Story& story, ExportFormat format);

// What the writers read besides the story: the export switches, the author name (the pen name),
// the manuscript's contact block and the time every archive entry carries.
struct ExportOptions {
  ExportSettings settings;
  std::string authorName;
  std::string legalName;
  std::vector<std::string> addressLines;
  std::string email;
  std::string phone;
  TimePoint stamp{};
  std::string copyrightText;  // the print book's copyright page
};
// The options from the writer's preferences (the contact block from its manuscript keys).
ExportOptions exportOptionsFrom(const AppSettings& prefs, TimePoint stamp);

// Plain text: title underlined with "=", synopsis, each chapter underlined with "-", scenes as
// "[title]", their text and "* * *".
std::string buildTxt(const StoryContent& content);

// The parts of the formatted Word document that depend on the story's text.
struct DocxBody {
  std::string document;   // "word/document.xml"
  std::string numbering;  // "word/numbering.xml": one list definition per list of a scene
  std::string styles;     // "word/styles.xml"
  std::string comments;   // "word/comments.xml"; empty when the document carries none
  // The scenes' pictures, in the order the document refers to them ("rIdPicture1", …).
  std::vector<CoverImage> pictures;
};
// With `settings.includeComments`, the scenes' open comments become Word comments by
// `authorName` ("Author" when empty).
DocxBody buildDocxParts(const StoryContent& content, const ExportSettings& settings,
                        const std::string& authorName = {});
// The formatted Word document's "word/document.xml".
std::string buildDocxBody(const StoryContent& content, const ExportSettings& settings);
// The formatted Word package around `body`: header, footer, relationships, content types and
// the cover picture. Every entry is dated `stamp`.
std::string buildDocxPackage(const DocxBody& body, const std::optional<CoverImage>& cover,
                             const std::string& storyTitle, const std::string& storyGenre,
                             const std::string& authorName, const ExportSettings& settings,
                             TimePoint stamp);
// The whole formatted Word document (cover only when the settings ask for it).
std::string buildDocx(const StoryContent& content, const ExportSettings& settings,
                      const std::string& authorName, TimePoint stamp);
// The standard manuscript: 12 pt, double-spaced, in the look the settings choose.
std::string buildManuscript(const StoryContent& content, const ExportOptions& options);
// A4 PDF in the standard Helvetica fonts. `authorName` appears at the left of the footer when
// the footer's author switch is on.
std::string buildPdf(const StoryContent& content, const ExportSettings& settings,
                     const std::string& authorName = {});
// The print book: a PDF interior at the trim size of the book settings, in the chosen serif
// face embedded, with mirrored margins whose gutter grows with the page count, front matter,
// chapters opening on their own (right-hand) pages, running heads and page numbers. Text is
// hyphenated by the story's language when patterns for it are installed.
std::string buildBook(const StoryContent& content, const ExportOptions& options);
// EPUB book; reads no export settings (the cover is always included when there is one).
std::string buildEpub(const StoryContent& content, const ExportOptions& options);
// Markdown (GitHub's flavour, for strike-through).
std::string buildMarkdown(const StoryContent& content, const ExportOptions& options);
// OpenDocument text (ODF 1.2), styled as the Word document is.
std::string buildOdt(const StoryContent& content, const ExportOptions& options);

// Builds `format` in memory (each reads only what it uses).
std::string buildStory(ExportFormat format, const StoryContent& content,
                       const ExportOptions& options);
// Builds `format` and writes it whole to `path` through `files`: a failure leaves what the path
// held and no other file.
void exportStory(ExportFormat format, const StoryContent& content, const ExportOptions& options,
                 const std::string& path, Files& files = systemFiles());

}  // namespace velnor
