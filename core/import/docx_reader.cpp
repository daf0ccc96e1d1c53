// Word documents: word/document.xml with its styles and numbering, read with pugixml.
#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <vector>

#include "core/base/error.h"
#include "core/import/builder.h"
#include "core/import/xml_util.h"

namespace velnor::import {
namespace {

constexpr const char* kNotWord = "This file is not a Word document.";
constexpr const char* kProtected = "This document is password-protected.";

// Word's toggles are on by mere presence: <w:b/> has no value, so `v` is empty and the answer is
// true. A missing element is off. "none" is for underlines, whose value names a line kind:
// "single" reads as on, "none" as off.
bool onOff(const pugi::xml_node& n) {
  if (!n) return false;
  std::string v = attr(n, "val").value();
  return v != "0" && v != "false" && v != "off" && v != "none";
}

// Two masks, because a style that turns bold off differs from one that says nothing about it: the
// first must beat an inherited bold, the second must let it through. A mark in `marks` is also in
// `set`.
struct RunStyle {
  uint8_t marks = 0;
  uint8_t set = 0;  // which marks the style states, on or off
};

void readMarks(const pugi::xml_node& rPr, RunStyle& s) {
  // An absent element touches neither mask, so whatever the caller merges underneath still shows.
  auto take = [&](const char* name, uint8_t mark) {
    pugi::xml_node n = child(rPr, name);
    if (!n) return;
    s.set |= mark;
    if (onOff(n))
      s.marks |= mark;
    else
      s.marks &= static_cast<uint8_t>(~mark);
  };
  take("b", kBold);
  take("i", kItalic);
  take("u", kUnderline);
  take("strike", kStrike);
  // Double strike shares the mark of single strike. Only an "on" is taken, since a dstrike stated
  // as off would otherwise wipe the strike just read.
  if (pugi::xml_node d = child(rPr, "dstrike"); d && onOff(d)) {
    s.set |= kStrike;
    s.marks |= kStrike;
  }
}

// One style as styles.xml states it, with nothing inherited. styleKind and charStyle follow
// `basedOn` when the style is first used.
struct Style {
  std::string name;  // lower case
  std::string basedOn;
  int outline = -1;  // 0-8 a heading level less one, 9 body text, -1 not stated
  RunStyle run;
  std::string numId;
  int ilvl = 0;
};

// The defaults double as the fallback for a list whose definition is not found: a bulleted item.
// `type` 0 on an ordered list is plain numbering, neither letters nor roman numerals.
struct Level {
  bool bullet = true;
  int start = 1;
  char type = 0;
};

// Two steps lead from a paragraph to its level: its numId gives an abstract id in `nums`, and that
// id with the list level gives the Level in `abstracts`. `starts` is keyed by numId, so two lists
// sharing one abstract definition can begin at different numbers.
struct Numbering {
  std::map<std::string, std::map<int, Level>> abstracts;
  std::map<std::string, std::string> nums;           // numId -> abstractNumId
  std::map<std::string, std::map<int, int>> starts;  // numId -> level -> start override
};

// What kindOf decides for one paragraph, its own properties merged over its style's. paragraph()
// branches on nothing else from the style.
struct ParagraphKind {
  int level = 0;         // heading level, 0 for body text
  int sceneHeading = 0;  // 1 to 3 for a heading inside a scene ("Scene Heading N")
  bool title = false;
  bool subtitle = false;
  bool quote = false;
  std::string numId;
  int ilvl = 0;
};

// Reads one document per object. read() loads the styles and numbering first, then walks the body:
// block finds paragraphs, inlines and run collect a paragraph's text into a Para, and paragraph()
// sends it to the builder as a chapter, scene, heading, list item or text. The field state and the
// style caches last for the whole document.
class DocxReader {
 public:
  DocxReader(const RestoreLimits& limits, ImportedManuscript& out)
      : limits_(limits), out_(out), builder_(out) {}

  void read(const std::string& bytes);

 private:
  // The all... flags start true and each run with visible text can only clear them. In a paragraph
  // without such text they stay true, which is why paragraph() looks at them after its return for
  // empty text.
  struct Para {
    InlineText text;
    bool allBold = true, allCaps = true, allColoured = true, anyText = false;
    bool rule = false;
  };

