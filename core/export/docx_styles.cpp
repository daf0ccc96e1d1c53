// The styles parts of the formatted Word document and of the manuscript. Word and LibreOffice
// both read headings by these styles (the navigation pane, the contents field), so chapter
// titles are Heading 1; in-scene headings have styles of their own without an outline level,
// so they never read as chapters or scenes.
#include <cctype>
#include <string>
#include <vector>

#include "core/export/docx_ooxml.h"

namespace velnor::docx {
namespace {

// A tag made of letters, digits and hyphens, or nothing: it goes into an attribute unchanged.
std::string languageTag(const std::string& tag) {
  if (tag.empty() || tag.size() > 35) return {};
  for (char c : tag)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '-')) return {};
  return tag;
}

struct StyleDef {
  const char* id;
  const char* name;
  const char* basedOn;  // nullptr for none
  std::string pPr;      // inner properties, schema order
  std::string rPr;
  bool quick = true;  // shown in the style gallery
};

std::string styleXml(const StyleDef& s) {
  std::string out = std::string("<w:style w:type=\"paragraph\"") +
                    (std::string(s.id) == "Normal" ? " w:default=\"1\"" : "") + " w:styleId=\"" +
                    s.id + "\"><w:name w:val=\"" + s.name + "\"/>";
  if (s.basedOn) out += std::string("<w:basedOn w:val=\"") + s.basedOn + "\"/>";
  if (std::string(s.id) != "Normal") out += "<w:next w:val=\"Normal\"/>";
  if (s.quick) out += "<w:qFormat/>";
  if (!s.pPr.empty()) out += "<w:pPr>" + s.pPr + "</w:pPr>";
  if (!s.rPr.empty()) out += "<w:rPr>" + s.rPr + "</w:rPr>";
  return out + "</w:style>";
}

std::string defaults(const char* font, const std::string& language) {
  std::string out = std::string("<w:docDefaults><w:rPrDefault><w:rPr><w:rFonts w:ascii=\"") + font +
                    "\" w:hAnsi=\"" + font + "\" w:eastAsia=\"" + font + "\" w:cs=\"" + font +
                    "\"/><w:sz w:val=\"24\"/><w:szCs w:val=\"24\"/>";
  std::string tag = languageTag(language);
  if (!tag.empty()) out += "<w:lang w:val=\"" + tag + "\"/>";
  return out + "</w:rPr></w:rPrDefault><w:pPrDefault/></w:docDefaults>";
}

std::string stylesPart(const std::string& defaultsXml, const std::vector<StyleDef>& styles) {
  std::string out = std::string(kDeclaration) + "<w:styles xmlns:w=\"" + kNsW + "\">" + defaultsXml;
  for (const StyleDef& s : styles) out += styleXml(s);
  return out + "</w:styles>";
}

std::string spacing(int before, int after, int line = 0) {
  std::string out = "<w:spacing w:before=\"" + std::to_string(before) + "\" w:after=\"" +
                    std::to_string(after) + "\"";
  if (line) out += " w:line=\"" + std::to_string(line) + "\" w:lineRule=\"auto\"";
  return out + "/>";
}

std::string size(int halfPoints) {
  return "<w:sz w:val=\"" + std::to_string(halfPoints) + "\"/><w:szCs w:val=\"" +
         std::to_string(halfPoints) + "\"/>";
}

}  // namespace

std::string documentStylesXml(const std::string& language) {
  const std::string keep = "<w:keepNext/><w:keepLines/>";
  return stylesPart(
      defaults("Times New Roman", language),
      {
          {"Normal", "Normal", nullptr, spacing(0, 160, 276), ""},
          {"Title", "Title", "Normal", spacing(0, 240) + "<w:jc w:val=\"center\"/>",
           "<w:b/>" + size(48)},
          {"Subtitle", "Subtitle", "Normal", spacing(0, 240) + "<w:jc w:val=\"center\"/>",
           "<w:i/>" + size(20)},
          {"Heading1", "heading 1", "Normal",
           keep + spacing(480, 360) + "<w:outlineLvl w:val=\"0\"/>", "<w:b/>" + size(36)},
          {"Heading2", "heading 2", "Normal",
           keep + spacing(360, 160) + "<w:outlineLvl w:val=\"1\"/>", "<w:b/>" + size(30)},
          {"Heading3", "heading 3", "Normal",
           keep + spacing(240, 120) + "<w:outlineLvl w:val=\"2\"/>", "<w:b/>" + size(26)},
          // Not italic: the writer's own italics inside a quote must still show.
          {"Quote", "Quote", "Normal", "<w:ind w:left=\"720\" w:right=\"720\"/>", ""},
          {"ListParagraph", "List Paragraph", "Normal",
           spacing(0, 80) + "<w:ind w:left=\"720\"/><w:contextualSpacing/>", "", false},
          {"SceneHeading1", "Scene Heading 1", "Normal", keep + spacing(360, 160),
           "<w:b/>" + size(30)},
          {"SceneHeading2", "Scene Heading 2", "Normal", keep + spacing(240, 120),
           "<w:b/>" + size(26)},
          {"SceneHeading3", "Scene Heading 3", "Normal", keep + spacing(240, 120), "<w:b/>"},
      });
}

std::string manuscriptStylesXml(const std::string& language, const ManuscriptLook& look,
                                const PageGeometry& page) {
  // Double-spaced body text with half-inch first-line indents and no space between paragraphs;
  // lines that stand alone (centred, contact block, headings) have no indent.
  const std::string flush = "<w:ind w:firstLine=\"0\"/>";
  const std::string centred = flush + "<w:jc w:val=\"center\"/>";
  // The chapter heading begins a third of the way down the page.
  int third = page.height / 3 - page.margin;
  return stylesPart(
      defaults(look.font, language),
      {
          {"Normal", "Normal", nullptr,
           "<w:widowControl/>" + spacing(0, 0, 480) + "<w:ind w:firstLine=\"720\"/>", ""},
          {"Title", "Title", "Normal", centred, "<w:b/>"},
          {"Byline", "Byline", "Normal", centred, ""},
          {"Contact", "Contact Block", "Normal",
           "<w:tabs><w:tab w:val=\"right\" w:pos=\"" + std::to_string(page.textWidth()) +
               "\"/></w:tabs>" + spacing(0, 0, 240) + flush,
           ""},
          {"Heading1", "heading 1", "Normal",
           "<w:keepNext/><w:pageBreakBefore/>" + spacing(third, 480) + centred +
               "<w:outlineLvl w:val=\"0\"/>",
           "<w:b/>"},
          {"SceneBreak", "Scene Break", "Normal", "<w:keepNext/>" + centred, ""},
          {"Quote", "Quote", "Normal", "<w:ind w:left=\"720\" w:right=\"720\" w:firstLine=\"0\"/>",
           ""},
          {"ListParagraph", "List Paragraph", "Normal", "<w:ind w:left=\"720\" w:firstLine=\"0\"/>",
           "", false},
          {"SceneHeading1", "Scene Heading 1", "Normal", "<w:keepNext/>" + flush, "<w:b/>"},
          {"SceneHeading2", "Scene Heading 2", "Normal", "<w:keepNext/>" + flush, "<w:b/>"},
          {"SceneHeading3", "Scene Heading 3", "Normal", "<w:keepNext/>" + flush, "<w:b/>"},
          {"Header", "header", "Normal", spacing(0, 0, 240) + flush + "<w:jc w:val=\"right\"/>", "",
           false},
      });
}

}  // namespace velnor::docx
