// OpenDocument text: content.xml with the styles of content.xml and styles.xml, read with
// pugixml.
#include <cctype>
#include <map>
#include <memory>

#include "core/base/error.h"
#include "core/import/builder.h"
#include "core/import/xml_util.h"

namespace velnor::import {
namespace {

constexpr const char* kNotOdt = "This file is not an OpenDocument text.";
constexpr const char* kProtected = "This document is password-protected.";

// One style as read from the XML, with its strings copied out, so it outlives the parsed document.
// Inheritance is not resolved here; marksOf and paragraph follow `parent` when they need it.
struct OdtStyle {
  std::string parent;
  std::string name;  // the display name in lower case ("quotations", "title")
  int outline = 0;
  // `set` holds the marks the style mentions at all, `marks` those it turns on. A font weight of
  // "normal" gives bold in `set` but not in `marks`, which is how a style switches off bold it
  // would otherwise inherit.
  uint8_t marks = 0, set = 0;
  std::string listStyle;
  bool automatic = false;
};

// The defaults, a bullet starting at 1, are what a list paragraph gets when its list style or
// level is not found.
struct ListLevel {
  bool bullet = true;
  int start = 1;
  // 'a', 'A', 'i' or 'I' for letters and Roman numerals; 0 for any other number format and for
  // bullets.
  char type = 0;
};

// A style's name as the writer sees it, in lower case: its display name, else its name with
// "_20_" read as the space it stands for ("Horizontal_20_Line").
std::string lowerStyleName(const std::string& display, const std::string& raw) {
  // "Scene_20_Heading_20_1" without a display name becomes "scene heading 1". Only "_20_" is
  // decoded, and lower-casing works byte by byte.
  std::string name = display;
  if (name.empty())
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw.compare(i, 4, "_20_") == 0) {
        name += ' ';
        i += 3;
      } else {
        name += raw[i];
      }
    }
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name;
}

// Reads one document. read() loads the styles first, then block() walks the body and hands
// paragraphs and lists on; paragraph() gathers the text through inlines() and decides from the
// style chain what the builder receives. The members carry state between these calls, so a second
// document needs a new reader.
class OdtReader {
 public:
  OdtReader(const RestoreLimits& limits, ImportedManuscript& out)
      : limits_(limits), out_(out), builder_(out) {}
  void read(const std::string& bytes);

 private:
  void readStyles(const pugi::xml_node& container, bool automatic);
  const OdtStyle* find(const std::string& name) const;
  uint8_t marksOf(const std::string& styleName, uint8_t base) const;
  void block(const pugi::xml_node& n, int depth);
  void paragraph(const pugi::xml_node& p, int listLevel, const std::string& listStyle);
  void list(const pugi::xml_node& l, int level, std::string listStyle, int depth);
  void inlines(const pugi::xml_node& n, InlineText& text, uint8_t marks, int depth);

  const RestoreLimits& limits_;
  ImportedManuscript& out_;
  ManuscriptBuilder builder_;
  // Keyed by the raw style name that the text refers to, not the display name. A later definition
  // replaces an earlier one of the same name.
  std::map<std::string, OdtStyle> styles_;
  // List style name, then level counted from 1 as in the file, while the reader's own list levels
  // count from 0.
  std::map<std::string, std::map<int, ListLevel>> lists_;
  bool drawnLine_ = false;  // the paragraph being read holds a drawn line
  // Velnor's own export, known by its scene-break style: its part, scene-name, detail and
  // break lines are read by style, and a horizontal line is a rule inside the scene.
  bool velnor_ = false;
  int startValue_ = 0;  // the open list item's own first number, until its first paragraph
};

// What a paragraph is by the named styles it is based on.
struct StyleRoles {
  bool title = false, subtitle = false, quote = false, rule = false, cover = false;
  bool part = false, sceneTitle = false, detail = false, sceneBreak = false;
  int sceneHeading = 0;