  void readStyles(const std::string& xml);
  void readNumbering(const std::string& xml);
  // A style resolved through its bases. The built-in guesses are kept apart from the stated values
  // because kindOf drops them when the paragraph states an outline level of its own.
  struct StyleKind {
    int outline = -1;         // through the chain of styles
    int builtinOutline = -1;  // an undefined "HeadingN" id
    bool builtinTitle = false;
    int sceneHeading = 0;
    bool title = false, subtitle = false, quote = false;
    std::string numId;
    int ilvl = 0;
  };
  const StyleKind& styleKind(const std::string& id) const;
  ParagraphKind kindOf(const pugi::xml_node& p) const;
  RunStyle charStyle(const std::string& id) const;
  void block(const pugi::xml_node& n, int depth);
  void paragraph(const pugi::xml_node& p);
  void inlines(const pugi::xml_node& n, Para& para, int depth);
  void run(const pugi::xml_node& r, Para& para);
  bool velnorFrontMatter(const pugi::xml_node& body);

  const RestoreLimits& limits_;
  ImportedManuscript& out_;
  ManuscriptBuilder builder_;
  std::map<std::string, Style> styles_;
  Numbering numbering_;
  // Open fields, innermost last: true once past their instructions. `inInstructions_` counts
  // those still in their instructions, so a run need not look through every open field (a
  // hostile file opens hundreds of thousands and never closes them).
  std::vector<bool> fields_;
  std::size_t inInstructions_ = 0;
  // Styles resolved through the styles they are based on, once per style id: a long chain
  // of long ids is walked once, not for every run or paragraph that names it.
  mutable std::map<std::string, RunStyle, std::less<>> charStyles_;
  mutable std::map<std::string, StyleKind, std::less<>> styleKinds_;
  // Set once the front matter has been recognised. From then on paragraph() also reads the
  // export's conventions for parts, scene names and scene details.
  bool velnor_ = false;
  // The paragraph that closes the title page. It is a handle into the document local to read(), so
  // it is valid only while that document lives.
  pugi::xml_node frontMatterEnd_;
};

// Compares the end of the relationship type, since the transitional and strict forms of the format
// use different namespaces with the same last segment. The first match wins; XML that does not
// parse, or holds no match, gives an empty string.
std::string relTarget(const std::string& relsXml, const char* typeSuffix) {
  pugi::xml_document doc;
  if (!doc.load_buffer(relsXml.data(), relsXml.size())) return "";
  for (pugi::xml_node r : doc.document_element().children()) {
    std::string type = attr(r, "Type").value();
    std::string suffix = typeSuffix;
    if (type.size() >= suffix.size() &&
        type.compare(type.size() - suffix.size(), suffix.size(), suffix) == 0)
      return attr(r, "Target").value();
  }
  return "";
}

void DocxReader::readStyles(const std::string& xml) {
  pugi::xml_document doc;
  parseXml(doc, xml, "styles");
  for (pugi::xml_node s : doc.document_element().children()) {
    if (!is(s, "style")) continue;
    Style style;
    style.name = attr(child(s, "name"), "val").value();
    // Style names are compared in lower case by styleKind. The cast to unsigned char is needed
    // because tolower is undefined for negative values, which the bytes of a non-ASCII name can
    // be.
    for (char& c : style.name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    style.basedOn = attr(child(s, "basedOn"), "val").value();
    pugi::xml_node pPr = child(s, "pPr");
    // An outlineLvl without a value counts as 9, body text. That is still a stated level, so it
    // hides a heading level of the base style.
    if (pugi::xml_node o = child(pPr, "outlineLvl")) style.outline = attr(o, "val").as_int(9);
    if (pugi::xml_node num = child(pPr, "numPr")) {
      style.numId = attr(child(num, "numId"), "val").value();
      style.ilvl = attr(child(num, "ilvl"), "val").as_int(0);
    }
    readMarks(child(s, "rPr"), style.run);
    styles_[attr(s, "styleId").value()] = std::move(style);
  }
}

void DocxReader::readNumbering(const std::string& xml) {
  pugi::xml_document doc;
  parseXml(doc, xml, "numbering");
  for (pugi::xml_node n : doc.document_element().children()) {
    if (is(n, "abstractNum")) {
      auto& levels = numbering_.abstracts[attr(n, "abstractNumId").value()];
      for (pugi::xml_node l : n.children()) {
        if (!is(l, "lvl")) continue;
        Level level;
        std::string fmt = attr(child(l, "numFmt"), "val").value();
        // A level without a number format is taken as bulleted. Any format not named here, such as
        // decimal, gives an ordered list with `type` 0.
        level.bullet = fmt == "bullet" || fmt == "none" || fmt.empty();
        level.start = attr(child(l, "start"), "val").as_int(1);
        if (fmt == "lowerLetter") level.type = 'a';
        if (fmt == "upperLetter") level.type = 'A';
        if (fmt == "lowerRoman") level.type = 'i';
        if (fmt == "upperRoman") level.type = 'I';
        levels[attr(l, "ilvl").as_int(0)] = level;
      }
    } else if (is(n, "num")) {
      std::string id = attr(n, "numId").value();
      numbering_.nums[id] = attr(child(n, "abstractNumId"), "val").value();
      // An override belongs to this num alone; the shared abstract level keeps its own start.
      for (pugi::xml_node o : n.children())
        if (is(o, "lvlOverride"))
          if (pugi::xml_node s = child(o, "startOverride"))
            numbering_.starts[id][attr(o, "ilvl").as_int(0)] = attr(s, "val").as_int(1);
    }
  }
}

// A paragraph's own alignment (w:jc). Left and start are the default and stored as none.
TextAlign alignOf(const pugi::xml_node& pPr) {
  std::string jc = attr(child(pPr, "jc"), "val").value();
  if (jc == "center") return TextAlign::Center;
  if (jc == "right" || jc == "end") return TextAlign::Right;
  if (jc == "both" || jc == "distribute") return TextAlign::Justify;
  return TextAlign::None;
}

// "Scene Heading N" (by name, lower case) or "SceneHeadingN" (by id): 1 to 3, else 0.
int sceneHeadingLevel(const std::string& text, const char* prefix) {
  // Exactly one character may follow the prefix: "SceneHeading2" gives 2, while "SceneHeading4"
  // and "SceneHeading10" give 0.
  std::string_view p(prefix);
  if (text.size() != p.size() + 1 || text.compare(0, p.size(), p) != 0) return 0;
  char digit = text.back();
  return digit >= '1' && digit <= '3' ? digit - '0' : 0;
}

// What a paragraph style says, through the styles it is based on. A style id without a
// definition is taken as the built-in style Word gives that id. The in-scene heading styles
// Velnor writes are known by id or name and carry no outline level.
const DocxReader::StyleKind& DocxReader::styleKind(const std::string& id) const {
  if (auto known = styleKinds_.find(id); known != styleKinds_.end()) return known->second;
  StyleKind k;
  const std::string* at = &id;
  // Walks from the style towards its bases, so the first value found is the nearest one. The limit
  // of 16 styles ends a chain that loops back on itself.
  for (int hop = 0; !at->empty() && hop < 16; ++hop) {
    // Tested before the lookup, so the id is recognised even when the document does not define the
    // style.
    if (!k.sceneHeading) k.sceneHeading = sceneHeadingLevel(*at, "SceneHeading");
    auto it = styles_.find(*at);
    if (it == styles_.end()) {
      // Only the id the paragraph itself names gets the built-in reading; an undefined base style
      // just ends the chain.
      if (hop == 0) {
        const std::string& b = *at;
        // "Heading3" gives outline 2, which kindOf turns into level 3.
        if (b.size() == 8 && b.compare(0, 7, "Heading") == 0 && b[7] >= '1' && b[7] <= '9')
          k.builtinOutline = b[7] - '1';
        if (b == "Title") k.builtinTitle = true;
      }
      break;
    }
    const Style& s = it->second;
    if (k.outline < 0 && s.outline >= 0) k.outline = s.outline;
    const std::string& name = s.name;
    if (!k.sceneHeading) k.sceneHeading = sceneHeadingLevel(name, "scene heading ");
    // The name counts only when neither this style nor a nearer one stated an outline level.
    // "heading 2" gives outline 1.
    if (k.outline < 0 && name.size() == 9 && name.compare(0, 8, "heading ") == 0 &&
        name[8] >= '1' && name[8] <= '9')
      k.outline = name[8] - '1';
    // These flags gather along the whole chain, so a custom style based on Title is a title too.
    if (name == "title") k.title = true;
    if (name == "subtitle") k.subtitle = true;
    if (name == "quote" || name == "intense quote" || name == "block text" || name == "quotations")
      k.quote = true;
    // The list id and its level are taken together from one style. An id of "0" is not empty, so
    // it also stops the search and hides a list of the base style.
    if (k.numId.empty() && !s.numId.empty()) {
      k.numId = s.numId;
      k.ilvl = s.ilvl;
    }
    at = &s.basedOn;
  }
  // Callers may keep the reference: later insertions into a std::map do not move its elements. The
  // cached answer would go stale if styles were loaded afterwards.
  return styleKinds_.emplace(id, std::move(k)).first->second;
}

// A heading by its outline level, stated on the paragraph or by its style.
ParagraphKind DocxReader::kindOf(const pugi::xml_node& p) const {
  ParagraphKind k;
  pugi::xml_node pPr = child(p, "pPr");
  int outline = -1;
  // A level stated here beats the style, even 9: a paragraph in a heading style can be made body
  // text this way.
  if (pugi::xml_node o = child(pPr, "outlineLvl")) outline = attr(o, "val").as_int(9);
  if (pugi::xml_node num = child(pPr, "numPr")) {
    k.numId = attr(child(num, "numId"), "val").value();
    k.ilvl = attr(child(num, "ilvl"), "val").as_int(0);
  }
  const StyleKind& style = styleKind(attr(child(pPr, "pStyle"), "val").value());
  k.sceneHeading = style.sceneHeading;
  k.title = style.title;
  k.subtitle = style.subtitle;
  k.quote = style.quote;
  if (outline < 0) {
    outline = style.builtinOutline >= 0 ? style.builtinOutline : style.outline;
    k.title |= style.builtinTitle;
  }
  if (k.numId.empty() && !style.numId.empty()) {
    k.numId = style.numId;
    k.ilvl = style.ilvl;
  }
  // In Word, list id 0 means no list. It is cleared only after the style's list had its chance:
  // with "0" on the paragraph and "5" in the style, the "0" blocks the "5" and then goes, leaving
  // no list.
  if (k.numId == "0") k.numId.clear();
  // Word has nine list levels; a deeper one would nest the scene's lists without end.
  k.ilvl = std::clamp(k.ilvl, 0, 8);
  // Outline 0 is level 1 and outline 8 is level 9; 9 and "not stated" both give 0, body text.
  k.level = outline >= 0 && outline < 9 ? outline + 1 : 0;
  return k;
}

RunStyle DocxReader::charStyle(const std::string& id) const {
  if (id.empty()) return {};
  if (auto known = charStyles_.find(id); known != charStyles_.end()) return known->second;
  // Collected from the style down to its bases, then applied in reverse, so a derived style has
  // the last word.
  std::vector<const Style*> chain;
  const std::string* at = &id;
  for (int hop = 0; !at->empty() && hop < 16; ++hop) {
    auto it = styles_.find(*at);
    if (it == styles_.end()) break;
    chain.push_back(&it->second);
    at = &it->second.basedOn;
  }
  RunStyle s;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    // Clears what this style states, then adds what it turns on. With bold on in the base and off
    // in the derived style, the second round computes (bold & ~bold) | 0, so bold ends off; a
    // derived style silent on bold keeps it.
    s.marks = static_cast<uint8_t>((s.marks & ~(*it)->run.set) | (*it)->run.marks);
    s.set |= (*it)->run.set;
  }
  charStyles_.emplace(id, s);
  return s;
}

void DocxReader::run(const pugi::xml_node& r, Para& para) {
  pugi::xml_node rPr = child(r, "rPr");
  // Hidden text is left out of the manuscript, and pictures or notes in such a run are not
  // counted.
  if (pugi::xml_node v = child(rPr, "vanish"); v && onOff(v)) return;
  RunStyle style = charStyle(attr(child(rPr, "rStyle"), "val").value());
  RunStyle direct;
  readMarks(rPr, direct);
  // The run's own formatting over its character style, by the same rule as in charStyle.
  uint8_t marks = static_cast<uint8_t>((style.marks & ~direct.set) | direct.marks);
  bool caps = onOff(child(rPr, "caps"));
  bool coloured = static_cast<bool>(child(rPr, "color"));
  auto addText = [&](std::string_view text) {
    // A field's instructions are code, not prose. Its result, between "separate" and "end",
    // passes.
    if (inInstructions_ > 0) return;
    para.text.text(text, marks);
    // Blank pieces do not vote: a plain space between two bold runs leaves the paragraph all bold.
    if (!trimmed(text).empty()) {
      para.anyText = true;
      para.allBold &= (marks & kBold) != 0;
      para.allCaps &= caps;
      para.allColoured &= coloured;
    }
  };
  for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* n = localName(c.name());
    if (!std::strcmp(n, "t")) {
      addText(c.text().get());
    } else if (!std::strcmp(n, "tab") || !std::strcmp(n, "ptab")) {
      addText(" ");
    } else if (!std::strcmp(n, "br") || !std::strcmp(n, "cr")) {
      std::string type = attr(c, "type").value();
      // Only line breaks become text; page and column breaks leave no trace.
      if (type.empty() || type == "textWrapping") para.text.lineBreak(marks);
    } else if (!std::strcmp(n, "noBreakHyphen")) {
      addText("\u2011");
    } else if (!std::strcmp(n, "fldChar")) {
      // Fields may nest and may run over several paragraphs, hence the stack in the reader. With a
      // field inside another's instructions the counter goes 1, 2, then 1 at the inner "separate",
      // so the inner result is still dropped as part of the outer instructions.
      std::string type = attr(c, "fldCharType").value();
      if (type == "begin") {
        fields_.push_back(false);
        ++inInstructions_;
      }
      // A second "separate" in the same field is ignored; counting it would lower the counter
      // twice for one "begin".
      if (type == "separate" && !fields_.empty() && !fields_.back()) {
        fields_.back() = true;
        --inInstructions_;
      }
      if (type == "end" && !fields_.empty()) {
        // A field may end without a result, and then it is still counted here. Without this step
        // all later text would be taken for instructions.
        if (!fields_.back()) --inInstructions_;
        fields_.pop_back();
      }
    } else if (!std::strcmp(n, "drawing") || !std::strcmp(n, "object")) {
      ++out_.leftOut.images;
    } else if (!std::strcmp(n, "pict")) {
      // A horizontal line is drawn as a shape marked o:hr; anything else is a picture.
      bool rule = static_cast<bool>(c.find_node(
          [](const pugi::xml_node& d) { return std::string(attr(d, "hr").value()) == "t"; }));
      // Only noted here; paragraph() acts on it when the paragraph turns out to have no text.
      if (rule)
        para.rule = true;
      else
        ++out_.leftOut.images;
    } else if (!std::strcmp(n, "footnoteReference") || !std::strcmp(n, "endnoteReference")) {
      ++out_.leftOut.footnotes;
    } else if (!std::strcmp(n, "commentReference")) {
      ++out_.leftOut.comments;
    }
  }
}

void DocxReader::inlines(const pugi::xml_node& n, Para& para, int depth) {
  // Bounds the recursion through nested containers, so the depth of the XML cannot exhaust the
  // stack.
  checkDepth(depth, limits_);
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() != pugi::node_element) continue;
    const char* name = localName(c.name());
    if (!std::strcmp(name, "r")) {
      run(c, para);
    } else if (!std::strcmp(name, "ins") || !std::strcmp(name, "hyperlink") ||
               !std::strcmp(name, "smartTag") || !std::strcmp(name, "sdt") ||
               !std::strcmp(name, "sdtContent") || !std::strcmp(name, "customXml") ||
               !std::strcmp(name, "fldSimple") || !std::strcmp(name, "moveTo") ||
               !std::strcmp(name, "dir") || !std::strcmp(name, "bdo")) {
      // Insertions are accepted; deletions and moved-away text (del, moveFrom) are not read.
      inlines(c, para, depth + 1);
    }
  }
}

