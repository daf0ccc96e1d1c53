// The print book: laid out on the body face the settings choose, hyphenated by the story's
// language, written as a PDF whose every page is the trim size.
#include "core/base/error.h"
#include "core/export/book_fonts.h"
#include "core/export/book_hyphen.h"
#include "core/export/book_layout.h"
#include "core/export/book_pdf.h"
#include "core/export/export.h"

namespace velnor {

std::string buildBook(const StoryContent& content, const ExportOptions& options) {
  const book::FaceSet* faces = book::FaceSet::get(options.settings.book.bodyFont);
  if (!faces) faces = book::FaceSet::get("noto-serif");
  if (!faces) throw Error::format("The book's fonts are missing from the program's fonts folder");
  const book::Hyphenator* hyphenator = book::Hyphenator::forLanguage(content.story.language);
  book::BookLayout layout = book::layOutBook(content, options, *faces, hyphenator);
  return book::writePdf(layout.pages, *faces, layout.widthPt, layout.heightPt,
                        {content.story.title, options.authorName});
}

}  // namespace velnor