  // Called for each style from the paragraph's own up through its parents. The flags add up, so a
  // style based on "Title" is a title too.
  void take(const std::string& name) {
    title |= name == "title";
    subtitle |= name == "subtitle";
    quote |= name == "quotations" || name == "quote" || name == "block text";
    rule |= name == "horizontal line";
    cover |= name == "cover";
    part |= name == "part title";
    sceneTitle |= name == "scene title";
    detail |= name == "scene detail";
    sceneBreak |= name == "scene break";
    // The nearest style in the chain wins: once a number is found, a parent's does not replace it.
    // The 14 characters of the prefix and one digit make the length 15.
    if (!sceneHeading && name.size() == 15 && name.compare(0, 14, "scene heading ") == 0 &&
        name[14] >= '1' && name[14] <= '3')
      sceneHeading = name[14] - '0';
  }
};

// Can be called for several containers; the results gather in styles_ and lists_. `automatic`
// marks styles made for formatting set by hand, which paragraph() treats differently from named
// ones.
void OdtReader::readStyles(const pugi::xml_node& container, bool automatic) {
  for (pugi::xml_node s : container.children()) {
    if (is(s, "list-style")) {
      auto& levels = lists_[attr(s, "name").value()];
      for (pugi::xml_node l : s.children()) {
        if (l.type() != pugi::node_element) continue;
        ListLevel level;
        // Any level that is not a numbered one, a picture bullet included, counts as a bullet.
        level.bullet = !is(l, "list-level-style-number");
        level.start = attr(l, "start-value").as_int(1);
        std::string format = attr(l, "num-format").value();
        if (format == "a" || format == "A" || format == "i" || format == "I")
          level.type = format[0];
        levels[attr(l, "level").as_int(1)] = level;
      }
      continue;
    }
    if (!is(s, "style")) continue;
    OdtStyle style;
    style.parent = attr(s, "parent-style-name").value();
    style.name = lowerStyleName(attr(s, "display-name").value(), attr(s, "name").value());
    style.outline = attr(s, "default-outline-level").as_int(0);
    style.listStyle = attr(s, "list-style-name").value();
    style.automatic = automatic;
    if (pugi::xml_node t = child(s, "text-properties")) {
      // An absent attribute leaves both masks alone, so the parent's value shows through; a
      // present one is recorded even when it turns the mark off.
      auto take = [&](const char* name, uint8_t mark, auto on) {
        pugi::xml_attribute a = attr(t, name);
        if (!a) return;
        style.set |= mark;
        if (on(std::string(a.value()))) style.marks |= mark;
      };
      // Weights may be words or numbers: "bold" and "700" turn bold on, while "normal" and "400"
      // turn it off.
      take("font-weight", kBold, [](const std::string& v) {
        return v == "bold" || (!v.empty() && std::isdigit(static_cast<unsigned char>(v[0])) &&
                               std::atoi(v.c_str()) >= 600);
      });
      take("font-style", kItalic,
           [](const std::string& v) { return v == "italic" || v == "oblique"; });
      take("text-underline-style", kUnderline, [](const std::string& v) { return v != "none"; });
      take("text-line-through-style", kStrike, [](const std::string& v) { return v != "none"; });
    }
    styles_[attr(s, "name").value()] = std::move(style);
  }
}

const OdtStyle* OdtReader::find(const std::string& name) const {
  auto it = styles_.find(name);
  return it == styles_.end() ? nullptr : &it->second;
}

// Collects the chain from the style up to its root, then applies it root first so the nearest
// style has the last word. With italic as `base`, a parent that sets bold and a child of normal
// weight, bold goes on and off again and italic remains. An unknown style returns `base`
// unchanged.
uint8_t OdtReader::marksOf(const std::string& styleName, uint8_t base) const {
  std::vector<const OdtStyle*> chain;
  std::string at = styleName;
  // The hop limit ends the walk even if styles name each other as parents in a circle.
  for (int hop = 0; !at.empty() && hop < 16; ++hop) {
    const OdtStyle* s = find(at);
    if (!s) break;
    chain.push_back(s);
    at = s->parent;
  }
  uint8_t marks = base;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    marks = static_cast<uint8_t>((marks & ~(*it)->set) | (*it)->marks);
  return marks;
}