void DocxReader::paragraph(const pugi::xml_node& p) {
  ParagraphKind kind = kindOf(p);
  Para para;
  // Comes before any return, since a paragraph that is then dropped can still open or close a
  // field and hold left-out items to count.
  inlines(p, para, 1);
  pugi::xml_node pPr = child(p, "pPr");
  std::string text = trimmed(para.text.plain());

  if (kind.title) {
    // The title from the document properties, or an earlier title paragraph, takes precedence. The
    // paragraph is not scene text in either case.
    if (out_.title.empty()) out_.title = text;
    return;
  }
  if (kind.subtitle) return;
  // A chapter heading without text is still a chapter (the store names it).
  if (kind.level == 1) return builder_.chapter(text);
  // A style that also has an outline level is treated as an ordinary heading further down.
  if (kind.sceneHeading && kind.level == 0) {
    if (!text.empty()) builder_.body().heading(para.text, kind.sceneHeading, alignOf(pPr));
    return;
  }
  if (text.empty()) {
    // A rule is either a drawn shape or an empty paragraph with a bottom border.
    pugi::xml_node border = child(child(pPr, "pBdr"), "bottom");
    if (para.rule || (border && std::string(attr(border, "val").value()) != "none")) {
      // Velnor's own export marks scene breaks with "* * *"; a rule there is the writer's.
      if (velnor_)
        builder_.body().rule();
      else
        builder_.sceneBreak();
    }
    return;
  }
  if (kind.level == 2) return builder_.sceneTitle(text);
  // In an export each break closes a scene that existed, so an empty one is kept; elsewhere a
  // break with nothing before it makes no scene.
  if (isSceneBreakText(text)) return builder_.sceneBreak(velnor_);
  // The export's conventions are read off the formatting, so headings and list items are excluded
  // first.
  if (velnor_ && kind.level == 0 && kind.numId.empty()) {
    std::string align = attr(child(pPr, "jc"), "val").value();
    if (align == "center" && para.allCaps) return builder_.part(text);
    // Bold counts as a scene name only while no scene is open; a bold paragraph within a scene
    // stays text.
    if (!builder_.sceneOpen() && para.allBold) return builder_.sceneTitle(text);
    // Scene details stand ahead of the scene's text. Once a block has been written, a line
    // beginning "POV: " is the writer's own.
    if (!builder_.sceneHasBody() && para.allColoured) {
      for (auto [prefix, field] : {std::pair{"POV: ", &ImportedScene::pov},
                                   std::pair{"Location: ", &ImportedScene::location},
                                   std::pair{"Timeline: ", &ImportedScene::timeline}}) {
        std::string_view p(prefix);
        if (text.compare(0, p.size(), p) == 0 && text.size() > p.size()) {
          // scene() opens a scene when there is none, so the details of an untitled scene find a
          // place. "POV: Anna" stores "Anna".
          builder_.scene().*field = text.substr(p.size());
          return;
        }
      }
    }
  }
  SceneHtml& html = builder_.body();
  TextAlign align = alignOf(pPr);
  // Levels 3 to 9 all become the smallest in-scene heading. The test stands before the one for
  // lists, so a numbered heading stays a heading.
  if (kind.level >= 3) return html.heading(para.text, 3, align);
  if (!kind.numId.empty()) {
    Level level;
    // With numId "7", nums gives say "2", the abstract list "2" gives the level, and an override
    // under "7" then replaces its start. If a step finds nothing, the defaults of Level stand.
    auto num = numbering_.nums.find(kind.numId);
    if (num != numbering_.nums.end()) {
      auto& levels = numbering_.abstracts[num->second];
      if (auto l = levels.find(kind.ilvl); l != levels.end()) level = l->second;
      if (auto s = numbering_.starts.find(kind.numId); s != numbering_.starts.end())
        if (auto l = s->second.find(kind.ilvl); l != s->second.end()) level.start = l->second;
    }
    return html.listItem(para.text, kind.ilvl, level.bullet ? ListKind::Bullet : ListKind::Ordered,
                         level.start, level.type, align);
  }
  html.paragraph(para.text, kind.quote, align);
}

