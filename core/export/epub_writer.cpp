// EPUB 3 books: OCF container, OPF 3.0 package, a navigation document and an NCX for EPUB 2
// readers, one XHTML5 file per chapter (or a title page when there are none).
#include <string>

#include "core/archive/zip_archive.h"
#include "core/export/epub_xhtml.h"
#include "core/export/export.h"
#include "core/export/images.h"
#include "core/export/outline.h"
#include "core/text/formatted_text.h"

namespace velnor {
namespace {

// Builds an EPUB in memory and returns the zip's bytes. buildEpub first fills a Book with the
// checked language, the escaped titles, the cover and the outline; the functions that write the
// parts work from that Book, so the parts agree with one another. Names such as chapter1.xhtml are
// not stored but derived again from the chapter's position in the manifest, the spine, the
// navigation and the zip, so a change to the naming has to reach all four. A book without chapters
// gets a title page in their place, which keeps the spine and the navigation from being empty.
constexpr const char* kStylesheet =
    "body { margin: 1.5em; font-family: serif; line-height: 1.6; }\n"
    "h1 { text-align: center; font-size: 1.5em; margin-top: 3em; margin-bottom: 2em; }\n"
    "p { margin: 0 0 0.4em; text-indent: 1.5em; }\n"
    "p.scene-break { text-align: center; text-indent: 0; margin: 1em 0; }\n"
    "h2 { font-size: 1.3em; margin: 1.2em 0 0.6em; }\n"
    "h3 { font-size: 1.15em; margin: 1.2em 0 0.6em; }\n"
    "h4 { font-size: 1em; margin: 1.2em 0 0.6em; }\n"
    "blockquote { margin: 0.8em 1.5em; }\n"
    "ol, ul { margin: 0.4em 0 0.8em; padding-left: 2em; }\n"
    "li { margin: 0 0 0.2em; }\n"
    "li p, blockquote p { text-indent: 0; }\n"
    "hr { border: 0; border-top: 1px solid; margin: 1em 30%; }\n"
    "u { text-decoration: underline; }\n"
    "s { text-decoration: line-through; }\n"
    ".align-left { text-align: left; }\n"
    ".align-center { text-align: center; text-indent: 0; }\n"
    ".align-right { text-align: right; text-indent: 0; }\n"
    ".align-justify { text-align: justify; }\n"
    "h1.book-title { font-size: 2em; margin-top: 30%; }\n"
    "p.author { text-align: center; text-indent: 0; font-size: 1.2em; }";

// A language tag as BCP 47 writes it (letters, then subtags of letters and digits); anything
// else, like an empty field, gives "en" so that the book stays valid.
std::string bookLanguage(const std::string& tag) {
  // Plain ASCII ranges, so the result does not depend on the program's locale.
  auto alpha = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto alnum = [&](char c) { return alpha(c) || (c >= '0' && c <= '9'); };
  std::size_t i = 0;
  while (i < tag.size() && alpha(tag[i])) ++i;
  // The first subtag needs two to eight letters, so an empty tag or a single letter falls through
  // to "en".
  bool ok = i >= 2 && i <= 8;
  while (ok && i < tag.size()) {
    // Steps over the hyphen and refuses anything else: "en_US" stops here at the underscore and
    // gives "en", while "en-US" goes on.
    if (tag[i++] != '-') return "en";
    std::size_t start = i;
    while (i < tag.size() && alnum(tag[i])) ++i;
    // Subtags have one to eight characters. "en-" leaves a subtag of length zero and so gives
    // "en".
    ok = i - start >= 1 && i - start <= 8;
  }
  // An accepted tag holds letters, digits and hyphens and nothing else, so it can go into
  // attributes without escaping.
  return ok ? tag : "en";
}

// A book must have a title and the navigation may not hold an empty link: a title without text
// is shown by the fallback (a chapter's number, or "Untitled" for the book).
std::string labelOf(const std::string& title, const std::string& fallback) {
  // The result is already escaped and must not be escaped again. The fallback is returned as it
  // is, so callers pass text without markup characters.
  std::string escaped = escapeXml(title);
  if (escaped.find_first_not_of(" \t\r\n") == std::string::npos) return fallback;
  return escaped;
}

// Languages written right to left, by their primary subtag.
bool rightToLeftLanguage(const std::string& tag) {
  // Cuts at the first hyphen or underscore, or keeps the whole tag when there is none: "ar-EG"
  // gives "ar". The lower-casing that follows lets "AR" match too.
  std::string primary = tag.substr(0, tag.find_first_of("-_"));
  for (char& c : primary) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
  for (const char* l : {"ar", "arc", "ckb", "dv", "fa", "he", "iw", "ji", "ks", "ku", "ps", "sd",
                        "syr", "ug", "ur", "yi"})
    if (primary == l) return true;
  return false;
}

// Leaves the html element open; the caller adds the head and body and closes it. The language goes
// in unescaped and therefore has to come from bookLanguage.
std::string xhtmlHead(const std::string& lang) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE html>\n"
         "<html xmlns=\"http://www.w3.org/1999/xhtml\" xmlns:epub=\"http://www.idpf.org/2007/ops\" "
         "xml:lang=\"" +
         lang + "\" lang=\"" + lang + "\"" + (rightToLeftLanguage(lang) ? " dir=\"rtl\"" : "") +
         ">\n";
}

// Books for older readers know PNG, JPEG and GIF pictures only; a WebP cover goes in as PNG.
std::optional<CoverImage> bookCover(const Story& story) {
  if (!story.cover_image) return std::nullopt;
  std::optional<CoverImage> cover = parseCoverImage(*story.cover_image);
  if (!cover) return std::nullopt;
  // The kind is read from the bytes themselves and not from the declared type.
  if (images::sniff(cover->bytes) == images::Kind::Webp) {
    std::optional<images::Rgba> decoded = images::decodeWebp(cover->bytes);
    // A WebP that cannot be decoded drops the cover, and the book is built without one.
    if (!decoded) return std::nullopt;
    std::string png = images::encodePng(*decoded);
    cover->bytes.assign(png.begin(), png.end());
    // The type and extension change together with the bytes, because the manifest entry and the
    // file name are made from them.
    cover->mimeType = "image/png";
    cover->ext = "png";
  }
  return cover;
}

// What every part of the book shares.
struct Book {
  // A reference, so a Book must not outlive the story content. buildEpub fills these members by
  // position, so adding or moving one means changing its list as well.
  const Story& story;
  // Not escaped, unlike the title and author; the package document and the NCX escape it where
  // they write it.
  std::string id;
  std::string lang;
  std::string title;   // escaped; a book's title may not be empty
  std::string author;  // escaped; empty when the name has no text
  std::string modified;
  std::optional<CoverImage> cover;
  // When empty, the book consists of a title page, and titlePage() makes that choice for the
  // manifest, the spine, the navigation and the zip.
  std::vector<OutlineChapter> outline;
  bool titlePage() const { return outline.empty(); }
};

// The spine's readable documents in order, with their navigation labels.
struct NavEntry {
  std::string href;
  std::string label;  // escaped
};

// The list has at least one entry, since an empty outline brings in the title page. Both the
// navigation document and the NCX are made from it, so they show the same labels in the same
// order. The cover is not part of it.
std::vector<NavEntry> navEntries(const Book& book) {
  std::vector<NavEntry> out;
  if (book.titlePage()) out.push_back({"title.xhtml", book.title});
  // Files and fallback labels count from 1: the third chapter is chapter3.xhtml, and with a blank
  // title it is listed as "3".
  for (std::size_t i = 0; i < book.outline.size(); ++i)
    out.push_back({"chapter" + std::to_string(i + 1) + ".xhtml",
                   labelOf(book.outline[i].chapter->title, std::to_string(i + 1))});
  return out;
}

// A reader opens this file to find the package document. The path here starts at the zip's root,
// while the links inside the package are relative to the OEBPS folder.
std::string container() {
  return "<?xml version=\"1.0\"?>\n"
         "<container version=\"1.0\" xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
         "  <rootfiles>\n"
         "    <rootfile full-path=\"OEBPS/content.opf\" "
         "media-type=\"application/oebps-package+xml\"/>\n"
         "  </rootfiles>\n"
         "</container>";
}

// The unique-identifier attribute names the id of the dc:identifier element below, so BookId must
// be the same in both places.
std::string packageDocument(const Book& book) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<package xmlns=\"http://www.idpf.org/2007/opf\" unique-identifier=\"BookId\" "
      "version=\"3.0\" xml:lang=\"" +
      book.lang +
      "\">\n"
      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
      "    <dc:title>" +
      book.title + "</dc:title>\n";
  // The creator element is left out when there is no author, so that it is not written empty.
  if (!book.author.empty()) out += "    <dc:creator>" + book.author + "</dc:creator>\n";
  out += "    <dc:language>" + book.lang +
         "</dc:language>\n"
         "    <dc:identifier id=\"BookId\">" +
         escapeXml(book.id) +
         "</dc:identifier>\n"
         "    <meta property=\"dcterms:modified\">" +
         book.modified + "</meta>\n";
  // Older readers find the cover through this meta element, whose content is the id of a manifest
  // item; EPUB 3 readers use the cover-image property on that item.
  if (book.cover) out += "    <meta name=\"cover\" content=\"cover-image\"/>\n";
  out +=
      "  </metadata>\n  <manifest>\n"
      "    <item id=\"ncx\" href=\"toc.ncx\" media-type=\"application/x-dtbncx+xml\"/>\n"
      "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
      "properties=\"nav\"/>\n"
      "    <item id=\"stylesheet\" href=\"stylesheet.css\" media-type=\"text/css\"/>\n";
  if (book.cover) {
    out += "    <item id=\"cover-image\" href=\"cover." + book.cover->ext + "\" media-type=\"" +
           book.cover->mimeType + "\" properties=\"cover-image\"/>\n";
    out +=
        "    <item id=\"cover-page\" href=\"cover.xhtml\" "
        "media-type=\"application/xhtml+xml\"/>\n";
  }
  if (book.titlePage())
    out +=
        "    <item id=\"title-page\" href=\"title.xhtml\" "
        "media-type=\"application/xhtml+xml\"/>\n";
  // The same string serves as item id and as file name, and the spine's idref below has to repeat
  // it.
  for (std::size_t n = 1; n <= book.outline.size(); ++n) {
    std::string id = "chapter" + std::to_string(n);
    out += "    <item id=\"" + id + "\" href=\"" + id +
           ".xhtml\" media-type=\"application/xhtml+xml\"/>\n";
  }
  // The toc attribute holds the manifest id of the NCX, which is how EPUB 2 readers find it.
  out += "  </manifest>\n  <spine toc=\"ncx\"";
  // Right-to-left books also turn their pages the other way; the dir attribute from xhtmlHead
  // governs just the text within a page.
  if (rightToLeftLanguage(book.lang)) out += " page-progression-direction=\"rtl\"";
  out += ">\n";
  // Marked as not linear, the cover page stays out of the normal reading flow while still being
  // listed.
  if (book.cover) out += "    <itemref idref=\"cover-page\" linear=\"no\"/>\n";
  if (book.titlePage()) out += "    <itemref idref=\"title-page\"/>\n";
  for (std::size_t n = 1; n <= book.outline.size(); ++n)
    out += "    <itemref idref=\"chapter" + std::to_string(n) + "\"/>\n";
  return out + "  </spine>\n</package>";
}