// Appends the text below `n` in document order. `marks` is passed by value, so a span's formatting
// ends with the span. It also counts what is left out and sets drawnLine_.
void OdtReader::inlines(const pugi::xml_node& n, InlineText& text, uint8_t marks, int depth) {
  checkDepth(depth, limits_);
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
      text.text(c.value(), marks);
      continue;
    }
    if (c.type() != pugi::node_element) continue;
    const char* name = localName(c.name());
    if (!std::strcmp(name, "s")) {
      // Spaces kept on purpose still read as one, as the editor keeps them.
      text.text(" ", marks);
    } else if (!std::strcmp(name, "tab")) {
      text.text(" ", marks);
    } else if (!std::strcmp(name, "line-break")) {
      text.lineBreak(marks);
    } else if (!std::strcmp(name, "span")) {
      inlines(c, text, marksOf(attr(c, "style-name").value(), marks), depth + 1);
    } else if (!std::strcmp(name, "note")) {
      // The note is not descended into, so its text does not end up in the middle of the sentence.
      ++out_.leftOut.footnotes;
    } else if (!std::strcmp(name, "annotation")) {
      ++out_.leftOut.comments;
    } else if (!std::strcmp(name, "frame")) {
      // Frames, drawn lines and linked frames must be tested before the general "draw:" prefix
      // below, which would skip them uncounted. A frame holding both an object and its preview
      // image counts once.
      if (child(c, "image") || child(c, "object") || child(c, "object-ole")) ++out_.leftOut.images;
    } else if (!std::strcmp(name, "rect") || !std::strcmp(name, "line")) {
      // A horizontal line drawn as a shape (as a Word rule comes out of a conversion).
      drawnLine_ = true;
    } else if (!std::strcmp(c.name(), "draw:a")) {
      inlines(c, text, marks, depth + 1);  // a linked frame
    } else if (std::strncmp(c.name(), "draw:", 5) == 0 || !std::strcmp(name, "ruby-text") ||
               !std::strcmp(name, "soft-page-break") || !std::strcmp(name, "annotation-end") ||
               !std::strncmp(name, "bookmark", 8) || !std::strncmp(name, "change", 6) ||
               !std::strncmp(name, "reference-mark", 14)) {
      // Shapes, markers and ruby annotations carry no text of the manuscript.
    } else {
      inlines(c, text, marks, depth + 1);  // links, fields, meta: their text
    }
  }
}

