#pragma once
// Importing a manuscript (Word .docx, OpenDocument .odt, Markdown .md, plain text .txt) as a new
// story.
//
// Structure: a level-1 heading starts a chapter, a level-2 heading a scene (its text is the
// scene's title); a paragraph holding only a scene break ("* * *", "***", "#", "⁂") or a
// horizontal rule ends a scene; text before the first heading goes into a first chapter.
// Headings are known by their outline level or built-in heading style, never by a style id;
// paragraphs in the styles "Scene Heading 1" to "3" (by name or id) are headings inside a scene.
// Velnor's own Word export is recognised by its title page (the first section, without a
// heading, beginning with a centred title): the title page and contents are not text, part lines
// become parts, scene-name lines scene titles, and "POV: …", "Location: …" and "Timeline: …"
// lines the scene's details.
//
// Scene text is stored as the editor writes it (see scene_html.h) and counted with countWords.
// Tracked changes are taken as accepted; comments, footnotes, images and tables are left out
// and counted. Archives are read within RestoreLimits (declared sizes checked before anything is
// inflated, each entry held to its own size). Text that is not UTF-8 (.txt, .md) is read as
// Windows-1252.
//
// Every failure is an Error with the writer's message; nothing is written then. Not
// thread-safe: run on the thread that owns the store.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/backup/backup.h"
#include "core/store/records.h"

namespace velnor {

// An imported title (of the story, a part, chapter or scene) is cut to this many bytes.
inline constexpr std::size_t kMaxImportedTitleBytes = 1000;

class StoreContext;

enum class ManuscriptFormat { Docx, Odt, Markdown, Text };

// By the file's extension, in any case; nothing for another one.
std::optional<ManuscriptFormat> manuscriptFormatOfPath(const std::string& path);

struct ImportedScene {
  std::string title;
  std::string html;
  int64_t words = 0;
  OptText pov;       // a character's name
  OptText location;  // a location's name
  OptText timeline;
};

struct ImportedChapter {
  std::string title;                // empty: the store names it "Chapter N"
  std::optional<std::size_t> part;  // index into ImportedManuscript::parts
  std::vector<ImportedScene> scenes;
};

struct LeftOut {
  int64_t images = 0;
  int64_t tables = 0;
  int64_t comments = 0;
  int64_t footnotes = 0;
};

struct ImportedManuscript {
  std::string title;  // the document's own title, or empty
  OptText synopsis;
  std::vector<std::string> parts;
  std::vector<ImportedChapter> chapters;
  LeftOut leftOut;
  bool windows1252 = false;

  int64_t sceneCount() const;
  int64_t words() const;
};

// What an import reads at most: the file, and what its parts inflate to (each and together),
// 512 MB, far above any real manuscript (the XML of a 3,000,000-word Word document is about
// 150 MB) and well below what a backup may hold.
RestoreLimits defaultImportLimits();

// The document's structure and text, written nowhere. Throws Error::format with the writer's
// message for a file that is not of `format`, is password-protected, past `limits`, empty or
// without text.
ImportedManuscript readManuscript(const std::string& bytes, ManuscriptFormat format,
                                  const RestoreLimits& limits = defaultImportLimits());

struct ImportResult {
  std::string storyId;
  std::string title;
  int64_t parts = 0;
  int64_t chapters = 0;
  int64_t scenes = 0;
  int64_t words = 0;
  LeftOut leftOut;
  bool windows1252 = false;
};

// Writes a read manuscript as a new story in one transaction. Its title: the document's, else
// `title`, else `fallbackTitle`. Characters and locations named by detail lines are taken from
// the new story's bible, created there by name.
ImportResult writeManuscript(StoreContext& store, const ImportedManuscript& manuscript,
                             const OptText& title, const std::string& fallbackTitle);

// Reads the file at `path` (its format from the extension) without writing anything: only a
// regular file no larger than `limits.totalBytes` is read (a folder, a pipe or a device is
// refused before reading). Safe on any thread: it touches no store, so a long read can run where
// it holds up none of the writer's saves.
ImportedManuscript readManuscriptFile(const std::string& path,
                                      const RestoreLimits& limits = defaultImportLimits());

// The last choice of an imported story's title: the file name without its extension.
std::string fallbackTitleOf(const std::string& path);

// Reads the file at `path` as readManuscriptFile does and writes it as a new story.
ImportResult importManuscript(StoreContext& store, const std::string& path,
                              const OptText& title = std::nullopt,
                              const RestoreLimits& limits = defaultImportLimits());

// "Imported 1 story: 12 chapters, 48 scenes, 98,412 words." and, when it applies, " Left out 3
// images and 2 tables." and " The text was not UTF-8 and was read as Windows-1252."
std::string importMessage(const ImportResult& result);

}  // namespace velnor
