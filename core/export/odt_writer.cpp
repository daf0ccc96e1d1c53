// OpenDocument text export (ODF 1.2), laid out as the Word document: optional cover, title page
// with genre and contents on a page of their own, then each chapter on a new page with its part
// line, scene details, the scene's blocks and "* * *" after every scene.
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "core/archive/zip_archive.h"
#include "core/export/export.h"
#include "core/export/images.h"
#include "core/export/odt_styles.h"
#include "core/export/odt_xml.h"
#include "core/export/outline.h"
#include "core/text/formatted_text.h"

namespace velnor {
namespace odt {

// Works byte by byte: the bytes of a multi-byte UTF-8 character are all 0x80 or above, so they
// reach the default case and are copied unchanged. With afterSpace false, "a", two spaces and "b"
// become "a", one plain space, one text:s element and "b". Line feeds fall under the dropped
// control characters, so a line break has to come as a run of its own.
std::string xmlText(std::string_view text, bool& afterSpace) {
  std::string out;
  out.reserve(text.size() + 8);
  for (char c : text) {
    if (c == ' ') {
      out += afterSpace ? "<text:s/>" : " ";
      afterSpace = true;
      continue;
    }
    afterSpace = false;
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\t':
        out += "<text:tab/>";
        break;
      default:
        // Control characters are not allowed in XML at all.
        if (static_cast<unsigned char>(c) >= 0x20) out += c;
    }
  }
  return out;
}

}  // namespace odt

namespace {

using odt::AutomaticStyles;
using odt::xmlText;

// Both arguments go in unescaped: the style has to be a finished style name and inner has to be
// XML already, such as the result of xmlText or runsXml.
std::string paragraph(const std::string& style, const std::string& inner) {
  return "<text:p text:style-name=\"" + style + "\">" + inner + "</text:p>";
}

// The runs, neighbours with the same marks (text around a line break) in one span.
std::string runsXml(const std::vector<TextRun>& runs) {
  std::string out;
  // Kept across runs, not reset for each one: when "a " in bold is followed by " b" in plain text,
  // the second space still has to be written as an element or ODF would merge the two.
  bool afterSpace = true;
  // The outer loop has no step of its own. The inner loop moves i and takes at least one run each
  // time, since the run that supplied the marks matches itself.
  for (std::size_t i = 0; i < runs.size();) {
    uint8_t marks = runs[i].marks;
    std::string inner;
    for (; i < runs.size() && runs[i].marks == marks; ++i) {
      if (runs[i].lineBreak) {
        inner += "<text:line-break/>";
        // A break counts as a line start, so a space right after it is written as an element and
        // survives.
        afterSpace = true;
      } else {
        inner += xmlText(runs[i].text, afterSpace);
      }
    }
    if (marks)
      out += "<text:span text:style-name=\"" + AutomaticStyles::text(marks) + "\">" + inner +
             "</text:span>";
    else
      out += inner;
  }
  return out;
}

// Start and end follow the paragraph's writing direction; a left or right the writer chose does
// not.
const char* alignmentOf(TextAlign a, bool rtl) {
  // The result is a value for fo:text-align: Left in a right-to-left paragraph gives "end", which
  // is the left side there.
  switch (a) {
    case TextAlign::Left:
      return rtl ? "end" : "start";
    case TextAlign::Center:
      return "center";
    case TextAlign::Right:
      return rtl ? "start" : "end";
    case TextAlign::Justify:
      return "justify";
    default:
      // Null tells add to state no alignment, which leaves it to the paragraph's style.
      return nullptr;
  }
}

// A scene's blocks: paragraphs in their styles, lists as nested text:list elements, each list
// with an automatic style that states its kind and first number.
class SceneWriter {
 public:
  // Keeps references to both arguments, so they have to outlive the writer. Output goes straight
  // to the end of out, and finish has to run before anyone else appends to it, or that text lands
  // inside an open list item.
  SceneWriter(AutomaticStyles& styles, std::string& out) : styles_(styles), out_(out) {}

