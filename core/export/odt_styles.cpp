// The OpenDocument export's styles, shaped as the Word document's: Title, Subtitle, Heading 1
// starting each chapter on a new page, Quote, List Paragraph, Scene Heading 1 to 3 without an
// outline level, and the lines Velnor adds (part, scene name and details, scene break).
#include "core/export/odt_styles.h"

#include <cstdio>

#include "core/export/odt_xml.h"
#include "core/text/formatted_text.h"

namespace velnor::odt {

// Any value other than exactly "letter", the empty string included, gives A4. Sizes are in
// centimetres, as Page expects.
Page pageOf(const ExportSettings& settings) {
  if (settings.pageSize == "letter") return {21.59, 27.94};
  return {21.0, 29.7};
}

// Always three decimals: 15.92 becomes "15.920cm". The result goes straight into an attribute
// value, unit included.
std::string cm(double value) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.3fcm", value);
  return buffer;
}

namespace {

// Builds one named paragraph style. The two property strings are ready-made XML attributes without
// a leading space, which is added here; `extra` goes into the opening tag as it stands and so must
// begin with its own space. Nothing is escaped, so callers pass only fixed text. An empty
// `display`, `parent` or property string leaves its attribute or element out.
std::string paragraphStyle(const char* name, const char* display, const char* parent,
                           const std::string& paragraphProps, const std::string& textProps,
                           const char* extra = "") {
  std::string out = std::string("<style:style style:name=\"") + name + "\"";
  if (*display) out += std::string(" style:display-name=\"") + display + "\"";
  out += " style:family=\"paragraph\"";
  if (*parent) out += std::string(" style:parent-style-name=\"") + parent + "\"";
  out += extra;
  out += ">";
  if (!paragraphProps.empty()) out += "<style:paragraph-properties " + paragraphProps + "/>";
  if (!textProps.empty()) out += "<style:text-properties " + textProps + "/>";
  return out + "</style:style>";
}

// OpenDocument keeps separate sizes for Western, Asian and complex scripts; setting all three
// keeps mixed-script text at one size. There is no space at either end, so callers put one between
// this and the next attribute.
std::string size(const char* pt) {
  return std::string("fo:font-size=\"") + pt + "\" style:font-size-asian=\"" + pt +
         "\" style:font-size-complex=\"" + pt + "\"";
}
// Weight, like size, is set for all three script groups. The constant starts without a space
// because it may come first in a property string; xml() below adds the space itself.
const char* const kBold =
    "fo:font-weight=\"bold\" style:font-weight-asian=\"bold\" style:font-weight-complex=\"bold\"";
const char* const kItalic =
    "fo:font-style=\"italic\" style:font-style-asian=\"italic\" "
    "style:font-style-complex=\"italic\"";
const char* const kCentred = "fo:text-align=\"center\"";

// The 2.540cm margins must agree with the 2.54 that Page::textWidth() subtracts on each side,
// because the right tab stop of the header and footer is placed from that width.
std::string pageLayout(const char* name, const Page& page, bool headerFooter) {
  std::string out = std::string("<style:page-layout style:name=\"") + name + "\">" +
                    "<style:page-layout-properties fo:page-width=\"" + cm(page.width) +
                    "\" fo:page-height=\"" + cm(page.height) +
                    "\" style:print-orientation=\"portrait\" fo:margin-top=\"2.540cm\" "
                    "fo:margin-bottom=\"2.540cm\" fo:margin-left=\"2.540cm\" "
                    "fo:margin-right=\"2.540cm\"/>";
  // Only the story's layout reserves room for running lines. The zero minimum height lets the area
  // be as tall as its text, with 0.5cm between it and the body.
  if (headerFooter)
    out +=
        "<style:header-style><style:header-footer-properties fo:min-height=\"0cm\" "
        "fo:margin-bottom=\"0.500cm\"/></style:header-style>"
        "<style:footer-style><style:header-footer-properties fo:min-height=\"0cm\" "
        "fo:margin-top=\"0.500cm\"/></style:footer-style>";
  return out + "</style:page-layout>";
}

// Takes plain text and passes it through xmlText, so callers hand over titles and names unescaped.
// The style name is the encoded form of "Running Text", with _20_ standing for the space.
std::string greySpan(const std::string& text) {
  return "<text:span text:style-name=\"Running_20_Text\">" + xmlText(text) + "</text:span>";
}

}  // namespace