void DocxReader::block(const pugi::xml_node& n, int depth) {
  checkDepth(depth, limits_);
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (is(c, "p")) {
      paragraph(c);
    } else if (is(c, "tbl")) {
      // The table is counted and its cells are not entered, so their text is not imported.
      ++out_.leftOut.tables;
    } else if (is(c, "sdt") || is(c, "sdtContent") || is(c, "customXml") || is(c, "ins") ||
               is(c, "moveTo")) {
      block(c, depth + 1);
    }
  }
}

// Velnor's export begins with a section of its own, without a heading: the title (centred), the
// genre and the contents. That section is the title page and is not text.
bool DocxReader::velnorFrontMatter(const pugi::xml_node& body) {
  // A trial reading: it sends nothing to the builder, and when it fails read() goes through the
  // body again from the start. It accepts plain paragraphs without heading levels, the first text
  // centred, up to the first section break.
  int textParagraphs = 0;
  bool first = true;
  std::string title;
  for (pugi::xml_node c = body.first_child(); c; c = c.next_sibling()) {
    if (!is(c, "p")) {
      if (c.type() == pugi::node_element) return false;
      continue;
    }
    ParagraphKind kind = kindOf(c);
    if (kind.level > 0) return false;
    Para para;
    inlines(c, para, 1);
    // Each paragraph is tried on its own, and no field left open here may reach the real reading,
    // where it would swallow text.
    fields_.clear();
    inInstructions_ = 0;
    std::string text = trimmed(para.text.plain());
    if (!text.empty()) {
      if (first) {
        if (std::string(attr(child(child(c, "pPr"), "jc"), "val").value()) != "center")
          return false;
        title = text;
        first = false;
      }
      // Four paragraphs with text are accepted, the title among them; the fifth rejects the
      // section.
      if (++textParagraphs > 4) return false;
    }
    // Word keeps a section's properties in the last paragraph of that section, so this one ends
    // the title page. A section without text is no title page.
    if (child(child(c, "pPr"), "sectPr")) {
      if (first) return false;
      frontMatterEnd_ = c;
      if (out_.title.empty()) out_.title = title;
      return true;
    }
  }
  return false;
}

