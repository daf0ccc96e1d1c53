// EPUB 2 books: OCF container, OPF 2.0 package, NCX navigation, one XHTML file per chapter.
#include <string>

#include "core/export/export.h"
#include "core/export/images.h"
#include "core/export/outline.h"
#include "core/export/zip_archive.h"

namespace velnor {
namespace {

constexpr const char* kXhtmlHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
    "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">\n"
    "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n";

constexpr const char* kStylesheet =
    "body { margin: 1.5em; font-family: serif; line-height: 1.6; }\n"
    "h1 { text-align: center; font-size: 1.5em; margin-top: 3em; margin-bottom: 2em; }\n"
    "p { margin: 0 0 0.4em; text-indent: 1.5em; }\n"
    "p.scene-break { text-align: center; text-indent: 0; margin: 1em 0; }";

// E-readers for EPUB 2 know PNG, JPEG and GIF pictures only; a WebP cover goes in as PNG.
std::optional<CoverImage> bookCover(const Story& story) {
  if (!story.cover_image) return std::nullopt;
  std::optional<CoverImage> cover = parseCoverImage(*story.cover_image);
  if (!cover) return std::nullopt;
  if (images::sniff(cover->bytes) == images::Kind::Webp) {
    std::optional<images::Rgba> decoded = images::decodeWebp(cover->bytes);
    if (!decoded) return std::nullopt;
    std::string png = images::encodePng(*decoded);
    cover->bytes.assign(png.begin(), png.end());
    cover->mimeType = "image/png";
    cover->ext = "png";
  }
  return cover;
}

std::string container() {
  return "<?xml version=\"1.0\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"OEBPS/content.opf\" "
         "media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>";
}

std::string packageDocument(const Story& story, const std::string& bookId,
                            const std::optional<CoverImage>& cover, std::size_t chapters) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" "
      "version=\"2.0\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:title>" +
      escapeXml(story.title) +
      "</dc:title>\n"
      "    <dc:language>en</dc:language>\n"
      "    <dc:identifier id=\"BookId\">" +
      escapeXml(bookId) + "</dc:identifier>\n";
  if (cover) out += "    <meta name=\"cover\" content=\"cover-image\"/>\n";
  out +=
      "  </metadata>\n  <manifest>\n"
      "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
      "    <item id=\"stylesheet\" href=\"stylesheet.css\" media-type=\"text/css\"/>\n";
  if (cover) {
    out += "    <item id=\"cover-image\" href=\"cover." + cover->ext + "\" media-type=\"" +
           cover->mimeType + "\"/>\n";
    out +=
        "    <item id=\"cover-page\" href=\"cover.xhtml\" "
        "media-type=\"application/xhtml+xml\"/>\n";
  }
  for (std::size_t n = 1; n <= chapters; ++n) {
    std::string id = "chapter" + std::to_string(n);
    out += "    <item id=\"" + id + "\" href=\"" + id +
           ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
  }
  out += "  </manifest>\n  <spine toc=\"ncx\">\n";
  if (cover) out += "    <itemref idref=\"cover-page\" linear=\"no\"/>\n";
  for (std::size_t n = 1; n <= chapters; ++n)
    out += "    <itemref idref=\"chapter" + std::to_string(n) + "\"/>\n";
  return out + "  </spine>\n</package>";
}

std::string coverPage(const CoverImage& cover) {
  return std::string(kXhtmlHead) +
         "<head>\n"
         "  <title>Cover</title>\n"
         "  <style type=\"text/css\">body{margin:0;padding:0;text-align:center;}"
         "img{max-width:100%;height:auto;}</style>\n"
         "</head>\n"
         "<body>\n"
         "  <div><img src=\"cover." +
         cover.ext +
         "\" alt=\"Cover\"/></div>\n"
         "</body>\n"
         "</html>";
}

std::string navigation(const Story& story, const std::string& bookId,
                       const std::vector<OutlineChapter>& outline) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
      "  <head>\n"
      "    <meta name=\"dtb:uid\" content=\"" +
      escapeXml(bookId) +
      "\"/>\n"
      "  </head>\n"
      "  <docTitle>\n"
      "    <text>" +
      escapeXml(story.title) +
      "</text>\n"
      "  </docTitle>\n"
      "  <navMap>\n";
  for (std::size_t i = 0; i < outline.size(); ++i) {
    std::string n = std::to_string(i + 1);
    out += "    <navPoint id=\"nav" + n + "\" playOrder=\"" + n +
           "\">\n"
           "      <navLabel>\n"
           "        <text>" +
           escapeXml(outline[i].chapter->title) +
           "</text>\n"
           "      </navLabel>\n"
           "      <content src=\"chapter" +
           n +
           ".xhtml\"/>\n"
           "    </navPoint>\n";
  }
  return out + "  </navMap>\n</ncx>";
}

std::string chapterFile(const OutlineChapter& entry) {
  std::string title = escapeXml(entry.chapter->title);
  std::string scenes;
  for (std::size_t i = 0; i < entry.scenes.size(); ++i) {
    if (i > 0) scenes += "\n";
    std::vector<std::string> paragraphs = sceneParagraphs(textOf(entry.scenes[i]->content));
    for (std::size_t k = 0; k < paragraphs.size(); ++k) {
      if (k > 0) scenes += "\n";
      scenes += "<p>" + escapeXml(paragraphs[k]) + "</p>";
    }
    scenes += "\n<p class=\"scene-break\">* * *</p>";
  }
  return std::string(kXhtmlHead) +
         "<head>\n"
         "  <title>" +
         title +
         "</title>\n"
         "  <link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet.css\"/>\n"
         "</head>\n"
         "<body>\n"
         "  <h1>" +
         title + "</h1>\n" + scenes + "\n</body>\n</html>";
}

}  // namespace

std::string buildEpub(const StoryContent& content, const ExportOptions& options) {
  TimePoint stamp = options.stamp;
  const Story& story = content.story;
  const std::string bookId = "velnor-" + story.id;
  std::vector<OutlineChapter> outline = outlineOf(content);
  std::optional<CoverImage> cover = bookCover(story);

  ZipWriter zip(stamp);
  zip.add("mimetype", "application/epub+zip", ZipWriter::Method::Stored);
  zip.add("META-INF/container.xml", container());
  if (cover)
    zip.add("OEBPS/cover." + cover->ext, std::string(cover->bytes.begin(), cover->bytes.end()));
  zip.add("OEBPS/stylesheet.css", kStylesheet);
  zip.add("OEBPS/content.opf", packageDocument(story, bookId, cover, outline.size()));
  if (cover) zip.add("OEBPS/cover.xhtml", coverPage(*cover));
  zip.add("OEBPS/toc.ncx", navigation(story, bookId, outline));
  for (std::size_t i = 0; i < outline.size(); ++i)
    zip.add("OEBPS/chapter" + std::to_string(i + 1) + ".xhtml", chapterFile(outline[i]));
  return zip.finish();
}

}  // namespace velnor