std::string stylesXml(const ExportSettings& s, const std::string& title, const std::string& genre,
                      const std::string& author) {
  Page page = pageOf(s);
  // The stop sits at the right edge of the text area: 21.0 - 5.08 gives "15.920cm" on A4, 21.59 -
  // 5.08 gives "16.510cm" on letter.
  std::string rightTab = "<style:tab-stops><style:tab-stop style:position=\"" +
                         cm(page.textWidth()) + "\" style:type=\"right\"/></style:tab-stops>";
  std::string styles;
  // The base under every paragraph style: those that set no size of their own, such as Cover and
  // Scene Break, come out at 12pt.
  styles +=
      "<style:default-style style:family=\"paragraph\"><style:paragraph-properties "
      "style:writing-mode=\"page\"/><style:text-properties style:font-name=\"Liberation Serif\" " +
      size("12pt") + "/></style:default-style>";
  // The root of the named styles, hence the empty parent. The others reach it directly or through
  // Text Body or Heading, so a property added here spreads to all of them.
  styles += paragraphStyle("Standard", "", "", "", "", " style:class=\"text\"");
  styles += paragraphStyle("Text_20_body", "Text Body", "Standard",
                           "fo:margin-top=\"0cm\" fo:margin-bottom=\"0.247cm\" "
                           "fo:line-height=\"115%\"",
                           "", " style:class=\"text\"");
  styles += paragraphStyle("Title", "Title", "Standard",
                           std::string(kCentred) + " fo:margin-top=\"7.620cm\"",
                           size("24pt") + " " + kBold, " style:class=\"chapter\"");
  styles += paragraphStyle("Subtitle", "Subtitle", "Standard",
                           std::string(kCentred) + " fo:margin-top=\"0.353cm\"",
                           size("10pt") + " " + kItalic, " style:class=\"chapter\"");
  // Shared parent of the chapter, scene and contents headings: they take bold, spacing and
  // keep-with-next from here and mostly add just a size. A change here shows in all of them.
  styles += paragraphStyle(
      "Heading", "Heading", "Standard",
      "fo:margin-top=\"0.423cm\" fo:margin-bottom=\"0.212cm\" fo:keep-with-next=\"always\"", kBold,
      " style:next-style-name=\"Text_20_body\" style:class=\"text\"");
  styles += paragraphStyle("Heading_20_1", "Heading 1", "Heading",
                           std::string(kCentred) +
                               " fo:margin-top=\"2.540cm\" fo:margin-bottom=\"0.423cm\" "
                               "fo:break-before=\"page\"",
                           size("18pt"), " style:default-outline-level=\"1\" style:class=\"text\"");
  styles += paragraphStyle("Heading_20_2", "Heading 2", "Heading", "", size("14pt"),
                           " style:default-outline-level=\"2\" style:class=\"text\"");
  styles += paragraphStyle("Heading_20_3", "Heading 3", "Heading", "", size("13pt"),
                           " style:default-outline-level=\"3\" style:class=\"text\"");
  // Indexed by level - 1, so level 1 is 14pt and level 3 is 12pt. The parent is Heading rather
  // than Heading 1 to 3, which would pass on their outline level and, for Heading 1, the page
  // break.
  const char* sceneHeadingSizes[] = {"14pt", "13pt", "12pt"};
  for (int level = 1; level <= 3; ++level) {
    std::string name = "Scene_20_Heading_20_" + std::to_string(level);
    std::string display = "Scene Heading " + std::to_string(level);
    styles += paragraphStyle(name.c_str(), display.c_str(), "Heading", "",
                             size(sceneHeadingSizes[level - 1]), " style:class=\"text\"");
  }
  styles +=
      paragraphStyle("Quote", "Quote", "Text_20_body",
                     "fo:margin-left=\"10mm\" fo:margin-right=\"10mm\" fo:text-indent=\"0mm\"", "",
                     " style:class=\"html\"");
  styles += paragraphStyle("List_20_Paragraph", "List Paragraph", "Text_20_body", "", "",
                           " style:class=\"list\"");
  // The line is the bottom border of the paragraph itself; the small font size keeps that
  // paragraph low.
  styles +=
      paragraphStyle("Horizontal_20_Line", "Horizontal Line", "Standard",
                     "fo:margin-top=\"0cm\" fo:margin-bottom=\"0.300cm\" "
                     "fo:border-top=\"none\" fo:border-left=\"none\" fo:border-right=\"none\" "
                     "fo:border-bottom=\"0.06pt solid #808080\" fo:padding=\"0cm\"",
                     size("6pt"), " style:class=\"html\"");
  styles += paragraphStyle("Part_20_Title", "Part Title", "Standard",
                           std::string(kCentred) +
                               " fo:margin-top=\"1.270cm\" fo:break-before=\"page\" "
                               "fo:keep-with-next=\"always\"",
                           size("10pt") + " fo:color=\"#888888\" fo:text-transform=\"uppercase\"");
  styles += paragraphStyle("Scene_20_Title", "Scene Title", "Standard",
                           "fo:margin-top=\"0.635cm\" fo:keep-with-next=\"always\"",
                           std::string(kBold) + " " + size("10pt"));
  // Keep-with-next here and on Scene Title forms a chain: name, details and the start of the text
  // stay on one page.
  styles += paragraphStyle("Scene_20_Detail", "Scene Detail", "Standard",
                           "fo:keep-with-next=\"always\"", size("9pt") + " fo:color=\"#666666\"");
  styles += paragraphStyle(
      "Scene_20_Break", "Scene Break", "Standard",
      std::string(kCentred) + " fo:margin-top=\"0.212cm\" fo:margin-bottom=\"0.212cm\"", "");
  styles += paragraphStyle("Cover", "Cover", "Standard", kCentred, "");
  // Based on Heading, not Heading 1, so it neither forces a page break nor counts as a chapter in
  // the outline.
  styles += paragraphStyle("Contents_20_Heading", "Contents Heading", "Heading",
                           std::string(kCentred) + " fo:margin-top=\"2.540cm\"", size("16pt"),
                           " style:class=\"index\"");
  styles +=
      paragraphStyle("Contents_20_1", "Contents 1", "Standard", "", "", " style:class=\"index\"");
  // The header and footer lines: text at the left, a right tab stop at the text area's edge.
  for (const char* name : {"Header", "Footer"})
    styles += std::string("<style:style style:name=\"") + name + "\" style:display-name=\"" + name +
              "\" style:family=\"paragraph\" style:parent-style-name=\"Standard\" "
              "style:class=\"extra\"><style:paragraph-properties>" +
              rightTab + "</style:paragraph-properties></style:style>";
  styles +=
      "<style:style style:name=\"Running_20_Text\" style:display-name=\"Running Text\" "
      "style:family=\"text\"><style:text-properties " +
      size("8pt") + " fo:color=\"#888888\"/></style:style>";

  std::string masters;
  std::string header, footer;
  // Title at the left, genre after a tab at the right. With the title switched off the paragraph
  // starts with the tab, so the genre keeps its place. An enabled header is written even when both
  // are absent, as an empty paragraph.
  if (s.header.enabled) {
    std::string p = s.header.showStoryTitle ? greySpan(title) : "";
    if (s.header.showGenre && !genre.empty()) p += "<text:tab/>" + greySpan(genre);
    header = "<style:header><text:p text:style-name=\"Header\">" + p + "</text:p></style:header>";
  }
  // An empty author name counts as not shown. Unlike the header, the footer is left out altogether
  // when it would hold nothing; with only the page number, the leading tab still puts it at the
  // right.
  bool showAuthor = s.footer.showAuthorName && !author.empty();
  if (showAuthor || s.footer.showPageNumber) {
    std::string p = showAuthor ? greySpan(author) : "";
    if (s.footer.showPageNumber)
      p += "<text:tab/><text:span text:style-name=\"Running_20_Text\"><text:page-number "
           "text:select-page=\"current\"/></text:span>";
    footer = "<style:footer><text:p text:style-name=\"Footer\">" + p + "</text:p></style:footer>";
  }
  // Header and footer are empty strings when switched off and then add nothing. The header has to
  // come before the footer in a master page.
  masters += "<style:master-page style:name=\"Standard\" style:page-layout-name=\"pm1\">" + header +
             footer + "</style:master-page>";
  // Names itself as its successor, so front matter running over several pages stays without header
  // and footer until a paragraph style brings in another master page.
  masters +=
      "<style:master-page style:name=\"First_20_Page\" style:display-name=\"First Page\" "
      "style:page-layout-name=\"pm2\" style:next-style-name=\"First_20_Page\"/>";

  // The section order is the one OpenDocument prescribes. Page layouts belong to the automatic
  // styles, and the master pages refer to them by the names "pm1" and "pm2", which must match
  // those used above.
  return std::string(kDeclaration) + "<office:document-styles" + kNamespaces +
         " office:version=\"1.2\"><office:font-face-decls><style:font-face "
         "style:name=\"Liberation Serif\" svg:font-family=\"&apos;Liberation Serif&apos;\" "
         "style:font-family-generic=\"roman\" style:font-pitch=\"variable\"/>"
         "</office:font-face-decls><office:styles>" +
         styles + "</office:styles><office:automatic-styles>" + pageLayout("pm1", page, true) +
         pageLayout("pm2", page, false) + "</office:automatic-styles><office:master-styles>" +
         masters + "</office:master-styles></office:document-styles>";
}