void DocxReader::read(const std::string& bytes) {
  if (bytes.size() >= 8 && bytes.compare(0, 8, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1") == 0) {
    // A compound file: an encrypted package, or a Word document of the old binary kind.
    static const std::string kEncrypted("E\0n\0c\0r\0y\0p\0t\0e\0d\0P\0a\0c\0k\0a\0g\0e\0", 32);
    // A compound file stores its entry names in UTF-16, hence a search for letters alternating
    // with zero bytes. The explicit length of 32 (16 letters) keeps the literal from stopping at
    // its first zero.
    if (bytes.find(kEncrypted) != std::string::npos) throw Error::format(kProtected);
    throw Error::format(kNotWord);
  }
  std::unique_ptr<ZipReader> zip = openPackage(bytes, kNotWord);
  std::string main = "word/document.xml";
  std::optional<uint64_t> relsSize = zip->declaredSize("_rels/.rels");
  // This entry must be read before the PackageReader exists, because it names the main part, so it
  // has its own limit of 1 MiB. When it is larger, missing or of no use, the usual path stands.
  if (relsSize && *relsSize < (uint64_t{1} << 20))
    if (std::optional<std::string> rels = zip->read("_rels/.rels")) {
      std::string target = relTarget(*rels, "/officeDocument");
      // A target may be written from the package root: "/word/document.xml" becomes the entry name
      // "word/document.xml".
      if (!target.empty()) main = target[0] == '/' ? target.substr(1) : target;
    }
  // "word/document.xml" gives "word/". Without a slash rfind returns npos, npos + 1 wraps to 0,
  // and the folder is empty.
  std::string folder = main.substr(0, main.rfind('/') + 1);
  std::string styles = folder + "styles.xml", numbering = folder + "numbering.xml";
  PackageReader package(*zip, limits_, {main, styles, numbering, "docProps/core.xml"});
  std::optional<std::string> document = package.read(main);
  if (!document) throw Error::format(kNotWord);
  // Styles and numbering are optional, but must be in place before the first paragraph: kindOf
  // caches what it resolves.
  if (std::optional<std::string> s = package.read(styles)) readStyles(*s);
  if (std::optional<std::string> n = package.read(numbering)) readNumbering(*n);
  if (std::optional<std::string> core = package.read("docProps/core.xml")) {
    // Properties that do not parse cost only the title, which a title paragraph can still supply.
    pugi::xml_document props;
    if (props.load_buffer(core->data(), core->size()))
      out_.title = trimmed(child(props.document_element(), "title").text().get());
  }

  pugi::xml_document doc;
  parseXml(doc, *document, "text");
  pugi::xml_node body = child(doc.document_element(), "body");
  if (!body) throw Error::format(kNotWord);
  LeftOut before = out_.leftOut;  // a cover on the title page is not the writer's picture
  velnor_ = velnorFrontMatter(body);
  // Restored whatever the answer: after a failed trial the body is read again, and its pictures
  // and notes would be counted twice.
  out_.leftOut = before;
  if (velnor_) {
    for (pugi::xml_node c = frontMatterEnd_.next_sibling(); c; c = c.next_sibling()) {
      if (is(c, "p"))
        paragraph(c);
      else if (is(c, "tbl"))
        ++out_.leftOut.tables;
    }
  } else {
    block(body, 1);
  }
  // Comes after the last paragraph, as no break need follow the final scene.
  builder_.finish();
}

}  // namespace

void readDocx(const std::string& bytes, const RestoreLimits& limits, ImportedManuscript& out) {
  DocxReader(limits, out).read(bytes);
}

}  // namespace velnor::import