// To be called just when the book has a cover, since the optional is read without a check. The
// page brings its own style and does not link the stylesheet, whose body margin would frame the
// picture.
std::string coverPage(const Book& book) {
  return xhtmlHead(book.lang) +
         "<head>\n"
         "  <title>Cover</title>\n"
         "  <style type=\"text/css\">body{margin:0;padding:0;text-align:center;}"
         "img{max-width:100%;height:auto;}</style>\n"
         "</head>\n"
         "<body>\n"
         "  <div><img src=\"cover." +
         book.cover->ext +
         "\" alt=\"Cover\"/></div>\n"
         "</body>\n"
         "</html>";
}

std::string navigationDocument(const Book& book) {
  std::string out = xhtmlHead(book.lang) +
                    "<head>\n"
                    "  <title>" +
                    book.title +
                    "</title>\n"
                    "</head>\n"
                    "<body>\n"
                    "  <nav epub:type=\"toc\" id=\"toc\">\n"
                    "    <ol>\n";
  // Labels come escaped from navEntries and go in as they are.
  for (const NavEntry& e : navEntries(book))
    out += "      <li><a href=\"" + e.href + "\">" + e.label + "</a></li>\n";
  out += "    </ol>\n  </nav>\n";
  if (book.cover) {
    // The cover is outside the reading order; the landmarks make it reachable.
    out +=
        "  <nav epub:type=\"landmarks\" id=\"landmarks\" hidden=\"hidden\">\n"
        "    <ol>\n"
        "      <li><a epub:type=\"cover\" href=\"cover.xhtml\">Cover</a></li>\n"
        "    </ol>\n"
        "  </nav>\n";
  }
  return out + "</body>\n</html>";
}