// The checks run in order and the first that fits decides: title page, chapter, Velnor's own
// styles, empty paragraph, scene title, scene break, heading, list item, plain paragraph. Moving
// one changes what the later ones see.
void OdtReader::paragraph(const pugi::xml_node& p, int listLevel, const std::string& listStyle) {
  std::string styleName = attr(p, "style-name").value();
  // A heading element without a level counts as level 1. An ordinary paragraph starts at 0 and may
  // take a level from its styles below, so one based on a style with outline level 2 becomes a
  // scene title.
  int level = is(p, "h") ? attr(p, "outline-level").as_int(1) : 0;
  StyleRoles roles;
  std::string paraList;
  // A style the file names but does not define is the application's built-in one of that name.
  if (!find(styleName)) roles.take(lowerStyleName("", styleName));
  int hops = 0;
  for (const OdtStyle* s = find(styleName); s && hops < 16; s = find(s->parent), ++hops) {
    if (level == 0 && s->outline > 0 && !is(p, "h")) level = s->outline;
    roles.take(s->name);
    if (paraList.empty()) paraList = s->listStyle;
  }
  if (roles.cover) return;  // the title page's picture is not the writer's
  // Text properties of the paragraph's own automatic style are what the writer set by hand on
  // the whole paragraph; a named style's (a heading's bold) are its look, not emphasis.
  uint8_t base = 0;
  if (const OdtStyle* s = find(styleName); s && s->automatic) base = s->marks;
  InlineText text;
  // inlines() only ever sets this flag, so it is cleared before each paragraph; otherwise one
  // drawn line would turn later empty paragraphs into breaks.
  drawnLine_ = false;
  inlines(p, text, base, 1);
  bool rule = roles.rule || drawnLine_;
  std::string plain = trimmed(text.plain());
  if (roles.title) {
    // A title from meta.xml, or from an earlier title paragraph, is kept. The paragraph is left
    // out of the text either way.
    if (out_.title.empty()) out_.title = plain;
    return;
  }
  if (roles.subtitle) return;
  // A chapter heading without text is still a chapter (the store names it).
  if (level == 1) return builder_.chapter(plain);
  // This comes before the check for empty text because a scene break is known here by its style,
  // whatever the paragraph holds.
  if (velnor_) {
    if (roles.sceneBreak) return builder_.sceneBreak(true);
    if (roles.part) return builder_.part(plain);
    if (roles.sceneTitle && !plain.empty()) return builder_.sceneTitle(plain);
    if (roles.detail) {
      // "POV: Anna" stores "Anna" in the scene's pov. A bare "POV:" matches nothing, since
      // trimming removed the space the prefix needs, and goes on as ordinary text.
      for (auto [prefix, field] : {std::pair{"POV: ", &ImportedScene::pov},
                                   std::pair{"Location: ", &ImportedScene::location},
                                   std::pair{"Timeline: ", &ImportedScene::timeline}}) {
        std::string_view pre(prefix);
        if (plain.compare(0, pre.size(), pre) == 0 && plain.size() > pre.size()) {
          builder_.scene().*field = plain.substr(pre.size());
          return;
        }
      }
    }
    if (plain.empty() && rule) return builder_.body().rule();
  }
  // Empty paragraphs are only spacing and are dropped, unless they carry a line, which ends the
  // scene in a document not written by Velnor.
  if (plain.empty()) {
    if (rule) builder_.sceneBreak();
    return;
  }
  if (level == 2) return builder_.sceneTitle(plain);
  // In Velnor's export real breaks have their own style, so a typed "***" there is kept as text.
  if (!velnor_ && isSceneBreakText(plain)) return builder_.sceneBreak();
  SceneHtml& html = builder_.body();
  if (roles.sceneHeading) return html.heading(text, roles.sceneHeading);
  // The outline level is not passed on, so levels 3 and deeper all give the same heading.
  if (level >= 3) return html.heading(text);
  if (listLevel >= 0) {
    ListLevel kind;
    // The list's style takes precedence over the one named by the paragraph's styles.
    auto l = lists_.find(listStyle.empty() ? paraList : listStyle);
    if (l != lists_.end())
      if (auto it = l->second.find(listLevel + 1); it != l->second.end()) kind = it->second;
    // With an item restarting at 5, its first paragraph passes 5 and the next falls back to the
    // level's own start. Clearing the value keeps it from reaching that second paragraph.
    if (startValue_ > 0) kind.start = startValue_;
    startValue_ = 0;
    return html.listItem(text, listLevel, kind.bullet ? ListKind::Bullet : ListKind::Ordered,
                         kind.start, kind.type);
  }
  html.paragraph(text, roles.quote);
}

