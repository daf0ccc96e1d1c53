// The WordprocessingML both Word writers share: page, package parts, numbering, and scene text
// as paragraphs and runs.
#include "core/export/docx_ooxml.h"

#include <algorithm>
#include <map>

#include "core/base/json_parse.h"

namespace velnor::docx {
namespace {

constexpr int kIndentStep = 720;  // half an inch per list or quote level
constexpr int kHanging = 360;     // the marker's room before a list item's text

void appendInt(std::string& out, int value) {
  out += std::to_string(value);
}

void appendAttr(std::string& out, const char* name, int value) {
  out += ' ';
  out += name;
  out += "=\"";
  appendInt(out, value);
  out += '"';
}

}  // namespace

PageGeometry pageGeometry(const ExportSettings& settings) {
  PageGeometry page;
  // 12240 by 15840 is 8.5 by 11 inches at 1440 units an inch. Any other setting, an unknown one
  // included, keeps the A4 defaults.
  if (settings.pageSize == "letter") {
    page.width = 12240;
    page.height = 15840;
  }
  return page;
}

std::string pageXml(const PageGeometry& page) {
  std::string out = "<w:pgSz";
  appendAttr(out, "w:w", page.width);
  appendAttr(out, "w:h", page.height);
  out += "/><w:pgMar";
  for (const char* side : {"w:top", "w:right", "w:bottom", "w:left"})
    appendAttr(out, side, page.margin);
  out += " w:header=\"720\" w:footer=\"720\" w:gutter=\"0\"/>";
  return out;
}

std::string contentTypesXml(const std::vector<PartType>& overrides) {
  std::string out = std::string(kDeclaration) +
                    "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
                    "<Default Extension=\"rels\" "
                    "ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
                    "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
                    "<Override PartName=\"/word/document.xml\" ContentType=\"application/"
                    "vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>";
  for (const PartType& o : overrides)
    out += "<Override PartName=\"" + o.partName + "\" ContentType=\"" + o.contentType + "\"/>";
  return out + "</Types>";
}

// The target is relative to the part that owns the relationships: "styles.xml" from the document,
// "word/document.xml" from the package root. Content type overrides instead name parts from the
// root with a leading slash.
std::string relationship(const std::string& id, const std::string& type,
                         const std::string& target) {
  return "<Relationship Id=\"" + id + "\" Type=\"" + kNsR + "/" + type + "\" Target=\"" + target +
         "\"/>";
}

std::string packageRelsXml() {
  return std::string(kDeclaration) + "<Relationships xmlns=\"" + kNsRelationships + "\">" +
         relationship("rId1", "officeDocument", "word/document.xml") + "</Relationships>";
}

void appendParaProps(std::string& out, const ParaProps& p) {
  // `start` is the length before the opening tag and `empty` the length after it. If nothing was
  // written past `empty`, the string is cut back to `start`, so a paragraph with no properties
  // gets no w:pPr.
  std::size_t start = out.size();
  out += "<w:pPr>";
  std::size_t empty = out.size();
  if (!p.style.empty()) out += "<w:pStyle w:val=\"" + p.style + "\"/>";
  if (p.keepNext) out += "<w:keepNext/>";
  if (p.pageBreakBefore) out += "<w:pageBreakBefore/>";
  // Zero can stand for "no list" because numIdFor hands out ids from 1.
  if (p.numId > 0) {
    out += "<w:numPr><w:ilvl w:val=\"";
    appendInt(out, p.ilvl);
    out += "\"/><w:numId w:val=\"";
    appendInt(out, p.numId);
    out += "\"/></w:numPr>";
  }
  if (p.bottomBorder)
    out +=
        "<w:pBdr><w:bottom w:val=\"single\" w:sz=\"6\" w:space=\"1\" w:color=\"auto\"/></w:pBdr>";
  if (p.bidi) out += "<w:bidi/>";
  // Negative means unset and zero is a real value, so a `before` of 0 is written and overrides the
  // style's spacing.
  if (p.before >= 0 || p.after >= 0 || p.line >= 0) {
    out += "<w:spacing";
    if (p.before >= 0) appendAttr(out, "w:before", p.before);
    if (p.after >= 0) appendAttr(out, "w:after", p.after);
    if (p.line >= 0) {
      appendAttr(out, "w:line", p.line);
      out += " w:lineRule=\"auto\"";
    }
    out += "/>";
  }
  if (p.indLeft >= 0 || p.indHanging >= 0 || p.indFirstLine >= 0) {
    out += "<w:ind";
    if (p.indLeft >= 0) appendAttr(out, "w:left", p.indLeft);
    // Hanging and first-line indents exclude each other in w:ind; the hanging one wins when both
    // are set.
    if (p.indHanging >= 0)
      appendAttr(out, "w:hanging", p.indHanging);
    else if (p.indFirstLine >= 0)
      appendAttr(out, "w:firstLine", p.indFirstLine);
    out += "/>";
  }
  if (p.jc) {
    out += "<w:jc w:val=\"";
    out += p.jc;
    out += "\"/>";
  }
  if (out.size() == empty)
    out.resize(start);
  else
    out += "</w:pPr>";
}

void appendRunProps(std::string& out, uint8_t marks, bool italicAsUnderline, bool rtl) {
  if (!marks && !rtl) return;
  out += "<w:rPr>";
  // Word takes bold and italic for right-to-left text from the complex-script twins, so without
  // w:bCs and w:iCs the marks would not show there.
  if (marks & kMarkBold) out += rtl ? "<w:b/><w:bCs/>" : "<w:b/>";
  if ((marks & kMarkItalic) && !italicAsUnderline) out += rtl ? "<w:i/><w:iCs/>" : "<w:i/>";
  if (marks & kMarkStrike) out += "<w:strike/>";
  // One test covers both sources of underlining, so a run that is underlined and italic gets a
  // single w:u; the schema does not allow two.
  if ((marks & kMarkUnderline) || ((marks & kMarkItalic) && italicAsUnderline))
    out += "<w:u w:val=\"single\"/>";
  if (rtl) out += "<w:rtl/>";
  out += "</w:rPr>";
}

// `rPr` goes in as raw markup, while `text` is escaped. Without `preserve`, spaces at the ends of
// the text can be lost when the document is read.
void appendRun(std::string& out, const std::string& rPr, const std::string& text, bool preserve) {
  out += "<w:r>";
  if (!rPr.empty()) out += "<w:rPr>" + rPr + "</w:rPr>";
  out += preserve ? "<w:t xml:space=\"preserve\">" : "<w:t>";
  out += escapeXml(text);
  out += "</w:t></w:r>";
}

// ---- Numbering ----

int Numbering::numIdFor(const TextBlock& item) {
  // A new w:num begins whenever the outer list id differs from the last one. Testing nums_ too
  // means back() below has an element even if the first id equals the initial 0.
  if (nums_.empty() || item.outerListId != lastOuter_) {
    nums_.emplace_back();
    lastOuter_ = item.outerListId;
  }
  // List levels count from 1 and Word's from 0, nine in all: level 1 goes to slot 0 and level 12
  // to slot 8.
  LevelLook& level = nums_.back().levels[std::clamp(item.listLevel - 1, 0, 8)];
  if (!level.set) {
    level.set = true;
    level.numbered = item.listKind == ListKind::Numbered;
    level.type = item.listType;
    level.start = std::max(item.listStart, 0);  // Word numbers from zero at the least
  }
  // The id is the one-based position of the current list in nums_, which xml() writes again as i +
  // 1; the two must stay in step.
  return static_cast<int>(nums_.size());
}

namespace {

const char* numberFormat(char type) {
  switch (type) {
    case 'a':
      return "lowerLetter";
    case 'A':
      return "upperLetter";
    case 'i':
      return "lowerRoman";
    case 'I':
      return "upperRoman";
    default:
      return "decimal";
  }
}

// Disc, circle and square by depth, as a browser draws nested bullets.
const char* bulletOf(int level) {
  static const char* const kBullets[] = {"\u2022", "\u25E6", "\u25AA"};
  return kBullets[level % 3];
}

}  // namespace

// Call this after the scenes are written, since it covers only the lists registered so far.
// Definitions and instances are gathered in separate strings because the schema puts all
// w:abstractNum elements before the first w:num.
std::string Numbering::xml() const {
  // Lists alike share one abstract definition; the key is each level's look.
  std::map<std::string, int> abstractIds;
  std::vector<int> abstractOf;
  std::string abstracts;
  for (const Num& num : nums_) {
    std::string key;
    // One character a level: decimal numbers at the top and nothing deeper give "1bbbbbbbb".
    // Levels never met count as bullets. The start value stays out of the key, so lists starting
    // at 1 and at 5 share a definition.
    for (const LevelLook& l : num.levels) key += l.numbered ? (l.type ? l.type : '1') : 'b';
    auto [it, added] = abstractIds.emplace(key, static_cast<int>(abstractIds.size()));
    abstractOf.push_back(it->second);
    if (!added) continue;
    abstracts += "<w:abstractNum w:abstractNumId=\"" + std::to_string(it->second) +
                 "\"><w:multiLevelType w:val=\"hybridMultilevel\"/>";
    for (int l = 0; l < 9; ++l) {
      const LevelLook& look = num.levels[l];
      abstracts += "<w:lvl w:ilvl=\"" + std::to_string(l) + "\"><w:start w:val=\"1\"/>";
      // Word replaces %1 with the current number of level 0 and %2 with that of level 1, hence l +
      // 1.
      if (look.numbered)
        abstracts += std::string("<w:numFmt w:val=\"") + numberFormat(look.type) +
                     "\"/><w:lvlText w:val=\"%" + std::to_string(l + 1) + ".\"/>";
      else
        abstracts +=
            std::string("<w:numFmt w:val=\"bullet\"/><w:lvlText w:val=\"") + bulletOf(l) + "\"/>";
      // Level 0 has its text at 720 and level 2 at 2160, with the marker 360 before it.
      // appendSceneBlocks uses the same step for later paragraphs of an item, so they line up.
      abstracts += "<w:lvlJc w:val=\"left\"/><w:pPr><w:ind w:left=\"" +
                   std::to_string(kIndentStep * (l + 1)) + "\" w:hanging=\"" +
                   std::to_string(kHanging) + "\"/></w:pPr></w:lvl>";
    }
    abstracts += "</w:abstractNum>";
  }
  std::string nums;
  for (std::size_t i = 0; i < nums_.size(); ++i) {
    nums += "<w:num w:numId=\"" + std::to_string(i + 1) + "\"><w:abstractNumId w:val=\"" +
            std::to_string(abstractOf[i]) + "\"/>";
    // Every numbered level states its start, so this list counts afresh.
    for (int l = 0; l < 9; ++l) {
      const LevelLook& look = nums_[i].levels[l];
      if (look.set && look.numbered)
        nums += "<w:lvlOverride w:ilvl=\"" + std::to_string(l) + "\"><w:startOverride w:val=\"" +
                std::to_string(look.start) + "\"/></w:lvlOverride>";
    }
    nums += "</w:num>";
  }
  return std::string(kDeclaration) + "<w:numbering xmlns:w=\"" + kNsW + "\">" + abstracts + nums +
         "</w:numbering>";
}

// ---- Scene text ----

namespace {

// In a right-to-left paragraph Word reads "left" as the paragraph's start, the right side.
const char* jcOf(TextAlign align, bool justify, bool bidi) {
  switch (align) {
    case TextAlign::Left:
      return bidi ? "right" : "left";
    case TextAlign::Center:
      return "center";
    case TextAlign::Right:
      return bidi ? "left" : "right";
    case TextAlign::Justify:
      return justify ? "both" : nullptr;
    default:
      return nullptr;
  }
}

// Where each of the scene's comments ends: its last run, as (block, run).
using CommentEnds = std::map<std::string, std::pair<std::size_t, std::size_t>>;

// Later runs of a comment overwrite its entry, so the last one stands. Blank blocks are passed
// over because appendSceneBlocks does not write them: an end recorded there would never be reached
// and the range would stay open.
CommentEnds commentEnds(const std::vector<TextBlock>& blocks, const Comments& comments) {
  CommentEnds ends;
  for (std::size_t b = 0; b < blocks.size(); ++b) {
    if (blocks[b].blank()) continue;
    for (std::size_t r = 0; r < blocks[b].runs.size(); ++r)
      if (const std::string* id = comments.openIdOf(blocks[b].runs[r])) ends[*id] = {b, r};
  }
  return ends;
}

// Writes one paragraph's runs, opening a comment's range before its first run in the scene and
// closing it after its last, perhaps in a later paragraph. `ends` must be set whenever `comments`
// is, and `block` must be the index commentEnds used, blank blocks counted.
void appendRuns(std::string& out, const std::vector<TextRun>& runs, bool italicAsUnderline,
                bool bidi, Comments* comments = nullptr, const CommentEnds* ends = nullptr,
                std::size_t block = 0) {
  for (std::size_t i = 0; i < runs.size(); ++i) {
    const TextRun& r = runs[i];
    const std::string* commentId = comments ? comments->openIdOf(r) : nullptr;
    int wordId = -1;
    if (commentId) {
      // Asked before wordIdOf, because that call registers the id and would make the range look
      // started already.
      bool started = comments->wordIdStarted(*commentId);
      wordId = comments->wordIdOf(*commentId);
      if (!started) out += "<w:commentRangeStart w:id=\"" + std::to_string(wordId) + "\"/>";
    }
    out += "<w:r>";
    // A line break keeps its marks, so a mark across it stays one span when read back.
    appendRunProps(out, r.marks, italicAsUnderline, bidi && holdsRightToLeftLetter(r.text));
    if (r.lineBreak) {
      out += "<w:br/></w:r>";
    } else {
      out += "<w:t xml:space=\"preserve\">";
      out += escapeXml(r.text);
      out += "</w:t></w:r>";
    }
    if (commentId) {
      auto end = ends->find(*commentId);
      // A comment on runs (2, 0), (2, 1) and (3, 0) opens before the first; only (3, 0) matches
      // here, closing the range and adding the reference that ties the comment to the text.
      if (end != ends->end() && end->second == std::make_pair(block, i)) {
        std::string n = std::to_string(wordId);
        out += "<w:commentRangeEnd w:id=\"" + n + "\"/><w:r><w:commentReference w:id=\"" + n +
               "\"/></w:r>";
      }
    }
  }
}

}  // namespace

void appendSceneBlocks(std::string& out, std::string_view html, const SceneLook& look,
                       Numbering& numbering) {
  numbering.beginScene();
  std::vector<TextBlock> blocks = readFormattedText(html);
  CommentEnds ends;
  if (look.comments) ends = commentEnds(blocks, *look.comments);
  for (std::size_t index = 0; index < blocks.size(); ++index) {
    const TextBlock& b = blocks[index];
    if (b.blank()) continue;
    ParaProps p;
    p.bidi = b.rightToLeft();
    p.jc = jcOf(b.align, look.justify, p.bidi);
    int quoteIndent = kIndentStep * b.quoteDepth;
    int listIndent = kIndentStep * b.listLevel;
    out += "<w:p>";
    if (b.kind == BlockKind::Rule) {
      if (look.ruleAsHash) {
        p.style = "SceneBreak";
        appendParaProps(out, p);
        out += "<w:r><w:t>#</w:t></w:r></w:p>";
      } else {
        p.bottomBorder = true;
        appendParaProps(out, p);
        out += "</w:p>";
      }
      continue;
    }
    if (b.kind == BlockKind::Heading) {
      // Deeper headings share the third style: level 5 becomes SceneHeading3.
      p.style = "SceneHeading" + std::to_string(std::clamp(b.headingLevel, 1, 3));
      if (quoteIndent + listIndent > 0) p.indLeft = quoteIndent + listIndent;
    } else if (b.kind == BlockKind::ListItem) {
      p.style = "ListParagraph";
      p.numId = numbering.numIdFor(b);
      p.ilvl = std::clamp(b.listLevel - 1, 0, 8);
      // Inside a quote the marker moves in with the quote.
      if (quoteIndent > 0) {
        // A direct indent replaces the numbering part's: one quote level and list level 1 give 720
        // + 720 = 1440, with the marker at 1080. Outside a quote both fields stay unset and the
        // numbering part's indent applies.
        p.indLeft = quoteIndent + listIndent;
        p.indHanging = kHanging;
      }
    } else if (b.listLevel > 0) {
      // A later paragraph of a list item: under the item's text, without a marker.
      p.style = "ListParagraph";
      p.indLeft = quoteIndent + listIndent;
    } else if (b.quoteDepth > 0) {
      p.style = "Quote";
      // A single quote level relies on the style's own indent; depth 2 writes 1440.
      if (b.quoteDepth > 1) p.indLeft = quoteIndent;
    }
    // A centred or right-aligned line carries no first-line indent (the manuscript's body has
    // one), else it sits off its axis.
    bool aligned = b.align == TextAlign::Center || b.align == TextAlign::Right;
    // Zero is written because an unset value would let the style's first-line indent through.
    // Paragraphs with a hanging indent are left alone, to keep the marker's room.
    if ((p.indLeft >= 0 || aligned) && p.indHanging < 0) p.indFirstLine = 0;
    appendParaProps(out, p);
    appendRuns(out, b.runs, look.italicAsUnderline, p.bidi, look.comments, &ends, index);
    out += "</w:p>";
  }
}

// ---- Comments ----

void Comments::beginScene(std::string_view commentsJson) {
  // Clearing both maps gives a comment id repeated in another scene a new Word id, while next_ and
  // xml_ carry on, so Word ids stay unique across the document.
  scene_.clear();
  sceneIds_.clear();
  std::optional<Json> list = tryParseJson(commentsJson, 4);
  if (!list || !list->is_array()) return;
  for (const Json& c : *list) {
    if (!c.is_object()) continue;
    auto text = [&](const char* key) {
      auto it = c.find(key);
      return it != c.end() && it->is_string() ? it->get<std::string>() : std::string();
    };
    auto resolved = c.find("resolved");
    // Only a boolean true closes a comment; a missing or differently typed "resolved" leaves it
    // open.
    if (resolved != c.end() && resolved->is_boolean() && resolved->get<bool>()) continue;
    std::string id = text("id");
    // An entry without an id is dropped, as openIdOf could not match it to a run. One without text
    // is kept, and a repeated id takes the later entry.
    if (!id.empty()) scene_[id] = {text("text"), text("created_at")};
  }
}

// The returned pointer is to the key inside scene_, so it holds only until the next beginScene
// clears the map.
const std::string* Comments::openIdOf(const TextRun& run) const {
  if (run.commentId.empty()) return nullptr;
  auto it = scene_.find(run.commentId);
  return it == scene_.end() ? nullptr : &it->first;
}

bool Comments::wordIdStarted(const std::string& id) const {
  return sceneIds_.count(id) > 0;
}

// The first call for an id takes the next number and appends the whole w:comment to xml_; later
// calls in the scene return the stored number. Pass only ids that openIdOf returned, since
// scene_.at throws for an unknown one.
int Comments::wordIdOf(const std::string& id) {
  auto [it, added] = sceneIds_.try_emplace(id, next_);
  if (!added) return it->second;
  const Entry& e = scene_.at(id);
  int n = next_++;
  // Word wants the date without fractions of a second.
  std::string date = e.createdAt.size() >= 19 ? e.createdAt.substr(0, 19) + "Z" : std::string();
  xml_ += "<w:comment w:id=\"" + std::to_string(n) + "\" w:author=\"" + escapeXml(author_) + "\"";
  // A stored time shorter than 19 characters gives no date, and the attribute is left out.
  if (!date.empty()) xml_ += " w:date=\"" + escapeXml(date) + "\"";
  xml_ += "><w:p>";
  // One paragraph per line of the comment.
  std::string_view rest = e.text;
  bool firstLine = true;
  // The body runs at least once, so an empty comment still gets a paragraph. "a\nb" gives two, and
  // a closing newline adds an empty one.
  while (true) {
    std::size_t nl = rest.find('\n');
    if (!firstLine) xml_ += "</w:p><w:p>";
    firstLine = false;
    std::string line(rest.substr(0, nl));
    appendRun(xml_, "", line, true);
    if (nl == std::string_view::npos) break;
    rest.remove_prefix(nl + 1);
  }
  xml_ += "</w:p></w:comment>";
  return n;
}

std::string Comments::xml() const {
  return std::string(kDeclaration) + "<w:comments xmlns:w=\"" + kNsW + "\">" + xml_ +
         "</w:comments>";
}

}  // namespace velnor::docx
