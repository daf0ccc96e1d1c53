#pragma once
// What the two Word writers share (internal to the exports): the package's fixed parts, the page
// geometry, the numbering part, and the mapping of the formatted reading of scene text to
// WordprocessingML paragraphs and runs. Elements are written in the order the schema gives
// them, since Word refuses a document whose properties come out of order.
//
// Every style id named here ("Quote", "ListParagraph", "SceneHeading1"…) is defined by the
// styles part of the writer that uses it. Pure functions and plain values; no shared state.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/export.h"
#include "core/text/formatted_text.h"

namespace velnor::docx {

inline constexpr const char* kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n";
inline constexpr const char* kNsW = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
inline constexpr const char* kNsR =
    "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
inline constexpr const char* kNsRelationships =
    "http://schemas.openxmlformats.org/package/2006/relationships";

// ---- Page ----

// Sizes in twentieths of a point.
struct PageGeometry {
  int width = 11906;  // A4
  int height = 16838;
  int margin = 1440;  // one inch on every side
  int textWidth() const { return width - 2 * margin; }
  int textHeight() const { return height - 2 * margin; }
};
// A4 unless the settings ask for US Letter.
PageGeometry pageGeometry(const ExportSettings& settings);
// w:pgSz and w:pgMar for a w:sectPr (header and footer half an inch from the edge).
std::string pageXml(const PageGeometry& page);

// ---- Package parts ----

struct PartType {
  std::string partName;  // "/word/styles.xml"
  std::string contentType;
};
inline const char* const kStylesType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml";
inline const char* const kNumberingType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.numbering+xml";
inline const char* const kHeaderType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml";
inline const char* const kFooterType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.footer+xml";
inline const char* const kCommentsType =
    "application/vnd.openxmlformats-officedocument.wordprocessingml.comments+xml";
// "[Content_Types].xml": the two defaults, the main document and `overrides` in order.
std::string contentTypesXml(const std::vector<PartType>& overrides);
// "_rels/.rels": the main document.
std::string packageRelsXml();
// One Relationship element; `type` is the last segment of the office-document type.
std::string relationship(const std::string& id, const std::string& type, const std::string& target);

// ---- Styles ----

// The styles part of the formatted document and of the manuscript. `language` is the story's
// language tag (empty: none is written, so the word processor's own applies).
std::string documentStylesXml(const std::string& language);
struct ManuscriptLook {
  const char* font = "Courier New";
  bool italicAsUnderline = true;  // the classic look
};
std::string manuscriptStylesXml(const std::string& language, const ManuscriptLook& look,
                                const PageGeometry& page);

// ---- Paragraphs and runs ----

// Paragraph properties, written in schema order; unset fields are left out.
struct ParaProps {
  std::string style;
  bool keepNext = false;
  bool pageBreakBefore = false;
  int numId = 0;  // with `ilvl`, when the paragraph carries a list marker
  int ilvl = 0;
  bool bottomBorder = false;
  int before = -1;  // spacing before and after, in twentieths of a point
  int after = -1;
  int line = -1;  // line spacing in 240ths of a line ("auto" rule)
  int indLeft = -1;
  int indHanging = -1;
  int indFirstLine = -1;
  const char* jc = nullptr;  // "center", "right", "both"…
  bool bidi = false;         // a right-to-left paragraph (jc's left and right then swap)
};
void appendParaProps(std::string& out, const ParaProps& p);

// The w:rPr element of a run's marks, in schema order; nothing for a run without marks.
// `italicAsUnderline` shows italics underlined, as a typewritten manuscript does. An `rtl` run
// (right-to-left text) is marked so, with its marks also given to its complex-script form.
void appendRunProps(std::string& out, uint8_t marks, bool italicAsUnderline, bool rtl = false);
// One run of plain text with properties already written (`rPr` without the w:rPr element).
void appendRun(std::string& out, const std::string& rPr, const std::string& text,
               bool preserve = false);

// Lists: one w:num per outer list of a scene, so each list starts again; the levels' looks
// (bullet or number format) are those of the first list met at each level, and a numbered
// level's start is written as a start override. Abstract definitions are shared by lists that
// look alike.
class Numbering {
 public:
  // A new scene: its lists are new lists even when its list ids repeat the last scene's.
  void beginScene() { lastOuter_ = 0; }
  // The w:numId of a list item's list (registering its level's look).
  int numIdFor(const TextBlock& item);
  // "word/numbering.xml"; an empty numbering element when no list was met.
  std::string xml() const;

 private:
  struct LevelLook {
    bool set = false;
    bool numbered = false;
    char type = 0;
    int start = 1;
  };
  struct Num {
    LevelLook levels[9];
  };
  std::vector<Num> nums_;
  int lastOuter_ = 0;
};

// The writer's open comments as Word comments: each scene's comments (its `comments` column)
// are numbered across the document in the order their words are met; a comment whose words are
// gone, or that is resolved, is left out. The range may cross paragraphs.
class Comments {
 public:
  explicit Comments(std::string author) : author_(std::move(author)) {}
  // A new scene and its comments column (unreadable text reads as none).
  void beginScene(std::string_view commentsJson);
  // The run's comment as this scene knows it (open and listed), or nullptr.
  const std::string* openIdOf(const TextRun& run) const;
  // Whether the comment's range has begun in this scene; its Word id, taken on first use.
  bool wordIdStarted(const std::string& id) const;
  int wordIdOf(const std::string& id);
  bool empty() const { return xml_.empty(); }
  // "word/comments.xml".
  std::string xml() const;

 private:
  struct Entry {
    std::string text;
    std::string createdAt;
  };
  std::string author_;
  std::map<std::string, Entry> scene_;
  std::map<std::string, int> sceneIds_;
  std::string xml_;
  int next_ = 0;
};

// How a writer shows what the manuscript and the formatted document show differently.
struct SceneLook {
  bool italicAsUnderline = false;
  bool ruleAsHash = false;  // a horizontal rule as a centred "#", as a manuscript marks a break
  bool justify = true;      // keep justified paragraphs (a manuscript is ragged right)
  Comments* comments = nullptr;  // set: the scene's comments are written on their words
};
// The paragraphs of one scene's stored HTML, blank paragraphs left out. With `look.comments`,
// call its beginScene for the scene first.
void appendSceneBlocks(std::string& out, std::string_view html, const SceneLook& look,
                       Numbering& numbering);

// ---- Manuscript ----

// The first page's length line: "about 80,100 words" (to the nearest hundred); a count under a
// hundred exactly ("40 words").
std::string manuscriptWordCount(std::size_t words);
// The running header before the page number: "Surname / Short title / " — the author name's
// last word and the title's first three words.
std::string manuscriptHeaderText(const std::string& authorName, const std::string& title);

}  // namespace velnor::docx