// `listStyle` is the enclosing list's style; a nested list without a name of its own goes on using
// it, at its deeper level.
void OdtReader::list(const pugi::xml_node& l, int level, std::string listStyle, int depth) {
  checkDepth(depth, limits_);
  if (std::string own = attr(l, "style-name").value(); !own.empty()) listStyle = own;
  for (pugi::xml_node item : l.children()) {
    // A list header is read like an item, so its text is kept.
    if (!is(item, "list-item") && !is(item, "list-header")) continue;
    // An item may restart the numbering ("Restart numbering" in LibreOffice writes this).
    startValue_ = attr(item, "start-value").as_int(0);
    for (pugi::xml_node c : item.children()) {
      if (is(c, "p") || is(c, "h"))
        paragraph(c, level, listStyle);
      else if (is(c, "list"))
        list(c, level + 1, listStyle, depth + 1);
    }
  }
}

// Sections are flattened into the surrounding text. Tables are counted without being entered, and
// any other element, such as a generated table of contents, is skipped with its text.
void OdtReader::block(const pugi::xml_node& n, int depth) {
  checkDepth(depth, limits_);
  for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling()) {
    if (is(c, "p") || is(c, "h")) {
      paragraph(c, -1, "");
    } else if (is(c, "list")) {
      list(c, 0, "", depth + 1);
    } else if (is(c, "table")) {
      ++out_.leftOut.tables;
    } else if (is(c, "section")) {
      block(c, depth + 1);
    }
  }
}

// The order matters: format and encryption are checked before any XML is parsed, and styles,
// velnor_ and the title must be in place before block() starts, because paragraph() relies on
// them.
void OdtReader::read(const std::string& bytes) {
  std::unique_ptr<ZipReader> zip = openPackage(bytes, kNotOdt);
  PackageReader package(
      *zip, limits_,
      {"mimetype", "META-INF/manifest.xml", "content.xml", "styles.xml", "meta.xml"});
  // A package without this entry is still accepted; one that declares another type is refused.
  if (std::optional<std::string> type = package.read("mimetype"))
    if (trimmed(*type) != "application/vnd.oasis.opendocument.text") throw Error::format(kNotOdt);
  // Checked before content.xml is parsed, so the writer hears about the password instead of a
  // parsing failure.
  if (std::optional<std::string> manifest = package.read("META-INF/manifest.xml"))
    if (manifest->find("encryption-data") != std::string::npos) throw Error::format(kProtected);
  std::optional<std::string> content = package.read("content.xml");
  if (!content) throw Error::format(kNotOdt);
  // styles.xml is optional. It is read before the styles in content.xml so that, where names
  // clash, the document text's own automatic styles win.
  if (std::optional<std::string> s = package.read("styles.xml")) {
    pugi::xml_document doc;
    parseXml(doc, *s, "styles");
    readStyles(child(doc.document_element(), "styles"), false);
    readStyles(child(doc.document_element(), "automatic-styles"), true);
    // Only named styles from styles.xml count, so this is settled before content.xml adds its
    // automatic ones.
    for (const auto& [name, style] : styles_)
      velnor_ |= !style.automatic && style.name == "scene break";
  }
  // The metadata is a convenience: if it is missing or does not parse, the import goes on and a
  // title paragraph may supply the title.
  if (std::optional<std::string> meta = package.read("meta.xml")) {
    pugi::xml_document doc;
    if (doc.load_buffer(meta->data(), meta->size()))
      out_.title = trimmed(child(child(doc.document_element(), "meta"), "title").text().get());
  }
  pugi::xml_document doc;
  parseXml(doc, *content, "text");
  readStyles(child(doc.document_element(), "automatic-styles"), true);
  pugi::xml_node text = child(child(doc.document_element(), "body"), "text");
  // A package whose body holds no text element is refused as not being a text document.
  if (!text) throw Error::format(kNotOdt);
  block(text, 1);
  builder_.finish();
}

}  // namespace

// Fills `out` as it goes, so after an exception it may hold part of the document, such as the
// title.
void readOdt(const std::string& bytes, const RestoreLimits& limits, ImportedManuscript& out) {
  OdtReader(limits, out).read(bytes);
}

}  // namespace velnor::import