// Equal requests share one style: the first call writes the XML and gets "P1", a repeat returns
// "P1" again, and a different request gets "P2". Arguments go into the XML unescaped, so `parent`
// must be the encoded name, such as "Text_20_body".
std::string AutomaticStyles::paragraph(const std::string& parent, const std::string& properties,
                                       const std::string& masterPage) {
  std::string key = parent + "|" + properties + "|" + masterPage;
  auto it = paragraphs_.find(key);
  if (it != paragraphs_.end()) return it->second;
  std::string name = "P" + std::to_string(++paragraphCount_);
  paragraphXml_ += "<style:style style:name=\"" + name +
                   "\" style:family=\"paragraph\" style:parent-style-name=\"" + parent + "\"";
  // In OpenDocument a master page name on a paragraph style also starts a new page, so an empty
  // one must leave the attribute out instead of writing it blank.
  if (!masterPage.empty()) paragraphXml_ += " style:master-page-name=\"" + masterPage + "\"";
  paragraphXml_ += ">";
  if (!properties.empty()) paragraphXml_ += "<style:paragraph-properties " + properties + "/>";
  paragraphXml_ += "</style:style>";
  paragraphs_.emplace(key, name);
  return name;
}

// Shares styles by key as paragraph() does. The dot keeps start and level apart: start 1 at level
// 12 and start 11 at level 2 would otherwise both end in "112".
std::string AutomaticStyles::list(bool numbered, char format, int start, int level) {
  std::string key = std::string(numbered ? "n" : "b") + format + std::to_string(start) + "." +
                    std::to_string(level);
  auto it = lists_.find(key);
  if (it != lists_.end()) return it->second;
  std::string name = "L" + std::to_string(++listCount_);
  listXml_ += "<text:list-style style:name=\"" + name + "\">";
  // Each style defines levels 1 to 10, whichever level was asked for, so `level` has to lie in
  // that range for `start` to take effect. Text at level l begins at 0.635 * (l + 1) cm and the
  // label hangs 0.635cm to its left: level 1 has its label at 0.635cm and text at 1.270cm, level 2
  // at 1.270cm and 1.905cm.
  for (int l = 1; l <= 10; ++l) {
    std::string indent = cm(0.635 * (l + 1));
    std::string alignment =
        "<style:list-level-properties text:list-level-position-and-space-mode=\"label-"
        "alignment\"><style:list-level-label-alignment text:label-followed-by=\"listtab\" "
        "text:list-tab-stop-position=\"" +
        indent + "\" fo:text-indent=\"-0.635cm\" fo:margin-left=\"" + indent +
        "\"/></style:list-level-properties>";
    std::string lv = std::to_string(l);
    if (numbered) {
      // A zero `format` falls back to plain digits, since a null character may not appear in XML.
      std::string f(1, format ? format : '1');
      listXml_ += "<text:list-level-style-number text:level=\"" + lv +
                  "\" style:num-suffix=\".\" style:num-format=\"" + f + "\"";
      // Numbering starts at 1 by default, so only another start is written, and only on the
      // requested level: start 3 at level 2 leaves the other nine levels starting at 1.
      if (l == level && start != 1)
        listXml_ += " text:start-value=\"" + std::to_string(start) + "\"";
      listXml_ += ">" + alignment + "</text:list-level-style-number>";
    } else {
      // Three bullets in rotation: levels 1, 4, 7 and 10 share the first, 2, 5 and 8 the second,
      // 3, 6 and 9 the third.
      const char* bullet = l % 3 == 1 ? "\u2022" : l % 3 == 2 ? "\u25E6" : "\u25AA";
      listXml_ += "<text:list-level-style-bullet text:level=\"" + lv + "\" text:bullet-char=\"" +
                  bullet + "\">" + alignment + "</text:list-level-style-bullet>";
    }
  }
  listXml_ += "</text:list-style>";
  lists_.emplace(key, name);
  return name;
}