  // Lists are settled before the paragraph is written, because placeInLists emits the tags that
  // the paragraph has to stand between.
  void add(const TextBlock& b) {
    // A blank block is dropped before it reaches placeInLists, so an empty paragraph between two
    // items does not close their list. A rule has no text to show and is let through.
    if (b.blank() && b.kind != BlockKind::Rule) return;
    placeInLists(b);
    std::string style = styleOf(b);
    bool rtl = b.kind != BlockKind::Rule && b.rightToLeft();
    std::string properties;
    if (const char* align = alignmentOf(b.align, rtl); align && b.kind != BlockKind::Rule)
      properties = std::string("fo:text-align=\"") + align + "\"";
    if (rtl)
      properties += std::string(properties.empty() ? "" : " ") + "style:writing-mode=\"rl-tb\"";
    // An automatic style is made only when there is something to state; otherwise the named style
    // is used directly. For a quote, the name handed in is already the automatic one from styleOf.
    if (!properties.empty()) style = styles_.paragraph(style, properties);
    out_ += paragraph(style, b.kind == BlockKind::Rule ? "" : runsXml(b.runs));
  }

  // Closes from the innermost list outwards and leaves none open, so a second call writes nothing.
  void finish() {
    while (!lists_.empty()) closeList();
  }

 private:
  // The order of the tests decides for blocks that are several things at once: a heading inside a
  // list keeps its heading style, and a quoted paragraph in a list gets the list style without the
  // quote's margins. Heading levels are held to 1 to 3, so level 5 uses the style of level 3.
  std::string styleOf(const TextBlock& b) {
    if (b.kind == BlockKind::Rule) return "Horizontal_20_Line";
    if (b.kind == BlockKind::Heading)
      return "Scene_20_Heading_20_" + std::to_string(std::clamp(b.headingLevel, 1, 3));
    if (b.listLevel > 0) return "List_20_Paragraph";
    // The indent is stated on the paragraph's own style too, in whole millimetres: that is
    // where and how pandoc reads a block quote.
    if (b.quoteDepth > 0)
      return styles_.paragraph("Quote", "fo:margin-left=\"" + std::to_string(10 * b.quoteDepth) +
                                            "mm\" fo:margin-right=\"10mm\" fo:text-indent=\"0mm\"");
    return "Text_20_body";
  }

  // Each open list has exactly one open item, so item and list are closed together.
  void closeList() {
    out_ += "</text:list-item></text:list>";
    lists_.pop_back();
  }

  // Brings the open lists to the nesting the block needs by closing first and opening last. With
  // list 7 open, a block at level 2 in list 9 under outer list 7 opens 9 inside the current item
  // of 7. A following level 1 item of list 7 closes 9 again and starts the next item of 7.
  void placeInLists(const TextBlock& b) {
    int level = b.listLevel;
    // A block outside lists, or under another outermost list, closes everything. For a level 1
    // block the id stored below is listId but the one compared here is outerListId, so the two
    // have to agree or each block would start a new list.
    if (level == 0 || (!lists_.empty() && lists_.front() != b.outerListId)) finish();
    while (static_cast<int>(lists_.size()) > level) closeList();
    // Another list at the same depth: only the innermost is closed, and the loop at the end opens
    // its successor within the same outer item.
    if (level > 0 && static_cast<int>(lists_.size()) == level && lists_.back() != b.listId)
      closeList();
    // Only a ListItem block begins a new item; other kinds continue the item that is open. This
    // has to come before the opening loop, since a list opened there already has its first item
    // and would otherwise begin with an empty one.
    if (level > 0 && static_cast<int>(lists_.size()) == level && b.kind == BlockKind::ListItem)
      out_ += "</text:list-item><text:list-item>";
    // A block may be several levels deeper than the open lists. The levels skipped on the way get
    // unnumbered lists starting at 1; only the innermost takes the block's own kind and start.
    while (static_cast<int>(lists_.size()) < level) {
      bool innermost = static_cast<int>(lists_.size()) + 1 == level;
      int depth = static_cast<int>(lists_.size()) + 1;
      bool numbered = innermost && b.listKind == ListKind::Numbered;
      std::string style = styles_.list(numbered, b.listType, innermost ? b.listStart : 1, depth);
      out_ += "<text:list text:style-name=\"" + style + "\"><text:list-item>";
      // From no open list to level 3, the stored ids are outerListId, -1 and listId. The -1 marks
      // a level whose list is not known yet: a later block at that level with a real id does not
      // match it and opens its own list.
      lists_.push_back(innermost ? b.listId : (depth == 1 ? b.outerListId : -1));
    }
  }