// The uid has to equal the identifier in the package document; both are the escaped book id.
std::string ncx(const Book& book) {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<ncx xmlns=\"http://www.daisy.org/z3986/2005/ncx/\" version=\"2005-1\">\n"
      "  <head>\n"
      "    <meta name=\"dtb:uid\" content=\"" +
      escapeXml(book.id) +
      "\"/>\n"
      "  </head>\n"
      "  <docTitle>\n"
      "    <text>" +
      book.title +
      "</text>\n"
      "  </docTitle>\n"
      "  <navMap>\n";
  std::vector<NavEntry> entries = navEntries(book);
  // playOrder counts from 1 without gaps, in the order of the spine.
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::string n = std::to_string(i + 1);
    out += "    <navPoint id=\"nav" + n + "\" playOrder=\"" + n +
           "\">\n"
           "      <navLabel>\n"
           "        <text>" +
           entries[i].label +
           "</text>\n"
           "      </navLabel>\n"
           "      <content src=\"" +
           entries[i].href +
           "\"/>\n"
           "    </navPoint>\n";
  }
  return out + "  </navMap>\n</ncx>";
}

// The title must be escaped already and the body must be finished XHTML, since neither is changed
// here.
std::string page(const Book& book, const std::string& title, const std::string& body) {
  return xhtmlHead(book.lang) +
         "<head>\n"
         "  <title>" +
         title +
         "</title>\n"
         "  <link rel=\"stylesheet\" type=\"text/css\" href=\"stylesheet.css\"/>\n"
         "</head>\n"
         "<body>\n" +
         body + "\n</body>\n</html>";
}