// Needs no registration, because xml() writes these styles whether used or not. It defines 1 to 15
// only, so text without marks should get no style instead of "T0".
std::string AutomaticStyles::text(uint8_t marks) {
  return "T" + std::to_string(marks);
}

// Call it once the body is written, since paragraph() and list() add to the result up to then. It
// returns bare style elements for the caller to wrap.
std::string AutomaticStyles::xml() const {
  std::string out;
  // Covers each combination of four one-bit marks. A further mark with the value 16 would need a
  // higher bound here, or its text would name a style that does not exist.
  for (uint8_t marks = 1; marks < 16; ++marks) {
    out += "<style:style style:name=\"" + text(marks) +
           "\" style:family=\"text\"><style:text-properties";
    if (marks & kMarkBold) out += std::string(" ") + kBold;
    if (marks & kMarkItalic) out += std::string(" ") + kItalic;
    if (marks & kMarkUnderline)
      out +=
          " style:text-underline-style=\"solid\" style:text-underline-width=\"auto\" "
          "style:text-underline-color=\"font-color\"";
    if (marks & kMarkStrike)
      out += " style:text-line-through-style=\"solid\" style:text-line-through-type=\"single\"";
    out += "/></style:style>";
  }
  return out + paragraphXml_ + listXml_;
}

}  // namespace velnor::odt
