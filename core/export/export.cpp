/*
 * Connects a chosen export format with its id, its suggested file name and the function that
 * writes it. exportStory is the general entry point: it picks one export function by format, which
 * builds the whole file in memory and passes it to writeWholeFile. The building finishes before
 * the write is called, so an error while building leaves the target path untouched.
 */
#include "core/export/export.h"

#include "core/platform/files.h"

namespace velnor {

// The comparison is exact and case-sensitive, so "PDF" gives nothing.
std::optional<ExportFormat> exportFormatFromId(const std::string& id) {
  if (id == "txt") return ExportFormat::Txt;
  if (id == "docx") return ExportFormat::Docx;
  if (id == "pdf") return ExportFormat::Pdf;
  if (id == "epub") return ExportFormat::Epub;
  if (id == "manuscript") return ExportFormat::Manuscript;
  return std::nullopt;
}

// The reverse of exportFormatFromId; a new format needs a matching entry in both. The id is not
// always a file suffix, as "manuscript" shows.
const char* exportFormatId(ExportFormat format) {
  switch (format) {
    case ExportFormat::Txt:
      return "txt";
    case ExportFormat::Docx:
      return "docx";
    case ExportFormat::Pdf:
      return "pdf";
    case ExportFormat::Epub:
      return "epub";
    case ExportFormat::Manuscript:
      return "manuscript";
  }
  // Reached only by a value outside the enumerators.
  return "";
}

std::string suggestedFileName(const Story& story, ExportFormat format) {
  switch (format) {
    case ExportFormat::Txt:
      return story.title + ".txt";
    case ExportFormat::Docx:
      return story.title + ".docx";
    case ExportFormat::Pdf:
      return story.title + ".pdf";
    case ExportFormat::Epub:
      return story.title + ".epub";
    case ExportFormat::Manuscript:
      // The manuscript is a Word file too, so the extra words keep its name apart from the
      // formatted document: "Dawn" gives "Dawn.docx" and "Dawn - Manuscript.docx".
      return story.title + " - Manuscript.docx";
  }
  return story.title;
}

void exportTxt(const StoryContent& content, const std::string& path) {
  writeWholeFile(path, buildTxt(content));
}

void exportDocx(const StoryContent& content, const ExportSettings& settings,
                const std::string& authorName, TimePoint stamp, const std::string& path) {
  writeWholeFile(path, buildDocx(content, settings, authorName, stamp));
}

void exportManuscript(const StoryContent& content, const std::string& authorName, TimePoint stamp,
                      const std::string& path) {
  writeWholeFile(path, buildManuscript(content, authorName, stamp));
}

void exportPdf(const StoryContent& content, const ExportSettings& settings,
               const std::string& authorName, const std::string& path) {
  writeWholeFile(path, buildPdf(content, settings, authorName));
}

void exportEpub(const StoryContent& content, TimePoint stamp, const std::string& path) {
  writeWholeFile(path, buildEpub(content, stamp));
}

// Callers pass every argument for every format. Plain text uses only the content, EPUB ignores
// settings and author, the manuscript ignores settings, and PDF ignores the stamp.
void exportStory(ExportFormat format, const StoryContent& content, const ExportSettings& settings,
                 const std::string& authorName, TimePoint stamp, const std::string& path) {
  switch (format) {
    case ExportFormat::Txt:
      return exportTxt(content, path);
    case ExportFormat::Docx:
      return exportDocx(content, settings, authorName, stamp, path);
    case ExportFormat::Pdf:
      return exportPdf(content, settings, authorName, path);
    case ExportFormat::Epub:
      return exportEpub(content, stamp, path);
    case ExportFormat::Manuscript:
      return exportManuscript(content, authorName, stamp, path);
  }
}

}  // namespace velnor