// The file for a book without chapters; the author line is left out when the name is blank.
std::string titlePage(const Book& book) {
  std::string body = "  <h1 class=\"book-title\">" + book.title + "</h1>";
  if (!book.author.empty()) body += "\n  <p class=\"author\">" + book.author + "</p>";
  return page(book, book.title, body);
}

std::string chapterFile(const Book& book, std::size_t index) {
  const OutlineChapter& entry = book.outline[index];
  // The heading shows the title as written, even when it is blank, while the head's title element
  // falls back to the chapter's number because it may not be empty.
  std::string title = escapeXml(entry.chapter->title);
  std::string body = "  <h1>" + title + "</h1>\n";
  for (std::size_t i = 0; i < entry.scenes.size(); ++i) {
    if (i > 0) body += "\n";
    // The stored scene text is parsed into formatted text first and then written out as XHTML; a
    // scene break follows each scene, the last one included.
    body += epub::sceneXhtml(readFormattedText(textOf(entry.scenes[i]->content)));
    body += "\n<p class=\"scene-break\">* * *</p>";
  }
  return page(book, labelOf(entry.chapter->title, std::to_string(index + 1)), body);
}

}  // namespace

std::string buildEpub(const StoryContent& content, const ExportOptions& options) {
  // Works out everything the parts share before any is written. The time stamp is cut to 19
  // characters, the length of YYYY-MM-DDThh:mm:ss, and closed with Z, because the modified date
  // takes no fractions of a second. A blank author name becomes an empty string, which the later
  // tests rely on.
  Book book{content.story,
            "velnor-" + content.story.id,
            bookLanguage(content.story.language),
            labelOf(content.story.title, "Untitled"),
            labelOf(options.authorName, ""),
            formatIso(options.stamp).substr(0, 19) + "Z",
            bookCover(content.story),
            outlineOf(content)};

  ZipWriter zip(options.stamp);
  // The container format wants this entry first and uncompressed, so that a reader can recognise
  // the file from its opening bytes.
  zip.add("mimetype", "application/epub+zip", ZipWriter::Method::Stored);
  zip.add("META-INF/container.xml", container());
  if (book.cover)
    zip.add("OEBPS/cover." + book.cover->ext,
            std::string(book.cover->bytes.begin(), book.cover->bytes.end()));
  zip.add("OEBPS/stylesheet.css", kStylesheet);
  zip.add("OEBPS/content.opf", packageDocument(book));
  // Tied to the same condition as the manifest's cover items: a file listed there but absent from
  // the zip would make the book invalid.
  if (book.cover) zip.add("OEBPS/cover.xhtml", coverPage(book));
  zip.add("OEBPS/toc.ncx", ncx(book));
  zip.add("OEBPS/nav.xhtml", navigationDocument(book));
  if (book.titlePage()) zip.add("OEBPS/title.xhtml", titlePage(book));
  // The index plus one gives the same names as in the manifest and the navigation.
  for (std::size_t i = 0; i < book.outline.size(); ++i)
    zip.add("OEBPS/chapter" + std::to_string(i + 1) + ".xhtml", chapterFile(book, i));
  return zip.finish();
}

}  // namespace velnor