  AutomaticStyles& styles_;
  std::string& out_;
  std::vector<int> lists_;  // the open lists' ids, outermost first, each with an item open
};

// The cover fitted inside the text area, its proportions kept; PNG or JPEG as stored, WebP as
// PNG (not every office suite reads WebP).
struct OdtCover {
  std::string path, mediaType, bytes;
  double width = 0, height = 0;
};

// Returns nothing when the cover is switched off, absent, unreadable or without a size, and the
// export then goes on without one.
std::optional<OdtCover> coverOf(const Story& story, const ExportSettings& settings) {
  if (!settings.includeCoverPage || !story.cover_image) return std::nullopt;
  std::optional<CoverImage> image = parseCoverImage(*story.cover_image);
  if (!image) return std::nullopt;
  std::optional<images::Dimensions> size = images::dimensions(image->bytes);
  // Both sides are divisors below, so a zero size has to be turned away here.
  if (!size || size->width == 0 || size->height == 0) return std::nullopt;
  OdtCover cover;
  if (image->ext == "webp") {
    std::optional<images::Rgba> pixels = images::decodeWebp(image->bytes);
    if (!pixels) return std::nullopt;
    cover.bytes = images::encodePng(*pixels);
    cover.path = "Pictures/cover.png";
    cover.mediaType = "image/png";
  } else {
    cover.bytes.assign(image->bytes.begin(), image->bytes.end());
    cover.path = "Pictures/cover." + image->ext;
    cover.mediaType = image->mimeType;
  }
  odt::Page page = odt::pageOf(settings);
  // A little under the full height, so the line holding the picture still fits on the page.
  double boxWidth = page.textWidth(), boxHeight = page.textHeight() * 0.95;
  // The smaller ratio is the one at which both sides fit. For a text area 16 wide and 24 high the
  // box is 16 by 22.8; a picture of 800 by 1200 pixels gives 0.02 and 0.019, so it becomes 15.2 by
  // 22.8. A small picture is enlarged in the same way.
  double scale = std::min(boxWidth / size->width, boxHeight / size->height);
  cover.width = size->width * scale;
  cover.height = size->height * scale;
  return cover;
}

// Builds the body first while styles collects the automatic styles that its paragraphs ask for,
// then puts the two together in the order ODF wants, styles before text.
std::string contentXml(const StoryContent& content, const ExportSettings& s,
                       const std::optional<OdtCover>& cover) {
  const Story& story = content.story;
  AutomaticStyles styles;
  std::string body;
  std::string titleStyle = "Title";
  if (cover) {
    // Whichever paragraph opens the document switches to the First_20_Page page style. With a
    // cover that is this one, and the title below needs only a page break.
    body += paragraph(styles.paragraph("Cover", "", "First_20_Page"),
                      "<draw:frame draw:name=\"Cover\" text:anchor-type=\"as-char\" svg:width=\"" +
                          odt::cm(cover->width) + "\" svg:height=\"" + odt::cm(cover->height) +
                          "\" draw:z-index=\"0\"><draw:image xlink:href=\"" + cover->path +
                          "\" xlink:type=\"simple\" xlink:show=\"embed\" "
                          "xlink:actuate=\"onLoad\"/></draw:frame>");
    titleStyle = styles.paragraph("Title", "fo:break-before=\"page\"");
  } else {
    titleStyle = styles.paragraph("Title", "", "First_20_Page");
  }
  body += paragraph(titleStyle, xmlText(story.title));
  std::string genre = textOf(story.genre);
  if (s.titlePage.showGenre && !genre.empty()) body += paragraph("Subtitle", xmlText(genre));

  // Contents list and chapters both walk this outline, so their order agrees. It points into
  // content, which has to stay alive and unchanged meanwhile.
  std::vector<OutlineChapter> outline = outlineOf(content);
  if (s.includeTableOfContents) {
    // The entries as they stand; the office suite adds page numbers when it updates the index.
    std::string entries;
    for (const OutlineChapter& entry : outline)
      entries += paragraph("Contents_20_1", xmlText(entry.chapter->title));
    // The source element tells the office suite how to rebuild the index: it gathers headings of
    // outline level 1, the level each chapter heading below is given. The title paragraph carries
    // the page break that puts the contents on their own page.
    body +=
        "<text:table-of-content text:name=\"Contents\" text:protected=\"true\">"
        "<text:table-of-content-source text:outline-level=\"1\">"
        "<text:index-title-template text:style-name=\"Contents_20_Heading\">Contents"
        "</text:index-title-template><text:table-of-content-entry-template "
        "text:outline-level=\"1\" text:style-name=\"Contents_20_1\"><text:index-entry-text/>"
        "<text:index-entry-tab-stop style:type=\"right\" style:leader-char=\".\"/>"
        "<text:index-entry-page-number/></text:table-of-content-entry-template>"
        "</text:table-of-content-source><text:index-body><text:index-title "
        "text:name=\"Contents_Head\">" +
        paragraph(styles.paragraph("Contents_20_Heading", "fo:break-before=\"page\""), "Contents") +
        "</text:index-title>" + entries + "</text:index-body></text:table-of-content>";
  }

  bool first = true;
  for (const OutlineChapter& entry : outline) {
    // The first chapter changes to the story's page style, which starts a new page; later ones
    // start one through Heading 1 (or the part line above them).
    std::string headingStyle = "Heading_20_1";
    // With a part line, that line takes over the start of the page.
    if (s.showParts && entry.partTitle) {
      body += paragraph(first ? styles.paragraph("Part_20_Title", "", "Standard") : "Part_20_Title",
                        xmlText(*entry.partTitle));
      // Heading 1 would break the page again and leave the part line alone on its own, so its
      // break is turned off here.
      headingStyle = styles.paragraph("Heading_20_1", "fo:break-before=\"auto\"");
    } else if (first) {
      headingStyle = styles.paragraph("Heading_20_1", "", "Standard");
    }
    first = false;
    body += "<text:h text:style-name=\"" + headingStyle + "\" text:outline-level=\"1\">" +
            xmlText(entry.chapter->title) + "</text:h>";
    for (const Scene* scene : entry.scenes) {
      if (s.sceneDetails.enabled) {
        if (s.sceneDetails.showSceneName && !scene->title.empty())
          body += paragraph("Scene_20_Title", xmlText(scene->title));
        // A scene that names no character, or one that is not held, gets no line; the location
        // below works alike.
        if (s.sceneDetails.showPovCharacter)
          if (const Character* c = findCharacter(content, scene->pov_character_id))
            body += paragraph("Scene_20_Detail", xmlText("POV: " + c->name));
        if (s.sceneDetails.showLocation)
          if (const Location* l = findLocation(content, scene->location_id))
            body += paragraph("Scene_20_Detail", xmlText("Location: " + l->name));
        std::string date = textOf(scene->timeline_date);
        if (s.sceneDetails.showTimeline && !date.empty())
          body += paragraph("Scene_20_Detail", xmlText("Timeline: " + date));
      }
      // A new writer for each scene keeps list state from running over into the next.
      SceneWriter writer(styles, body);
      for (const TextBlock& b : readFormattedText(textOf(scene->content))) writer.add(b);
      // Has to come before the scene break, which would otherwise end up inside a list still open
      // at the scene's end.
      writer.finish();
      body += paragraph("Scene_20_Break", "* * *");
    }
  }
  return std::string(odt::kDeclaration) + "<office:document-content" + odt::kNamespaces +
         " office:version=\"1.2\"><office:automatic-styles>" + styles.xml() +
         "</office:automatic-styles><office:body><office:text>" + body +
         "</office:text></office:body></office:document-content>";
}

// Uses escapeXml instead of xmlText, because these elements hold plain strings in which text:s and
// text:tab have no place. Created and modified dates are both the export's stamp.
std::string metaXml(const StoryContent& content, const ExportOptions& options) {
  std::string date = formatIso(options.stamp);
  // The form YYYY-MM-DDThh:mm:ss is 19 characters long; whatever follows is cut.
  if (date.size() > 19) date = date.substr(0, 19);  // ODF dates carry no zone letter
  std::string meta = "<meta:generator>Velnor</meta:generator><dc:title>" +
                     escapeXml(content.story.title) + "</dc:title>";
  if (!options.authorName.empty())
    meta += "<dc:creator>" + escapeXml(options.authorName) + "</dc:creator><meta:initial-creator>" +
            escapeXml(options.authorName) + "</meta:initial-creator>";
  if (!content.story.language.empty())
    meta += "<dc:language>" + escapeXml(content.story.language) + "</dc:language>";
  meta += "<meta:creation-date>" + date + "</meta:creation-date><dc:date>" + date + "</dc:date>";
  return std::string(odt::kDeclaration) +
         "<office:document-meta xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
         "xmlns:meta=\"urn:oasis:names:tc:opendocument:xmlns:meta:1.0\" "
         "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" office:version=\"1.2\"><office:meta>" +
         meta + "</office:meta></office:document-meta>";
}

// The paths listed here have to match the names under which buildOdt adds the parts; a part added
// there needs an entry here too.
std::string manifestXml(const std::optional<OdtCover>& cover) {
  auto entry = [](const std::string& path, const std::string& type) {
    return "<manifest:file-entry manifest:full-path=\"" + path + "\" manifest:media-type=\"" +
           type + "\"/>";
  };
  std::string out = std::string(odt::kDeclaration) +
                    "<manifest:manifest "
                    "xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" "
                    "manifest:version=\"1.2\"><manifest:file-entry manifest:full-path=\"/\" "
                    "manifest:version=\"1.2\" "
                    "manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>" +
                    entry("content.xml", "text/xml") + entry("styles.xml", "text/xml") +
                    entry("meta.xml", "text/xml");
  if (cover) out += entry(cover->path, cover->mediaType);
  return out + "</manifest:manifest>";
}

}  // namespace

std::string buildOdt(const StoryContent& content, const ExportOptions& options) {
  const ExportSettings& s = options.settings;
  // Worked out once and handed to content, manifest and package, so that all three agree on
  // whether there is a picture and what it is called.
  std::optional<OdtCover> cover = coverOf(content.story, s);
  ZipWriter zip(options.stamp);
  // The package's type comes first and uncompressed, so it can be read at a fixed offset.
  zip.add("mimetype", "application/vnd.oasis.opendocument.text", ZipWriter::Method::Stored);
  zip.add("META-INF/manifest.xml", manifestXml(cover));
  zip.add("content.xml", contentXml(content, s, cover));
  zip.add("styles.xml",
          odt::stylesXml(s, content.story.title, textOf(content.story.genre), options.authorName));
  zip.add("meta.xml", metaXml(content, options));
  // PNG and JPEG data is compressed already, so deflating it again would gain next to nothing.
  if (cover) zip.add(cover->path, cover->bytes, ZipWriter::Method::Stored);
  return zip.finish();
}

}  // namespace velnor
