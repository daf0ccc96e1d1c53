#pragma once
// Internal to the OpenDocument export: the named styles (styles.xml) and the automatic styles
// the body asks for while it is written (content.xml).
//
// Style names the import relies on to read Velnor's own document back: "Title", "Subtitle",
// "Heading_20_1" (chapters), "Part_20_Title", "Scene_20_Title", "Scene_20_Detail",
// "Scene_20_Break", "Scene_20_Heading_20_1" to "_3", "Quote", "Horizontal_20_Line" and "Cover".
#include <cstdint>
#include <map>
#include <string>

#include "core/export/export.h"

namespace velnor::odt {

// Page size and the text area inside the one-inch margins, in centimetres.
struct Page {
  double width = 21.0, height = 29.7;
  double textWidth() const { return width - 2 * 2.54; }
  double textHeight() const { return height - 2 * 2.54; }
};
Page pageOf(const ExportSettings& settings);

// "12.34cm".
std::string cm(double value);

// styles.xml: the named styles, the page layouts and the two master pages ("First_20_Page" for
// the title page and contents, without header or footer, until the first chapter changes to
// "Standard" for the story).
std::string stylesXml(const ExportSettings& settings, const std::string& title,
                      const std::string& genre, const std::string& author);

// Automatic styles gathered while the body is written, named in the order first asked for.
class AutomaticStyles {
 public:
  // A paragraph style on `parent` with extra paragraph properties (already written as XML
  // attributes) and, when given, the master page it starts.
  std::string paragraph(const std::string& parent, const std::string& properties,
                        const std::string& masterPage = {});
  // A list style: `numbered` with `format` ("1", "a", "A", "i", "I") and `start` at `level`.
  std::string list(bool numbered, char format, int start, int level);
  // The text style for a set of marks (kMarkBold…); "T" and the marks' value.
  static std::string text(uint8_t marks);
  std::string xml() const;

 private:
  std::map<std::string, std::string> paragraphs_;  // key -> name
  std::map<std::string, std::string> lists_;
  std::string paragraphXml_, listXml_;
  int paragraphCount_ = 0, listCount_ = 0;
};

}  // namespace velnor::odt
