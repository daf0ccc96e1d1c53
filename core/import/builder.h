#pragma once
// Internal to the importer: what every reader shares. The builder turns a reader's stream of
// headings, breaks and blocks into chapters and scenes; the archive and text helpers hold every
// package to RestoreLimits and every text to UTF-8.
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/archive/zip_archive.h"
#include "core/backup/backup.h"
#include "core/import/manuscript_import.h"
#include "core/import/scene_html.h"

namespace velnor::import {

class ManuscriptBuilder {
 public:
  explicit ManuscriptBuilder(ImportedManuscript& out) : out_(out) {}

  // A level-1 heading. An empty title lets the store name the chapter.
  void chapter(std::string title);
  // A level-2 heading, or a scene-name line: a new scene with that title.
  void sceneTitle(std::string title);
  // A part line: the next chapter belongs to a part of that title (the previous part when it is
  // the same title, as an export repeats it before each of its chapters).
  void part(std::string title);
  // Ends the open scene. `keepEmpty`: even one with nothing in it (a break written for every
  // scene, as Velnor's export does); an untitled empty scene is dropped otherwise.
  void sceneBreak(bool keepEmpty = false);
  // The open scene's blocks, opening a chapter and a scene when none is open.
  SceneHtml& body();
  // The open scene, opened when none is; `hasBody` tells whether blocks were written to it.
  ImportedScene& scene();
  bool sceneOpen() const { return open_; }
  bool sceneHasBody() const { return open_ && !html_.empty(); }
  void finish();

 private:
  void ensureChapter();
  ImportedManuscript& out_;
  bool open_ = false;
  ImportedScene scene_;
  SceneHtml html_;
  std::optional<std::size_t> pendingPart_;
};

// A paragraph that only marks a scene break: "* * *", "***", "#" or "⁂", spaces aside.
bool isSceneBreakText(std::string_view text);

// White space at both ends removed (ASCII white space and the no-break space).
std::string trimmed(std::string_view text);

// Entries of a package read within the limits: the declared sizes of every entry named are
// checked together before anything is inflated.
class PackageReader {
 public:
  PackageReader(const ZipReader& zip, const RestoreLimits& limits,
                const std::vector<std::string>& names);
  // The entry's bytes, or nothing when there is no such entry.
  std::optional<std::string> read(const std::string& name) const;

 private:
  const ZipReader& zip_;
  const RestoreLimits& limits_;
};

// The package's archive; `notThisKind` as the error when the bytes are not a ZIP archive.
std::unique_ptr<ZipReader> openPackage(const std::string& bytes, const char* notThisKind);

// "This document is nested deeper than N levels." once `depth` passes the limit.
void checkDepth(int depth, const RestoreLimits& limits);

// Readers of each format (docx_reader.cpp, odt_reader.cpp, markdown_reader.cpp,
// text_reader.cpp). Each fills `out` through a builder.
void readDocx(const std::string& bytes, const RestoreLimits& limits, ImportedManuscript& out);
void readOdt(const std::string& bytes, const RestoreLimits& limits, ImportedManuscript& out);
void readMarkdown(std::string text, const RestoreLimits& limits, ImportedManuscript& out);
void readText(std::string text, ImportedManuscript& out);

// The bytes as UTF-8: UTF-16 with a byte-order mark (either order) decoded, a UTF-8 byte-order
// mark dropped, and text that is not UTF-8 read as Windows-1252 (`windows1252` set then).
std::string toUtf8(const std::string& bytes, bool& windows1252);

// Whether decoded text is binary data (a NUL, or more than one in a hundred control characters).
bool looksBinary(std::string_view text);

// Titles (of the story, its parts, chapters and scenes, and bible names) read from outside: one
// line (a tab or line end is a space, other control characters are left out), trimmed, at most
// kMaxImportedTitleBytes bytes.
std::string cleanedTitle(std::string_view title);

}  // namespace velnor::import
