/*
 * Turns format ids into enum values and back, and runs an export by handing the story to the one
 * builder its format names. Settings are first flattened into an ExportOptions, so the builders
 * called here never see AppSettings. The finished bytes pass through memory as one string before
 * being written. A new format needs a case in each switch as well as in the id lookup.
 */
#include "core/export/export.h"

#include "core/platform/files.h"

namespace velnor {

// Matching is exact and case-sensitive, so "PDF" gives nothing. Keep the strings equal to those in
// exportFormatId, or an id will not survive the round trip.
std::optional<ExportFormat> exportFormatFromId(const std::string& id) {
  if (id == "txt") return ExportFormat::Txt;
  if (id == "docx") return ExportFormat::Docx;
  if (id == "pdf") return ExportFormat::Pdf;
  if (id == "book") return ExportFormat::Book;
  if (id == "epub") return ExportFormat::Epub;
  if (id == "manuscript") return ExportFormat::Manuscript;
  if (id == "md") return ExportFormat::Markdown;
  if (id == "odt") return ExportFormat::Odt;
  return std::nullopt;
}

const char* exportFormatId(ExportFormat format) {
  switch (format) {
    case ExportFormat::Txt:
      return "txt";
    case ExportFormat::Docx:
      return "docx";
    case ExportFormat::Pdf:
      return "pdf";
    case ExportFormat::Book:
      return "book";
    case ExportFormat::Epub:
      return "epub";
    case ExportFormat::Manuscript:
      return "manuscript";
    case ExportFormat::Markdown:
      return "md";
    case ExportFormat::Odt:
      return "odt";
  }
  // Reached only by a value outside the enumerators, since each case returns.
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
    case ExportFormat::Book:
      // The added words keep this name apart from the plain PDF's, which has the same extension;
      // the manuscript and the Word document differ likewise.
      return story.title + " - Print.pdf";
    case ExportFormat::Epub:
      return story.title + ".epub";
    case ExportFormat::Manuscript:
      return story.title + " - Manuscript.docx";
    case ExportFormat::Markdown:
      return story.title + ".md";
    case ExportFormat::Odt:
      return story.title + ".odt";
  }
  return story.title;
}

ExportOptions exportOptionsFrom(const AppSettings& prefs, TimePoint stamp) {
  ExportOptions o;
  o.settings = prefs.exportSettings;
  o.authorName = prefs.author_name;
  o.legalName = prefs.manuscript_legal_name;
  std::size_t from = 0;
  const std::string& address = prefs.manuscript_address;
  // Splits the address at line feeds and drops empty lines. "A\r\n\r\nB" gives "A" and "B". After
  // a final line feed, from equals the size, which substr still accepts; it yields an empty line
  // and the loop ends.
  while (from <= address.size() && !address.empty()) {
    std::size_t cut = address.find('\n', from);
    std::string line =
        address.substr(from, cut == std::string::npos ? std::string::npos : cut - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!line.empty()) o.addressLines.push_back(std::move(line));
    if (cut == std::string::npos) break;
    from = cut + 1;
  }
  o.email = prefs.manuscript_email;
  o.phone = prefs.manuscript_phone;
  o.copyrightText = prefs.book_copyright;
  o.stamp = stamp;
  return o;
}

std::string buildStory(ExportFormat format, const StoryContent& content,
                       const ExportOptions& options) {
  // Builders differ in what they receive: text gets no options, and the PDF gets no stamp.
  switch (format) {
    case ExportFormat::Txt:
      return buildTxt(content);
    case ExportFormat::Docx:
      return buildDocx(content, options.settings, options.authorName, options.stamp);
    case ExportFormat::Pdf:
      return buildPdf(content, options.settings, options.authorName);
    case ExportFormat::Book:
      return buildBook(content, options);
    case ExportFormat::Epub:
      return buildEpub(content, options);
    case ExportFormat::Manuscript:
      return buildManuscript(content, options);
    case ExportFormat::Markdown:
      return buildMarkdown(content, options);
    case ExportFormat::Odt:
      return buildOdt(content, options);
  }
  return {};
}

void exportStory(ExportFormat format, const StoryContent& content, const ExportOptions& options,
                 const std::string& path, Files& files) {
  // The build finishes before writeWholeFile is called, so a builder that throws leaves the path
  // untouched.
  writeWholeFile(path, buildStory(format, content, options), files);
}

}  // namespace velnor
